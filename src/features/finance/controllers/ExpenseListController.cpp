#include "features/finance/controllers/ExpenseListController.h"

#include <memory>

#include <QDebug>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/utils/ExpenseListExportHelper.h"

using namespace Qt::StringLiterals;

ExpenseListController::ExpenseListController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

QFuture<void> ExpenseListController::fetchExpenses()
{
    m_loading = true;
    const quint64 generation = ++m_generation;
    emit changed();
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([](SqlConnection &c) { return ExpenseRepository(c).getAllExpenses(); }),
        [this, promise, generation](const QList<SqlRow> &rows) {
            if (generation == m_generation) {
                m_expenses = rows;
                m_loading = false;
                emit changed();
            }
            promise->finish();
        },
        [this, promise, generation](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error fetching expenses: "_s + errorText(error);
            if (generation == m_generation) {
                m_loading = false;
                emit changed();
            }
            promise->finish();
        },
        this);
    return promise->future();
}

ExpenseListController::Filtered ExpenseListController::filterExpenses(const QList<SqlRow> &rows,
                                                                      const Filter &filter)
{
    const QString search = filter.search.toLower();
    const QDateTime from = filter.from ? filter.from->startOfDay() : QDateTime();
    const QDateTime toEnd = filter.to ? filter.to->startOfDay().addSecs(86400) : QDateTime();
    Filtered out;
    for (const SqlRow &row : rows) {
        if (!row.value(u"paid_to"_s).toString().toLower().contains(search))
            continue;
        if (filter.category != u"All" && row.value(u"category_name"_s).toString() != filter.category)
            continue;
        const QString status = row.value(u"status"_s).toString();
        if (filter.status != u"All" && status != filter.status)
            continue;
        if (filter.from || filter.to) {
            const QDateTime written = ExpenseListExportHelper::writtenAt(row);
            if ((filter.from && written < from) || (filter.to && written > toEnd))
                continue;
        }
        out.rows.append(row);
        // Payroll bookkeeping rows stay listed but are not money spent.
        if (!ExpenseRepository::isVoid(row) && ExpenseRepository::leftTheSchool(row.value(u"payment_method"_s)))
            out.total += row.value(u"amount"_s).toDouble();
    }
    return out;
}

QFuture<ExpenseListController::Filtered> ExpenseListController::applyFilter(const Filter &filter) const
{
    return QtConcurrent::run([rows = m_expenses, filter] { return filterExpenses(rows, filter); });
}

QStringList ExpenseListController::categoryNames(const QList<SqlRow> &rows)
{
    QStringList names;
    for (const SqlRow &row : rows) {
        const QVariant name = row.value(u"category_name"_s);
        if (!name.isNull() && !names.contains(name.toString()))
            names << name.toString();
    }
    return names;
}

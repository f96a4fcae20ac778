#include "features/finance/controllers/OtherIncomeController.h"

#include <memory>

#include <QDebug>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/data/OtherIncomeRepository.h"

using namespace Qt::StringLiterals;

OtherIncomeController::OtherIncomeController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

QStringList OtherIncomeController::allCategorySuggestions() const
{
    QStringList out;
    for (const QString &category : OtherIncomeRepository::defaultCategories()) {
        if (!out.contains(category))
            out << category;
    }
    return out;
}

void OtherIncomeController::setLoading(bool loading)
{
    // A save reloads inside itself, so loading stays on until the outermost ends.
    m_busy += loading ? 1 : -1;
    m_loading = m_busy > 0;
    emit changed();
}

QFuture<void> OtherIncomeController::fetchIncomes()
{
    setLoading(true);
    const quint64 generation = ++m_generation;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getAllOtherIncome(); }),
        [this, promise, generation](const QList<QVariantMap> &rows) {
            // Of two overlapping loads the later one's rows stand.
            if (generation == m_generation)
                m_incomes = rows;
            setLoading(false);
            promise->finish();
        },
        [this, promise](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error fetching other income: "_s + errorText(error);
            setLoading(false);
            promise->finish();
        },
        this);
    return promise->future();
}

QFuture<void> OtherIncomeController::saveIncome(const QString &category, const QDateTime &date,
                                                const QString &paymentMethod, const QString &receivedFrom,
                                                const QString &referenceNo, double amount, const QString &remarks)
{
    setLoading(true);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    await(
        m_db.run([=](SqlConnection &c) {
            OtherIncomeRepository(c).addOtherIncome(category, date, paymentMethod, receivedFrom, referenceNo, amount,
                                                    remarks);
        }),
        [this, promise] {
            fetchIncomes().then(qApp, whileAlive(this, [this, promise] {
                setLoading(false);
                promise->finish();
            }));
        },
        [this, promise](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error saving income: "_s + errorText(error);
            setLoading(false);
            promise->setException(error);
            promise->finish();
        },
        this);
    return promise->future();
}

QList<QVariantMap> OtherIncomeController::filterIncomes(const QList<QVariantMap> &rows, const Filter &filter)
{
    const QString search = filter.search.toLower();
    QList<QVariantMap> out;
    for (const QVariantMap &row : rows) {
        if (filter.method != u"All" && row.value(u"payment_method"_s).toString() != filter.method)
            continue;
        if (!search.isEmpty() && !row.value(u"category"_s).toString().toLower().contains(search)
            && !row.value(u"received_from"_s).toString().toLower().contains(search)
            && !row.value(u"reference_no"_s).toString().toLower().contains(search))
            continue;
        if (filter.from || filter.to) {
            const QDate day = QDate::fromString(row.value(u"income_date"_s).toString().left(10), u"yyyy-MM-dd"_s);
            if (!day.isValid() || (filter.from && day < *filter.from) || (filter.to && day > *filter.to))
                continue;
        }
        out.append(row);
    }
    return out;
}

QFuture<QList<QVariantMap>> OtherIncomeController::applyFilter(const Filter &filter) const
{
    return QtConcurrent::run([rows = m_incomes, filter] { return filterIncomes(rows, filter); });
}

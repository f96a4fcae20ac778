#include "features/finance/controllers/FeeSetupController.h"

#include <QDebug>
#include <QPromise>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/FeeRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {
struct Loaded {
    QList<QVariantMap> categories;
    bool seeded = false;
};

QFuture<void> failed(const QString &message)
{
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(AppError(message)));
    promise.finish();
    return promise.future();
}
} // namespace

FeeSetupController::FeeSetupController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

const QStringList &FeeSetupController::frequencies()
{
    static const QStringList list{u"Monthly"_s, u"One-Time"_s, u"Yearly"_s, u"Event-Based"_s};
    return list;
}

bool FeeSetupController::isProtected(const QString &name)
{
    return name == u"Admission"_s || name == u"Exam Fees"_s || name == u"Fine/Penalty"_s;
}

bool FeeSetupController::isLocked(const QString &name)
{
    return name == u"Fine/Penalty"_s;
}

double FeeSetupController::readAmount(const QString &text)
{
    if (text.trimmed().isEmpty())
        throw AppError(u"Enter the amount."_s);
    return InputRules::money(u"Amount"_s, text).toDouble();
}

void FeeSetupController::refreshFees()
{
    m_loading = true;
    const quint64 generation = ++m_loadGeneration;
    emit changed();
    // The empty check and the reseed are one job, so two loads cannot both seed.
    await(
        m_db.run([](SqlConnection &c) {
            FeeRepository repository(c, RecordConventions::kSchoolKey);
            Loaded loaded{repository.getAllFeeCategories(), false};
            if (loaded.categories.isEmpty()) {
                qInfo().noquote() << u"🌱 Table is empty (Row 0). Creating system defaults..."_s;
                loaded.seeded = repository.createSetupDefaults();
                loaded.categories = repository.getAllFeeCategories();
            }
            return loaded;
        }),
        [this, generation](const Loaded &loaded) {
            if (generation != m_loadGeneration)
                return;
            m_categories = loaded.categories;
            m_loading = false;
            emit changed();
            fetchGrades();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_loadGeneration)
                return;
            const QString text = errorText(error);
            qWarning().noquote() << u"Error refreshing fees: "_s + text;
            m_loading = false;
            emit changed();
            emit loadFailed(text);
        },
        this);
}

void FeeSetupController::fetchGrades()
{
    await(
        m_db.run([](SqlConnection &c) { return StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClasses(); }),
        [this](const QStringList &grades) {
            m_grades = grades;
            emit changed();
        },
        [](const std::exception_ptr &error) {
            qWarning().noquote() << u"Error fetching grades: "_s + errorText(error);
        },
        this);
}

QFuture<void> FeeSetupController::saveFee(const QString &name, const QString &frequency, const QString &grade,
                                          const QString &amountText)
{
    double amount = 0.0;
    try {
        amount = readAmount(amountText);
    } catch (const AppError &e) {
        return failed(e.message());
    }
    if (name.trimmed().isEmpty())
        return failed(u"Enter the fee particular's name."_s);
    const QVariantMap row{{u"id"_s, RecordConventions::newUuid()},
                          {u"name"_s, name.trimmed()},
                          {u"frequency"_s, frequency},
                          {u"amount"_s, amount},
                          {u"applied_to_grade"_s, grade},
                          {u"updated_at"_s, RecordConventions::nowTimestamp()},
                          {u"is_synced"_s, 0},
                          {u"is_deleted"_s, 0}};
    return m_db.run([row](SqlConnection &c) { FeeRepository(c, RecordConventions::kSchoolKey).insertFeeCategory(row); });
}

QFuture<void> FeeSetupController::updateFee(const QString &id, const QString &frequency, const QString &grade,
                                            const QString &amountText)
{
    double amount = 0.0;
    try {
        amount = readAmount(amountText);
    } catch (const AppError &e) {
        return failed(e.message());
    }
    const QVariantMap changes{{u"amount"_s, amount}, {u"frequency"_s, frequency}, {u"applied_to_grade"_s, grade}};
    return m_db.run([id, changes](SqlConnection &c) {
        FeeRepository(c, RecordConventions::kSchoolKey).updateFeeCategory(id, changes);
        qInfo().noquote() << u"Fee "_s + id + u" updated successfully"_s;
    });
}

QFuture<void> FeeSetupController::deleteFee(const QString &id)
{
    return m_db.run([id](SqlConnection &c) { FeeRepository(c, RecordConventions::kSchoolKey).deleteFeeCategory(id); });
}

void FeeSetupController::setSearch(const QString &text)
{
    m_search = text;
    emit changed();
}

void FeeSetupController::setGradeFilter(const QString &grade)
{
    m_gradeFilter = grade.isEmpty() ? u"All"_s : grade;
    emit changed();
}

QList<QVariantMap> FeeSetupController::visibleCategories() const
{
    const QString needle = m_search.toLower();
    QList<QVariantMap> out;
    for (const QVariantMap &c : m_categories) {
        if (!c.value(u"name"_s).toString().toLower().contains(needle))
            continue;
        if (m_gradeFilter != u"All"_s && c.value(u"applied_to_grade"_s).toString() != m_gradeFilter)
            continue;
        out.append(c);
    }
    return out;
}

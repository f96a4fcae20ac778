/*
 * Takes a fee payment from finding the student to recording the money. A search fills the results,
 * loading a student replaces them with that student's open invoices, all selected, and a payment
 * is then made against the selection. The total is derived from the invoices and the selection, so
 * it is recalculated after each change to either. Searches and invoice loads are numbered
 * separately so that late answers are dropped, and a saving flag lets only one payment run at a
 * time.
 */
#include "features/finance/controllers/FeeCollectionController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "core/utils/Decimal.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/utils/FeeCollectionMath.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {
const QString kFailed = u"Payment failed to process. Please check logs."_s;

// Added exactly: 0.1 + 0.2 in doubles is a figure finer than a paisa.
double paidTotal(double wallet, double bank, double cash)
{
    // Each amount is converted before adding; one that has no Decimal form falls back to a default
    // Decimal.
    const auto exact = [](double v) { return Decimal::fromDouble(v).value_or(Decimal()); };
    return (exact(wallet) + exact(bank) + exact(cash)).toDouble();
}
}

FeeCollectionController::FeeCollectionController(DatabaseHelper &db, QObject *parent) : QObject(parent), m_db(db) {}

void FeeCollectionController::searchStudents(const QString &query, const std::optional<QString> &grade,
                                             const std::optional<QString> &section,
                                             const std::optional<QString> &status)
{
    // The status is remembered between searches: leaving it out keeps the last one, and only an
    // explicit "All" removes the filter. Grade and section apply to this search alone.
    if (status)
        m_status = *status;
    const quint64 generation = ++m_searchGeneration;
    const auto filter = [](const std::optional<QString> &value) {
        // An empty text or "All" means no filter, the same as no value.
        return value && !value->isEmpty() && *value != u"All"_s ? value : std::nullopt;
    };
    // "Passed Out" is stored as passed_out.
    const std::optional<QString> statusFilter =
        m_status == u"All"_s ? std::nullopt : std::optional(QString(m_status).replace(u' ', u'_'));
    await(
        m_db.run([query, grade = filter(grade), section = filter(section), statusFilter](SqlConnection &c) {
            return StudentRepository(c, RecordConventions::kSchoolKey)
                .searchStudents(query, grade, section, statusFilter, kSearchLimit);
        }),
        [this, generation](QList<StudentModel> kept) {
            if (generation != m_searchGeneration)
                return; // a newer search is on its way
            m_results = std::move(kept);
            emit changed();
        },
        [](const std::exception_ptr &e) { qWarning().noquote() << u"Search error: "_s + errorText(e); }, this);
}

// Shared by loading a student and by refreshing after a payment. The student, invoices and
// selection are replaced together and only when the read succeeds, so they always belong to each
// other. `then` runs after the new state has been announced; `failed` runs when the read throws,
// with the old state untouched.
void FeeCollectionController::reloadInvoices(const StudentModel &student, std::function<void()> then,
                                             std::function<void()> failed)
{
    const quint64 generation = ++m_loadGeneration;
    const QString id = student.id;
    await(
        m_db.run([id](SqlConnection &c) {
            // Insertion order: allocation follows the order the cashier sees.
            return c.query(u"SELECT id, student_id, category_id, fee_name, billing_month, amount_due, "
                           "remaining_balance, scholarship_amount, status, student_grade, student_section "
                           "FROM fee_invoices WHERE student_id = ? AND status IN ('Unpaid', 'Partial') "
                           "AND school_id = ? AND is_deleted = 0 ORDER BY rowid"_s,
                           {id, RecordConventions::kSchoolKey});
        }),
        [this, generation, student, then = std::move(then)](QList<QVariantMap> rows) {
            // A newer load has started, so this one must not put an earlier student's invoices
            // back on the screen.
            if (generation != m_loadGeneration)
                return;
            m_student = student;
            m_invoices = std::move(rows);
            m_selected.clear();
            // Everything starts selected, in row order, so paying all that is open needs no
            // further choice.
            for (const QVariantMap &row : std::as_const(m_invoices))
                m_selected << row.value(u"id"_s).toString();
            m_results.clear();
            recalculate();
            emit changed();
            // Either callback may be empty, and calling an empty std::function throws, hence the
            // checks.
            if (then)
                then();
        },
        [failed = std::move(failed)](const std::exception_ptr &e) {
            qWarning().noquote() << u"Load fees error: "_s + errorText(e);
            if (failed)
                failed();
        },
        this);
}

void FeeCollectionController::loadStudentFees(const StudentModel &student)
{
    // No failure callback is given: an error is logged, studentLoaded is not emitted, and the
    // student shown before stays.
    reloadInvoices(student, [this] { emit studentLoaded(); });
}

void FeeCollectionController::setInvoiceSelected(const QString &id, bool selected)
{
    // Removing the id first keeps it from being listed twice when it is selected again.
    m_selected.removeAll(id);
    if (selected)
        m_selected.append(id);
    recalculate();
    emit changed();
}

void FeeCollectionController::clearSelection()
{
    m_selected.clear();
    recalculate();
    emit changed();
}

// Must follow every change to the invoices or the selection, and come before `changed`, so that
// listeners read a total that fits.
void FeeCollectionController::recalculate()
{
    m_total = FeeCollectionMath::selectionTotal(m_invoices, m_selected);
}

void FeeCollectionController::collectPayment(const QString &method, double wallet, double bank, double cash,
                                             double discount, const QString &bankReference)
{
    // A second request during a save is ignored without a signal; otherwise a double click could
    // record the payment twice.
    if (m_saving)
        return;
    if (!m_student || m_selected.isEmpty()) {
        // Nothing has been started yet, so the saving flag is left alone and only the outcome is
        // reported.
        emit paymentFinished(false, kFailed);
        return;
    }
    m_saving = true;
    emit changed();
    // Copies are taken because the student and the selection can change while the job runs. The
    // job works on the ids as they were when payment was requested.
    const StudentModel student = *m_student;
    const QStringList ids = m_selected;
    await(
        m_db.run([=](SqlConnection &c) {
            return FeeRepository(c, RecordConventions::kSchoolKey)
                .processPartialPayment(ids, method, wallet, bank, cash, discount, paidTotal(wallet, bank, cash),
                                       bankReference);
        }),
        [this, student](std::optional<QString> transactionId) {
            // No transaction id means nothing was recorded although no exception was thrown, so it
            // is reported as a failure and the invoices are not reloaded.
            if (!transactionId) {
                m_saving = false;
                emit changed();
                emit paymentFinished(false, kFailed + u" The selected invoices no longer exist."_s);
                return;
            }
            // The flag is cleared before the signals go out, so a listener that reacts to them
            // already sees the payment as ended.
            const auto done = [this] {
                m_saving = false;
                emit changed();
                emit paymentFinished(true, u"Payment Successfully Recorded!"_s);
            };
            // Recorded either way: a failed reload must not hide the success.
            reloadInvoices(student, done, done);
        },
        [this](const std::exception_ptr &e) {
            qWarning().noquote() << u"Transaction Failed in Controller: "_s + errorText(e);
            // Cleared on this path too, or the early return at the top would block every later
            // payment.
            m_saving = false;
            emit changed();
            emit paymentFinished(false, kFailed + u' ' + errorText(e));
        },
        this);
}

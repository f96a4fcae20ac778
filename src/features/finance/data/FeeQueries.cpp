// The receipt centre's reads of the fee and wallet tables: FeeRepository
// members kept apart from the bill run's writes.
#include "features/finance/data/FeeRepository.h"

#include "core/database/PaymentFigures.h"
#include "core/database/RowsById.h"
#include "core/database/SqlConnection.h"
#include "core/utils/ListPage.h"
#include "features/finance/data/FeeReportFilter.h"
#include "features/finance/data/ReceiptListReads.h"
#include "features/finance/data/SettlingMoves.h"

using namespace Qt::StringLiterals;

namespace {

FeeReportFilter filterOf(const std::optional<QDate> &from, const std::optional<QString> &grade, const QString &search,
                         const std::optional<QString> &section, const std::optional<QDate> &to)
{
    return FeeReportFilter{from, grade, search, section, to};
}

// Either part missing gives no name, as the receipts expect.
const QString kStudentName = u"s.first_name || ' ' || s.last_name AS student_name"_s;

const QString kHistorySelect = u"SELECT t.*, "_s + kStudentName +
                                u", s.roll_no, s.grade AS current_grade, s.section AS current_section"_s;
// Payments of one instant keep one order, so pages neither repeat nor skip
// one; the stamps' index walked backwards gives this order as it is.
const QString kHistoryOrder = u" ORDER BY t.payment_date DESC, t.rowid DESC"_s;

const QString kPaymentsFrom = u" FROM fee_transactions t JOIN students s ON s.id = t.student_id "
                              "WHERE t.is_deleted = 0 AND t.school_id = ? AND t.total_amount > 0"_s;

double realOf(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

QStringList distinctValues(SqlConnection &db, const QString &sql, const QString &schoolId)
{
    QStringList out;
    SqlStatement st = db.prepare(sql);
    st.bindAll({schoolId});
    while (st.step()) {
        const QString v = st.text(0);
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

// The history's conditions after its base WHERE: the class is the student's
// present one.
QString historyConditions(const FeeReportFilter &filter, QVariantList &params)
{
    return filter.paymentConditions(u"s.grade"_s, u"s.section"_s, params);
}

// The same payments walked newest first through the stamps' index, each
// looked up with its student: SQLite's own plan for a class finds every
// payment of its students and sorts them all.
const QString kPaymentsByDayFrom = QString(kPaymentsFrom).replace(u" JOIN students"_s, u" CROSS JOIN students"_s);

// limit -1: every row from offset. `byDay`: read through kPaymentsByDayFrom.
QList<QVariantMap> historyRows(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter, int limit,
                               int offset, bool byDay = false)
{
    QVariantList params{schoolId};
    const QString where = historyConditions(filter, params);
    params << limit << offset;
    return db.query(kHistorySelect + (byDay ? kPaymentsByDayFrom : kPaymentsFrom) + where + kHistoryOrder
                        + u" LIMIT ? OFFSET ?"_s,
                    params);
}

// A class's rows over every year: walking the newest payments of all reads
// about (rows to the window's end) x (all payments / the class's); the
// class's own payments sorted cost their number. The cheaper is taken.
bool readByDay(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter, int limit, int offset)
{
    if (!filter.coversEveryDay() || limit <= 0 || !(filter.chosenGrade() || filter.chosenSection()))
        return false;
    const std::optional<qint64> mine =
        PaymentFigures::paymentsOfPresentClass(db, schoolId, filter.chosenGrade(), filter.chosenSection());
    const std::optional<qint64> all = PaymentFigures::paymentsOfPresentClass(db, schoolId, std::nullopt, std::nullopt);
    const double reach = double(offset) + limit;
    return mine && all && *mine > 0 && reach * double(*all) < double(*mine) * double(*mine);
}

} // namespace

QList<QVariantMap> FeeRepository::getTransactionHistory(const std::optional<QDate> &from,
                                                        const std::optional<QString> &grade, const QString &search,
                                                        const std::optional<QString> &section,
                                                        const std::optional<QDate> &to)
{
    return historyRows(m_db, m_schoolId, filterOf(from, grade, search, section, to), -1, 0);
}

FeeHistoryReads::Page FeeHistoryReads::page(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter,
                                            int rowsPerPage, int pageIndex)
{
    Page page;
    page.total = count(db, schoolId, filter);
    const ListPage shown = ListPage::of(page.total, rowsPerPage, pageIndex);
    page.index = shown.index;
    page.rows = historyRows(db, schoolId, filter, rowsPerPage <= 0 ? -1 : rowsPerPage, shown.start,
                            readByDay(db, schoolId, filter, rowsPerPage, shown.start));
    return page;
}

int FeeHistoryReads::count(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter)
{
    // Every year's payments are counted from the running figures, per student.
    if (filter.coversEveryDay()) {
        if (const std::optional<qint64> counted =
                PaymentFigures::paymentsOfPresentClass(db, schoolId, filter.chosenGrade(), filter.chosenSection()))
            return int(*counted);
    }
    QVariantList params{schoolId};
    const QString where = historyConditions(filter, params);
    return db.scalar(u"SELECT COUNT(*)"_s + kPaymentsFrom + where, params).toInt();
}

QList<QVariantMap> FeeHistoryReads::window(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter,
                                           int limit, int offset)
{
    return historyRows(db, schoolId, filter, limit, offset, readByDay(db, schoolId, filter, limit, offset));
}

QString FeeHistoryReads::idsQuery(const QString &schoolId, const FeeReportFilter &filter, QVariantList &params)
{
    params << schoolId;
    const QString where = historyConditions(filter, params);
    return u"SELECT t.id"_s + kPaymentsFrom + where + kHistoryOrder;
}

QStringList FeeHistoryReads::ids(SqlConnection &db, const QString &schoolId, const FeeReportFilter &filter)
{
    QVariantList params;
    SqlStatement st = db.prepare(idsQuery(schoolId, filter, params));
    st.bindAll(params);
    QStringList out;
    while (st.step())
        out << st.text(0);
    return out;
}

void FeeHistoryReads::forEach(SqlConnection &db, const QString &schoolId, const QStringList &ids,
                              const std::function<void(const QVariantMap &row)> &visit)
{
    RowsById::visit(db, kHistorySelect + kPaymentsFrom, {schoolId}, u"t.id"_s, ids, visit);
}

QVariantMap FeeRepository::getFeeSummary(const std::optional<QDate> &from, const std::optional<QString> &grade,
                                         const QString &search, const std::optional<QString> &section,
                                         const std::optional<QDate> &to)
{
    const FeeReportFilter filter = filterOf(from, grade, search, section, to);
    // What the wallets paid is counted as the statement counts it: the
    // settling's "owed again" moves take back what a wallet never held.
    // The whole history from the running figures, unless an amount there is
    // one they do not hold exactly.
    if (filter.coversEveryDay()) {
        if (const auto figures = PaymentFigures::receipts(m_db, m_schoolId, filter.chosenGrade(), filter.chosenSection()))
            return {{u"count"_s, int(figures->payments)},
                    {u"total"_s, figures->paid.toDouble()},
                    {u"wallet_used"_s, SettlingMoves::walletUsed(m_db, m_schoolId, filter).toDouble()},
                    {u"subtotal"_s, figures->total.toDouble()}};
    }
    // Otherwise the selected payments' rows in one pass: the counted ones
    // (a total above 0, a student on file) and every wallet part, which
    // SettlingMoves::walletUsed sums over the same payments.
    QVariantList params{m_schoolId};
    // The class is the one recorded on the payment.
    const QString where = filter.paymentConditions(u"t.student_grade"_s, u"t.student_section"_s, params);
    const QString counted = u" FILTER (WHERE t.total_amount > 0 AND s.id IS NOT NULL)"_s;
    SqlStatement st = m_db.prepare(u"SELECT COUNT(*)"_s + counted + u", SUM(t.paid_amount)"_s + counted
                                   + u", SUM(t.total_amount)"_s + counted
                                   + u", decimal_sum(t.advance_amount) FILTER (WHERE t.advance_amount <> 0) "
                                     "FROM fee_transactions t LEFT JOIN students s ON s.id = t.student_id "
                                     "WHERE t.is_deleted = 0 AND t.school_id = ?"_s
                                   + where);
    st.bindAll(params);
    st.step();
    const Decimal walletUsed = Decimal::fromVariant(st.value(3)).value_or(Decimal())
                               + SettlingMoves::owedAgain(m_db, m_schoolId, filter);
    return {{u"count"_s, int(st.int64(0))},
            {u"total"_s, realOf(st.value(1))},
            {u"wallet_used"_s, walletUsed.toDouble()},
            {u"subtotal"_s, realOf(st.value(2))}};
}

QList<QVariantMap> FeeRepository::getInvoicesForTransaction(const QString &invoiceIds)
{
    QVariantList ids;
    QStringList marks;
    for (const QString &piece : invoiceIds.split(u',')) {
        const QString id = piece.trimmed();
        if (id.isEmpty())
            continue;
        ids << id;
        marks << u"?"_s;
    }
    if (ids.isEmpty())
        return {};
    return m_db.query(u"SELECT fee_name, billing_month, amount_due, scholarship_amount, remaining_balance, "
                      "student_grade, student_section FROM fee_invoices WHERE id IN (%1)"_s.arg(marks.join(u", "_s)),
                      ids);
}

std::optional<QString> FeeRepository::getCreditLogIdForTransaction(const QString &transactionId)
{
    const QVariant id = m_db.scalar(
        u"SELECT id FROM student_credit_logs WHERE transaction_id = ? AND type = 'USAGE' LIMIT 1"_s, {transactionId});
    if (!id.isValid() || id.isNull())
        return std::nullopt;
    return id.toString();
}

double FeeRepository::getStudentRemainingDues(const QString &studentId)
{
    return realOf(m_db.scalar(u"SELECT SUM(remaining_balance) FROM fee_invoices WHERE student_id = ? AND "
                              "school_id = ? AND is_deleted = 0 AND (status IS NULL OR status != 'Paid')"_s,
                              {studentId, m_schoolId}));
}

QStringList FeeRepository::getDistinctGrades()
{
    return distinctValues(
        m_db, u"SELECT DISTINCT grade FROM students WHERE school_id = ? AND is_deleted = 0 ORDER BY grade"_s,
        m_schoolId);
}

QStringList FeeRepository::getDistinctSections()
{
    return distinctValues(
        m_db, u"SELECT DISTINCT section FROM students WHERE school_id = ? AND is_deleted = 0 ORDER BY section"_s,
        m_schoolId);
}

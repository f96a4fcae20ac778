#include "features/finance/data/StudentLedgerRepository.h"

#include <algorithm>

#include "core/database/SqlConnection.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/utils/FeeDates.h"

using namespace Qt::StringLiterals;

namespace {

// Balances come from two grouped sums, so the directory is one pass over
// each table however many students there are.
const QString kDirectorySql =
    u"SELECT s.id, s.first_name, s.last_name, s.grade, s.section, s.roll_no, "
    "IFNULL(inv.due, 0) - IFNULL(pay.settled, 0) AS current_balance FROM students s "
    "LEFT JOIN (SELECT student_id, SUM(amount_due) AS due FROM fee_invoices "
    "  WHERE is_deleted = 0 AND school_id = ? GROUP BY student_id) inv ON inv.student_id = s.id "
    "LEFT JOIN (SELECT student_id, SUM(IFNULL(paid_amount, 0) + IFNULL(advance_amount, 0) + "
    "  IFNULL(discount_amount, 0)) AS settled FROM fee_transactions "
    "  WHERE is_deleted = 0 AND school_id = ? AND total_amount > 0 GROUP BY student_id) pay ON pay.student_id = s.id "
    "WHERE s.is_deleted = 0 AND s.school_id = ?"_s;

bool filters(const std::optional<QString> &value)
{
    return value && *value != u"All"_s;
}

double realOf(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

QString textOr(const QVariant &v, const QString &fallback)
{
    const QString text = v.isNull() ? QString() : v.toString();
    return text.isEmpty() ? fallback : text;
}

constexpr int kNepal = static_cast<int>(NepaliDateTime::kNepalOffsetSeconds);

QDateTime firstOfMonth(const QDateTime &t) { return QDate(t.date().year(), t.date().month(), 1).startOfDay(); }

// A bill stands in the book on the first day of the month it bills: the
// payment that later rewrites updated_at must not move it.
QDateTime dueDate(const QVariantMap &invoice)
{
    if (const auto month = BillingMonth::monthOf(invoice.value(u"billing_month"_s).toString())) {
        try {
            return QDateTime(month->toGregorianDate(), QTime(0, 0), Qt::OffsetFromUTC, kNepal);
        } catch (const std::exception &) {
        }
    }
    const auto stamp = FeeDates::parseStamp(invoice.value(u"updated_at"_s).toString());
    return stamp ? firstOfMonth(*stamp) : QDateTime();
}

} // namespace

StudentLedgerRepository::StudentLedgerRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

QList<QVariantMap> StudentLedgerRepository::getStudentDirectory(const std::optional<QString> &grade,
                                                                const QString &search,
                                                                const std::optional<QString> &section)
{
    QString sql = kDirectorySql;
    QVariantList params{m_schoolId, m_schoolId, m_schoolId};
    if (filters(grade)) {
        sql += u" AND s.grade = ?"_s;
        params << *grade;
    }
    if (filters(section)) {
        sql += u" AND s.section = ?"_s;
        params << *section;
    }
    if (!search.isEmpty()) {
        sql += u" AND (s.first_name LIKE ? OR s.last_name LIKE ? OR s.id LIKE ?)"_s;
        const QString pattern = u"%"_s + search + u"%"_s;
        params << pattern << pattern << pattern;
    }
    sql += u" ORDER BY s.first_name COLLATE BINARY"_s;
    QList<QVariantMap> rows = m_db.query(sql, params);
    for (QVariantMap &row : rows)
        row[u"current_balance"_s] = realOf(row.value(u"current_balance"_s));
    return rows;
}

QString StudentLedgerRepository::monthNameOf(const QString &billingMonth)
{
    if (billingMonth.isEmpty())
        return u"-"_s;
    if (!billingMonth.contains(u'-'))
        return billingMonth;
    try {
        if (billingMonth.size() > 7) {
            const auto stamp = FeeDates::parseStamp(billingMonth);
            if (!stamp)
                return billingMonth;
            return NepaliDateFormat::monthName(
                static_cast<int>(NepaliDateTime::fromGregorianDate(stamp->date()).month()));
        }
        const auto month = BillingMonth::monthOf(billingMonth);
        return month ? NepaliDateFormat::monthName(static_cast<int>(month->month())) : billingMonth;
    } catch (const std::exception &) {
        return billingMonth;
    }
}

QList<QVariantMap> StudentLedgerRepository::getStudentFeeBook(const QString &studentId)
{
    const QList<QVariantMap> invoices = m_db.query(
        u"SELECT * FROM fee_invoices WHERE student_id = ? AND school_id = ? AND is_deleted = 0 ORDER BY rowid"_s,
        {studentId, m_schoolId});
    const QList<QVariantMap> payments = m_db.query(
        u"SELECT * FROM fee_transactions WHERE student_id = ? AND school_id = ? AND is_deleted = 0 "
        "AND total_amount > 0 ORDER BY rowid"_s,
        {studentId, m_schoolId});

    auto entry = [](const QDateTime &date, const QString &type, int priority, const QString &description,
                    const QString &particulars, const QString &grade, const QString &month, double debit,
                    double credit) {
        return QVariantMap{{u"date"_s, date},          {u"type"_s, type},
                           {u"priority"_s, priority},  {u"description"_s, description},
                           {u"particulars"_s, particulars}, {u"grade"_s, grade},
                           {u"month"_s, month},        {u"debit"_s, debit},
                           {u"credit"_s, credit}};
    };

    QList<QVariantMap> book;
    for (const QVariantMap &inv : invoices) {
        book << entry(dueDate(inv), u"DUE"_s, 1, textOr(inv.value(u"fee_name"_s), u"School Fee"_s),
                      u"Class Bill"_s, textOr(inv.value(u"student_grade"_s), u"-"_s),
                      monthNameOf(textOr(inv.value(u"billing_month"_s), QString())),
                      realOf(inv.value(u"amount_due"_s)), 0.0);
    }
    for (const QVariantMap &pay : payments) {
        // A payment stands on its day in Nepal, as every other page counts it.
        const auto stamp = NepalDay::instantOf(pay.value(u"payment_date"_s).toString());
        const QDateTime date = stamp ? stamp->toOffsetFromUtc(kNepal) : QDateTime();
        const QString grade = textOr(pay.value(u"student_grade"_s), u"-"_s);
        const double paid = realOf(pay.value(u"paid_amount"_s));
        const double wallet = realOf(pay.value(u"advance_amount"_s));
        const double discount = realOf(pay.value(u"discount_amount"_s));
        if (paid > 0)
            book << entry(date, u"PAYMENT"_s, 2, u"Fee Receipt: "_s + pay.value(u"payment_method"_s).toString(),
                          u"Cash Paid"_s, grade, u"-"_s, 0.0, paid);
        if (wallet > 0)
            book << entry(date, u"CREDIT_USED"_s, 3, u"Adjusted from Wallet"_s, u"Credit Used"_s, grade, u"-"_s,
                          0.0, wallet);
        // The directory subtracts discounts; without this line the book would
        // close on a different balance than the one the office is shown.
        if (discount > 0)
            book << entry(date, u"DISCOUNT"_s, 4, u"Discount / Scholarship"_s, u"Discount"_s, grade, u"-"_s, 0.0,
                          discount);
    }

    std::stable_sort(book.begin(), book.end(), [](const QVariantMap &a, const QVariantMap &b) {
        const QDateTime da = a.value(u"date"_s).toDateTime();
        const QDateTime db = b.value(u"date"_s).toDateTime();
        if (da != db)
            return da < db;
        return a.value(u"priority"_s).toInt() < b.value(u"priority"_s).toInt();
    });

    double balance = 0.0;
    for (QVariantMap &row : book) {
        balance += row.value(u"debit"_s).toDouble() - row.value(u"credit"_s).toDouble();
        row[u"balance"_s] = balance;
        row[u"display_date"_s] = row.value(u"date"_s).toDateTime().date().toString(u"yyyy-MM-dd"_s);
    }
    return book;
}

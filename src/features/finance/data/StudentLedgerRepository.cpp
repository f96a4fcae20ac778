/*
 * Reads what students owe, as a directory with one balance per student and as one student's dated
 * fee book. The directory has two SQL forms built from the same balance parts: joined grouped sums
 * for the whole school, and per-student subqueries for one page. Both share their filter
 * conditions and order with the count and the id query, so totals, pages and chosen ids agree.
 * Placeholders are bound by position, so each method must append its values in the order the SQL
 * text names them. The fee book turns bills, payments and settling moves into entries, sorts them,
 * and only then runs the balance that the totals also add up to.
 */
#include "features/finance/data/StudentLedgerRepository.h"

#include <algorithm>
#include <map>

#include "core/database/RowsById.h"
#include "core/database/SqlConnection.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/Decimal.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/data/SettlingMoves.h"
#include "features/finance/utils/FeeDates.h"

using namespace Qt::StringLiterals;

namespace {

// What a student's balance is made of: live dues less what live fee
// payments settled (paid, wallet and discount) less the settling's moves,
// which count as the book counts them, so the balance is what the student's
// bills leave open. Each is a sum over one table, ?-bound to the school.
struct BalancePart {
    // An aggregate without an alias. It is NULL when a student has no matching rows or only NULL
    // amounts, so both directory queries wrap it in IFNULL(..., 0).
    const char *value;
    // Must hold exactly one placeholder, the school, and end inside its WHERE clause: the whole
    // directory appends GROUP BY student_id to it, the page appends AND student_id = s.id.
    QString rows;
};
// The order matters: the first part is what was billed and each later one is subtracted from it.
// With bills of 1000, payments of 600 and moves of -50, the balance is 1000 - 600 - (-50) = 450. A
// new part also adds one school id to bind, which the callers follow by looping over the size of
// this list.
const QList<BalancePart> &balanceParts()
{
    static const QList<BalancePart> parts{
        {"SUM(amount_due)", u"FROM fee_invoices WHERE is_deleted = 0 AND school_id = ?"_s},
        {"SUM(IFNULL(paid_amount, 0) + IFNULL(advance_amount, 0) + IFNULL(discount_amount, 0))",
         u"FROM fee_transactions WHERE is_deleted = 0 AND school_id = ? AND total_amount > 0"_s},
        {"SUM(IFNULL(paid_amount, 0))",
         u"FROM fee_payment_allocations WHERE is_deleted = 0 AND school_id = ? AND "_s + SettlingMoves::condition()},
    };
    return parts;
}

const QString kDirectoryColumns = u"SELECT s.id, s.first_name, s.last_name, s.grade, s.section, s.roll_no, "_s;

// Every student: grouped sums, one pass over each table however many
// students there are.
const QString &directorySql()
{
    static const QString sql = [] {
        // Each part becomes a joined subquery b0, b1 and so on, already grouped to one row per
        // student, so the joins cannot multiply each other's rows. LEFT JOIN keeps a student who
        // has no bills or payments, with a balance of 0.
        QStringList terms, joins;
        for (qsizetype i = 0; i < balanceParts().size(); ++i) {
            const BalancePart &part = balanceParts().at(i);
            terms << u"IFNULL(b%1.v, 0)"_s.arg(i);
            joins << u"LEFT JOIN (SELECT student_id, %1 AS v %2 GROUP BY student_id) b%3 ON b%3.student_id = s.id"_s
                         .arg(QLatin1String(part.value), part.rows)
                         .arg(i);
        }
        return kDirectoryColumns + terms.join(u" - "_s) + u" AS current_balance FROM students s "_s + joins.join(u' ')
            + u" WHERE s.is_deleted = 0 AND s.school_id = ?"_s;
    }();
    return sql;
}

// One page of students: each shown student's sums through the student
// indexes, so a page costs its students' rows, not every year of the school.
const QString &directoryPageBalances()
{
    static const QString sql = [] {
        QStringList terms;
        // These subqueries refer to the outer alias s, so the query that uses this text must name
        // its student source s and expose id.
        for (const BalancePart &part : balanceParts())
            terms << u"IFNULL((SELECT %1 %2 AND student_id = s.id), 0)"_s.arg(QLatin1String(part.value), part.rows);
        return terms.join(u" - "_s) + u" AS current_balance"_s;
    }();
    return sql;
}

// The directory's order; the rowid keeps one order among equal names, so
// pages neither repeat nor skip a student.
const QString kDirectoryOrder = u" ORDER BY s.first_name COLLATE BINARY, s.rowid"_s;

// A student's moves, found through the bills they stand on.
const QString &movesSql()
{
    static const QString sql = u"SELECT id, paid_amount, updated_at FROM fee_payment_allocations WHERE invoice_id IN "
                               "(SELECT id FROM fee_invoices WHERE student_id = ?1) AND student_id = ?1 "
                               "AND school_id = ?2 AND is_deleted = 0 AND "_s
        + SettlingMoves::condition();
    return sql;
}

// True when a filter narrows the list: no value and "All" both mean every student, while an empty
// text is still matched as a value.
bool filters(const std::optional<QString> &value)
{
    return value && *value != u"All"_s;
}

// A value that cannot be read as a Decimal, such as a NULL column, counts as nothing in the sums.
Decimal exact(const QVariant &v) { return Decimal::fromVariant(v).value_or(Decimal()); }

// NULL and empty text are treated alike, so both show the fallback.
QString textOr(const QVariant &v, const QString &fallback)
{
    const QString text = v.isNull() ? QString() : v.toString();
    return text.isEmpty() ? fallback : text;
}

constexpr int kNepal = static_cast<int>(NepaliDateTime::kNepalOffsetSeconds);

// Keeps the Gregorian year and month and drops the day and time: 17 May becomes 1 May.
QDateTime firstOfMonth(const QDateTime &t) { return QDate(t.date().year(), t.date().month(), 1).startOfDay(); }

// A bill stands in the book on the first day of the month it bills: the
// payment that later rewrites updated_at must not move it.
QDateTime dueDate(const QVariantMap &invoice)
{
    // The billed month is tried first. If it cannot be read, or its conversion throws, the first
    // of the month of updated_at stands in; with neither readable the result is an invalid
    // QDateTime, which sorts before every valid one.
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

namespace {

// Returns text that starts with AND, or nothing, to go behind an existing WHERE on students s. It
// appends its values in the order of its placeholders, so the caller must have added the values of
// earlier placeholders already and add later ones, such as the limit, afterwards.
QString directoryConditions(const std::optional<QString> &grade, const QString &search,
                            const std::optional<QString> &section, QVariantList &params)
{
    QString sql;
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
        // The search is bound as typed inside the pattern, so % and _ in it act as wildcards. One
        // pattern serves the three columns and is therefore bound three times.
        const QString pattern = u"%"_s + search + u"%"_s;
        params << pattern << pattern << pattern;
    }
    return sql;
}

// SQL's SUM over floating values can leave a tail such as 0.30000000000000004; rounding to two
// places as a Decimal gives 0.3, and a settled student shows 0 instead of a tiny remainder.
QList<QVariantMap> withExactBalances(QList<QVariantMap> rows)
{
    for (QVariantMap &row : rows)
        row[u"current_balance"_s] = exact(row.value(u"current_balance"_s)).rounded(2).toDouble();
    return rows;
}

} // namespace

QList<QVariantMap> StudentLedgerRepository::getStudentDirectory(const std::optional<QString> &grade,
                                                                const QString &search,
                                                                const std::optional<QString> &section)
{
    QVariantList params;
    // The bound is <= on purpose: one school id for each balance part and one more for the
    // students' own WHERE, four in all with three parts.
    for (qsizetype i = 0; i <= balanceParts().size(); ++i)
        params << m_schoolId;
    const QString sql = directorySql() + directoryConditions(grade, search, section, params) + kDirectoryOrder;
    return withExactBalances(m_db.query(sql, params));
}

StudentLedgerRepository::DirectoryPage StudentLedgerRepository::getDirectoryPage(
    const std::optional<QString> &grade, const QString &search, const std::optional<QString> &section,
    int rowsPerPage, int pageIndex)
{
    DirectoryPage result;
    // Without a page size the whole directory is read in one query and its row count serves as the
    // total, so no separate count is run.
    if (rowsPerPage <= 0) {
        result.rows = getStudentDirectory(grade, search, section);
        result.page = ListPage::of(result.rows.size(), rowsPerPage, 0);
        return result;
    }
    // The count has to come first, because the window is cut from the page computed out of it: a
    // page from 50 to 73 reads 23 rows at offset 50.
    result.page = ListPage::of(countDirectory(grade, search, section), rowsPerPage, pageIndex);
    result.rows = getDirectoryWindow(grade, search, section, result.page.end - result.page.start, result.page.start);
    return result;
}

int StudentLedgerRepository::countDirectory(const std::optional<QString> &grade, const QString &search,
                                            const std::optional<QString> &section)
{
    QVariantList params{m_schoolId};
    const QString where = u" FROM students s WHERE s.is_deleted = 0 AND s.school_id = ?"_s
        + directoryConditions(grade, search, section, params);
    return m_db.scalar(u"SELECT COUNT(*)"_s + where, params).toInt();
}

QList<QVariantMap> StudentLedgerRepository::getDirectoryWindow(const std::optional<QString> &grade,
                                                               const QString &search,
                                                               const std::optional<QString> &section, int limit,
                                                               int offset)
{
    // The values follow the SQL text: the balance subqueries stand in the select list, ahead of
    // the inner student query, so their school ids come first, then the students' school id, the
    // filter values, and last the limit and offset.
    QVariantList params;
    for (qsizetype i = 0; i < balanceParts().size(); ++i)
        params << m_schoolId;
    params << m_schoolId;
    const QString where = u" FROM students s WHERE s.is_deleted = 0 AND s.school_id = ?"_s
        + directoryConditions(grade, search, section, params);
    params << limit << offset;
    // The window's students first, then the sums of those alone.
    return withExactBalances(m_db.query(
        kDirectoryColumns + directoryPageBalances() + u" FROM (SELECT s.rowid AS r, s.*"_s + where + kDirectoryOrder
            + u" LIMIT ? OFFSET ?) s ORDER BY s.first_name COLLATE BINARY, s.r"_s,
        params));
}

// Returns only the query text and appends its values to params, so it can be placed inside a
// larger statement if the values of any earlier placeholders are in params already. Conditions and
// order are those of the directory's pages.
QString StudentLedgerRepository::directoryIdsQuery(const std::optional<QString> &grade, const QString &search,
                                                   const std::optional<QString> &section, QVariantList &params) const
{
    params << m_schoolId;
    return u"SELECT s.id FROM students s WHERE s.is_deleted = 0 AND s.school_id = ?"_s
        + directoryConditions(grade, search, section, params) + kDirectoryOrder;
}

// The rows carry no current_balance, unlike those of the directory reads.
QList<QVariantMap> StudentLedgerRepository::getDirectoryStudents(const QStringList &ids)
{
    // A student ticked and deleted since is still the clerk's choice.
    return RowsById::read(m_db, u"SELECT s.id, s.first_name, s.last_name, s.grade, s.section, s.roll_no "
                                "FROM students s WHERE s.school_id = ?"_s,
                          {m_schoolId}, u"s.id"_s, ids);
}

// Empty text gives "-", and text without a hyphen is returned as it is. Up to seven characters,
// such as 2081-05, is read as a billing month; anything longer is read as a Gregorian stamp and
// converted to its Nepali month. Text that cannot be read or converted comes back unchanged, so a
// bad value shows in the book and does not stop it.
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

// Builds the book in three stages: collect entries from bills, payments and moves, sort them by
// date, then run the balance down the sorted rows. A student with no rows gets an empty book.
QList<QVariantMap> StudentLedgerRepository::getStudentFeeBook(const QString &studentId)
{
    const QList<QVariantMap> invoices = m_db.query(
        u"SELECT * FROM fee_invoices WHERE student_id = ? AND school_id = ? AND is_deleted = 0 ORDER BY rowid"_s,
        {studentId, m_schoolId});
    // The total_amount > 0 condition is the one the directory's payment sum uses; changing it in
    // one place alone would make the two balances differ.
    const QList<QVariantMap> payments = m_db.query(
        u"SELECT * FROM fee_transactions WHERE student_id = ? AND school_id = ? AND is_deleted = 0 "
        "AND total_amount > 0 ORDER BY rowid"_s,
        {studentId, m_schoolId});

    // The SQL numbers its placeholders, ?1 for the student and ?2 for the school, so the student
    // is bound once although it is used twice.
    const QList<QVariantMap> moves = m_db.query(movesSql(), {studentId, m_schoolId});

    // Every entry has the same keys, whatever its type. Priority only orders entries of the same
    // moment, and the amounts leave Decimal here because the rows carry doubles.
    auto entry = [](const QDateTime &date, const QString &type, int priority, const QString &description,
                    const QString &particulars, const QString &grade, const QString &month, const Decimal &debit,
                    const Decimal &credit) {
        return QVariantMap{{u"date"_s, date},          {u"type"_s, type},
                           {u"priority"_s, priority},  {u"description"_s, description},
                           {u"particulars"_s, particulars}, {u"grade"_s, grade},
                           {u"month"_s, month},        {u"debit"_s, debit.toDouble()},
                           {u"credit"_s, credit.toDouble()}};
    };
    // A payment stands on its day in Nepal, as every other page counts it.
    auto dayOf = [](const QVariant &stamp) {
        // The shift to Nepal's offset decides the shown day: 20:00 UTC on 1 May falls on 2 May. An
        // unreadable stamp gives an invalid date, which sorts first and shows an empty
        // display_date.
        const auto instant = NepalDay::instantOf(stamp.toString());
        return instant ? instant->toOffsetFromUtc(kNepal) : QDateTime();
    };

    QList<QVariantMap> book;
    for (const QVariantMap &inv : invoices) {
        book << entry(dueDate(inv), u"DUE"_s, 1, textOr(inv.value(u"fee_name"_s), u"School Fee"_s),
                      u"Class Bill"_s, textOr(inv.value(u"student_grade"_s), u"-"_s),
                      monthNameOf(textOr(inv.value(u"billing_month"_s), QString())),
                      exact(inv.value(u"amount_due"_s)), Decimal());
    }
    for (const QVariantMap &pay : payments) {
        const QDateTime date = dayOf(pay.value(u"payment_date"_s));
        const QString grade = textOr(pay.value(u"student_grade"_s), u"-"_s);
        // One payment can give up to three lines: 500 paid, 200 from the wallet and 100 discount
        // become three credits at the same moment, kept in that order by priorities 2, 3 and 4.
        // Parts that are not positive give no line.
        const Decimal paid = exact(pay.value(u"paid_amount"_s));
        const Decimal wallet = exact(pay.value(u"advance_amount"_s));
        const Decimal discount = exact(pay.value(u"discount_amount"_s));
        if (paid.sign() > 0)
            book << entry(date, u"PAYMENT"_s, 2, u"Fee Receipt: "_s + pay.value(u"payment_method"_s).toString(),
                          u"Cash Paid"_s, grade, u"-"_s, Decimal(), paid);
        if (wallet.sign() > 0)
            book << entry(date, u"CREDIT_USED"_s, 3, u"Adjusted from Wallet"_s, u"Credit Used"_s, grade, u"-"_s,
                          Decimal(), wallet);
        // The directory subtracts discounts; without this line the book would
        // close on a different balance than the one the office is shown.
        if (discount.sign() > 0)
            book << entry(date, u"DISCOUNT"_s, 4, u"Discount / Scholarship"_s, u"Discount"_s, grade, u"-"_s, Decimal(),
                          discount);
    }
    // The settling's moves, one line per move: what they took off the bills
    // is a negative credit, so the book counts each rupee once, as the
    // income statement does. A surplus placed on the student's other bills
    // nets to nothing and shows no line.
    std::map<std::pair<bool, QString>, Decimal> moved; // (owed again, stamp) -> amount
    // Rows of one kind with the same updated_at text are summed as one move. Taking 300 off one
    // bill and putting 200 on another gives -300 + 200 = -100, a single line; putting back the
    // full 300 gives exactly zero, which the Decimal sum makes testable with isZero.
    for (const QVariantMap &m : moves)
        moved[{SettlingMoves::isOwedAgain(m.value(u"id"_s).toString()), m.value(u"updated_at"_s).toString()}] +=
            exact(m.value(u"paid_amount"_s));
    for (const auto &[key, amount] : moved) {
        if (amount.isZero())
            continue;
        const auto &[owedAgain, stamp] = key;
        // The amount goes in as a credit with its sign kept, so a credit of -100 raises the
        // balance by 100.
        book << (owedAgain ? entry(dayOf(stamp), u"OWED_AGAIN"_s, 6, u"Not in the wallet when spent, owed again"_s,
                                   u"Owed Again"_s, u"-"_s, u"-"_s, Decimal(), amount)
                           : entry(dayOf(stamp), u"TO_WALLET"_s, 5, u"Paid beyond the bills, moved to the wallet"_s,
                                   u"Moved to Wallet"_s, u"-"_s, u"-"_s, Decimal(), amount));
    }

    // Dates are compared as full moments, so priority decides only between entries with an
    // identical time. The sort is stable, which leaves bills of the same month in the rowid order
    // they were read in.
    std::stable_sort(book.begin(), book.end(), [](const QVariantMap &a, const QVariantMap &b) {
        const QDateTime da = a.value(u"date"_s).toDateTime();
        const QDateTime db = b.value(u"date"_s).toDateTime();
        if (da != db)
            return da < db;
        return a.value(u"priority"_s).toInt() < b.value(u"priority"_s).toInt();
    });

    // Must run after the sort, since each balance depends on the rows above it. A bill of 1000, a
    // payment of 300 and an owed-again credit of -50 give 1000, 700 and 750. The sum is kept as a
    // Decimal and only its copy in the row is a double, so rounding does not build up down the
    // book.
    Decimal balance;
    for (QVariantMap &row : book) {
        balance += exact(row.value(u"debit"_s)) - exact(row.value(u"credit"_s));
        row[u"balance"_s] = balance.toDouble();
        row[u"display_date"_s] = row.value(u"date"_s).toDateTime().date().toString(u"yyyy-MM-dd"_s);
    }
    return book;
}

// Adds the columns of a finished book. Negative credits lower the credit total, so debit less
// credit equals the balance on the book's last row; an empty book leaves the totals at their
// defaults.
StudentLedgerRepository::Totals StudentLedgerRepository::totalsOf(const QList<QVariantMap> &book)
{
    Totals t;
    for (const QVariantMap &row : book) {
        t.debit += exact(row.value(u"debit"_s));
        t.credit += exact(row.value(u"credit"_s));
    }
    return t;
}

#include "features/finance/data/FinanceReportRepository.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <QDate>
#include <QDebug>
#include <QHash>

#include "core/database/AccountFigures.h"
#include "core/database/PaymentFigures.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/Decimal.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/PlainStamps.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/FeeReportFilter.h"
#include "features/finance/data/SettlingMoves.h"
#include "features/finance/data/WalletStory.h"
#include "features/finance/utils/PayrollMath.h"

using namespace Qt::StringLiterals;

// A row's day is the calendar day of its stored stamp; the bounds count by day too.
#define KV_DAY(col) "date(replace(" col ", 'T', ' '))"
#define KV_BEFORE(col) KV_DAY(col) " < date(?2)"
#define KV_IN_PERIOD(col) KV_DAY(col) " >= date(?2) AND " KV_DAY(col) " <= date(?3)"
#define KV_LIVE "school_id = ?1 AND is_deleted = 0"
// The same period read through an index on the column: a row's day is at
// most a day from the day its text begins with (an offset), so the rows of
// the period lie in this range of the text, as the expense log reads them.
#define KV_IN_PERIOD_BY_TEXT(col) col " >= date(?2, '-1 day') AND " col " < date(?3, '+2 days') AND " KV_IN_PERIOD(col)

namespace FinanceReportSql {
// A stamp's text begins at most a day from its day in Nepal, so a stamp
// whose text's day is two or more before the start lies before the period:
// those years are summed by their text alone (no day worked out for each),
// less the rows there that are no stamp, found among the few of no plain
// form; the two days around the start count by their day in Nepal. A payment
// is an instant: it counts on its day in Nepal, whatever zone stamped it.
namespace {
// Before the years summed by their text: the rows there that are no stamp,
// taken back out, and the two days around the start by their day in Nepal.
const QString &openingRowsBesideYears()
{
    static const QString day = NepalDay::sql(u"payment_date"_s);
    static const QString rows =
        u"SELECT -cash_amount AS cash_amount, -bank_amount AS bank_amount FROM fee_transactions WHERE " KV_LIVE
        " AND payment_date < date(?2, '-1 day') AND NOT "_s
        + PlainStamps::sql(u"payment_date"_s) + u" AND "_s + day
        + u" IS NULL "
          "UNION ALL SELECT cash_amount, bank_amount FROM fee_transactions WHERE " KV_LIVE
          " AND payment_date >= date(?2, '-1 day') AND payment_date < date(?2, '+1 day') AND "_s
        + day + u" < date(?2)"_s;
    return rows;
}
} // namespace

const QString &openingFees()
{
    static const QString sql =
        u"SELECT COALESCE(SUM(cash_amount), 0), COALESCE(SUM(bank_amount), 0) FROM ("
        "SELECT cash_amount, bank_amount FROM fee_transactions WHERE " KV_LIVE
        " AND payment_date < date(?2, '-1 day') UNION ALL "_s
        + openingRowsBesideYears() + u")"_s;
    return sql;
}

const QString &openingFeesBesideYears()
{
    static const QString sql = u"SELECT COALESCE(SUM(cash_amount), 0), COALESCE(SUM(bank_amount), 0) FROM ("_s
        + openingRowsBesideYears() + u")"_s;
    return sql;
}

const QString kOpeningIncomeByMethod = u"SELECT payment_method, COALESCE(SUM(amount), 0) FROM other_income "
                                       "WHERE " KV_LIVE " AND " KV_BEFORE("income_date")
                                       " GROUP BY payment_method"_s;
const QString kOpeningExpensesByMethod = u"SELECT payment_method, COALESCE(SUM(amount), 0) FROM expenses "
                                         "WHERE " KV_LIVE " AND status = 'Active' AND " KV_BEFORE("expense_date")
                                         " GROUP BY payment_method"_s;

const QString &periodFees()
{
    static const QString sql = u"SELECT COALESCE(SUM(cash_amount), 0), COALESCE(SUM(bank_amount), 0) "
                               "FROM fee_transactions WHERE " KV_LIVE " AND "_s
        + NepalDay::betweenSql(u"payment_date"_s, u"date(?2)"_s, u"date(?3)"_s);
    return sql;
}

// Fee income is the money applied to bills, each rupee once: a payment counts
// what its shares put on bills, on the day it was taken (one whose shares
// have not arrived, or an older one that left none, what it tendered); the
// settling's moves count on their own day, so money two counters took beyond
// a bill counts when the wallet it went to pays one, and money a wallet never
// held stops counting when the bill it paid reopens. A deposit settles no
// bill. Opening shares stand for older payments, which count themselves; a
// withdrawn share puts nothing on its bill.
// This reads the period's payments and moves through their stamps' indexes,
// each payment's shares through their own: the plan for a short period.
const QString &feeIncome()
{
    static const QString sql =
        u"SELECT COALESCE(SUM(applied), 0) FROM (SELECT "_s + PaymentFigures::appliedSql(u"t"_s)
        + u" AS applied FROM fee_transactions t WHERE t.school_id = ?1 AND t.is_deleted = 0 AND "_s
        + NepalDay::betweenSql(u"t.payment_date"_s, u"date(?2)"_s, u"date(?3)"_s)
        + u" UNION ALL "_s + settlingMoves() + u")"_s;
    return sql;
}

const QString &settlingMoves()
{
    static const QString sql = u"SELECT IFNULL(paid_amount, 0) FROM fee_payment_allocations WHERE " KV_LIVE " AND "_s
        + SettlingMoves::condition() + u" AND "_s
        + NepalDay::betweenSql(u"updated_at"_s, u"date(?2)"_s, u"date(?3)"_s);
    return sql;
}

// The same figure for a long period, in parts: the period's payments, then
// every share in one pass (matched to its payment in memory), then the moves.
const QString &periodPayments()
{
    static const QString sql = u"SELECT t.id, t.total_amount, t.discount_amount FROM fee_transactions t "
                               "WHERE t.school_id = ?1 AND t.is_deleted = 0 AND "_s
        + NepalDay::betweenSql(u"t.payment_date"_s, u"date(?2)"_s, u"date(?3)"_s);
    return sql;
}

// NULL for a withdrawn share, which still marks its payment as settled.
const QString kPaymentShares = u"SELECT transaction_id, CASE WHEN is_deleted = 0 THEN IFNULL(paid_amount, 0) END "
                               "FROM fee_payment_allocations NOT INDEXED "
                               "WHERE school_id = ?1 AND transaction_id IS NOT NULL"_s;

// What the plan is chosen by: the period's payments by the text of their
// stamps (a few more than the period's), and the shares ever written.
const QString kPaymentsAround = u"SELECT COUNT(*) FROM fee_transactions "
                                "WHERE payment_date >= date(?2, '-1 day') AND payment_date < date(?3, '+2 days')"_s;
const QString kSharesWritten = u"SELECT IFNULL(MAX(rowid), 0) FROM fee_payment_allocations"_s;

const QString kPeriodIncomeByMethod = u"SELECT payment_method, COALESCE(SUM(amount), 0) FROM other_income "
                                      "WHERE " KV_LIVE " AND " KV_IN_PERIOD("income_date")
                                      " GROUP BY payment_method"_s;
const QString kPeriodExpensesByMethod = u"SELECT payment_method, COALESCE(SUM(amount), 0) FROM expenses "
                                        "WHERE " KV_LIVE " AND status = 'Active' AND " KV_IN_PERIOD_BY_TEXT("expense_date")
                                        " GROUP BY payment_method"_s;
// Money that left the school, by the rule every total of money spent shares.
const QString &breakdown()
{
    static const QString sql = u"SELECT c.name, SUM(e.amount) FROM expenses e JOIN expense_categories c "
                               "ON e.category_id = c.id WHERE e.school_id = ?1 AND e.is_deleted = 0 "
                               "AND e.status = 'Active' AND "_s
        + ExpenseRepository::leftTheSchoolSql(u"e.payment_method"_s)
        + u" AND " KV_IN_PERIOD_BY_TEXT("e.expense_date") " GROUP BY c.name ORDER BY c.name"_s;
    return sql;
}

const QString kWalletCredits = u"SELECT COALESCE(SUM(balance), 0) FROM student_credits w WHERE " KV_LIVE
                                " AND NOT EXISTS (SELECT 1 FROM student_credit_logs l WHERE l.student_id = w.student_id)"_s;
const QString kAssetValue = u"SELECT COALESCE(SUM(purchase_price * quantity), 0) FROM assets "
                            "WHERE " KV_LIVE " AND status = 'Active'"_s;
// Its test of the remarks is the asset index's own, so SQLite reads that index.
const QString kAcquisitions = u"SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE " KV_LIVE
                              " AND status = 'Active' AND instr(remarks, '[FIXED_ASSET]') > 0 AND "
                              KV_IN_PERIOD_BY_TEXT("expense_date") ""_s;
const QString kDisposals = u"SELECT COALESCE(SUM(quantity * purchase_price), 0) FROM assets WHERE " KV_LIVE
                           " AND status = 'Sold' AND " KV_IN_PERIOD("updated_at") ""_s;
// Arrears and the period's dues: what each bill still owed at the period's
// end, by the day it was raised (a bill from an older office without that
// stamp, by its last write). A bill owes then what it owes now and what the
// payments dated after the end put on it since (by their own stamps; the
// settling's moves by theirs); opening shares stand for payments older than
// any period; a bill whose stamp is no stamp counts in none. Only the open
// bills and those a later payment touched are read.
const QString &owedBeforeAndIn()
{
    static const QString raised = NepalDay::sql(u"coalesce(i.raised_at, i.updated_at)"_s);
    static const QString sql =
        u"WITH later(invoice_id, amount) AS (SELECT a.invoice_id, IFNULL(a.discount_amount, 0) + IFNULL(a.paid_amount, 0) "
        "FROM fee_transactions t JOIN fee_payment_allocations a ON a.transaction_id = t.id "
        "WHERE t.school_id = ?1 AND a.is_deleted = 0 AND (t.payment_date >= date(?3, '-1 day') OR NOT "_s
        + PlainStamps::sql(u"t.payment_date"_s) + u") AND "_s + NepalDay::sql(u"t.payment_date"_s)
        + u" > date(?3) UNION ALL SELECT a.invoice_id, IFNULL(a.paid_amount, 0) FROM fee_payment_allocations a "
          "WHERE a.school_id = ?1 AND a.is_deleted = 0 AND a.transaction_id IS NULL AND substr(a.id, 1, 5) <> 'OPEN-' AND "_s
        + NepalDay::sql(u"a.updated_at"_s)
        + u" > date(?3)), after(invoice_id, amount) AS (SELECT invoice_id, SUM(amount) FROM later GROUP BY invoice_id), "
          "owed(day, amount) AS (SELECT "_s + raised
        + u", max(0, min(i.amount_due, i.remaining_balance + IFNULL(l.amount, 0))) FROM fee_invoices i "
          "LEFT JOIN after l ON l.invoice_id = i.id WHERE i.school_id = ?1 AND i.is_deleted = 0 AND i.status IS NOT 'Paid' "
          "UNION ALL SELECT "_s + raised
        + u", max(0, min(i.amount_due, l.amount)) FROM after l JOIN fee_invoices i ON i.id = l.invoice_id "
          "WHERE i.school_id = ?1 AND i.is_deleted = 0 AND i.status IS 'Paid') "
          "SELECT COALESCE(SUM(CASE WHEN day < date(?2) THEN amount END), 0), "
          "COALESCE(SUM(CASE WHEN day >= date(?2) AND day <= date(?3) THEN amount END), 0) FROM owed"_s;
    return sql;
}

// The salary still owed is the payroll's net due of every member for every
// BS month up to the period's end, so the two pages agree. Staff rows are tied
// to expenses by trimmed full name, as the payroll ties them.
const QString kSalaryStaff = u"SELECT id, TRIM(IFNULL(first_name, '') || ' ' || IFNULL(last_name, '')), "
                             "IFNULL(basic_salary, 0) FROM staff WHERE " KV_LIVE ""_s;
// Days present per member and BS month ("yyyy-MM") up to ?3, the last BS day.
// A day held by several rows (an "All" row and a shift's) counts once, as the
// payroll counts it; a map that is not a JSON object counts as empty.
static QString presentByMonthSql(const QString &days)
{
    return u"SELECT j.key, substr(a.date, 1, 7), COUNT(DISTINCT a.date) FROM staff_attendance a, "_s
        + AccountFigures::marksSql(u"a.attendance_data"_s) + u" j WHERE a.school_id = ?1 AND a.is_deleted = 0 AND "_s
        + days + u" AND "_s + AccountFigures::presentSql(u"j.value"_s) + u" GROUP BY 1, 2"_s;
}
const QString kPresentByMonth = presentByMonthSql(u"a.date <= ?3"_s);
// The same for the days of one month (?2, "yyyy-MM") up to ?3.
const QString kPresentInMonth = presentByMonthSql(u"a.date >= ?2 AND a.date <= ?3"_s);
// Salary paid out: a payment counts for the range it was made for (in every
// statement that accrues a day of it), an older row or one entered by hand
// for its date. Read from the index of the salaries paid alone (the
// category's ids first, so no expense of another category is walked).
const QString kSalaryPaidRows = u"SELECT TRIM(e.paid_to), e.period_to, e.expense_date, e.amount, e.period_from "
                                "FROM expenses e WHERE e.category_id IN (SELECT id FROM expense_categories "
                                "WHERE name = 'Salaries') AND e.school_id = ?1 AND e.is_deleted = 0 "
                                "AND e.status = 'Active' AND IFNULL(e.payment_method, '') NOT IN ('Accrual', 'Adjustment') "
                                "AND e.paid_to IS NOT NULL"_s;
const QString kAdvanceRows = u"SELECT TRIM(e.paid_to), e.expense_date, e.amount FROM expenses e "
                             "WHERE e.category_id IN (SELECT id FROM expense_categories WHERE name = 'Staff Advance') "
                             "AND e.school_id = ?1 AND e.is_deleted = 0 AND e.status = 'Active' "
                             "AND e.paid_to IS NOT NULL"_s;
} // namespace FinanceReportSql

#undef KV_DAY
#undef KV_BEFORE
#undef KV_IN_PERIOD
#undef KV_IN_PERIOD_BY_TEXT
#undef KV_LIVE

namespace {

// BEGIN DEFERRED takes its snapshot at the first read and holds it to the
// end, so a sync writing between two reads cannot split the figures.
class ReadTransaction {
public:
    explicit ReadTransaction(SqlConnection &db) : m_db(db), m_own(!db.inTransaction())
    {
        if (m_own)
            m_db.execScript(u"BEGIN DEFERRED"_s);
    }
    ~ReadTransaction()
    {
        if (!m_own)
            return;
        try {
            m_db.execScript(u"COMMIT"_s);
        } catch (const std::exception &e) {
            qWarning().noquote() << u"Finance report: closing the read failed: "_s + QString::fromUtf8(e.what());
        }
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    SqlConnection &m_db;
    bool m_own;
};

// A key over the bytes in place, to look up without a copy.
QByteArray viewed(std::string_view text)
{
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}
QByteArray copied(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// One row of a member's month: days present, a payment or an advance.
struct MonthFigure {
    enum Kind { Present, Paid, Advance };
    int month = 0;
    Kind kind = Present;
    int days = 0;
    double amount = 0.0;
};

QDate dayOf(const QString &bound)
{
    const QDate day = QDate::fromString(bound.left(10), u"yyyy-MM-dd"_s);
    if (!day.isValid())
        throw AppError(u"The statement period is not a valid date: %1"_s.arg(bound));
    return day;
}

} // namespace

FinanceReportRepository::FinanceReportRepository(SqlConnection &connection) : m_db(connection) {}

const QStringList &FinanceReportRepository::summaryKeys()
{
    static const QStringList keys{
        u"fee_income"_s,          u"other_income"_s,       u"internal_wallet_transfer"_s,
        u"total_income"_s,        u"total_expense"_s,      u"expense_breakdown"_s,
        u"opening_cash"_s,        u"opening_bank"_s,       u"cash_received"_s,
        u"bank_received"_s,       u"cash_paid"_s,          u"bank_paid"_s,
        u"net_cash"_s,            u"net_bank"_s,           u"salary_payable"_s,
        u"student_credits"_s,     u"total_liabilities"_s,  u"asset_opening_value"_s,
        u"asset_inventory_value"_s, u"asset_acquisitions"_s, u"asset_disposals"_s,
        u"arrears_dues"_s,        u"period_dues"_s,        u"total_outstanding"_s,
    };
    return keys;
}

double FinanceReportRepository::salaryDebt(QDate lastDay)
{
    const NepaliDateTime last = NepaliDateTime::fromGregorianDate(lastDay);
    const QByteArray lastBsBytes = last.format(u"yyyy-MM-dd"_s).toUtf8();
    const QByteArray lastGregorianBytes = lastDay.toString(u"yyyy-MM-dd"_s).toUtf8();
    const std::string_view lastBs(lastBsBytes.constData(), size_t(lastBsBytes.size()));
    const std::string_view lastGregorian(lastGregorianBytes.constData(), size_t(lastGregorianBytes.size()));
    const std::string_view lastMonthText = lastBs.substr(0, 7);
    const int lastMonth = PayrollMath::monthKey(lastMonthText);
    // A stamp's BS month, worked out once for each day it names.
    QHash<QByteArray, int> monthOfDay;
    auto monthOfStamp = [&monthOfDay](std::string_view stamp) -> int {
        const std::string_view dayText = stamp.substr(0, 10);
        const auto known = monthOfDay.constFind(viewed(dayText));
        if (known != monthOfDay.cend())
            return *known;
        int month = 0;
        const QDate day = QDate::fromString(QString::fromUtf8(dayText.data(), qsizetype(dayText.size())), u"yyyy-MM-dd"_s);
        if (day.isValid()) {
            try {
                const NepaliDateTime bs = NepaliDateTime::fromGregorianDate(day);
                month = int(bs.year() * 100 + bs.month());
            } catch (const std::exception &) {
                // A day the calendar does not reach counts in no month.
            }
        }
        monthOfDay.insert(copied(dayText), month);
        return month;
    };

    // The live staff by id, and their names as the expenses' payees name them
    // (two members of one name share its payments, as the payroll ties them).
    struct Member {
        int name = 0;
        double basic = 0.0;
        std::vector<MonthFigure> figures;
    };
    std::vector<Member> members;
    QHash<QByteArray, int> memberOf;
    QHash<QByteArray, int> nameOf;
    {
        SqlStatement st = m_db.prepare(FinanceReportSql::kSalaryStaff);
        st.bind(1, RecordConventions::kSchoolKey);
        while (st.step()) {
            const QByteArray nameText = copied(utf8Bytes(st.utf8(1)));
            const int name = nameOf.value(nameText, int(nameOf.size()));
            if (name == nameOf.size())
                nameOf.insert(nameText, name);
            memberOf.insert(copied(utf8Bytes(st.utf8(0))), int(members.size()));
            members.push_back(Member{name, st.real(2), {}});
        }
    }
    // What each name was paid and advanced, by month.
    std::vector<std::vector<MonthFigure>> byName(size_t(nameOf.size()));

    try {
        auto addPresent = [&](QUtf8StringView staffId, QUtf8StringView monthText, int days) {
            const auto member = memberOf.constFind(viewed(utf8Bytes(staffId)));
            const int month = PayrollMath::monthKey(utf8Bytes(monthText));
            if (member != memberOf.cend() && month)
                members[size_t(*member)].figures.push_back(MonthFigure{month, MonthFigure::Present, days, 0.0});
        };
        // The months before the last from the office's running figures (a
        // day of such a month sorts before the last day), the last from its
        // rows, up to the last day; all from the rows without the figures.
        const QString lastMonthString = QString::fromLatin1(lastMonthText.data(), qsizetype(lastMonthText.size()));
        const bool figures = AccountFigures::presentBefore(m_db, RecordConventions::kSchoolKey, lastMonthString, addPresent);
        SqlStatement st = m_db.prepare(figures ? FinanceReportSql::kPresentInMonth : FinanceReportSql::kPresentByMonth);
        st.bind(1, RecordConventions::kSchoolKey);
        if (figures)
            st.bind(2, lastMonthString);
        st.bind(3, QString::fromLatin1(lastBsBytes));
        while (st.step())
            addPresent(st.utf8(0), st.utf8(1), static_cast<int>(st.int64(2)));
    } catch (const std::exception &e) {
        // An unreadable attendance table leaves the accrual out rather than the statement.
        qWarning().noquote() << u"Finance report: salary accrual skipped: "_s + QString::fromUtf8(e.what());
        for (Member &member : members)
            member.figures.clear();
    }

    {
        SqlStatement st = m_db.prepare(FinanceReportSql::kSalaryPaidRows);
        st.bind(1, RecordConventions::kSchoolKey);
        while (st.step()) {
            const auto name = nameOf.constFind(viewed(utf8Bytes(st.utf8(0))));
            if (name == nameOf.cend())
                continue;
            int month = PayrollMath::salaryRowMonth(utf8Bytes(st.utf8(4)), utf8Bytes(st.utf8(1)), lastBs);
            if (month < 0) {
                const std::string_view stamp = utf8Bytes(st.utf8(2));
                if (stamp.substr(0, 10) > lastGregorian)
                    continue;
                month = monthOfStamp(stamp);
            }
            if (month)
                byName[size_t(*name)].push_back(MonthFigure{month, MonthFigure::Paid, 0, st.real(3)});
        }
    }
    {
        SqlStatement st = m_db.prepare(FinanceReportSql::kAdvanceRows);
        st.bind(1, RecordConventions::kSchoolKey);
        while (st.step()) {
            const auto name = nameOf.constFind(viewed(utf8Bytes(st.utf8(0))));
            if (name == nameOf.cend())
                continue;
            const std::string_view stamp = utf8Bytes(st.utf8(1));
            if (stamp.substr(0, 10) > lastGregorian)
                continue;
            if (const int month = monthOfStamp(stamp))
                byName[size_t(*name)].push_back(MonthFigure{month, MonthFigure::Advance, 0, st.real(2)});
        }
    }

    double debt = 0.0;
    std::vector<MonthFigure> figures;
    for (const Member &member : members) {
        figures = member.figures;
        const std::vector<MonthFigure> &ofName = byName[size_t(member.name)];
        figures.insert(figures.end(), ofName.begin(), ofName.end());
        // Stable: a month's payments add up in the order they were read.
        std::stable_sort(figures.begin(), figures.end(),
                         [](const MonthFigure &a, const MonthFigure &b) { return a.month < b.month; });
        for (size_t i = 0; i < figures.size();) {
            const int month = figures[i].month;
            int present = 0;
            double paid = 0.0;
            double advances = 0.0;
            for (; i < figures.size() && figures[i].month == month; ++i) {
                const MonthFigure &f = figures[i];
                if (f.kind == MonthFigure::Present)
                    present = f.days;
                else if (f.kind == MonthFigure::Paid)
                    paid += f.amount;
                else
                    advances += f.amount;
            }
            const int year = month / 100;
            const int number = month % 100;
            if (month > lastMonth || number < 1 || number > 12)
                continue;
            int length = 0;
            try {
                length = NepaliDateTime::daysInMonth(year, number);
            } catch (const std::exception &) {
                continue;
            }
            // The last month counts up to the period's last day.
            const int covered = month == lastMonth ? static_cast<int>(last.day()) : length;
            const int absences = std::clamp(covered - present, 0, covered);
            debt += PayrollMath::netDue(member.basic, covered, absences, length, advances, paid);
        }
    }
    return debt;
}

double FinanceReportRepository::feeIncomeOf(const QVariantList &bounds)
{
    const auto scalar = [&](const QString &sql, int used) {
        SqlStatement st = m_db.prepare(sql);
        st.bindAll(bounds.mid(0, used));
        return st.step() ? st.int64(0) : 0;
    };
    // A payment's shares found through their index cost about what twenty-five
    // shares read in one pass do. A period that holds a fair part of the
    // history (a year of a young school) reads every share once, at most
    // eight times its own and still the cheaper; a month of a longer history
    // reads only its own.
    constexpr qint64 kOnePassFactor = 8;
    const qint64 payments = scalar(FinanceReportSql::kPaymentsAround, 3);
    if (payments == 0 || scalar(FinanceReportSql::kSharesWritten, 0) > kOnePassFactor * payments) {
        SqlStatement st = m_db.prepare(FinanceReportSql::feeIncome());
        st.bindAll(bounds);
        return st.step() ? st.real(0) : 0.0;
    }

    const auto exact = [](double value) { return Decimal::fromDouble(value).value_or(Decimal()); };
    struct Payment {
        Decimal tendered;
        Decimal applied;
        bool settled = false;
    };
    std::vector<Payment> period;
    QHash<QByteArray, qsizetype> byId;
    Decimal total;
    {
        SqlStatement st = m_db.prepare(FinanceReportSql::periodPayments());
        st.bindAll(bounds);
        while (st.step()) {
            const Decimal tendered = exact(st.real(1)) - exact(st.real(2));
            // No share can name a payment without an id.
            if (st.isNull(0)) {
                total += tendered;
                continue;
            }
            const QUtf8StringView id = st.utf8(0);
            byId.insert(QByteArray(id.data(), id.size()), qsizetype(period.size()));
            period.push_back({tendered, Decimal(), false});
        }
    }
    {
        SqlStatement st = m_db.prepare(FinanceReportSql::kPaymentShares);
        st.bindAll(bounds.mid(0, 1));
        while (st.step()) {
            const QUtf8StringView id = st.utf8(0);
            const auto found = byId.constFind(QByteArray::fromRawData(id.data(), id.size()));
            if (found == byId.cend())
                continue;
            Payment &payment = period[size_t(*found)];
            payment.settled = true;
            if (!st.isNull(1))
                payment.applied += exact(st.real(1));
        }
    }
    for (const Payment &payment : period)
        total += payment.settled ? payment.applied : payment.tendered;
    return (total + settlingMovesOf(bounds)).toDouble();
}

Decimal FinanceReportRepository::settlingMovesOf(const QVariantList &bounds)
{
    Decimal total;
    SqlStatement st = m_db.prepare(FinanceReportSql::settlingMoves());
    st.bindAll(bounds);
    while (st.step())
        total += Decimal::fromDouble(st.real(0)).value_or(Decimal());
    return total;
}

QVariantMap FinanceReportRepository::getFinancialSummary(const QString &end, const QString &start)
{
    const QDate startDay = dayOf(start);
    const QDate endDay = dayOf(end);
    const QVariantList bounds{RecordConventions::kSchoolKey, start, end};

    ReadTransaction read(m_db);
    // Binds the bounds a statement names; those without dates take the school key only.
    auto statement = [&](const QString &sql) {
        SqlStatement st = m_db.prepare(sql);
        const int used = sql.contains(u"?3"_s) ? 3 : sql.contains(u"?2"_s) ? 2 : 1;
        st.bindAll(bounds.mid(0, used));
        return st;
    };
    auto one = [&](const QString &sql) {
        SqlStatement st = statement(sql);
        return st.step() ? st.real(0) : 0.0;
    };
    auto byMethod = [&](const QString &sql) {
        QHash<QString, double> sums;
        SqlStatement st = statement(sql);
        // A row without a method still counts in the total of every method.
        while (st.step())
            sums[st.isNull(0) ? QString() : st.text(0)] += st.real(1);
        return sums;
    };
    auto sumAll = [](const QHash<QString, double> &sums) {
        double total = 0.0;
        for (double v : sums)
            total += v;
        return total;
    };

    double openingFeeCash = 0.0;
    double openingFeeBank = 0.0;
    {
        // The years by their text from the office's running figures (as the
        // rows would give them, unless an amount there is one they do not
        // hold exactly), the rest from the rows.
        const QVariant yearsEnd = m_db.scalar(u"SELECT date(?, '-1 day')"_s, {start});
        const auto years = yearsEnd.isNull()
            ? std::nullopt
            : PaymentFigures::takenBefore(m_db, RecordConventions::kSchoolKey, yearsEnd.toString());
        SqlStatement st = statement(years ? FinanceReportSql::openingFeesBesideYears() : FinanceReportSql::openingFees());
        if (st.step()) {
            openingFeeCash = (years ? years->cash.toDouble() : 0.0) + st.real(0);
            openingFeeBank = (years ? years->bank.toDouble() : 0.0) + st.real(1);
        }
    }
    // The office's running figures by day where they hold every amount exactly, else the rows.
    auto kept = [&](const std::optional<QHash<QString, Decimal>> &figures, const QString &rows) {
        if (!figures)
            return byMethod(rows);
        QHash<QString, double> sums;
        for (auto it = figures->cbegin(); it != figures->cend(); ++it)
            sums.insert(it.key(), it.value().toDouble());
        return sums;
    };
    using AccountFigures::Book;
    const QString &school = RecordConventions::kSchoolKey;
    const QHash<QString, double> openingIncome =
        kept(AccountFigures::before(m_db, school, Book::Income, start), FinanceReportSql::kOpeningIncomeByMethod);
    const QHash<QString, double> openingExpenses =
        kept(AccountFigures::before(m_db, school, Book::Expenses, start), FinanceReportSql::kOpeningExpensesByMethod);

    double feeCash = 0.0, feeBank = 0.0;
    const auto taken = PaymentFigures::takenOn(m_db, RecordConventions::kSchoolKey, startDay, endDay);
    if (taken) {
        feeCash = taken->cash.toDouble();
        feeBank = taken->bank.toDouble();
    } else {
        SqlStatement st = statement(FinanceReportSql::periodFees());
        if (st.step()) {
            feeCash = st.real(0);
            feeBank = st.real(1);
        }
    }
    // Wallet money spent in the period, as the receipt centre counts it: the
    // payments' wallet parts less what the settling owed again on the bills.
    const double walletUsage =
        SettlingMoves::walletUsed(m_db, RecordConventions::kSchoolKey, FeeReportFilter{startDay, {}, {}, {}, endDay}).toDouble();
    const double feeIncome = taken ? (taken->applied + settlingMovesOf(bounds)).toDouble() : feeIncomeOf(bounds);
    const QHash<QString, double> income =
        kept(AccountFigures::within(m_db, school, Book::Income, start, end), FinanceReportSql::kPeriodIncomeByMethod);
    const QHash<QString, double> expenses =
        kept(AccountFigures::within(m_db, school, Book::Expenses, start, end), FinanceReportSql::kPeriodExpensesByMethod);

    QVariantList breakdown;
    double totalExpense = 0.0;
    {
        SqlStatement st = statement(FinanceReportSql::breakdown());
        while (st.step()) {
            const QString category = st.text(0);
            const double total = st.real(1);
            breakdown.append(QVariantMap{{u"category"_s, category}, {u"total"_s, total}});
            totalExpense += total;
        }
    }

    // What the wallets held at the period's end, read from their one story,
    // so a period's credits are the next one's opening.
    // A wallet no movement explains (kept from before they were logged) held
    // its balance in every period. A period that reaches today ends at the
    // wallets as they are, moves another office dated past this clock's today
    // included.
    const QDate walletsTo = endDay >= NepaliDateTime::now().toGregorianDate() ? QDate(9999, 12, 31) : endDay;
    const double walletCredits =
        (WalletStory::totals(m_db, RecordConventions::kSchoolKey, FeeReportFilter{startDay, {}, {}, {}, walletsTo}).closing
         + Decimal::fromDouble(one(FinanceReportSql::kWalletCredits)).value_or(Decimal()))
            .toDouble();
    const double assetValue = one(FinanceReportSql::kAssetValue);
    const double acquisitions = one(FinanceReportSql::kAcquisitions);
    const double disposals = one(FinanceReportSql::kDisposals);
    double arrears = 0.0;
    double periodDues = 0.0;
    {
        SqlStatement st = statement(FinanceReportSql::owedBeforeAndIn());
        if (st.step()) {
            arrears = st.real(0);
            periodDues = st.real(1);
        }
    }
    // A period ending before it starts owes what was owed when it would have begun.
    const double salaryPayable = salaryDebt(endDay >= startDay ? endDay : startDay.addDays(-1));

    const double otherIncome = sumAll(income);
    const double openingCash = openingFeeCash + openingIncome.value(u"Cash"_s) - openingExpenses.value(u"Cash"_s);
    const double openingBank = openingFeeBank + openingIncome.value(u"Bank"_s) - openingExpenses.value(u"Bank"_s);
    const double cashReceived = feeCash + income.value(u"Cash"_s);
    const double bankReceived = feeBank + income.value(u"Bank"_s);
    const double cashPaid = expenses.value(u"Cash"_s);
    const double bankPaid = expenses.value(u"Bank"_s);

    return QVariantMap{
        {u"fee_income"_s, feeIncome},
        {u"other_income"_s, otherIncome},
        {u"internal_wallet_transfer"_s, walletUsage},
        {u"total_income"_s, feeIncome + otherIncome},
        {u"total_expense"_s, totalExpense},
        {u"expense_breakdown"_s, breakdown},
        {u"opening_cash"_s, openingCash},
        {u"opening_bank"_s, openingBank},
        {u"cash_received"_s, cashReceived},
        {u"bank_received"_s, bankReceived},
        {u"cash_paid"_s, cashPaid},
        {u"bank_paid"_s, bankPaid},
        {u"net_cash"_s, openingCash + cashReceived - cashPaid},
        {u"net_bank"_s, openingBank + bankReceived - bankPaid},
        {u"salary_payable"_s, salaryPayable},
        {u"student_credits"_s, walletCredits},
        {u"total_liabilities"_s, salaryPayable + walletCredits},
        {u"asset_opening_value"_s, assetValue - acquisitions + disposals},
        {u"asset_inventory_value"_s, assetValue},
        {u"asset_acquisitions"_s, acquisitions},
        {u"asset_disposals"_s, disposals},
        {u"arrears_dues"_s, arrears},
        {u"period_dues"_s, periodDues},
        {u"total_outstanding"_s, arrears + periodDues},
    };
}

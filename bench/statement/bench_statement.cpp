// The income-and-expenditure statement of a school (fees of 5,000, 10,000
// and 20,000 students over one year, and of 5,000 over three months and over
// ten years; a year's 5,000 other incomes and 15,000 expenses, with the
// payroll of 300 staff; other incomes, expenses, the payroll and the staff's
// attendance at that rate over the school's history; 1,000 assets), for its
// last year and for two months, beside
// plain C on the SQLite C API in the same run. Plain C reads what it needs
// as one would write it: the payments of the period through the stamps'
// index with the day of the stamps this school holds (the machine's wall
// time), the balance before the period by the stamps' text (every payment
// before it, through the index that carries their money) and the two days
// around its start by their day, each payment's shares through their index
// or all shares in one pass matched in a hash map; or the office's running
// figures (office_payment_days) for the years before the period and its
// inner days with the rows of the days at its ends; whichever of the three
// is faster for the period (tried once, untimed); the open bills' arrears and dues by the
// stamps' text through their index, the start's day and the period by their
// day; the other figures by the same SELECTs, or, whichever is faster, the
// other income and the expenses by method from their running figures by
// day (office_money_days) and the staff's days present from theirs by BS
// month (office_staff_months) with the rows of the last month. The program
// reads the office's running figures for the years before the period and for
// the period's inner days, and the rows only for the days at its ends; the
// books' and the staff's figures likewise. "history" runs the
// three months and the ten years alone. On the short and the long history,
// the statement page itself for the year: the longest the UI thread goes
// without running its events while it opens, while it reads the year, and
// while its export bar writes the year to XLSX and to PDF.
// Run it pinned (taskset -c N,M): both sides share the machine's load alike.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QApplication>
#include <QLoggingCategory>
#include <QDate>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchStaffDays.h"
#include "common/BenchTable.h"
#include "common/PageStalls.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/PaymentFigures.h"
#include "core/database/RecordConventions.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/FinanceReportController.h"
#include "features/finance/data/FinanceReportRepository.h"
#include "features/finance/screens/IncomeExpenditureScreen.h"

namespace {

struct School {
    int students;
    int months;
};
constexpr School kSchools[] = {{5000, 12}, {10000, 12}, {20000, 12}, {5000, 3}, {5000, 120}};
// Bills older than this are paid: the school's current rows are the same
// whatever the length of its history.
constexpr int kOpenMonths = 3;
constexpr int kIncomes = 5000;
constexpr int kExpenses = 15000;
constexpr int kStaff = 300;
constexpr int kAssets = 1000;
constexpr int kRuns = 5;

QString stamp(QDate day, int second = 0)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T10:00:%1.000").arg(second % 60, 2, 10, QLatin1Char('0'));
}

// Payments go in as a school takes them, month by month, up to the end of
// 2024; the statement looks at that year.
void seed(SqlConnection &c, int students, int months)
{
    // The statement only reads: the rows need not point at students or categories.
    c.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    SqlTransaction tx(c);
    const QString school = RecordConventions::kSchoolKey;
    const QDate jan(2024, 1, 1);
    const QDate first = jan.addMonths(12 - months);
    SqlStatement tr = c.prepare(QStringLiteral(
        "INSERT INTO fee_transactions (id, school_id, student_id, total_amount, cash_amount, bank_amount, "
        "advance_amount, paid_amount, payment_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    SqlStatement inv = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, billing_month, amount_due, "
        "remaining_balance, status, updated_at) VALUES (?, ?, ?, 'f1', 'Tuition', '2081-01', 1500, ?, ?, ?)"));
    // Each payment's share of its bill, as the payment writes it; now and
    // then a surplus the settling moved to the wallet.
    SqlStatement share = c.prepare(QStringLiteral(
        "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount, "
        "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int s = 0; s < students; ++s)
        c.exec(QStringLiteral("INSERT INTO student_credits (id, school_id, student_id, balance) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("cr%1").arg(s), school, QStringLiteral("st%1").arg(s), double(s % 500)});
    int n = 0;
    for (int m = 0; m < months; ++m) {
        for (int s = 0; s < students; ++s) {
            const QString student = QStringLiteral("st%1").arg(s);
            const QDate day = first.addMonths(m).addDays(s % 28);
            const bool deposit = (s + m) % 10 == 0;
            tr.bindAll({QStringLiteral("t%1").arg(++n), school, student, deposit ? 0.0 : 1500.0,
                        s % 2 ? 1500.0 : 0.0, s % 2 ? 0.0 : 1200.0, s % 2 ? 0.0 : 300.0, 1500.0, stamp(day, s)});
            tr.exec();
            tr.reset();
            if (!deposit) {
                share.bindAll({QStringLiteral("a%1").arg(n), school, QStringLiteral("t%1").arg(n), QStringLiteral("i%1").arg(n),
                               student, 1500.0, stamp(day, s)});
                share.exec();
                share.reset();
            }
            if ((s + m) % 97 == 0) {
                share.bindAll({QStringLiteral("SURPLUS-%1-WALLET").arg(n), school, QVariant(), QStringLiteral("i%1").arg(n),
                               student, -200.0, stamp(day, s)});
                share.exec();
                share.reset();
            }
            const int state = m < months - kOpenMonths ? 0 : (s + m) % 3;
            inv.bindAll({QStringLiteral("i%1").arg(n), school, student, state == 0 ? 0.0 : 700.0,
                         state == 0 ? QStringLiteral("Paid") : state == 1 ? QStringLiteral("Partial") : QStringLiteral("Unpaid"),
                         stamp(day, m)});
            inv.exec();
            inv.reset();
        }
    }
    SqlStatement inc = c.prepare(QStringLiteral(
        "INSERT INTO other_income (id, school_id, category, amount, income_date, payment_method) VALUES (?, ?, 'Misc', ?, ?, ?)"));
    const char *methods[] = {"Cash", "Bank", "Cheque"};
    // Other income and the expenses other than salaries come as the fees do,
    // at a year's rate over the school's history.
    const int historyDays = int(first.daysTo(QDate(2024, 12, 31))) + 1;
    for (int i = 0; i < kIncomes * months / 12; ++i) {
        inc.bindAll({QStringLiteral("o%1").arg(i), school, 100.0 + i % 900, stamp(first.addDays(i % historyDays), i),
                     QString::fromLatin1(methods[i % 3])});
        inc.exec();
        inc.reset();
    }
    const char *categories[] = {"Salaries", "Staff Advance", "Stationery", "Utilities", "Equipment"};
    for (int k = 0; k < 5; ++k)
        c.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name) VALUES (?, ?, ?)"),
               {QStringLiteral("c%1").arg(k), school, QString::fromLatin1(categories[k])});
    SqlStatement ex = c.prepare(QStringLiteral(
        "INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, remarks) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    int e = 0;
    auto expense = [&](const QString &category, double amount, const QString &method, QDate day, const QString &remarks) {
        ex.bindAll({QStringLiteral("e%1").arg(++e), category, school, amount, method, stamp(day, e), remarks});
        ex.exec();
        ex.reset();
    };
    // The payroll of every month of the history, each member's three rows
    // for the BS month of the payday, as the payroll page writes them.
    SqlStatement pay = c.prepare(QStringLiteral(
        "INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, period_from, "
        "period_to) VALUES (?, 'c0', ?, ?, ?, ?, ?, ?, ?)"));
    for (int m = 0; m < months; ++m) {
        const QDate payday = first.addMonths(m).addDays(27);
        const NepaliDateTime bs = NepaliDateTime::fromGregorianDate(payday);
        const QString month = bs.format(QStringLiteral("yyyy-MM"));
        const QString from = month + QStringLiteral("-01");
        const QString to = month + QStringLiteral("-%1").arg(NepaliDateTime::daysInMonth(bs.year(), bs.month()), 2, 10, QLatin1Char('0'));
        for (int s = 0; s < kStaff; ++s)
            for (const auto &[amount, method] : {std::pair{25000.0, "Accrual"}, {2000.0, "Adjustment"}, {23000.0, "Cash"}}) {
                pay.bindAll({QStringLiteral("e%1").arg(++e), school, amount, QString::fromLatin1(method), stamp(payday, e),
                             QStringLiteral("Staff %1").arg(s), from, to});
                pay.exec();
                pay.reset();
            }
    }
    const int salaryRows = e;
    // A year's expenses are the payroll's rows and these.
    while (e < salaryRows + (kExpenses - 12 * 3 * kStaff) * months / 12) {
        const int k = 1 + e % 4;
        expense(QStringLiteral("c%1").arg(k), 500.0 + e % 5000, QString::fromLatin1(methods[e % 3]), first.addDays(e % historyDays),
                k == 4 ? QStringLiteral("[FIXED_ASSET] Desk") : QString());
    }
    for (int a = 0; a < kAssets; ++a)
        c.exec(QStringLiteral("INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, "
                              "condition, status, updated_at) VALUES (?, ?, 'Desk', 'Furniture', ?, ?, '2023-01-01', 'Good', ?, ?)"),
               {QStringLiteral("a%1").arg(a), school, 1 + a % 3, 1000.0 + a, a % 10 ? QStringLiteral("Active") : QStringLiteral("Sold"),
                stamp(jan.addDays(a % 366))});
    for (int s = 0; s < kStaff; ++s)
        c.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, last_name, basic_salary) VALUES (?, ?, 'Staff', ?, ?)"),
               {QStringLiteral("sf%1").arg(s), school, QString::number(s), 20000.0 + 100 * s});
    seedStaffDays(c, first, historyDays, kStaff, [](int s, int d) {
        return (s + d) % 9 ? QStringLiteral("present") : QStringLiteral("absent");
    });
    tx.commit();
}

// The fee figures as plain C reads them: the period's payments through the
// index on their stamps, a payment's shares through theirs, with the day of
// the one form these stamps take.
#define RAW_DAY(col) "date(" col ", 'utc', '+345 minutes')"
#define RAW_PERIOD(col) col " >= date(?2, '-1 day') AND " col " < date(?3, '+2 days') AND " RAW_DAY(col) \
                        " BETWEEN date(?2) AND date(?3)"
// Before the period: the years by their text, the two days around the start by their day.
const char *const kRawOpeningFees =
    "SELECT SUM(c), SUM(b) FROM (SELECT cash_amount AS c, bank_amount AS b FROM fee_transactions "
    "WHERE school_id = ?1 AND is_deleted = 0 AND payment_date < date(?2, '-1 day') "
    "UNION ALL SELECT cash_amount, bank_amount FROM fee_transactions WHERE school_id = ?1 AND is_deleted = 0 "
    "AND payment_date >= date(?2, '-1 day') AND payment_date < date(?2, '+1 day') AND " RAW_DAY("payment_date")
    " < date(?2))";
const char *const kRawPeriodFees = "SELECT SUM(cash_amount), SUM(bank_amount), SUM(advance_amount) FROM fee_transactions "
                                   "WHERE school_id = ?1 AND is_deleted = 0 AND " RAW_PERIOD("payment_date");
// Fee income, each payment's shares through their index.
const char *const kRawFeeIncome =
    "SELECT (SELECT SUM(IFNULL((SELECT SUM(CASE WHEN a.is_deleted = 0 THEN a.paid_amount ELSE 0 END) "
    "FROM fee_payment_allocations a WHERE a.transaction_id = t.id), t.total_amount - IFNULL(t.discount_amount, 0))) "
    "FROM fee_transactions t WHERE t.school_id = ?1 AND t.is_deleted = 0 AND " RAW_PERIOD("t.payment_date") "), "
    "(SELECT SUM(paid_amount) FROM fee_payment_allocations WHERE transaction_id IS NULL AND is_deleted = 0 "
    "AND school_id = ?1 AND (id LIKE 'SURPLUS-%' OR id LIKE 'UNFUNDED-%') AND " RAW_PERIOD("updated_at") ")";
// The same in parts, for one pass over the shares.
const char *const kRawPayments = "SELECT t.id, t.total_amount - IFNULL(t.discount_amount, 0) FROM fee_transactions t "
                                 "WHERE t.school_id = ?1 AND t.is_deleted = 0 AND " RAW_PERIOD("t.payment_date");
const char *const kRawShares = "SELECT transaction_id, is_deleted, paid_amount FROM fee_payment_allocations NOT INDEXED "
                               "WHERE school_id = ?1 AND transaction_id IS NOT NULL";
const char *const kRawMoves = "SELECT SUM(paid_amount) FROM fee_payment_allocations WHERE transaction_id IS NULL "
                              "AND is_deleted = 0 AND school_id = ?1 AND (id LIKE 'SURPLUS-%' OR id LIKE 'UNFUNDED-%') "
                              "AND " RAW_PERIOD("updated_at");
// The wallet money spent: the payments' wallet parts (above) less what the
// settling owed again on the bills.
const char *const kRawOwedAgain = "SELECT SUM(paid_amount) FROM fee_payment_allocations WHERE transaction_id IS NULL "
                                  "AND is_deleted = 0 AND school_id = ?1 AND id LIKE 'UNFUNDED-%' AND "
                                  RAW_PERIOD("updated_at");
// Arrears and the period's dues: the open bills by their stamps' text
// through their index, the start's day and the day after the end by their
// day (these stamps are the machine's wall time, which date() reads as it is).
#define RAW_OPEN "FROM fee_invoices WHERE school_id = ?1 AND is_deleted = 0 AND status IS NOT 'Paid' "
const char *const kRawOwed =
    "SELECT SUM(a), SUM(d) FROM (SELECT remaining_balance AS a, NULL AS d " RAW_OPEN "AND updated_at < date(?2) "
    "UNION ALL SELECT NULL, remaining_balance " RAW_OPEN
    "AND updated_at >= date(?2, '+1 day') AND updated_at < date(?3, '+1 day') "
    "UNION ALL SELECT CASE WHEN date(updated_at) < date(?2) THEN remaining_balance END, "
    "CASE WHEN date(updated_at) BETWEEN date(?2) AND date(?3) THEN remaining_balance END " RAW_OPEN
    "AND updated_at >= date(?2) AND updated_at < date(?2, '+1 day') "
    "UNION ALL SELECT NULL, CASE WHEN date(updated_at) BETWEEN date(?2) AND date(?3) THEN remaining_balance END "
    RAW_OPEN "AND updated_at >= max(date(?2, '+1 day'), date(?3, '+1 day')) "
    "AND updated_at < max(date(?2, '+1 day'), date(?3, '+2 days')))";
// The fee figures from the office's running figures: the years before the
// period and its inner days by their stamps' text from office_payment_days
// (money in ten-thousandths), the days of text at its ends from their rows
// by their day, with each one's shares through their index.
const char *const kRawOpeningDays = "SELECT SUM(cash) / 10000.0, SUM(bank) / 10000.0 FROM office_payment_days "
                                    "WHERE school_id = ?1 AND day < date(?2, '-1 day')";
const char *const kRawOpeningEdge = "SELECT SUM(cash_amount), SUM(bank_amount) FROM fee_transactions "
                                    "WHERE school_id = ?1 AND is_deleted = 0 AND payment_date >= date(?2, '-1 day') "
                                    "AND payment_date < date(?2, '+1 day') AND " RAW_DAY("payment_date") " < date(?2)";
const char *const kRawPeriodDays = "SELECT SUM(cash) / 10000.0, SUM(bank) / 10000.0, SUM(wallet) / 10000.0, "
                                   "SUM(applied) / 10000.0 FROM office_payment_days WHERE school_id = ?1 "
                                   "AND day >= date(?2, '+1 day') AND day < date(?3)";
#define RAW_EDGE_ROWS "FROM fee_transactions t WHERE t.school_id = ?1 AND t.is_deleted = 0 AND " RAW_DAY("t.payment_date") \
                      " BETWEEN date(?2) AND date(?3) AND t.payment_date >= "
const char *const kRawPeriodEdges =
    "SELECT SUM(c), SUM(b), SUM(w), SUM(x) FROM (SELECT t.cash_amount AS c, t.bank_amount AS b, t.advance_amount AS w, "
    "IFNULL((SELECT SUM(CASE WHEN a.is_deleted = 0 THEN a.paid_amount ELSE 0 END) FROM fee_payment_allocations a "
    "WHERE a.transaction_id = t.id), t.total_amount - IFNULL(t.discount_amount, 0)) AS x " RAW_EDGE_ROWS
    "date(?2, '-1 day') AND t.payment_date < date(?2, '+1 day') UNION ALL SELECT t.cash_amount, t.bank_amount, "
    "t.advance_amount, IFNULL((SELECT SUM(CASE WHEN a.is_deleted = 0 THEN a.paid_amount ELSE 0 END) "
    "FROM fee_payment_allocations a WHERE a.transaction_id = t.id), t.total_amount - IFNULL(t.discount_amount, 0)) "
    RAW_EDGE_ROWS "date(?3) AND t.payment_date < date(?3, '+2 days'))";
#undef RAW_EDGE_ROWS
#undef RAW_OPEN
#undef RAW_DAY
#undef RAW_PERIOD

void bindBounds(sqlite3_stmt *st, const QByteArray &start, const QByteArray &end)
{
    static const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    const int params = sqlite3_bind_parameter_count(st);
    sqlite3_bind_text(st, 1, school.constData(), int(school.size()), SQLITE_STATIC);
    if (params >= 2)
        sqlite3_bind_text(st, 2, start.constData(), int(start.size()), SQLITE_STATIC);
    if (params >= 3)
        sqlite3_bind_text(st, 3, end.constData(), int(end.size()), SQLITE_STATIC);
}

double stepSum(sqlite3_stmt *st)
{
    double total = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int col = 0; col < sqlite3_column_count(st); ++col)
            total += sqlite3_column_double(st, col);
    sqlite3_reset(st);
    return total;
}

// Fee income in C: the index plan in one statement, or the period's payments
// in a hash map, every share matched in one pass, then the settling's moves.
struct RawFeeIncome {
    sqlite3_stmt *indexed = nullptr;
    sqlite3_stmt *payments = nullptr;
    sqlite3_stmt *shares = nullptr;
    sqlite3_stmt *moves = nullptr;
    bool onePass = false;

    double run(const QByteArray &start, const QByteArray &end) const
    {
        if (!onePass) {
            bindBounds(indexed, start, end);
            return stepSum(indexed);
        }
        struct Payment {
            double tendered = 0;
            double applied = 0;
            bool settled = false;
        };
        std::unordered_map<std::string, Payment> period;
        bindBounds(payments, start, end);
        while (sqlite3_step(payments) == SQLITE_ROW)
            period[reinterpret_cast<const char *>(sqlite3_column_text(payments, 0))].tendered =
                sqlite3_column_double(payments, 1);
        sqlite3_reset(payments);
        bindBounds(shares, start, end);
        std::string id;
        while (sqlite3_step(shares) == SQLITE_ROW) {
            id.assign(reinterpret_cast<const char *>(sqlite3_column_text(shares, 0)), size_t(sqlite3_column_bytes(shares, 0)));
            const auto found = period.find(id);
            if (found == period.end())
                continue;
            found->second.settled = true;
            if (sqlite3_column_int(shares, 1) == 0)
                found->second.applied += sqlite3_column_double(shares, 2);
        }
        sqlite3_reset(shares);
        double total = 0;
        for (const auto &[key, payment] : period)
            total += payment.settled ? payment.applied : payment.tendered;
        bindBounds(moves, start, end);
        return total + stepSum(moves);
    }
};

// The fee figures in C by either plan: the rows (the balance before the
// period, the period's money, fee income by its faster plan) or the running
// figures with the rows at the period's ends (and the settling's moves).
struct RawFees {
    sqlite3_stmt *opening = nullptr;
    sqlite3_stmt *period = nullptr;
    RawFeeIncome income;
    sqlite3_stmt *openingDays = nullptr;
    sqlite3_stmt *openingEdge = nullptr;
    sqlite3_stmt *periodDays = nullptr;
    sqlite3_stmt *periodEdges = nullptr;
    bool figures = false;

    double openingBalance(const QByteArray &start, const QByteArray &end) const
    {
        double total = 0;
        for (sqlite3_stmt *st : figures ? std::vector{openingDays, openingEdge} : std::vector{opening}) {
            bindBounds(st, start, end);
            total += stepSum(st);
        }
        return total;
    }

    double run(const QByteArray &start, const QByteArray &end) const
    {
        double total = openingBalance(start, end);
        if (!figures) {
            bindBounds(period, start, end);
            return total + stepSum(period) + income.run(start, end);
        }
        for (sqlite3_stmt *st : {periodDays, periodEdges, income.moves}) {
            bindBounds(st, start, end);
            total += stepSum(st);
        }
        return total;
    }
};

struct RawRead {
    sqlite3_stmt *stmt = nullptr;
    bool accrual = false;
    bool opening = false;
    bool lastMonth = false; // ?2 the last BS month, ?3 the last BS day
};

// The books' and the staff's running figures as plain C reads them.
#define RAW_BOOK(book, days) "SELECT method, SUM(amount) / 10000.0, SUM(odd) FROM office_money_days " \
                             "WHERE school_id = ?1 AND book = '" book "' AND " days " GROUP BY method"
const char *const kRawIncomeBefore = RAW_BOOK("income", "day < date(?2)");
const char *const kRawExpensesBefore = RAW_BOOK("expense", "day < date(?2)");
const char *const kRawIncomeWithin = RAW_BOOK("income", "day >= date(?2) AND day <= date(?3)");
const char *const kRawExpensesWithin = RAW_BOOK("expense", "day >= date(?2) AND day <= date(?3)");
#undef RAW_BOOK
const char *const kRawStaffMonths = "SELECT staff_id, month, days FROM office_staff_months "
                                    "WHERE school_id = ?1 AND month < ?2 AND days > 0";

// The same reads on the C API: each statement prepared once, bound and
// stepped, every column of every row summed.
double rawSummary(sqlite3 *db, std::vector<RawRead> &reads, const RawFees &fees, const QByteArray &start,
                  const QByteArray &end, const QByteArray &bsStart, const QByteArray &bsBeforeStart, const QByteArray &bsEnd)
{
    static const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
    double total = 0;
    for (RawRead &r : reads) {
        const int params = sqlite3_bind_parameter_count(r.stmt);
        static const QByteArray earliest("0000-00-00");
        const QByteArray lastMonth = bsEnd.left(7);
        const QByteArray &from = r.lastMonth ? lastMonth : r.accrual ? (r.opening ? earliest : bsStart) : start;
        const QByteArray &to = r.lastMonth ? bsEnd : r.accrual ? (r.opening ? bsBeforeStart : bsEnd) : end;
        sqlite3_bind_text(r.stmt, 1, school.constData(), int(school.size()), SQLITE_STATIC);
        if (params >= 2)
            sqlite3_bind_text(r.stmt, 2, from.constData(), int(from.size()), SQLITE_STATIC);
        if (params >= 3)
            sqlite3_bind_text(r.stmt, 3, to.constData(), int(to.size()), SQLITE_STATIC);
        while (sqlite3_step(r.stmt) == SQLITE_ROW)
            for (int col = 0; col < sqlite3_column_count(r.stmt); ++col)
                total += sqlite3_column_double(r.stmt, col);
        sqlite3_reset(r.stmt);
    }
    total += fees.run(start, end);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return total;
}

QByteArray bsText(QDate day)
{
    return NepaliDateTime::fromGregorianDate(day).format(QStringLiteral("yyyy-MM-dd")).toUtf8();
}

// The statement page at `students` and `history`, worst of three rounds:
// opened (built and shown, until its month's figures are in), the year
// chosen (until its figures are shown), and its export bar writing them.
void pageStalls(const QTemporaryDir &dir, DatabaseHelper &db, int students, const QString &history)
{
    std::vector<double> opened, year, xlsx, pdf;
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<IncomeExpenditureScreen> page;
        opened.push_back(longestUiStall([&] {
            if (!page) {
                page = std::make_unique<IncomeExpenditureScreen>(db);
                page->resize(1280, 800);
                page->show();
            }
            return !page->controller()->isLoading();
        }));
        FinanceReportController *report = page->controller();
        year.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                report->updateRange(QDateTime(QDate(2024, 1, 1), QTime(0, 0)), QDateTime(QDate(2024, 12, 31), QTime(12, 0)));
            }
            return !report->isLoading();
        }));
        xlsx.push_back(exportStall(page->exportBar(), "exportExcelButton", dir.filePath(QStringLiteral("statement.xlsx"))));
        pdf.push_back(exportStall(page->exportBar(), "exportPdfButton", dir.filePath(QStringLiteral("statement.pdf"))));
    }
    for (auto *stalls : {&opened, &year, &xlsx, &pdf})
        std::sort(stalls->begin(), stalls->end());
    printSolo(QStringLiteral("statement page (%1 of history) opened, longest stall").arg(history), students,
              opened.back(), "<= 100 ms");
    printSolo(QStringLiteral("  the year chosen, longest stall"), students, year.back(), "<= 100 ms");
    printSolo(QStringLiteral("  the year to XLSX, longest stall"), students, xlsx.back(), "<= 100 ms");
    printSolo(QStringLiteral("  the year to PDF, longest stall"), students, pdf.back(), "<= 100 ms");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The page's console lines would bury the table.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    const bool historyOnly = app.arguments().contains(QStringLiteral("history"));
    printAbout("the financial statement's summary through FinanceReportRepository, and its fee balance before the "
               "period alone, beside plain C: the fee figures through the stamps' index, fee income by the faster of "
               "two plans, the rest by the same SELECTs prepared once");
    for (const School &school : kSchools) {
        if (historyOnly && school.months == 12)
            continue;
        QTemporaryDir dir;
        const QString path = freshBenchDatabase(dir, [school](SqlConnection &c) { seed(c, school.students, school.months); });
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);

        using namespace FinanceReportSql;
        sqlite3 *raw = openRawDatabase(path);
        const auto prepare = [&](const QByteArray &sql) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
                std::fprintf(stderr, "plain C: %s\n", sqlite3_errmsg(raw));
            return st;
        };
        // The reads by the rows, and by the books' and the staff's figures.
        std::vector<RawRead> rowReads, figureReads;
        auto add = [&](std::vector<RawRead> &reads, const QByteArray &sql, bool accrual = false, bool lastMonth = false) {
            reads.push_back(RawRead{prepare(sql), accrual, false, lastMonth});
        };
        for (const auto &[reads, figures] : {std::pair{&rowReads, false}, {&figureReads, true}}) {
            add(*reads, figures ? QByteArray(kRawIncomeBefore) : kOpeningIncomeByMethod.toUtf8());
            add(*reads, figures ? QByteArray(kRawExpensesBefore) : kOpeningExpensesByMethod.toUtf8());
            add(*reads, kRawOwedAgain);
            add(*reads, figures ? QByteArray(kRawIncomeWithin) : kPeriodIncomeByMethod.toUtf8());
            add(*reads, figures ? QByteArray(kRawExpensesWithin) : kPeriodExpensesByMethod.toUtf8());
            add(*reads, breakdown().toUtf8());
            add(*reads, kWalletCredits.toUtf8());
            add(*reads, kAssetValue.toUtf8());
            add(*reads, kAcquisitions.toUtf8());
            add(*reads, kDisposals.toUtf8());
            add(*reads, kRawOwed);
            add(*reads, kSalaryStaff.toUtf8());
            if (figures) {
                add(*reads, kRawStaffMonths, true, true);
                add(*reads, kPresentInMonth.toUtf8(), true, true);
            } else {
                add(*reads, kPresentByMonth.toUtf8(), true);
            }
            add(*reads, kSalaryPaidRows.toUtf8());
            add(*reads, kAdvanceRows.toUtf8());
        }
        RawFees fees{prepare(kRawOpeningFees), prepare(kRawPeriodFees),
                     RawFeeIncome{prepare(kRawFeeIncome), prepare(kRawPayments), prepare(kRawShares), prepare(kRawMoves)},
                     prepare(kRawOpeningDays), prepare(kRawOpeningEdge), prepare(kRawPeriodDays), prepare(kRawPeriodEdges)};
        RawFeeIncome &feeIncome = fees.income;
        sqlite3_stmt *owed = prepare(kRawOwed);

        const QString history = school.months % 12 ? QStringLiteral("%1 months").arg(school.months)
                              : school.months == 12 ? QStringLiteral("one year")
                                                    : QStringLiteral("%1 years").arg(school.months / 12);
        struct Period {
            const char *name;
            QDate first;
            QDate last;
        };
        // December: the month of the open bills' arrears and dues.
        for (const Period &p : {Period{"last year", QDate(2024, 1, 1), QDate(2024, 12, 31)},
                                Period{"August", QDate(2024, 8, 1), QDate(2024, 8, 31)},
                                Period{"December", QDate(2024, 12, 1), QDate(2024, 12, 31)}}) {
            const QString start = p.first.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
            const QString end = p.last.toString(QStringLiteral("yyyy-MM-dd 23:59:59"));
            double sink = 0;
            const QByteArray s = start.toUtf8(), e = end.toUtf8();
            const QByteArray bsStart = bsText(p.first), bsBefore = bsText(p.first.addDays(-1)), bsEnd = bsText(p.last);
            // Plain C takes the fastest of its three plans of the fee figures
            // for this period: the rows with fee income through the shares'
            // index or in one pass over them, or the running figures; each
            // gives the same sum.
            double fastest[3] = {0, 0, 0};
            double sums[3] = {0, 0, 0};
            for (int plan = 0; plan < 3; ++plan) {
                feeIncome.onePass = plan == 1;
                fees.figures = plan == 2;
                fastest[plan] = bestMs(2, [&] { sums[plan] = fees.run(s, e); });
                sink += sums[plan];
            }
            if (std::abs(sums[2] - sums[0]) > 0.005 || std::abs(sums[1] - sums[0]) > 0.005) {
                std::fprintf(stderr, "plain C: the fee plans differ (%.2f, %.2f, %.2f)\n", sums[0], sums[1], sums[2]);
                return 1;
            }
            const int plan = int(std::min_element(fastest, fastest + 3) - fastest);
            feeIncome.onePass = plan == 1;
            fees.figures = plan == 2;
            // And the faster of its two plans of the other reads.
            const double rowsMs = bestMs(2, [&] { sink += rawSummary(raw, rowReads, fees, s, e, bsStart, bsBefore, bsEnd); });
            const double figuresMs =
                bestMs(2, [&] { sink += rawSummary(raw, figureReads, fees, s, e, bsStart, bsBefore, bsEnd); });
            std::vector<RawRead> &reads = figuresMs < rowsMs ? figureReads : rowReads;
            const QString what = QStringLiteral("%1 students, %2 of history, %3").arg(school.students).arg(history).arg(QLatin1String(p.name));
            const SideBySide r = alternate(kRuns, [&] {
                sink += db.run([&](SqlConnection &c) { return FinanceReportRepository(c).getFinancialSummary(end, start); })
                            .result()
                            .value(QStringLiteral("salary_payable"))
                            .toDouble();
            }, [&] { sink += rawSummary(raw, reads, fees, s, e, bsStart, bsBefore, bsEnd); });
            printRatio(qPrintable(what + (fees.figures ? QStringLiteral(" (C: figures")
                                          : feeIncome.onePass ? QStringLiteral(" (C: one pass")
                                                              : QStringLiteral(" (C: index"))
                                  + (&reads == &figureReads ? QStringLiteral(", books' figures)") : QStringLiteral(", books' rows)"))),
                       r);
            // Plain C's balance before the period by its faster plan alone.
            const bool figuresForAll = fees.figures;
            double openingMs[2];
            for (int figures = 0; figures < 2; ++figures) {
                fees.figures = figures == 1;
                openingMs[figures] = bestMs(2, [&] { sink += fees.openingBalance(s, e); });
            }
            fees.figures = openingMs[1] < openingMs[0];
            // The fee balance before the period on its own, the read that grew
            // with the history: the office's running figures for the years, the
            // rows for the days around the start.
            const SideBySide b = alternate(kRuns, [&] {
                sink += db.run([&](SqlConnection &c) {
                              const QString yearsEnd = c.scalar(QStringLiteral("SELECT date(?, '-1 day')"), {start}).toString();
                              const auto years = PaymentFigures::takenBefore(c, RecordConventions::kSchoolKey, yearsEnd);
                              SqlStatement st = c.prepare(years ? openingFeesBesideYears() : openingFees());
                              st.bindAll({RecordConventions::kSchoolKey, start});
                              const double rest = st.step() ? st.real(0) + st.real(1) : 0.0;
                              return years ? rest + (years->cash + years->bank).toDouble() : rest;
                          }).result();
            }, [&] { sink += fees.openingBalance(s, e); });
            printRatio(qPrintable(QStringLiteral("  fee balance before it") + (fees.figures ? QStringLiteral(" (C: figures)")
                                                                                            : QStringLiteral(" (C: rows)"))),
                       b);
            fees.figures = figuresForAll;
            // The arrears and the period's dues on their own.
            double owedTotal = 0;
            const SideBySide o = alternate(kRuns, [&] {
                owedTotal = db.run([&](SqlConnection &c) {
                                SqlStatement st = c.prepare(owedBeforeAndIn());
                                st.bindAll({RecordConventions::kSchoolKey, start, end});
                                return st.step() ? st.real(0) + st.real(1) : 0.0;
                            }).result();
            }, [&] {
                bindBounds(owed, s, e);
                sink += stepSum(owed);
            });
            printRatio(qPrintable(QStringLiteral("  arrears and dues (%1)").arg(owedTotal, 0, 'f', 2)), o);
            if (sink == 0.123)
                std::printf("\n");
        }
        if (school.months != 12)
            pageStalls(dir, db, school.students, history);
        for (RawRead &r : rowReads)
            sqlite3_finalize(r.stmt);
        for (RawRead &r : figureReads)
            sqlite3_finalize(r.stmt);
        for (sqlite3_stmt *st : {feeIncome.indexed, feeIncome.payments, feeIncome.shares, feeIncome.moves, fees.opening,
                                 fees.period, fees.openingDays, fees.openingEdge, fees.periodDays, fees.periodEdges, owed})
            sqlite3_finalize(st);
        sqlite3_close(raw);
    }
    std::printf("The goal: each statement row within 2x.\n");
    return 0;
}

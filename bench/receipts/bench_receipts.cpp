// The receipt centre's heavy reads over a large school: the fee book
// directory of 5,000 students (60,000 bills, 40,000 payments, 500 moves of
// the settling) and the wallet summary over 20,000 movements, each beside
// the same SQL on the SQLite C API in the same run; one day's payments in the
// receipt centre and the home page's figures at 40,000 and 400,000 payments
// beside plain C reading the days shown through the stamps' index (run it
// under TZ=UTC, Asia/Kathmandu and America/Los_Angeles: the figures must not
// change); the receipt centre's pages (LOAD DATA on FEES with and without a class, a name
// search, the first window of EXPENSES) at three months and at ten years of
// a school's history, in time to the first rows and in peak memory above the
// opened file, beside plain C reading the same page, and the longest the UI
// thread goes without running its events from a tab's LOAD DATA to its cards
// and rows shown; then a bulk fee statement of 200 students, timed per page.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <functional>

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchMemory.h"
#include "common/BenchTable.h"
#include "common/PageStalls.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/NepaliDateTime.h"
#include "features/dashboard/data/HomeFiguresRepository.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/ReceiptListReads.h"
#include "features/finance/data/StudentLedgerRepository.h"
#include "features/finance/utils/FeeBookPdfService.h"

namespace {

constexpr int kStudents = 5'000;
// Ten years of a school's payments.
constexpr int kLargeSchool = 50'000;
constexpr int kBillsEach = 12;
constexpr int kPaymentsEach = 8;
constexpr int kMovementsEach = 4;
constexpr int kStatementStudents = 200;
constexpr int kRuns = 3;
constexpr int kPageRuns = 5;
// A school's three months and ten years of payments and expenses.
constexpr int kShortPayments = 26'133;
constexpr int kLongPayments = 400'000;
constexpr int kShortExpenses = 850;
constexpr int kLongExpenses = 34'300;
constexpr int kDayRuns = 7;

void seed(SqlConnection &c, int students)
{
    SqlTransaction tx(c);
    c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('cat', ?, 'Tuition', 1500)"),
           {RecordConventions::kSchoolKey});
    SqlStatement student = c.prepare(QStringLiteral(
        "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status) "
        "VALUES (?, ?, ?, ?, ?, 'A', ?, 'active')"));
    SqlStatement bill = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, fee_name, "
        "billing_month, amount_due, remaining_balance, status, updated_at) "
        "VALUES (?, ?, ?, ?, 'A', 'cat', 'Tuition', ?, 1500, 0, 'Paid', '2024-09-01T10:00:00.000')"));
    SqlStatement pay = c.prepare(QStringLiteral(
        "INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, total_amount, "
        "discount_amount, advance_amount, paid_amount, cash_amount, payment_date, payment_method, updated_at) "
        "VALUES (?, ?, ?, ?, 'A', 2250, 50, 200, 2000, 2000, ?, 'Cash', ?)"));
    // Now and then a surplus the settling took off a bill to the wallet.
    SqlStatement surplus = c.prepare(QStringLiteral(
        "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount, "
        "updated_at) VALUES (?, ?, NULL, ?, ?, -300, '2024-03-10T10:00:00.000')"));
    SqlStatement move = c.prepare(QStringLiteral(
        "INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, type, amount, "
        "previous_balance, new_balance, remarks, updated_at) VALUES (?, ?, ?, ?, 'A', ?, 300, 0, 300, 'x', ?)"));
    for (int i = 0; i < students; ++i) {
        const QString id = QStringLiteral("st%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString grade = QString::number(1 + i % 10);
        student.bindAll({id, RecordConventions::kSchoolKey, QStringLiteral("Student%1").arg(i),
                         QStringLiteral("Family%1").arg(i / 2), grade, QString::number(i % 40 + 1)});
        student.exec();
        student.reset();
        for (int m = 0; m < kBillsEach; ++m) {
            bill.bindAll({QStringLiteral("%1_%2").arg(id).arg(m), RecordConventions::kSchoolKey, id, grade,
                          QStringLiteral("2024-%1").arg(m + 1, 2, 10, QLatin1Char('0'))});
            bill.exec();
            bill.reset();
        }
        if (i % 10 == 0) {
            surplus.bindAll({QStringLiteral("SURPLUS-%1-WALLET").arg(id), RecordConventions::kSchoolKey,
                             QStringLiteral("%1_0").arg(id), id});
            surplus.exec();
            surplus.reset();
        }
        for (int p = 0; p < kPaymentsEach; ++p) {
            const QString day = QStringLiteral("2024-%1-%2T10:00:00.000")
                                    .arg(p + 1, 2, 10, QLatin1Char('0'))
                                    .arg(1 + (i + p) % 28, 2, 10, QLatin1Char('0'));
            pay.bindAll({QStringLiteral("%1_p%2").arg(id).arg(p), RecordConventions::kSchoolKey, id, grade, day, day});
            pay.exec();
            pay.reset();
        }
        for (int k = 0; k < kMovementsEach; ++k) {
            const QString day = QStringLiteral("2024-%1-05T10:00:00.000").arg(k * 3 + 1, 2, 10, QLatin1Char('0'));
            move.bindAll({QStringLiteral("%1_m%2").arg(id).arg(k), RecordConventions::kSchoolKey, id, grade,
                          k % 2 ? QStringLiteral("USAGE") : QStringLiteral("DEPOSIT"), day});
            move.exec();
            move.reset();
        }
    }
    tx.commit();
}

// Steps every row and reads every column, as a list read must.
int rawRows(sqlite3 *db, const char *sql, const QList<QByteArray> &params)
{
    sqlite3_stmt *s = nullptr;
    // A yardstick that does not run would time nothing.
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plain C: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(s, i + 1, params.at(i).constData(), int(params.at(i).size()), SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int col = 0; col < sqlite3_column_count(s); ++col) {
            if (sqlite3_column_type(s, col) == SQLITE_TEXT)
                (void)QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, col)));
            else
                (void)sqlite3_column_double(s, col);
        }
        ++rows;
    }
    sqlite3_finalize(s);
    return rows;
}

const char *kDirectorySql =
    "SELECT s.id, s.first_name, s.last_name, s.grade, s.section, s.roll_no, "
    "IFNULL(inv.due, 0) - IFNULL(pay.settled, 0) - IFNULL(mv.moved, 0) AS current_balance FROM students s "
    "LEFT JOIN (SELECT student_id, SUM(amount_due) AS due FROM fee_invoices "
    "  WHERE is_deleted = 0 AND school_id = ? GROUP BY student_id) inv ON inv.student_id = s.id "
    "LEFT JOIN (SELECT student_id, SUM(IFNULL(paid_amount, 0) + IFNULL(advance_amount, 0) + "
    "  IFNULL(discount_amount, 0)) AS settled FROM fee_transactions "
    "  WHERE is_deleted = 0 AND school_id = ? AND total_amount > 0 GROUP BY student_id) pay ON pay.student_id = s.id "
    "LEFT JOIN (SELECT student_id, SUM(paid_amount) AS moved FROM fee_payment_allocations "
    "  WHERE is_deleted = 0 AND school_id = ? AND transaction_id IS NULL "
    "  AND (id LIKE 'SURPLUS-%' OR id LIKE 'UNFUNDED-%') GROUP BY student_id) mv ON mv.student_id = s.id "
    "WHERE s.is_deleted = 0 AND s.school_id = ? ORDER BY s.first_name COLLATE BINARY";

// A movement counts on its day in Nepal: plain C reads the one form these
// stamps take (the machine's wall time) with SQLite's own date().
const QByteArray kMovementDay = "date(l.updated_at, 'utc', '+345 minutes')";
const QByteArray kOpeningSql =
    "SELECT SUM(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE -l.amount END) FROM student_credit_logs l "
    "JOIN students s ON s.id = l.student_id WHERE l.is_deleted = 0 AND l.school_id = ? AND " + kMovementDay + " < ?";
const QByteArray kRangeSql =
    "SELECT COUNT(*) AS count, SUM(CASE WHEN l.type = 'USAGE' THEN l.amount ELSE 0 END) AS used, "
    "SUM(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE 0 END) AS deposited FROM student_credit_logs l "
    "JOIN students s ON s.id = l.student_id WHERE l.is_deleted = 0 AND l.school_id = ? AND "
    + kMovementDay + " BETWEEN ? AND ?";

// The home page and the receipt centre read the days they show: plain C
// takes the rows of those days through the index on the stamps, with the day
// of the one form these stamps take (the machine's wall time).
#define RAW_DAY "date(t.payment_date, 'utc', '+345 minutes')"
#define RAW_DAYS "t.payment_date >= date(?2, '-1 day') AND t.payment_date < date(?3, '+2 days') AND " RAW_DAY \
                 " BETWEEN ?2 AND ?3"
const char *kDaySummarySql = "SELECT COUNT(*), SUM(t.paid_amount), SUM(t.advance_amount), SUM(t.total_amount) "
                             "FROM fee_transactions t JOIN students s ON s.id = t.student_id WHERE t.is_deleted = 0 "
                             "AND t.school_id = ?1 AND t.total_amount > 0 AND " RAW_DAYS;
// What the settling owed again of the wallets' money on those days.
const char *kDayOwedAgainSql = "SELECT SUM(paid_amount) FROM fee_payment_allocations WHERE transaction_id IS NULL "
                               "AND is_deleted = 0 AND school_id = ?1 AND id LIKE 'UNFUNDED-%' "
                               "AND updated_at >= date(?2, '-1 day') AND updated_at < date(?3, '+2 days') "
                               "AND date(updated_at, 'utc', '+345 minutes') BETWEEN ?2 AND ?3";
const char *kDayHistorySql = "SELECT t.*, s.first_name || ' ' || s.last_name, s.roll_no, s.grade, s.section "
                             "FROM fee_transactions t JOIN students s ON s.id = t.student_id WHERE t.is_deleted = 0 "
                             "AND t.school_id = ?1 AND t.total_amount > 0 AND " RAW_DAYS " ORDER BY t.payment_date DESC";
const char *kTakingsSql = "SELECT " RAW_DAY ", SUM(t.paid_amount) FROM fee_transactions t WHERE t.school_id = ?1 "
                          "AND t.is_deleted = 0 AND " RAW_DAYS " GROUP BY 1";
#undef RAW_DAY
#undef RAW_DAYS
// The home page's other reads, as it makes them.
const char *kGradesSql = "SELECT grade, COUNT(*) FROM students WHERE school_id = ?1 AND is_deleted = 0 "
                         "AND LOWER(status) = 'active' GROUP BY grade";
const char *kLatestPaymentsSql = "SELECT s.first_name, s.last_name, t.paid_amount, t.payment_date FROM fee_transactions t "
                                 "LEFT JOIN students s ON s.id = t.student_id WHERE t.school_id = ?1 AND t.is_deleted = 0 "
                                 "AND COALESCE(t.payment_date, '') <> '' ORDER BY t.payment_date DESC LIMIT 3";
const char *kLatestAdmissionsSql = "SELECT first_name, last_name, grade, admission_date FROM students WHERE school_id = ?1 "
                                   "AND is_deleted = 0 AND COALESCE(admission_date, '') <> '' "
                                   "ORDER BY admission_date DESC LIMIT 3";

// One day in the receipt centre (its list and its totals) and the home page
// on that day, at one school size.
void dayReads(const QTemporaryDir &dir, int students)
{
    const QString path = freshBenchDatabase(dir, [students](SqlConnection &c) { seed(c, students); });
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    DatabaseHelper helper(path);
    helper.setFirstOpenJobsEnabled(false);
    helper.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(path);
    const int payments = students * kPaymentsEach;

    const QDate day(2024, 6, 12);
    const QByteArray dayText = day.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    int found = 0;
    const SideBySide receipts = alternate(kDayRuns, [&] {
        helper.run([day](SqlConnection &c) {
                  FeeRepository fees(c, RecordConventions::kSchoolKey);
                  return fees.getTransactionHistory(day, {}, {}, {}, day).size()
                      + fees.getFeeSummary(day, {}, {}, {}, day).value(QStringLiteral("count")).toInt();
              }).waitForFinished();
    }, [&] {
        found = rawRows(raw, kDayHistorySql, {school, dayText, dayText});
        rawRows(raw, kDaySummarySql, {school, dayText, dayText});
        rawRows(raw, kDayOwedAgainSql, {school, dayText, dayText});
    });
    printRatio(qPrintable(QStringLiteral("receipt centre, one day (%1 of %2 payments), goal <= 2x").arg(found).arg(payments)),
               receipts);

    // The home page on that day: today's takings and five BS months of them.
    const QDateTime now(day, QTime(12, 0), Qt::OffsetFromUTC, int(NepaliDateTime::kNepalOffsetSeconds));
    const NepaliDateTime bsToday = NepaliDateTime::fromDateTime(now);
    qint64 year = bsToday.year(), month = bsToday.month() - 4;
    if (month < 1) {
        month += 12;
        --year;
    }
    const QByteArray chartStart = NepaliDateTime(year, month, 1).toGregorianDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    const QByteArray chartEnd = NepaliDateTime(bsToday.year(), bsToday.month(), 1)
                                    .toGregorianDate()
                                    .addDays(NepaliDateTime::daysInMonth(bsToday.year(), bsToday.month()) - 1)
                                    .toString(QStringLiteral("yyyy-MM-dd"))
                                    .toUtf8();
    double todays = 0;
    const SideBySide home = alternate(kDayRuns, [&] {
        todays = helper.run([now](SqlConnection &c) { return HomeFiguresRepository::read(c, now).todaysCollection; }).result();
    }, [&] {
        rawRows(raw, "SELECT name FROM schools WHERE id = ?1", {school});
        rawRows(raw, kGradesSql, {school});
        rawRows(raw, kTakingsSql, {school, chartStart, chartEnd});
        rawRows(raw, kLatestAdmissionsSql, {school});
        rawRows(raw, kLatestPaymentsSql, {school});
    });
    printRatio(qPrintable(QStringLiteral("home page figures (%1 payments, today %2), goal <= 2x").arg(payments).arg(todays, 0, 'f', 2)),
               home);
    sqlite3_close(raw);
}

// ---- The receipt centre's pages at a school's real size ----

// Five thousand students; the payments spread evenly over `days` days up to
// the last one, stamped as the counter writes them; expenses likewise.
void seedHistory(SqlConnection &c, int payments, int expenses, int days)
{
    SqlTransaction tx(c);
    SqlStatement student = c.prepare(QStringLiteral(
        "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 'active')"));
    for (int i = 0; i < kStudents; ++i) {
        student.bindAll({QStringLiteral("st%1").arg(i, 5, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                         QStringLiteral("Student%1").arg(i), QStringLiteral("Family%1").arg(i / 2),
                         QString::number(1 + i % 10), QString(QChar(u'A' + i / 10 % 4)), QString::number(i % 40 + 1)});
        student.exec();
        student.reset();
    }
    const QDate last(2026, 12, 15);
    SqlStatement pay = c.prepare(QStringLiteral(
        "INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, total_amount, "
        "discount_amount, advance_amount, paid_amount, cash_amount, invoice_ids, payment_date, payment_method, "
        "updated_at) VALUES (?, ?, ?, ?, 'A', 2250, 50, 200, 2000, 2000, '', ?, 'Cash', ?)"));
    for (int p = 0; p < payments; ++p) {
        const int student = int((qint64(p) * 7919) % kStudents);
        const QDate day = last.addDays(-qint64(days) + 1 + qint64(p) * days / payments);
        const QString stamp = day.toString(QStringLiteral("yyyy-MM-dd")) +
                              QStringLiteral("T%1:%2:00.000+05:45").arg(9 + p % 8, 2, 10, QLatin1Char('0')).arg(p % 60, 2, 10, QLatin1Char('0'));
        pay.bindAll({QStringLiteral("tx-%1").arg(p, 7, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                     QStringLiteral("st%1").arg(student, 5, 10, QLatin1Char('0')), QString::number(1 + student % 10), stamp,
                     stamp});
        pay.exec();
        pay.reset();
    }
    for (int k = 0; k < 4; ++k)
        c.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name) VALUES (?, ?, ?)"),
               {QStringLiteral("cat%1").arg(k), RecordConventions::kSchoolKey, QStringLiteral("Category %1").arg(k)});
    SqlStatement expense = c.prepare(QStringLiteral(
        "INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
        "reference_no, remarks, updated_at) VALUES (?, ?, ?, ?, 'Cash', ?, ?, ?, 'bill', ?)"));
    for (int e = 0; e < expenses; ++e) {
        const QString stamp =
            last.addDays(-qint64(days) + 1 + qint64(e) * days / expenses).toString(QStringLiteral("yyyy-MM-dd")) +
            QStringLiteral("T10:00:00.000");
        expense.bindAll({QStringLiteral("ex%1").arg(e, 6, 10, QLatin1Char('0')), QStringLiteral("cat%1").arg(e % 4),
                         RecordConventions::kSchoolKey, 100.0 + e % 900, stamp, QStringLiteral("Payee %1").arg(e % 500),
                         QStringLiteral("B-%1").arg(e), stamp});
        expense.exec();
        expense.reset();
    }
    tx.commit();
}

// Plain C reads of one page: the rows shown, in order, and their number
// (the footer's "of N"), through the same indexes; the summary cards' sums.
#define RAW_FROM " FROM fee_transactions t JOIN students s ON s.id = t.student_id WHERE t.is_deleted = 0 " \
                 "AND t.school_id = ?1 AND t.total_amount > 0"
#define RAW_SEARCH " AND t.rowid IN (SELECT f.rowid FROM fee_transactions f WHERE f.student_id IN " \
                   "(SELECT m.id FROM students m WHERE m.first_name LIKE ?2 OR m.last_name LIKE ?2) " \
                   "UNION ALL SELECT f.rowid FROM fee_transactions f WHERE f.id LIKE ?2)"
#define RAW_PAGE "SELECT t.*, s.first_name || ' ' || s.last_name, s.roll_no, s.grade, s.section" RAW_FROM
#define RAW_ORDER " ORDER BY t.payment_date DESC, t.rowid DESC LIMIT 15"
const char *kRawCardsSql = "SELECT COUNT(*), SUM(t.paid_amount), SUM(t.advance_amount), SUM(t.total_amount)" RAW_FROM;
const char *kRawCountSql = "SELECT COUNT(*)" RAW_FROM;
const char *kRawPageSql = RAW_PAGE RAW_ORDER;
const char *kRawClassCardsSql = "SELECT COUNT(*), SUM(t.paid_amount), SUM(t.advance_amount), SUM(t.total_amount)" RAW_FROM
                                " AND t.student_grade = ?2";
const char *kRawClassCountSql = "SELECT COUNT(*)" RAW_FROM " AND s.grade = ?2";
const char *kRawClassPageSql = RAW_PAGE " AND s.grade = ?2" RAW_ORDER;
const char *kRawSearchCountSql = "SELECT COUNT(*)" RAW_FROM RAW_SEARCH;
const char *kRawSearchPageSql = RAW_PAGE RAW_SEARCH RAW_ORDER;
const char *kRawExpenseCountSql = "SELECT COUNT(*) FROM expenses e LEFT JOIN expense_categories c ON e.category_id = c.id "
                                  "WHERE e.school_id = ?1 AND e.is_deleted = 0";
const char *kRawExpenseWindowSql = "SELECT e.*, c.name FROM expenses e LEFT JOIN expense_categories c ON e.category_id = c.id "
                                   "WHERE e.school_id = ?1 AND e.is_deleted = 0 ORDER BY e.expense_date DESC, e.rowid ASC LIMIT 100";
#undef RAW_FROM
#undef RAW_SEARCH
#undef RAW_PAGE
#undef RAW_ORDER

// The receipt centre opened, a tab chosen and LOAD DATA pressed, to its
// cards and its view's rows shown; worst of three rounds. (WALLET is the
// wallet bench's.)
void centreStalls(DatabaseHelper &helper)
{
    const QList<std::pair<int, const char *>> tabs{{0, "FEES"}, {1, "FEE BOOK"}, {3, "INCOME"}, {4, "EXPENSES"}};
    for (const auto &[tab, name] : tabs) {
        std::vector<double> stalls;
        for (int round = 0; round < 3; ++round)
            stalls.push_back(receiptCentreLoadStall(helper, tab));
        std::sort(stalls.begin(), stalls.end());
        std::printf("    %s, LOAD DATA to its rows shown: longest UI-thread stall %.1f ms (worst of 3), goal <= 100 ms\n",
                    name, stalls.back());
    }
}

void pageReads(const QTemporaryDir &dir, const char *label, int payments, int expenses, int days)
{
    const QString path = freshBenchDatabase(dir, [=](SqlConnection &c) { seedHistory(c, payments, expenses, days); });
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    DatabaseHelper helper(path);
    helper.setFirstOpenJobsEnabled(false);
    helper.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(path);
    // The program's page cache, so both sides' peaks count the same cache.
    sqlite3_exec(raw, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    std::printf("%s: %d students, %d payments, %d expenses\n", label, kStudents, payments, expenses);

    struct Path {
        const char *name;
        std::function<void()> product;
        std::function<void()> raw;
    };
    const QString grade = QStringLiteral("5");
    const QString search = QStringLiteral("Student123");
    const QList<Path> paths{
        {"FEES, LOAD DATA: cards and first page",
         [&] {
             helper.run([](SqlConnection &c) {
                       FeeRepository fees(c, RecordConventions::kSchoolKey);
                       fees.getFeeSummary({}, {}, {}, {}, {});
                       return FeeHistoryReads::page(c, RecordConventions::kSchoolKey, FeeReportFilter{}, 15, 0).rows.size();
                   }).waitForFinished();
         },
         [&] {
             rawRows(raw, kRawCardsSql, {school});
             rawRows(raw, kRawCountSql, {school});
             rawRows(raw, kRawPageSql, {school});
         }},
        {"FEES, one class: cards and first page",
         [&] {
             helper.run([grade](SqlConnection &c) {
                       FeeRepository fees(c, RecordConventions::kSchoolKey);
                       fees.getFeeSummary({}, grade, {}, {}, {});
                       return FeeHistoryReads::page(c, RecordConventions::kSchoolKey, FeeReportFilter{{}, grade, {}, {}, {}}, 15, 0)
                           .rows.size();
                   }).waitForFinished();
         },
         [&] {
             rawRows(raw, kRawClassCardsSql, {school, grade.toUtf8()});
             rawRows(raw, kRawClassCountSql, {school, grade.toUtf8()});
             rawRows(raw, kRawClassPageSql, {school, grade.toUtf8()});
         }},
        {"FEES, a name typed: first page",
         [&] {
             helper.run([search](SqlConnection &c) {
                       return FeeHistoryReads::page(c, RecordConventions::kSchoolKey, FeeReportFilter{{}, {}, search, {}, {}}, 15, 0)
                           .rows.size();
                   }).waitForFinished();
         },
         [&] {
             const QByteArray pattern = "%" + search.toUtf8() + "%";
             rawRows(raw, kRawSearchCountSql, {school, pattern});
             rawRows(raw, kRawSearchPageSql, {school, pattern});
         }},
        {"EXPENSES: first window",
         [&] {
             helper.run([](SqlConnection &c) {
                       ExpenseVoucherReads::count(c, {}, {}, {});
                       return ExpenseVoucherReads::window(c, {}, {}, {}, 100, 0).size();
                   }).waitForFinished();
         },
         [&] {
             rawRows(raw, kRawExpenseCountSql, {school});
             rawRows(raw, kRawExpenseWindowSql, {school});
         }},
    };
    for (const Path &p : paths) {
        // Memory first, each side once from the same state, then the times.
        const double productMiB = peakAboveMiB(p.product);
        const double rawMiB = peakAboveMiB(p.raw);
        const SideBySide times = alternate(kPageRuns, p.product, p.raw);
        printRatio(qPrintable(QStringLiteral("%1, goal <= 2x").arg(QLatin1String(p.name))), times);
        std::printf("    peak memory above the opened file: program %.1f MiB, plain C %.1f MiB\n", productMiB, rawMiB);
    }
    sqlite3_close(raw);
    centreStalls(helper);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // "pages": the receipt centre's pages alone.
    if (app.arguments().contains(QStringLiteral("pages"))) {
        pageReads(dir, "three months", kShortPayments, kShortExpenses, 91);
        pageReads(dir, "ten years", kLongPayments, kLongExpenses, 3652);
        return 0;
    }
    const QString path = freshBenchDatabase(dir, [](SqlConnection &c) { seed(c, kStudents); });
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();

    DatabaseHelper helper(path);
    helper.setFirstOpenJobsEnabled(false);
    helper.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(path);

    std::printf("Receipt centre: %d students, %d bills, %d payments, %d wallet movements\n", kStudents,
                kStudents * kBillsEach, kStudents * kPaymentsEach, kStudents * kMovementsEach);
    printAbout("the fee book directory and the wallet summary through their repositories, beside the same SELECTs in C");
    int rows = 0;
    const SideBySide directory = alternate(kRuns, [&] {
        rows = int(helper.run([](SqlConnection &c) {
                          return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentDirectory({}, {}, {});
                      }).result().size());
    }, [&] { rawRows(raw, kDirectorySql, {school, school, school, school}); });
    printRatio(qPrintable(QStringLiteral("fee book directory (%1 rows), goal <= 2x").arg(rows)), directory);

    const QDate from(2024, 6, 1), to(2024, 12, 31);
    const SideBySide wallet = alternate(kRuns, [&] {
        helper.run([from, to](SqlConnection &c) {
                  return AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletSummary(from, {}, {}, {}, to);
              }).waitForFinished();
    }, [&] {
        rawRows(raw, kOpeningSql.constData(), {school, "2024-06-01"});
        rawRows(raw, kRangeSql.constData(), {school, "2024-06-01", "2024-12-31"});
    });
    printRatio("wallet summary over a range, goal <= 2x", wallet);

    for (const int students : {kStudents, kLargeSchool})
        dayReads(dir, students);

    printAbout("the receipt centre's pages: the program's reads of the page shown (and the cards) on the database "
               "worker, beside plain C on the SQLite API reading the same page and sums");
    pageReads(dir, "three months", kShortPayments, kShortExpenses, 91);
    pageReads(dir, "ten years", kLongPayments, kLongExpenses, 3652);

    // The bulk statement as the fee book tab builds it: reads and drawing in one job.
    const auto students = helper.run([](SqlConnection &c) {
                                    return StudentLedgerRepository(c, RecordConventions::kSchoolKey)
                                        .getStudentDirectory({}, {}, {});
                                }).result().mid(0, kStatementStudents);
    QByteArray pdf;
    const double statementMs = bestMs(1, [&] {
        pdf = helper.run([&students](SqlConnection &c) {
                        StudentLedgerRepository ledger(c, RecordConventions::kSchoolKey);
                        return FeeBookPdfService::generateFeeBookBytes(
                            std::nullopt, QVariantMap{{QStringLiteral("name"), QStringLiteral("Bench School")}},
                            students, [&ledger](const QString &id) { return ledger.getStudentFeeBook(id); });
                    }).result();
    });
    int pages = 0;
    for (auto it = QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")).globalMatch(QString::fromLatin1(pdf)); it.hasNext(); it.next())
        ++pages;
    std::printf("bulk fee statement, %d students: %.0f ms, %d pages, %.1f ms per page\n", kStatementStudents,
                statementMs, pages, pages > 0 ? statementMs / pages : 0.0);
    sqlite3_close(raw);
    return 0;
}

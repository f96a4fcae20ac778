// The receipt centre's heavy reads over a large school: the fee book
// directory of 5,000 students (60,000 bills, 40,000 payments, 500 moves of
// the settling) and the wallet summary over 20,000 movements, each beside
// the same SQL on the SQLite C API in the same run; the receipt centre's
// busiest days (3,000 and 10,000 receipts) beside plain C reading the day's
// rows; one day's payments in the
// receipt centre and the home page's figures at 40,000, 80,000 and 400,000
// payments beside plain C by the fastest of three plans: the days shown
// through the stamps' index, every payment in one pass (both working out
// each row's day in Nepal itself), or the office's running figures of the
// days with the rows of the months' boundaries (run it under TZ=UTC,
// Asia/Kathmandu and America/Los_Angeles: the figures must not change, and
// the run stops if the two sides' figures differ); the receipt centre's pages
// (LOAD DATA on FEES with and without a class, a name search and its cards,
// the first window of EXPENSES, the fee book directory's first page)
// at three months and at ten years of
// a school's history, in time to the first rows and in peak memory above the
// opened file, beside plain C reading the same page, and the longest the UI
// thread goes without running its events from a tab's LOAD DATA to its cards
// and rows shown; "All" on FEES and FEE BOOK (the count and first window, the
// last window, every row ticked) beside plain C, and as a clerk uses it, to
// the last row and every row ticked, with its stall and the page's memory;
// then the PDFs of every row (the fee statement of every student, the compact
// receipts of every payment, the vouchers of every expense) at both sizes, as
// the tabs make them, in time, peak memory and the UI thread's longest stall,
// each long turn of that thread taken apart into its time on a CPU, queued
// for one and asleep or blocked, beside the same drawing with no page (the
// machine's own share), and the vouchers again on a one-core machine; and the
// home page's money spent by month and its staff-leave feed at three months
// and ten years, beside plain C through the same indexes ("home").
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <algorithm>
#include <atomic>
#include <thread>
#include <tuple>
#include <functional>
#include <limits>
#include <vector>

#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QFileInfo>
#include <QProcess>
#include <QWidget>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "common/BenchDatabase.h"
#include "common/BenchStaffDays.h"
#include "common/BenchMemory.h"
#include "common/BenchTable.h"
#include "common/PageMeasures.h"
#include "common/PageStalls.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/TickedRows.h"
#include "core/utils/PlainStamps.h"
#include "core/utils/AppError.h"
#include "core/utils/DesktopServices.h"
#include "core/utils/NepaliDateTime.h"
#include "features/dashboard/data/HomeFiguresRepository.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/ReceiptListReads.h"
#include "features/finance/data/StudentLedgerRepository.h"
#include "features/finance/screens/FeePdfSaving.h"
#include "features/finance/screens/tabs/VoucherListWidget.h"
#include "features/finance/utils/ExpensePdfService.h"

namespace {

constexpr int kStudents = 5'000;
// Ten years of a school's payments.
constexpr int kLargeSchool = 50'000;
constexpr int kBillsEach = 12;
constexpr int kPaymentsEach = 8;
constexpr int kMovementsEach = 4;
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

// Reads every column of the row a statement stands on, as a list read must.
void readColumns(sqlite3_stmt *s)
{
    for (int col = 0; col < sqlite3_column_count(s); ++col) {
        if (sqlite3_column_type(s, col) == SQLITE_TEXT)
            (void)QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, col)));
        else
            (void)sqlite3_column_double(s, col);
    }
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
        readColumns(s);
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
// The wallet tab's cards as C makes them by the tab's rule: per student, the
// range's movements summed and what the wallet held before the first of
// them (the file holds no arrivals from a cloud, so rows go in the order
// written); what the wallets paid from the payments of the range.
const QByteArray kWalletCardsSql =
    "WITH p AS (SELECT l.student_id AS sid, min(l.rowid) AS r0, count(*) AS n, "
    "total(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE -l.amount END) AS moved, "
    "total(CASE WHEN l.type = 'DEPOSIT' THEN l.amount END) AS dep FROM student_credit_logs l "
    "JOIN students s ON s.id = l.student_id WHERE l.is_deleted = 0 AND l.school_id = ?1 AND "
    + kMovementDay + " BETWEEN ?2 AND ?3 GROUP BY l.student_id) "
    "SELECT sum(n), total((SELECT total(CASE WHEN b.type = 'DEPOSIT' THEN b.amount ELSE -b.amount END) "
    "FROM student_credit_logs b WHERE b.student_id = p.sid AND b.rowid < p.r0 AND b.is_deleted = 0)), "
    "total(moved), total(dep) FROM p";
const QByteArray kWalletUsedSql =
    "SELECT TOTAL(t.advance_amount) FROM fee_transactions t WHERE t.school_id = ?1 AND t.is_deleted = 0 "
    "AND t.advance_amount <> 0 AND date(t.payment_date, 'utc', '+345 minutes') BETWEEN ?2 AND ?3";

// ---- Nepal's day of a stamp, in plain C ----
// The home page and the receipt centre read the days they show: plain C takes
// the rows of a text range of the stamps through their index (a stamp's text
// begins with a day at most one from its day in Nepal) and works out each
// row's day itself, from the stamp's own offset or, for a wall time without
// one, the machine's zone as mktime() reads it, once per day of text.
long long civilDays(long long y, int m, int d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

long long floorDiv(long long a, long long b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

constexpr long long kNoDay = std::numeric_limits<long long>::min();

class RawNepalDays {
public:
    // Days since 1970-01-01 of the stamp's day in Nepal; kNoDay for text in
    // none of the forms the counters write.
    long long of(const unsigned char *t, int n)
    {
        const auto num = [t](int at, int count) {
            int v = 0;
            for (int k = 0; k < count; ++k) {
                const int c = t[at + k] - '0';
                if (c < 0 || c > 9)
                    return -1;
                v = v * 10 + c;
            }
            return v;
        };
        if (!t || n < 10 || t[4] != '-' || t[7] != '-')
            return kNoDay;
        const int y = num(0, 4), mo = num(5, 2), d = num(8, 2);
        if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31)
            return kNoDay;
        const long long day = civilDays(y, mo, d);
        if (n == 10)
            return day;
        if (n < 16 || (t[10] != 'T' && t[10] != ' ') || t[13] != ':')
            return kNoDay;
        const int h = num(11, 2), mi = num(14, 2);
        int sec = 0, at = 16;
        if (h < 0 || mi < 0)
            return kNoDay;
        if (at < n && t[at] == ':') {
            sec = num(at + 1, 2);
            if (sec < 0)
                return kNoDay;
            at += 3;
            if (at < n && t[at] == '.')
                for (++at; at < n && t[at] >= '0' && t[at] <= '9'; ++at) {
                }
        }
        const long long wall = day * 86400 + h * 3600 + mi * 60 + sec;
        long long utc = 0;
        if (at == n) {
            utc = wall - machineOffset(day, y, mo, d, h, mi, sec);
        } else if (t[at] == 'Z' && at + 1 == n) {
            utc = wall;
        } else if ((t[at] == '+' || t[at] == '-') && at + 6 == n && t[at + 3] == ':') {
            const int oh = num(at + 1, 2), om = num(at + 4, 2);
            if (oh < 0 || om < 0)
                return kNoDay;
            utc = wall - (t[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
        } else {
            return kNoDay;
        }
        return floorDiv(utc + kNepalOffset, 86400);
    }

private:
    static constexpr long long kNepalOffset = 5 * 3600 + 45 * 60;

    static long long offsetAt(int y, int mo, int d, int h, int mi, int sec)
    {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = sec;
        tm.tm_isdst = -1;
        std::tm asUtc = tm;
        const long long local = mktime(&tm);
        return timegm(&asUtc) - local;
    }

    // The zone's offset for a wall time: a day that keeps one offset from
    // its first second to its last is looked up once, and kept for when a
    // read in the table's own order meets the day again.
    long long machineOffset(long long day, int y, int mo, int d, int h, int mi, int sec)
    {
        Known &slot = m_known[size_t(day) % m_known.size()];
        if (slot.day != day) {
            const long long first = offsetAt(y, mo, d, 0, 0, 0);
            slot = {day, first, first == offsetAt(y, mo, d, 23, 59, 59)};
        }
        return slot.steady ? slot.offset : offsetAt(y, mo, d, h, mi, sec);
    }

    struct Known {
        long long day = kNoDay;
        long long offset = 0;
        bool steady = false;
    };
    std::vector<Known> m_known = std::vector<Known>(4096);
};

QByteArray dayText(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
}

void bindTexts(sqlite3_stmt *s, const QList<QByteArray> &params)
{
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(s, i + 1, params.at(i).constData(), int(params.at(i).size()), SQLITE_TRANSIENT);
}

// Money in paisa, as the figures are shown.
long long paisa(sqlite3_stmt *s, int column)
{
    return std::llround(sqlite3_column_double(s, column) * 100.0);
}

// The rows of a text range [?2, ?3) of the stamps; the day's lie among them.
const char *kRawDayHistorySql = "SELECT t.*, s.first_name || ' ' || s.last_name, s.roll_no, s.grade, s.section "
                                "FROM fee_transactions t JOIN students s ON s.id = t.student_id WHERE t.is_deleted = 0 "
                                "AND t.school_id = ?1 AND t.total_amount > 0 AND t.payment_date >= ?2 "
                                "AND t.payment_date < ?3 ORDER BY t.payment_date DESC";
// What the settling owed again of the wallets' money on those days.
const char *kRawDayOwedAgainSql = "SELECT updated_at, paid_amount FROM fee_payment_allocations WHERE transaction_id IS NULL "
                                  "AND is_deleted = 0 AND school_id = ?1 AND id LIKE 'UNFUNDED-%' "
                                  "AND updated_at >= ?2 AND updated_at < ?3";
const char *kRawTakingsSql = "SELECT payment_date, paid_amount FROM fee_transactions WHERE school_id = ?1 "
                             "AND is_deleted = 0 AND payment_date >= ?2 AND payment_date < ?3";
// The other plan for the home page's takings: one pass over every payment in
// the table's own order, each row's day worked out in C and kept or not.
const char *kRawTakingsScanSql = "SELECT payment_date, paid_amount FROM fee_transactions NOT INDEXED "
                                 "WHERE school_id = ?1 AND is_deleted = 0";

// The receipt centre on one of Nepal's days: its rows, newest first, the
// first `shown` of them (every one for -1) read into text as a list read
// must, and the cards' figures from the same rows.
struct RawDay {
    int count = 0;
    long long paid = 0, advance = 0, total = 0, owedAgain = 0;
};
RawDay rawDay(sqlite3 *db, const QByteArray &school, QDate day, int shown = -1)
{
    RawNepalDays days;
    const long long wanted = civilDays(day.year(), day.month(), day.day());
    const QByteArray from = dayText(day.addDays(-1)), to = dayText(day.addDays(2));
    RawDay out;
    sqlite3_stmt *s = rawPrepare(db, kRawDayHistorySql);
    bindTexts(s, {school, from, to});
    int stampAt = -1, paidAt = -1, advanceAt = -1, totalAt = -1;
    const int columns = sqlite3_column_count(s);
    for (int col = 0; col < columns; ++col) {
        const char *name = sqlite3_column_name(s, col);
        if (std::strcmp(name, "payment_date") == 0)
            stampAt = col;
        else if (std::strcmp(name, "paid_amount") == 0)
            paidAt = col;
        else if (std::strcmp(name, "advance_amount") == 0)
            advanceAt = col;
        else if (std::strcmp(name, "total_amount") == 0)
            totalAt = col;
    }
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (days.of(sqlite3_column_text(s, stampAt), sqlite3_column_bytes(s, stampAt)) != wanted)
            continue;
        for (int col = 0; col < (shown < 0 || out.count < shown ? columns : 0); ++col) {
            if (sqlite3_column_type(s, col) == SQLITE_TEXT)
                (void)QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, col)));
            else
                (void)sqlite3_column_double(s, col);
        }
        ++out.count;
        out.paid += paisa(s, paidAt);
        out.advance += paisa(s, advanceAt);
        out.total += paisa(s, totalAt);
    }
    sqlite3_finalize(s);
    s = rawPrepare(db, kRawDayOwedAgainSql);
    bindTexts(s, {school, from, to});
    while (sqlite3_step(s) == SQLITE_ROW)
        if (days.of(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0)) == wanted)
            out.owedAgain += paisa(s, 1);
    sqlite3_finalize(s);
    return out;
}

// The home page's takings: each of Nepal's days from `first` to `last`, in
// paisa, index 0 the first; through the stamps' index, or by one pass over
// every payment.
enum class TakingsPlan { Index, Scan };
std::vector<long long> rawTakings(sqlite3 *db, const QByteArray &school, QDate first, QDate last, TakingsPlan plan)
{
    RawNepalDays days;
    const long long start = civilDays(first.year(), first.month(), first.day());
    std::vector<long long> taken(size_t(first.daysTo(last) + 1), 0);
    sqlite3_stmt *s = rawPrepare(db, plan == TakingsPlan::Index ? kRawTakingsSql : kRawTakingsScanSql);
    if (plan == TakingsPlan::Index)
        bindTexts(s, {school, dayText(first.addDays(-1)), dayText(last.addDays(2))});
    else
        bindTexts(s, {school});
    while (sqlite3_step(s) == SQLITE_ROW) {
        const long long at = days.of(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0)) - start;
        if (at >= 0 && at < static_cast<long long>(taken.size()))
            taken[size_t(at)] += paisa(s, 1);
    }
    sqlite3_finalize(s);
    return taken;
}

// The home page's takings as it shows them: today's and each month's of its
// chart, in paisa.
struct RawShown {
    long long today = 0;
    std::vector<long long> months;
    bool operator==(const RawShown &) const = default;
};
struct ChartMonth {
    QDate first;
    QDate last;
};

// The home page's chart: Nepal's month of `now` and the four before it.
std::vector<ChartMonth> chartMonths(const QDateTime &now)
{
    const NepaliDateTime bsToday = NepaliDateTime::fromDateTime(now);
    std::vector<ChartMonth> months;
    for (int back = 4; back >= 0; --back) {
        qint64 year = bsToday.year(), month = bsToday.month() - back;
        if (month < 1) {
            month += 12;
            --year;
        }
        const QDate first = NepaliDateTime(year, month, 1).toGregorianDate();
        months.push_back({first, first.addDays(NepaliDateTime::daysInMonth(year, month) - 1)});
    }
    return months;
}

// From the days' takings of the chart (either plan above).
RawShown shownOfDays(const std::vector<long long> &taken, QDate chartStart, const std::vector<ChartMonth> &months, QDate today)
{
    RawShown out;
    for (const ChartMonth &m : months) {
        long long sum = 0;
        for (qint64 at = chartStart.daysTo(m.first); at <= chartStart.daysTo(m.last); ++at)
            sum += taken.at(size_t(at));
        out.months.push_back(sum);
    }
    out.today = taken.at(size_t(chartStart.daysTo(today)));
    return out;
}

// The third plan: the office's running figures. Each month's days whose text
// lies inside it from office_payment_days, the two days of text at each
// boundary between months read through the stamps' index with each row's
// day worked out here, less the texts inside that are no stamp (through the
// index of the few of no plain form); today from its own rows.
RawShown rawShownByFigures(sqlite3 *db, const QByteArray &school, const std::vector<ChartMonth> &months, QDate today)
{
    RawNepalDays days;
    RawShown out;
    out.months.assign(months.size(), 0);
    const QDate first = months.front().first, last = months.back().last;
    const auto monthOfDay = [&](long long day) -> long long {
        for (size_t m = 0; m < months.size(); ++m)
            if (day >= civilDays(months[m].first.year(), months[m].first.month(), months[m].first.day())
                && day <= civilDays(months[m].last.year(), months[m].last.month(), months[m].last.day()))
                return qint64(m);
        return -1;
    };
    // The month whose inner days of text hold this text, or -1.
    const auto innerMonth = [&](const unsigned char *t, int n) -> long long {
        const QByteArray text(reinterpret_cast<const char *>(t), n);
        for (size_t m = 0; m < months.size(); ++m)
            if (text >= dayText(months[m].first.addDays(1)) && text < dayText(months[m].last))
                return qint64(m);
        return -1;
    };
    sqlite3_stmt *s = rawPrepare(db, "SELECT day, paid, odd FROM office_payment_days WHERE school_id = ?1 "
                                     "AND day > ?2 AND day < ?3");
    bindTexts(s, {school, dayText(first), dayText(last)});
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_int64(s, 2) != 0) {
            std::fprintf(stderr, "plain C: the figures hold an amount inexactly\n");
            std::exit(1);
        }
        const long long m = innerMonth(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0));
        if (m >= 0)
            out.months[size_t(m)] += sqlite3_column_int64(s, 1) / 100; // ten-thousandths to paisa
    }
    sqlite3_finalize(s);
    s = rawPrepare(db, kRawTakingsSql);
    const auto edge = [&](QDate from) {
        bindTexts(s, {school, dayText(from), dayText(from.addDays(2))});
        while (sqlite3_step(s) == SQLITE_ROW) {
            const long long m = monthOfDay(days.of(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0)));
            if (m >= 0)
                out.months[size_t(m)] += paisa(s, 1);
        }
        sqlite3_reset(s);
    };
    edge(first.addDays(-1));
    for (const ChartMonth &m : months)
        edge(m.last);
    const long long wanted = civilDays(today.year(), today.month(), today.day());
    bindTexts(s, {school, dayText(today.addDays(-1)), dayText(today.addDays(2))});
    while (sqlite3_step(s) == SQLITE_ROW)
        if (days.of(sqlite3_column_text(s, 0), sqlite3_column_bytes(s, 0)) == wanted)
            out.today += paisa(s, 1);
    sqlite3_finalize(s);
    // Through the index of the few of no plain form alone, each then read by its rowid.
    static const QByteArray odd = "SELECT o.payment_date, t.paid_amount FROM fee_transactions o JOIN fee_transactions t "
                                  "ON t.rowid = o.rowid WHERE o.school_id = ?1 AND o.is_deleted = 0 AND o.payment_date > ?2 "
                                  "AND o.payment_date < ?3 AND NOT "
        + PlainStamps::sql(QStringLiteral("o.payment_date")).toUtf8();
    s = rawPrepare(db, odd.constData());
    bindTexts(s, {school, dayText(first), dayText(last)});
    while (sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char *t = sqlite3_column_text(s, 0);
        const int n = sqlite3_column_bytes(s, 0);
        const long long m = days.of(t, n) == kNoDay ? innerMonth(t, n) : -1;
        if (m >= 0)
            out.months[size_t(m)] -= paisa(s, 1);
    }
    sqlite3_finalize(s);
    return out;
}

// The home page's other reads, as it makes them.
const char *kGradesSql = "SELECT grade, COUNT(*) FROM students WHERE school_id = ?1 AND is_deleted = 0 "
                         "AND LOWER(status) = 'active' GROUP BY grade";
const char *kLatestPaymentsSql = "SELECT s.first_name, s.last_name, t.paid_amount, t.payment_date FROM fee_transactions t "
                                 "LEFT JOIN students s ON s.id = t.student_id WHERE t.school_id = ?1 AND t.is_deleted = 0 "
                                 "AND COALESCE(t.payment_date, '') <> '' ORDER BY t.payment_date DESC LIMIT 3";
const char *kLatestAdmissionsSql = "SELECT first_name, last_name, grade, admission_date FROM students WHERE school_id = ?1 "
                                   "AND is_deleted = 0 AND COALESCE(admission_date, '') <> '' "
                                   "ORDER BY admission_date DESC LIMIT 3";

// One day in the receipt centre, its list and its totals, both sides
// alternated; the run stops if their figures differ.
void receiptDay(DatabaseHelper &helper, sqlite3 *raw, QDate day, int payments)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    int found = 0;
    QVariantMap programCards;
    RawDay rawCards;
    const SideBySide receipts = alternate(kDayRuns, [&] {
        programCards = helper.run([day](SqlConnection &c) {
                                 FeeRepository fees(c, RecordConventions::kSchoolKey);
                                 QVariantMap cards = fees.getFeeSummary(day, {}, {}, {}, day);
                                 cards.insert(QStringLiteral("rows"), fees.getTransactionHistory(day, {}, {}, {}, day).size());
                                 return cards;
                             }).result();
    }, [&] { rawCards = rawDay(raw, school, day); });
    found = rawCards.count;
    // The same figures on both sides, in whatever zone the machine is set to.
    if (programCards.value(QStringLiteral("rows")).toInt() != rawCards.count
        || programCards.value(QStringLiteral("count")).toInt() != rawCards.count
        || std::llround(programCards.value(QStringLiteral("total")).toDouble() * 100) != rawCards.paid
        || std::llround(programCards.value(QStringLiteral("subtotal")).toDouble() * 100) != rawCards.total
        || std::llround(programCards.value(QStringLiteral("wallet_used")).toDouble() * 100)
               != rawCards.advance + rawCards.owedAgain) {
        std::fprintf(stderr, "receipt centre, one day: the program and plain C differ\n");
        std::exit(1);
    }
    printRatio(qPrintable(QStringLiteral("receipt centre, one day's every row as one list and its cards (%1 of %2 payments)")
                              .arg(found)
                              .arg(payments)),
               receipts);
    // The day as the page reads it: the cards, the list's count and its first
    // page of rows; plain C counts and sums the day in one pass and reads the
    // page's rows into text on the way.
    constexpr int kShown = 15;
    int shownRows = 0;
    const SideBySide page = alternate(kDayRuns, [&] {
        std::tie(programCards, shownRows) = helper.run([day](SqlConnection &c) {
                                                  const FeeReportFilter filter{day, {}, {}, {}, day};
                                                  const QString school = RecordConventions::kSchoolKey;
                                                  QVariantMap cards = FeeRepository(c, school).getFeeSummary(day, {}, {}, {}, day);
                                                  cards.insert(QStringLiteral("rows"), FeeHistoryReads::count(c, school, filter));
                                                  return std::pair{cards, int(FeeHistoryReads::window(c, school, filter, kShown, 0).size())};
                                              }).result();
    }, [&] { rawCards = rawDay(raw, school, day, kShown); });
    if (programCards.value(QStringLiteral("rows")).toInt() != rawCards.count || shownRows != std::min(kShown, rawCards.count)
        || std::llround(programCards.value(QStringLiteral("wallet_used")).toDouble() * 100)
               != rawCards.advance + rawCards.owedAgain) {
        std::fprintf(stderr, "receipt centre's page, one day: the program and plain C differ\n");
        std::exit(1);
    }
    printRatio(qPrintable(QStringLiteral("receipt centre, one day as the page reads it (%1 of %2 payments), goal <= 2x")
                              .arg(found)
                              .arg(payments)),
               page);
}

// One day in the receipt centre and the home page on that day, at one
// school size.
void dayReads(const QTemporaryDir &dir, int students)
{
    const QString path = freshBenchDatabase(dir, [students](SqlConnection &c) { seed(c, students); });
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    DatabaseHelper helper(path);
    helper.setFirstOpenJobsEnabled(false);
    helper.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(path);
    // Both sides read a day's rows scattered over the table through one cache.
    useProgramPageCache(raw);
    const int payments = students * kPaymentsEach;
    const QDate day(2024, 6, 12);
    receiptDay(helper, raw, day, payments);

    // The home page on that day: today's takings and five BS months of them.
    const QDateTime now(day, QTime(12, 0), Qt::OffsetFromUTC, int(NepaliDateTime::kNepalOffsetSeconds));
    const std::vector<ChartMonth> months = chartMonths(now);
    const QDate chartStart = months.front().first, chartEnd = months.back().last;
    HomeFigures figures;
    RawShown shown;
    // The C takes whichever of three plans is faster on this file, tried
    // first untimed in the row: the index reads the chart's rows at random,
    // the pass reads every payment in order, the figures read the days and
    // the rows of the days at the months' boundaries.
    enum class Plan { Index, Scan, Figures };
    const auto rawShown = [&](Plan plan) {
        if (plan == Plan::Figures)
            return rawShownByFigures(raw, school, months, day);
        return shownOfDays(rawTakings(raw, school, chartStart, chartEnd, plan == Plan::Scan ? TakingsPlan::Scan : TakingsPlan::Index),
                           chartStart, months, day);
    };
    double planMs[3];
    for (const Plan plan : {Plan::Index, Plan::Scan, Plan::Figures}) {
        planMs[int(plan)] = bestMs(3, [&] { shown = rawShown(plan); });
        if (plan != Plan::Index && !(shown == rawShown(Plan::Index))) {
            std::fprintf(stderr, "plain C's takings: the plans differ\n");
            std::exit(1);
        }
    }
    const Plan fastest = Plan(std::min_element(planMs, planMs + 3) - planMs);
    std::printf("  plain C's takings: %.2f ms through the stamps' index, %.2f ms in one pass, %.2f ms from the "
                "figures; the row uses the %s\n",
                planMs[0], planMs[1], planMs[2], fastest == Plan::Scan ? "pass" : fastest == Plan::Index ? "index" : "figures");
    RawShown programShown;
    const SideBySide takings = alternate(kDayRuns, [&] {
        programShown = helper.run([&months, day](SqlConnection &c) {
                                 const auto paisaOf = [](const Decimal &d) { return std::llround(d.toDouble() * 100); };
                                 RawShown out;
                                 out.today = paisaOf(HomeFiguresRepository::takings(c, day, day));
                                 for (const ChartMonth &m : months)
                                     out.months.push_back(paisaOf(HomeFiguresRepository::takings(c, m.first, m.last)));
                                 return out;
                             }).result();
    }, [&] { shown = rawShown(fastest); });
    if (!(programShown == shown)) {
        std::fprintf(stderr, "home page's takings: the program and plain C differ\n");
        std::exit(1);
    }
    printRatio(qPrintable(QStringLiteral("home page takings, today and five months (%1 payments), goal <= 2x").arg(payments)), takings);
    const SideBySide home = alternate(kDayRuns, [&] {
        figures = helper.run([now](SqlConnection &c) { return HomeFiguresRepository::read(c, now); }).result();
    }, [&] {
        rawRows(raw, "SELECT name FROM schools WHERE id = ?1", {school});
        rawRows(raw, kGradesSql, {school});
        shown = rawShown(fastest);
        rawRows(raw, kLatestAdmissionsSql, {school});
        rawRows(raw, kLatestPaymentsSql, {school});
    });
    RawShown onPage;
    onPage.today = std::llround(figures.todaysCollection * 100);
    for (const HomeFigures::Month &m : figures.months)
        onPage.months.push_back(std::llround(m.collections * 100));
    const long long todays = shown.today;
    if (!(onPage == shown)) {
        std::fprintf(stderr, "home page: the program and plain C differ\n");
        std::exit(1);
    }
    printRatio(qPrintable(QStringLiteral("home page figures, all its reads (%1 payments, today %2)")
                              .arg(payments)
                              .arg(double(todays) / 100, 0, 'f', 2)),
               home);
    sqlite3_close(raw);
}

// The receipt centre on a day of `receipts` payments (an admission week's),
// over the school of five thousand: the day's receipts are stamped through
// its office hours by students all over the school, and no other payment
// shares the day's text or its neighbours'.
void busyDay(const QTemporaryDir &dir, int receipts)
{
    const QDate day(2024, 6, 30);
    const QString path = freshBenchDatabase(dir, [receipts, day](SqlConnection &c) {
        seed(c, kStudents);
        SqlTransaction tx(c);
        SqlStatement pay = c.prepare(QStringLiteral(
            "INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, total_amount, "
            "discount_amount, advance_amount, paid_amount, cash_amount, payment_date, payment_method, updated_at) "
            "VALUES (?, ?, ?, ?, 'A', 2250, 50, 200, 2000, 2000, ?, 'Cash', ?)"));
        for (int r = 0; r < receipts; ++r) {
            const int student = int((qint64(r) * 7919) % kStudents);
            const int minute = 7 * 60 + int(qint64(r) * 12 * 60 / receipts);
            const QString stamp = day.toString(QStringLiteral("yyyy-MM-dd"))
                                  + QStringLiteral("T%1:%2:%3.000+05:45")
                                        .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                        .arg(minute % 60, 2, 10, QLatin1Char('0'))
                                        .arg(r % 60, 2, 10, QLatin1Char('0'));
            pay.bindAll({QStringLiteral("00000000-0000-4000-9000-%1").arg(r, 12, 10, QLatin1Char('0')),
                         RecordConventions::kSchoolKey, QStringLiteral("st%1").arg(student, 5, 10, QLatin1Char('0')),
                         QString::number(1 + student % 10), stamp, stamp});
            pay.exec();
            pay.reset();
        }
        tx.commit();
    });
    DatabaseHelper helper(path);
    helper.setFirstOpenJobsEnabled(false);
    helper.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(path);
    useProgramPageCache(raw);
    receiptDay(helper, raw, day, kStudents * kPaymentsEach + receipts);
    sqlite3_close(raw);
}

// ---- The receipt centre's pages at a school's real size ----

// Five thousand students; the payments spread evenly over `days` days up to
// the last one, stamped as the counter writes them; expenses likewise; a
// bill a month for each student, paid but for the last three months', and
// now and then a surplus the settling moved.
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
        "updated_at) VALUES (?, ?, ?, ?, 'A', 2250, 50, 200, 2000, 2000, ?, ?, 'Cash', ?)"));
    for (int p = 0; p < payments; ++p) {
        const int student = int((qint64(p) * 7919) % kStudents);
        const QDate day = last.addDays(-qint64(days) + 1 + qint64(p) * days / payments);
        const QString stamp = day.toString(QStringLiteral("yyyy-MM-dd")) +
                              QStringLiteral("T%1:%2:00.000+05:45").arg(9 + p % 8, 2, 10, QLatin1Char('0')).arg(p % 60, 2, 10, QLatin1Char('0'));
        // The month's bill it paid, as a receipt lists it.
        const QString studentId = QStringLiteral("st%1").arg(student, 5, 10, QLatin1Char('0'));
        // Ids of the form the program writes (a UUID's hex digits and dashes).
        pay.bindAll({QStringLiteral("00000000-0000-4000-8000-%1").arg(p, 12, 10, QLatin1Char('0')), RecordConventions::kSchoolKey, studentId,
                     QString::number(1 + student % 10), studentId + QLatin1Char('-') + day.toString(QStringLiteral("yyyy-MM")),
                     stamp, stamp});
        pay.exec();
        pay.reset();
    }
    c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('cat', ?, 'Tuition', 1500)"),
           {RecordConventions::kSchoolKey});
    SqlStatement bill = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, fee_name, "
        "billing_month, amount_due, remaining_balance, status, updated_at) "
        "VALUES (?, ?, ?, ?, 'A', 'cat', 'Tuition', ?, 1500, ?, ?, ?)"));
    SqlStatement surplus = c.prepare(QStringLiteral(
        "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, paid_amount, "
        "updated_at) VALUES (?, ?, NULL, ?, ?, -300, ?)"));
    const int months = std::max(3, days / 30);
    for (int m = 0; m < months; ++m) {
        const QDate first = last.addMonths(-months + 1 + m);
        const QString month = first.toString(QStringLiteral("yyyy-MM"));
        const QString stamp = month + QStringLiteral("-10T10:00:00.000+05:45");
        const bool open = m >= months - 3;
        for (int i = 0; i < kStudents; ++i) {
            const QString student = QStringLiteral("st%1").arg(i, 5, 10, QLatin1Char('0'));
            const QString id = student + QLatin1Char('-') + month;
            bill.bindAll({id, RecordConventions::kSchoolKey, student, QString::number(1 + i % 10), month,
                          open ? 1500.0 : 0.0, open ? QStringLiteral("Unpaid") : QStringLiteral("Paid"), stamp});
            bill.exec();
            bill.reset();
            if ((i + m) % 50 == 0) {
                surplus.bindAll({QStringLiteral("SURPLUS-%1-WALLET").arg(id), RecordConventions::kSchoolKey, id, student,
                                 stamp});
                surplus.exec();
                surplus.reset();
            }
        }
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
// A name (a character no UUID holds) can match only the ids of another form,
// which their own partial index holds.
#define RAW_SEARCH " AND t.rowid IN (SELECT f.rowid FROM fee_transactions f WHERE f.student_id IN " \
                   "(SELECT m.id FROM students m WHERE m.first_name LIKE ?2 OR m.last_name LIKE ?2) " \
                   "UNION ALL SELECT f.rowid FROM fee_transactions f WHERE f.id GLOB '*[^0-9A-Fa-f-]*' AND f.id LIKE ?2)"
#define RAW_PAGE "SELECT t.*, s.first_name || ' ' || s.last_name, s.roll_no, s.grade, s.section" RAW_FROM
#define RAW_ORDER " ORDER BY t.payment_date DESC, t.rowid DESC LIMIT 15"
const char *kRawCardsSql = "SELECT COUNT(*), SUM(t.paid_amount), SUM(t.advance_amount), SUM(t.total_amount)" RAW_FROM;
const char *kRawCountSql = "SELECT COUNT(*)" RAW_FROM;
const char *kRawPageSql = RAW_PAGE RAW_ORDER;
const char *kRawClassCardsSql = "SELECT COUNT(*), SUM(t.paid_amount), SUM(t.advance_amount), SUM(t.total_amount)" RAW_FROM
                                " AND t.student_grade = ?2";
const char *kRawClassCountSql = "SELECT COUNT(*)" RAW_FROM " AND s.grade = ?2";
const char *kRawClassPageSql = RAW_PAGE " AND s.grade = ?2" RAW_ORDER;
// "All": the first window and the last, as the list scrolls to its end.
const char *kRawWindowSql = RAW_PAGE " ORDER BY t.payment_date DESC, t.rowid DESC LIMIT 100 OFFSET ?2";
// Every row ticked: their ids into a temporary table, in list order.
const char *kRawTickAllSql = "INSERT OR IGNORE INTO temp.raw_ticks (list, id) SELECT 1, t.id" RAW_FROM
                             " ORDER BY t.payment_date DESC, t.rowid DESC";
const char *kRawSearchCountSql = "SELECT COUNT(*)" RAW_FROM RAW_SEARCH;
const char *kRawSearchPageSql = RAW_PAGE RAW_SEARCH RAW_ORDER;
const char *kRawSearchCardsSql = "SELECT COUNT(*), SUM(t.paid_amount), SUM(t.total_amount)" RAW_FROM RAW_SEARCH;
const char *kRawSearchWalletSql = "SELECT SUM(t.advance_amount) FROM fee_transactions t WHERE t.school_id = ?1 "
                                  "AND t.is_deleted = 0 AND t.advance_amount <> 0" RAW_SEARCH;
const char *kRawSearchOwedAgainSql = "SELECT SUM(m.paid_amount) FROM fee_payment_allocations m LEFT JOIN students s "
                                     "ON s.id = m.student_id WHERE m.school_id = ?1 AND m.is_deleted = 0 "
                                     "AND m.transaction_id IS NULL AND m.id LIKE 'UNFUNDED-%' "
                                     "AND (s.first_name LIKE ?2 OR s.last_name LIKE ?2 OR m.id LIKE ?2)";
// The fee book directory's first page: the students shown, then their sums
// through the student indexes.
const char *kRawDirectoryCountSql = "SELECT COUNT(*) FROM students s WHERE s.is_deleted = 0 AND s.school_id = ?1";
const char *kRawDirectoryPageSql =
    "SELECT p.id, p.first_name, p.last_name, p.grade, p.section, p.roll_no, "
    "IFNULL((SELECT SUM(amount_due) FROM fee_invoices WHERE student_id = p.id AND is_deleted = 0 AND school_id = ?1), 0) "
    "- IFNULL((SELECT SUM(IFNULL(paid_amount, 0) + IFNULL(advance_amount, 0) + IFNULL(discount_amount, 0)) "
    "FROM fee_transactions WHERE student_id = p.id AND is_deleted = 0 AND school_id = ?1 AND total_amount > 0), 0) "
    "- IFNULL((SELECT SUM(paid_amount) FROM fee_payment_allocations WHERE student_id = p.id AND is_deleted = 0 "
    "AND school_id = ?1 AND transaction_id IS NULL AND (id LIKE 'SURPLUS-%' OR id LIKE 'UNFUNDED-%')), 0) "
    "FROM (SELECT * FROM students s WHERE s.is_deleted = 0 AND s.school_id = ?1 "
    "ORDER BY s.first_name COLLATE BINARY, s.rowid LIMIT 15) p";
const char *kRawDirectoryWindowSql =
    "SELECT p.id, p.first_name, p.last_name, p.grade, p.section, p.roll_no, "
    "IFNULL((SELECT SUM(amount_due) FROM fee_invoices WHERE student_id = p.id AND is_deleted = 0 AND school_id = ?1), 0) "
    "- IFNULL((SELECT SUM(IFNULL(paid_amount, 0) + IFNULL(advance_amount, 0) + IFNULL(discount_amount, 0)) "
    "FROM fee_transactions WHERE student_id = p.id AND is_deleted = 0 AND school_id = ?1 AND total_amount > 0), 0) "
    "- IFNULL((SELECT SUM(paid_amount) FROM fee_payment_allocations WHERE student_id = p.id AND is_deleted = 0 "
    "AND school_id = ?1 AND transaction_id IS NULL AND (id LIKE 'SURPLUS-%' OR id LIKE 'UNFUNDED-%')), 0) "
    "FROM (SELECT * FROM students s WHERE s.is_deleted = 0 AND s.school_id = ?1 "
    "ORDER BY s.first_name COLLATE BINARY, s.rowid LIMIT 100 OFFSET ?2) p";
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

// "All" on FEES and on FEE BOOK, as a clerk uses it: LOAD DATA, rows per
// page "All", scrolled to the last row, every row ticked with the heading
// box; the longest UI-thread stall (median and worst of five rounds, with
// the stall's own CPU time) and the page's peak memory above the opened file.
void allStalls(DatabaseHelper &helper)
{
    constexpr int kRounds = 5;
    for (const auto &[tab, name] : QList<std::pair<int, const char *>>{{0, "FEES"}, {1, "FEE BOOK"}}) {
        std::vector<double> stalls, ownCpu;
        double memory = 0;
        for (int round = 0; round < kRounds; ++round) {
            double s = 0, cpu = 0;
            memory = std::max(memory, peakAboveMiB([&] { s = receiptAllStall(helper, tab, &cpu); }));
            stalls.push_back(s);
            ownCpu.push_back(cpu);
        }
        std::printf("    %s, \"All\" scrolled to its end and every row ticked: longest UI-thread stall median %.1f ms, "
                    "worst %.1f ms (its own CPU time median %.1f ms, worst %.1f ms; %d rounds), page's peak memory "
                    "%.1f MiB, goals <= 100 ms and <= 100 MB\n",
                    name, medianOf(stalls), *std::max_element(stalls.begin(), stalls.end()), medianOf(ownCpu),
                    *std::max_element(ownCpu.begin(), ownCpu.end()), kRounds, memory);
        std::fflush(stdout);
    }
}

// A school's history seeded into a fresh file, opened by the program and by
// plain C.
struct OpenedHistory {
    OpenedHistory(const QTemporaryDir &dir, int payments, int expenses, int days)
        : helper(freshBenchDatabase(dir, [=](SqlConnection &c) { seedHistory(c, payments, expenses, days); }))
    {
        helper.setFirstOpenJobsEnabled(false);
        helper.open().waitForFinished();
        raw = openRawDatabase(helper.getDatabasePath());
        // The program's page cache, so both sides' peaks count the same cache.
        useProgramPageCache(raw);
    }
    ~OpenedHistory() { sqlite3_close(raw); }
    DatabaseHelper helper;
    sqlite3 *raw = nullptr;
};

// ---- The home page's leave feed and monthly expenses over a school's history ----

constexpr int kHomeStaff = 120;

// The staff and two attendance records a day over `days` days up
// to the history's last, each member present but now and then on leave.
void seedHomeStaff(SqlConnection &c, int days)
{
    SqlTransaction tx(c);
    for (int s = 0; s < kHomeStaff; ++s)
        c.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, last_name, designation) VALUES (?, ?, ?, ?, ?)"),
               {QStringLiteral("sf%1").arg(s), RecordConventions::kSchoolKey,
                QStringLiteral("Staff%1").arg(s), QStringLiteral("Family%1").arg(s), QStringLiteral("Teacher")});
    seedStaffDays(c, QDate(2026, 12, 15).addDays(1 - days), days, kHomeStaff, [](int s, int d) {
        return (s * 7 + d) % 61 == 0 ? QStringLiteral("leave") : QStringLiteral("present");
    });
    tx.commit();
}

// The money that left in one range of days, as plain C would sum it: the
// rows of the range's text through the expenses' date index.
const char *kRawSpentSql = "SELECT total(amount) FROM expenses WHERE school_id = ?1 AND is_deleted = 0 "
                           "AND status IS NOT 'Void' AND payment_method NOT IN ('Accrual', 'Adjustment') "
                           "AND expense_date >= date(?2, '-1 day') AND expense_date < date(?3, '+2 days') "
                           "AND date(expense_date) BETWEEN ?2 AND ?3";
// The latest three leaves, walked newest first through the records' day index.
const char *kRawLeavesSql = "SELECT s.first_name, s.last_name, s.designation, a.date FROM staff_attendance a, "
                            "json_each(CASE WHEN json_valid(a.attendance_data) THEN a.attendance_data ELSE '{}' END) j "
                            "JOIN staff s ON s.id = j.key WHERE a.school_id = ?1 AND a.date >= ?2 AND a.is_deleted = 0 "
                            "AND LOWER(j.value) = 'leave' ORDER BY a.date DESC, j.key LIMIT 3";

// The home page's five months of money spent and its staff-leave feed, at
// one length of history, beside plain C; then the whole home read.
void homeReads(const QTemporaryDir &dir, const char *label, int payments, int expenses, int days)
{
    OpenedHistory history(dir, payments, expenses, days);
    history.helper.run([days](SqlConnection &c) { seedHomeStaff(c, days); }).waitForFinished();
    sqlite3 *raw = history.raw;
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    const QDateTime now(QDate(2026, 12, 15), QTime(12, 0), Qt::OffsetFromUTC, int(NepaliDateTime::kNepalOffsetSeconds));
    const std::vector<ChartMonth> months = chartMonths(now);
    std::printf("%s: %d payments, %d expenses, %d staff attendance records\n", label, payments, expenses, 2 * days);

    std::vector<Decimal> spent;
    std::vector<long long> rawSpent;
    sqlite3_stmt *spentSql = rawPrepare(raw, kRawSpentSql);
    const SideBySide money = alternate(kDayRuns, [&] {
        spent = history.helper.run([&months](SqlConnection &c) {
                                  std::vector<Decimal> out;
                                  for (const auto &[first, last] : months)
                                      out.push_back(HomeFiguresRepository::moneySpent(c, first, last));
                                  return out;
                              }).result();
    }, [&] {
        rawSpent.clear();
        for (const auto &[first, last] : months) {
            bindTexts(spentSql, {school, dayText(first), dayText(last)});
            sqlite3_step(spentSql);
            rawSpent.push_back(paisa(spentSql, 0));
            sqlite3_reset(spentSql);
        }
    });
    sqlite3_finalize(spentSql);
    for (size_t at = 0; at < months.size(); ++at)
        if (std::llround(spent.at(at).toDouble() * 100) != rawSpent.at(at)) {
            std::fprintf(stderr, "home page's money spent: the program and plain C differ\n");
            std::exit(1);
        }
    printRatio(qPrintable(QStringLiteral("  home page, five months of money spent, goal <= 2x")), money);

    QList<HomeFigures::Activity> leaves;
    int rawLeaves = 0;
    sqlite3_stmt *leavesSql = rawPrepare(raw, kRawLeavesSql);
    const SideBySide feed = alternate(kDayRuns, [&] {
        leaves = history.helper.run([now](SqlConnection &c) {
                                   return HomeFiguresRepository::staffLeaves(c, now, QString(), 3);
                               }).result();
    }, [&] {
        bindTexts(leavesSql, {school, QByteArray("")});
        rawLeaves = 0;
        while (sqlite3_step(leavesSql) == SQLITE_ROW) {
            (void)rawText(leavesSql, 0);
            (void)rawText(leavesSql, 3);
            ++rawLeaves;
        }
        sqlite3_reset(leavesSql);
    });
    sqlite3_finalize(leavesSql);
    if (leaves.size() != rawLeaves || rawLeaves != 3) {
        std::fprintf(stderr, "home page's leave feed: the program and plain C differ\n");
        std::exit(1);
    }
    printRatio(qPrintable(QStringLiteral("  home page, the latest staff leaves, goal <= 2x")), feed);
    const double whole = bestMs(kDayRuns, [&] {
        history.helper.run([now](SqlConnection &c) { return HomeFiguresRepository::read(c, now); }).waitForFinished();
    });
    printSolo(QStringLiteral("  home page, all its reads"), payments, whole, "-");
}

void pageReads(const QTemporaryDir &dir, const char *label, int payments, int expenses, int days)
{
    OpenedHistory history(dir, payments, expenses, days);
    DatabaseHelper &helper = history.helper;
    sqlite3 *raw = history.raw;
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_exec(raw, "PRAGMA temp_store = MEMORY; CREATE TEMP TABLE raw_ticks (seq INTEGER PRIMARY KEY, "
                      "list INTEGER NOT NULL, id TEXT NOT NULL, UNIQUE (list, id))", nullptr, nullptr, nullptr);
    std::printf("%s: %d students, %d payments, %d expenses\n", label, kStudents, payments, expenses);
    const int listed = helper.run([](SqlConnection &c) {
                              return FeeHistoryReads::count(c, RecordConventions::kSchoolKey, FeeReportFilter{});
                          }).result();
    const QByteArray lastWindow = QByteArray::number(std::max(0, listed - 100));
    const qint64 ticks = TickedRows::newKey();
    const auto windowTicks = [ticks](SqlConnection &c, const QList<QVariantMap> &rows) {
        QStringList ids;
        for (const QVariantMap &row : rows)
            ids << row.value(QStringLiteral("id")).toString();
        return TickedRows::among(c, ticks, ids).size();
    };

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
        {"FEES, a name typed: LOAD DATA's cards",
         [&] {
             helper.run([search](SqlConnection &c) {
                       return FeeRepository(c, RecordConventions::kSchoolKey).getFeeSummary({}, {}, search, {}, {}).size();
                   }).waitForFinished();
         },
         [&] {
             const QByteArray pattern = "%" + search.toUtf8() + "%";
             rawRows(raw, kRawSearchCardsSql, {school, pattern});
             rawRows(raw, kRawSearchWalletSql, {school, pattern});
             rawRows(raw, kRawSearchOwedAgainSql, {school, pattern});
         }},
        {"FEE BOOK: the directory's first page",
         [&] {
             helper.run([](SqlConnection &c) {
                       return StudentLedgerRepository(c, RecordConventions::kSchoolKey)
                           .getDirectoryPage({}, {}, {}, 15, 0)
                           .rows.size();
                   }).waitForFinished();
         },
         [&] {
             rawRows(raw, kRawDirectoryCountSql, {school});
             rawRows(raw, kRawDirectoryPageSql, {school});
         }},
        {"FEE BOOK, All: count and first window with its ticks",
         [&] {
             helper.run([&](SqlConnection &c) {
                       StudentLedgerRepository ledger(c, RecordConventions::kSchoolKey);
                       ledger.countDirectory({}, {}, {});
                       return windowTicks(c, ledger.getDirectoryWindow({}, {}, {}, 100, 0));
                   }).waitForFinished();
         },
         [&] {
             rawRows(raw, kRawDirectoryCountSql, {school});
             rawRows(raw, kRawDirectoryWindowSql, {school, "0"});
         }},
        {"FEES, All: count and first window with its ticks",
         [&] {
             helper.run([&](SqlConnection &c) {
                       FeeHistoryReads::count(c, RecordConventions::kSchoolKey, FeeReportFilter{});
                       return windowTicks(c, FeeHistoryReads::window(c, RecordConventions::kSchoolKey, FeeReportFilter{}, 100, 0));
                   }).waitForFinished();
         },
         [&] {
             rawRows(raw, kRawCountSql, {school});
             rawRows(raw, kRawWindowSql, {school, "0"});
         }},
        {"FEES, All: the last window with its ticks",
         [&] {
             helper.run([&](SqlConnection &c) {
                       return windowTicks(c, FeeHistoryReads::window(c, RecordConventions::kSchoolKey, FeeReportFilter{},
                                                                     100, std::max(0, listed - 100)));
                   }).waitForFinished();
         },
         [&] { rawRows(raw, kRawWindowSql, {school, lastWindow}); }},
        {"FEES, All: every row ticked, and their count",
         [&] {
             helper.run([&](SqlConnection &c) {
                       TickedRows::clear(c, ticks);
                       QVariantList params;
                       TickedRows::addQuery(c, ticks, FeeHistoryReads::idsQuery(RecordConventions::kSchoolKey, {}, params),
                                            params);
                       return TickedRows::count(c, ticks);
                   }).waitForFinished();
         },
         [&] {
             sqlite3_exec(raw, "DELETE FROM temp.raw_ticks", nullptr, nullptr, nullptr);
             rawRows(raw, kRawTickAllSql, {school});
             rawRows(raw, "SELECT COUNT(*) FROM temp.raw_ticks WHERE list = 1", {});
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
    helper.run([ticks](SqlConnection &c) { TickedRows::clear(c, ticks); }).waitForFinished();
    centreStalls(helper);
    allStalls(helper);
}


// ---- The PDFs of every row ----

// Plain C reading what the fee statement prints: each student's bills,
// payments and the settling's moves, through the student indexes.
const char *kRawBookBillsSql = "SELECT fee_name, billing_month, amount_due, student_grade FROM fee_invoices "
                               "WHERE student_id = ?1 AND school_id = ?2 AND is_deleted = 0 ORDER BY rowid";
const char *kRawBookPaymentsSql = "SELECT payment_date, payment_method, paid_amount, advance_amount, discount_amount, "
                                  "student_grade FROM fee_transactions WHERE student_id = ?1 AND school_id = ?2 "
                                  "AND is_deleted = 0 AND total_amount > 0 ORDER BY rowid";
const char *kRawBookMovesSql = "SELECT id, updated_at, paid_amount FROM fee_payment_allocations WHERE student_id = ?1 "
                               "AND school_id = ?2 AND is_deleted = 0 AND transaction_id IS NULL";
// ...and what the receipts print: every payment newest first with its
// student and its bill lines.
const char *kRawReceiptsSql = "SELECT t.*, s.first_name || ' ' || s.last_name, s.roll_no FROM fee_transactions t "
                              "JOIN students s ON s.id = t.student_id WHERE t.is_deleted = 0 AND t.school_id = ?1 "
                              "AND t.total_amount > 0 ORDER BY t.payment_date DESC, t.rowid DESC";
const char *kRawReceiptLinesSql = "SELECT fee_name, billing_month, amount_due, scholarship_amount, remaining_balance, "
                                  "student_grade, student_section FROM fee_invoices WHERE id = ?1";

void rawBooks(sqlite3 *db, const QByteArray &school, const QList<QVariantMap> &students)
{
    for (const QVariantMap &st : students) {
        const QByteArray id = st.value(QStringLiteral("id")).toString().toUtf8();
        for (const char *sql : {kRawBookBillsSql, kRawBookPaymentsSql, kRawBookMovesSql})
            rawRows(db, sql, {id, school});
    }
}

void rawReceipts(sqlite3 *db, const QByteArray &school)
{
    sqlite3_stmt *s = rawPrepare(db, kRawReceiptsSql);
    sqlite3_stmt *lines = rawPrepare(db, kRawReceiptLinesSql);
    bindTexts(s, {school});
    int invoiceAt = -1;
    for (int col = 0; col < sqlite3_column_count(s); ++col)
        if (std::strcmp(sqlite3_column_name(s, col), "invoice_ids") == 0)
            invoiceAt = col;
    while (sqlite3_step(s) == SQLITE_ROW) {
        readColumns(s);
        // One bill a payment here: its ids need no splitting.
        sqlite3_bind_text(lines, 1, reinterpret_cast<const char *>(sqlite3_column_text(s, invoiceAt)),
                          sqlite3_column_bytes(s, invoiceAt), SQLITE_TRANSIENT);
        while (sqlite3_step(lines) == SQLITE_ROW)
            for (int col = 0; col < sqlite3_column_count(lines); ++col)
                (void)QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(lines, col)));
        sqlite3_reset(lines);
    }
    sqlite3_finalize(lines);
    sqlite3_finalize(s);
}

const char *kRawVouchersSql = "SELECT e.*, c.name FROM expenses e LEFT JOIN expense_categories c ON e.category_id = c.id "
                              "WHERE e.school_id = ?1 AND e.is_deleted = 0 ORDER BY e.expense_date DESC, e.rowid ASC";

// The UI thread's longest stall with nothing of the program's on it, beside
// one thread that only spins for as long: what the machine's load alone
// costs a window's thread while a PDF is drawn beside it.
double idleStallBesideBusyThread(int ms)
{
    std::atomic<bool> done{false};
    std::thread busy([&done, ms] {
        QElapsedTimer spin;
        spin.start();
        volatile double sink = 0;
        while (spin.elapsed() < ms)
            sink = sink + 1;
        done = true;
    });
    const double stall = longestUiStall([&done] { return done.load(); });
    busy.join();
    return stall;
}

// This thread's time on a CPU and waiting in the run queue for one, in ns,
// as the scheduler counts them (zero where /proc has no schedstat).
struct ThreadTimes {
    qint64 running = 0, queued = 0;
};

ThreadTimes threadTimes()
{
    ThreadTimes times;
    if (FILE *stat = std::fopen("/proc/thread-self/schedstat", "r")) {
        long long running = 0, queued = 0;
        if (std::fscanf(stat, "%lld %lld", &running, &queued) == 2)
            times = {running, queued};
        std::fclose(stat);
    }
    return times;
}

// One turn of the UI thread (from one pass of its event loop to the next)
// taken apart: its time on a CPU (the program's work on it), in the run
// queue (the machine's other work ahead of it) and neither (asleep: waiting
// for its next event, or blocked on a lock or the disk).
struct Turn {
    double ms = 0, runningMs = 0, queuedMs = 0, endMs = 0;
    double asleepMs() const { return std::max(0.0, ms - runningMs - queuedMs); }
    // The turn less the machine's part: what the program's own work and
    // waits cost the window.
    double ownMs() const { return ms - queuedMs; }
};

// Follows the UI thread's turns while it serves events; the longest turn,
// and the longest once the time queued for a CPU is taken out.
class TurnWatch {
public:
    TurnWatch() { m_clock.start(); m_last = threadTimes(); }
    void turn()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const ThreadTimes times = threadTimes();
        const Turn turn{double(now - m_lastNs) / 1e6, double(times.running - m_last.running) / 1e6,
                        double(times.queued - m_last.queued) / 1e6, double(now) / 1e6};
        if (turn.ms > m_longest.ms)
            m_longest = turn;
        if (turn.ownMs() > m_longestOwn.ownMs())
            m_longestOwn = turn;
        m_lastNs = now;
        m_last = times;
    }
    const Turn &longest() const { return m_longest; }
    const Turn &longestOwn() const { return m_longestOwn; }
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }

private:
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    ThreadTimes m_last;
    Turn m_longest, m_longestOwn;
};

void printTurn(const char *what, const Turn &turn)
{
    std::printf("    %s %.1f ms, ended %.1f s in: on a CPU %.1f ms, queued for one %.1f ms, asleep or blocked %.1f ms\n",
                what, turn.ms, turn.endMs / 1000, turn.runningMs, turn.queuedMs, turn.asleepMs());
}

int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(120'000);
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
        .match(QString::fromUtf8(info.readAllStandardOutput()))
        .captured(1)
        .toInt();
}

// One PDF as the tab makes it: built on a pool thread into a working file,
// saved where the save dialog says (answered in advance) and "opened" (the
// call recorded, no viewer started). Its time, the process's peak memory
// above what it held before, the UI thread's longest stall and the pages.
struct PdfRun {
    double ms = 0, peakMiB = 0, stallMs = 0;
    Turn longest, longestOwn;
    // The same drawing on a pool thread with no page: the UI thread idle.
    double baselineMs = 0;
    Turn baseline, baselineOwn;
    int pages = 0;
    qint64 bytes = 0;
};

PdfRun runPdf(const QString &path, const FeePdfSaving::Build &build)
{
    QWidget page;
    bool ended = false;
    FileDialogs::setNextFileName(path);
    DesktopServices::recordCalls(true);
    PdfRun run;
    resetPeak();
    const double before = statusMiB("VmRSS:");
    TurnWatch turns;
    run.stallMs = longestUiStall([&, started = false]() mutable {
        turns.turn();
        if (!started) {
            started = true;
            FeePdfSaving::buildSaveAndOpen(
                &page,
                {QStringLiteral("Preparing..."), QStringLiteral("Save"), [] { return QStringLiteral("x.pdf"); },
                 QStringLiteral("the bench's PDF")},
                build, [&ended](const std::exception_ptr &) { ended = true; });
        }
        return ended;
    });
    run.ms = turns.elapsedMs();
    run.longest = turns.longest();
    run.longestOwn = turns.longestOwn();
    run.peakMiB = statusMiB("VmHWM:") - before;
    run.pages = pdfPages(path);
    run.bytes = QFileInfo(path).size();
    QFile::remove(path);

    // The yardstick: the same build into a plain file with nothing shown and
    // no progress taken, while the UI thread only waits. A stall here is the
    // machine keeping the thread from a CPU, not the window's work.
    TurnWatch idle;
    QFuture<void> drawing = QtConcurrent::run([&build, path] {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            throw AppError(out.errorString());
        build(out, [](const QString &) {});
    });
    longestUiStall([&] {
        idle.turn();
        return drawing.isFinished();
    });
    run.baselineMs = idle.elapsedMs();
    run.baseline = idle.longest();
    run.baselineOwn = idle.longestOwn();
    try {
        drawing.waitForFinished();
    } catch (...) {
        std::fprintf(stderr, "the baseline's drawing failed: %s\n", qPrintable(errorText(std::current_exception())));
    }
    QFile::remove(path);
    return run;
}

void pdfExports(const QTemporaryDir &dir, const char *label, int payments, int expenses, int days)
{
    OpenedHistory history(dir, payments, expenses, days);
    DatabaseHelper &helper = history.helper;
    sqlite3 *raw = history.raw;
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    QList<QVariantMap> students;
    QStringList ids;
    int lines = 0;
    helper.run([&](SqlConnection &c) {
              students = StudentLedgerRepository(c, RecordConventions::kSchoolKey).getDirectoryPage({}, {}, {}, 0, 0).rows;
              ids = FeeHistoryReads::ids(c, RecordConventions::kSchoolKey, FeeReportFilter{});
              lines = c.scalar(QStringLiteral("SELECT COUNT(*) FROM fee_invoices")).toInt();
          }).waitForFinished();
    QStringList expenseIds;
    helper.run([&](SqlConnection &c) { expenseIds = ExpenseVoucherReads::ids(c, {}, {}, {}); }).waitForFinished();
    std::printf("%s: %d students, %d bills, %d payments, %d expenses\n", label, int(students.size()), lines,
                int(ids.size()), int(expenseIds.size()));
    std::printf("    yardstick: longest UI-thread stall with the UI idle beside one spinning thread for 5 s: %.1f ms\n",
                idleStallBesideBusyThread(5000));
    const QVariantMap header{{QStringLiteral("name"), QStringLiteral("Bench School")}};
    struct Pdf {
        const char *name;
        int rows;
        FeePdfSaving::Build build;
        std::function<void()> raw;
    };
    const QList<Pdf> pdfs{
        // Rows: its bills and payments (a payment prints up to three lines).
        {"fee statement of every student", lines + int(ids.size()),
         FeeBookTab::statementBuild(helper, students, std::nullopt, header),
         [&] { rawBooks(raw, school, students); }},
        {"compact receipts of every payment", int(ids.size()),
         FeesReceiptTab::receiptsBuild(helper, ids, ReceiptType::compact), [&] { rawReceipts(raw, school); }},
        {"expense vouchers of every expense", int(expenseIds.size()),
         VoucherListWidget::vouchersBuild(helper, expenseIds, &ExpenseVoucherReads::byIds, &ExpensePdfService::writeExpenses),
         [&] { rawRows(raw, kRawVouchersSql, {school}); }},
    };
    for (const Pdf &pdf : pdfs) {
        const PdfRun run = runPdf(dir.filePath(QStringLiteral("bench.pdf")), pdf.build);
        const double rawMs = timeMs(pdf.raw);
        printSolo(QStringLiteral("%1 (%2 pages)").arg(QLatin1String(pdf.name)).arg(run.pages), pdf.rows, run.ms,
                  "linear in its rows");
        std::printf("    %.1f ms a page; plain C reading the same rows %.0f ms (%.1fx of the PDF is reading and drawing "
                    "beyond it); file %.1f MiB\n",
                    run.pages > 0 ? run.ms / run.pages : 0.0, rawMs, rawMs > 0 ? run.ms / rawMs : 0.0,
                    double(run.bytes) / (1024 * 1024));
        std::printf("    peak memory above the opened file: %.1f MiB, goal <= 100 MiB; longest UI-thread stall %.1f ms, "
                    "goal <= 100 ms, in %.1f s\n",
                    run.peakMiB, run.stallMs, run.ms / 1000);
        printTurn("longest turn", run.longest);
        printTurn("longest turn less its time queued for a CPU", run.longestOwn);
        std::printf("    baseline, the same drawing with no page (the UI thread idle beside it) in %.1f s:\n",
                    run.baselineMs / 1000);
        printTurn("longest turn", run.baseline);
        printTurn("longest turn less its time queued for a CPU", run.baselineOwn);
        std::fflush(stdout);
    }
    // A one-core machine, where Qt's shared pool has a single thread: the
    // window's painting waits on that pool, so a document drawn on it would
    // hold the window until it is written.
    QThreadPool *shared = QThreadPool::globalInstance();
    const int sharedThreads = shared->maxThreadCount();
    shared->setMaxThreadCount(1);
    const PdfRun one = runPdf(dir.filePath(QStringLiteral("bench.pdf")), pdfs.last().build);
    shared->setMaxThreadCount(sharedThreads);
    std::printf("    %s again with Qt's shared pool at one thread (a one-core machine): %d pages in %.1f s, longest "
                "UI-thread stall %.1f ms, goal <= 100 ms\n",
                pdfs.last().name, one.pages, one.ms / 1000, one.stallMs);
    printTurn("longest turn", one.longest);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // "days": one day's reads and the home page alone; "pages": the receipt
    // centre's pages alone.
    if (app.arguments().contains(QStringLiteral("days"))) {
        for (const int students : {kStudents, 2 * kStudents, kLargeSchool})
            dayReads(dir, students);
        for (const int receipts : {3'000, 10'000})
            busyDay(dir, receipts);
        return 0;
    }
    // "busy": the receipt centre's busiest days alone.
    if (app.arguments().contains(QStringLiteral("busy"))) {
        for (const int receipts : {3'000, 10'000})
            busyDay(dir, receipts);
        return 0;
    }
    // "pdfs": the PDFs of every row alone; "pdfs-long": at ten years alone.
    if (app.arguments().contains(QStringLiteral("pdfs"))) {
        pdfExports(dir, "three months", kShortPayments, kShortExpenses, 91);
        pdfExports(dir, "ten years", kLongPayments, kLongExpenses, 3652);
        return 0;
    }
    if (app.arguments().contains(QStringLiteral("pdfs-long"))) {
        pdfExports(dir, "ten years", kLongPayments, kLongExpenses, 3652);
        return 0;
    }
    // "home": the home page's leave feed and money spent alone.
    if (app.arguments().contains(QStringLiteral("home"))) {
        homeReads(dir, "three months", kShortPayments, kShortExpenses, 91);
        homeReads(dir, "ten years", kLongPayments, kLongExpenses, 3652);
        return 0;
    }
    // "all": "All" on FEES and FEE BOOK alone.
    if (app.arguments().contains(QStringLiteral("all"))) {
        for (const auto &[label, payments, expenses, days] :
             {std::tuple{"three months", kShortPayments, kShortExpenses, 91}, std::tuple{"ten years", kLongPayments, kLongExpenses, 3652}}) {
            OpenedHistory history(dir, payments, expenses, days);
            std::printf("%s: %d students, %d payments\n", label, kStudents, payments);
            allStalls(history.helper);
        }
        return 0;
    }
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
        rawRows(raw, kWalletCardsSql.constData(), {school, "2024-06-01", "2024-12-31"});
        rawRows(raw, kWalletUsedSql.constData(), {school, "2024-06-01", "2024-12-31"});
    });
    printRatio("wallet summary over a range, goal <= 2x", wallet);

    for (const int students : {kStudents, 2 * kStudents, kLargeSchool})
        dayReads(dir, students);
    for (const int receipts : {3'000, 10'000})
        busyDay(dir, receipts);

    printAbout("the receipt centre's pages: the program's reads of the page shown (and the cards) on the database "
               "worker, beside plain C on the SQLite API reading the same page and sums");
    pageReads(dir, "three months", kShortPayments, kShortExpenses, 91);
    pageReads(dir, "ten years", kLongPayments, kLongExpenses, 3652);

    printAbout("the home page's money spent by month and its staff-leave feed, beside plain C reading the same days "
               "through the same indexes");
    homeReads(dir, "three months", kShortPayments, kShortExpenses, 91);
    homeReads(dir, "ten years", kLongPayments, kLongExpenses, 3652);

    printAbout("the PDFs of every row as the tabs make them (on a pool thread into a working file, then saved), "
               "in time, peak memory and the UI thread's longest stall; plain C reading the same rows as a floor");
    pdfExports(dir, "three months", kShortPayments, kShortExpenses, 91);
    pdfExports(dir, "ten years", kLongPayments, kLongExpenses, 3652);
    sqlite3_close(raw);
    return 0;
}

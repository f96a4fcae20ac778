// The receipt centre's wallet tab on a school of 5,000 students with three
// months, one year and ten years of wallet movements at the same rate (512,
// 2,050 and 20,500; the last three months alike) among the school's payments
// (26,133, 40,000 and 400,000, each use of a wallet a payment's wallet part): its lines
// (opening, used, remaining per student), of the whole history and of its
// last month, beside plain C on the SQLite API making the same lines from
// the same file, its wallet parts by the faster of two plans (the payments'
// rows, or the office's running figures of each student), the memory each
// side takes meanwhile, and the longest the UI thread goes without running
// its events while the tab opens. Prints both times and the ratio.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "common/PageStalls.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/screens/tabs/WalletHistoryTab.h"

namespace {

constexpr int kStudents = 5'000;
constexpr int kLongHistory = 20'500;
constexpr int kShortHistory = 20'500 / 40;
constexpr int kShortPayments = 26'133;
constexpr int kYearHistory = 20'500 / 10;
constexpr int kYearPayments = 400'000 / 10;
constexpr int kLongPayments = 400'000;
constexpr int kRuns = 7;

constexpr qint64 kMoveSeconds = 15'372;

QString paymentId(int n)
{
    // Of the form the program writes (a UUID's hex digits and dashes).
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Movements back from 10 April 2025, one every 4.27 hours, each student's
// in turn: a deposit, then usages, each a payment's wallet part, until the
// wallet is spent; the school's other payments over the same years.
QString walletDatabase(const QTemporaryDir &dir, int count, int payments)
{
    return freshBenchDatabase(dir, [count, payments](SqlConnection &c) {
        SqlTransaction tx(c);
        SqlStatement student = c.prepare(QStringLiteral(
            "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 'active', '2024-01-01T00:00:00.000')"));
        for (int i = 0; i < kStudents; ++i) {
            student.bindAll({QStringLiteral("st%1").arg(i, 5, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                             QStringLiteral("Student%1").arg(i), QStringLiteral("Family%1").arg(i / 2),
                             QString::number(1 + i % 10), QString(QChar(u'A' + i % 3)), QString::number(i / 30 + 1)});
            student.exec();
            student.reset();
        }
        SqlStatement move = c.prepare(QStringLiteral(
            "INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, type, amount, "
            "previous_balance, new_balance, remarks, transaction_id, updated_at) "
            "VALUES (?, ?, ?, ?, 'A', ?, ?, ?, ?, 'bench', ?, ?)"));
        SqlStatement pay = c.prepare(QStringLiteral(
            "INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, total_amount, "
            "discount_amount, advance_amount, paid_amount, cash_amount, payment_date, payment_method, updated_at) "
            "VALUES (?, ?, ?, ?, 'A', 1500, 0, ?, ?, ?, ?, 'Cash', ?)"));
        const auto paid = [&](int n, const QString &studentId, const QString &grade, double wallet, const QString &stamp) {
            pay.bindAll({paymentId(n), RecordConventions::kSchoolKey, studentId, grade, wallet, 1500 - wallet,
                         1500 - wallet, stamp, stamp});
            pay.exec();
            pay.reset();
        };
        const QDateTime last(QDate(2025, 4, 10), QTime(16, 0));
        int uses = 0;
        // Oldest first, so rowids grow with the stamps as they do when written.
        for (int i = count - 1; i >= 0; --i) {
            const int studentNo = (i * 7) % kStudents;
            const int step = i % 4; // 3 deposit, 2, 1, 0 usages: newest first
            const bool deposit = step == 3;
            const double before = deposit ? 0 : 400.0 - 100.0 * (2 - step);
            const double amount = deposit ? 400.0 : 100.5;
            const QString studentId = QStringLiteral("st%1").arg(studentNo, 5, 10, QLatin1Char('0'));
            const QString grade = QString::number(1 + studentNo % 10);
            const QString stamp = last.addSecs(-qint64(i) * kMoveSeconds).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            if (!deposit) {
                paid(i, studentId, grade, amount, stamp);
                ++uses;
            }
            move.bindAll({QStringLiteral("mv%1").arg(i, 6, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                          studentId, grade, deposit ? QStringLiteral("DEPOSIT") : QStringLiteral("USAGE"), amount, before,
                          deposit ? before + amount : before - amount, deposit ? QVariant() : QVariant(paymentId(i)),
                          stamp});
            move.exec();
            move.reset();
        }
        // The payments without a wallet part, spread over the same years.
        const int others = std::max(0, payments - uses);
        for (int k = 0; k < others; ++k) {
            const int studentNo = int((qint64(k) * 7919) % kStudents);
            paid(count + k, QStringLiteral("st%1").arg(studentNo, 5, 10, QLatin1Char('0')),
                 QString::number(1 + studentNo % 10), 0,
                 last.addSecs(-qint64(k) * count * kMoveSeconds / others).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        }
        tx.commit();
    });
}

// The lines as a C program makes them from the same rows: the file holds
// no arrivals from a cloud and no settling's moves, so a wallet's order is
// the order its rows were written. Per student, in SQL: the movements the
// period selects summed, and what came before the first of them, leaving out
// the movements of a payment the file does not hold, as the wallet's balance
// does; then what each wallet paid.
struct RawLine {
    std::string studentId, name, roll, grade, section;
    double opening = 0, moved = 0, used = 0;
};

constexpr const char *kRawLinesSql =
    "WITH p AS (SELECT l.student_id AS sid, min(l.rowid) AS r0, max(l.rowid) AS r1, "
    "total(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE -l.amount END) AS moved FROM student_credit_logs l "
    "WHERE l.is_deleted = 0 AND l.school_id = ?1 AND (?2 IS NULL OR date(l.updated_at, 'utc', '+345 minutes') BETWEEN ?2 AND ?3) "
    "AND (l.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id)) "
    "GROUP BY l.student_id) "
    "SELECT p.sid, (SELECT total(CASE WHEN b.type = 'DEPOSIT' THEN b.amount ELSE -b.amount END) FROM student_credit_logs b "
    "WHERE b.student_id = p.sid AND b.rowid < p.r0 AND b.is_deleted = 0 AND (b.transaction_id IS NULL "
    "OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = b.transaction_id))), p.moved, n.student_grade, n.student_section, "
    "s.first_name || ' ' || s.last_name, s.roll_no FROM p JOIN student_credit_logs n ON n.rowid = p.r1 "
    "JOIN students s ON s.id = p.sid ORDER BY p.r1 DESC";

// What the wallets paid: the payments' wallet parts, from their rows (a
// period through the stamps' index) or from the office's running figures of
// each student with their count of amounts they hold inexactly; and the
// settling's give-backs.
constexpr const char *kRawUsedRowsSql =
    "SELECT student_id, total(advance_amount) FROM fee_transactions WHERE school_id = ?1 AND is_deleted = 0 "
    "AND advance_amount <> 0 GROUP BY student_id";
constexpr const char *kRawUsedPeriodSql =
    "SELECT student_id, total(advance_amount) FROM fee_transactions WHERE school_id = ?1 "
    "AND payment_date >= date(?2, '-1 day') AND payment_date < date(?3, '+2 days') AND is_deleted = 0 "
    "AND advance_amount <> 0 AND date(payment_date, 'utc', '+345 minutes') BETWEEN ?2 AND ?3 GROUP BY student_id";
constexpr const char *kRawUsedFiguresSql =
    "SELECT student_id, total(wallet) / 10000.0, total(odd) FROM office_payment_classes WHERE school_id = ?1 "
    "GROUP BY student_id";
constexpr const char *kRawGiveBacksSql =
    "SELECT student_id, total(paid_amount) FROM fee_payment_allocations WHERE school_id = ?1 AND is_deleted = 0 "
    "AND transaction_id IS NULL AND substr(id, 1, 9) = 'UNFUNDED-' "
    "AND (?2 IS NULL OR date(updated_at, 'utc', '+345 minutes') BETWEEN ?2 AND ?3) GROUP BY student_id";

struct RawWallet {
    sqlite3_stmt *lines, *usedRows, *usedPeriod, *usedFigures, *giveBacks;
    bool fromFigures = false;
};

// Adds each student's sum a statement gives to `used`; false, with nothing
// added past it, when a figure it reads is inexact.
bool rawUsed(sqlite3_stmt *s, std::unordered_map<std::string, double> &used, const char *from, const char *to)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_bind_parameter_count(s) >= 3) {
        sqlite3_bind_text(s, 2, from, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, to, -1, SQLITE_STATIC);
    }
    bool exact = true;
    while (exact && sqlite3_step(s) == SQLITE_ROW) {
        exact = sqlite3_column_count(s) < 3 || sqlite3_column_double(s, 2) == 0;
        if (exact)
            used[rawText(s, 0)] += sqlite3_column_double(s, 1);
    }
    sqlite3_reset(s);
    return exact;
}

size_t rawLines(const RawWallet &c, std::vector<RawLine> &lines, const char *from = nullptr, const char *to = nullptr)
{
    lines.clear();
    sqlite3_stmt *s = c.lines;
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_TRANSIENT);
    if (from) {
        sqlite3_bind_text(s, 2, from, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, to, -1, SQLITE_STATIC);
    } else {
        sqlite3_bind_null(s, 2);
        sqlite3_bind_null(s, 3);
    }
    while (sqlite3_step(s) == SQLITE_ROW)
        lines.push_back({rawText(s, 0), rawText(s, 5), rawText(s, 6), rawText(s, 3), rawText(s, 4),
                         sqlite3_column_double(s, 1), sqlite3_column_double(s, 2)});
    sqlite3_reset(s);
    std::unordered_map<std::string, double> used;
    if (from) {
        rawUsed(c.usedPeriod, used, from, to);
    } else if (!c.fromFigures || !rawUsed(c.usedFigures, used, from, to)) {
        used.clear();
        rawUsed(c.usedRows, used, from, to);
    }
    rawUsed(c.giveBacks, used, from, to);
    for (RawLine &line : lines) {
        const auto found = used.find(line.studentId);
        line.used = found == used.end() ? 0 : found->second;
    }
    return lines.size();
}

double usedOf(const std::vector<RawLine> &lines)
{
    double sum = 0;
    for (const RawLine &line : lines)
        sum += line.used;
    return sum;
}

double usedOf(const QList<AdvanceRepository::WalletLine> &lines)
{
    Decimal sum;
    for (const AdvanceRepository::WalletLine &line : lines)
        sum += line.used;
    return sum.toDouble();
}

void walletRows(const QTemporaryDir &dir, int count, int payments, const char *history)
{
    const QString path = walletDatabase(dir, count, payments);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished(); // the indexes; not timed
    sqlite3 *raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    RawWallet s{rawPrepare(raw, kRawLinesSql), rawPrepare(raw, kRawUsedRowsSql), rawPrepare(raw, kRawUsedPeriodSql),
                rawPrepare(raw, kRawUsedFiguresSql), rawPrepare(raw, kRawGiveBacksSql)};
    std::vector<RawLine> raws;
    // C's wallet parts by the faster plan, tried untimed.
    std::vector<double> byRows, byFigures;
    for (int i = 0; i < 3; ++i) {
        s.fromFigures = false;
        byRows.push_back(timeMs([&] { rawLines(s, raws); }));
        s.fromFigures = true;
        byFigures.push_back(timeMs([&] { rawLines(s, raws); }));
    }
    s.fromFigures = medianOf(byFigures) < medianOf(byRows);
    std::printf("  (%s: C's lines with the wallet parts from the rows %.1f ms, from the figures %.1f ms)\n", history,
                medianOf(byRows), medianOf(byFigures));
    qsizetype lines = 0;
    double used = 0;
    size_t rawCount = 0;
    const auto checked = [&] {
        if (size_t(lines) != rawCount || qAbs(used - usedOf(raws)) > 0.005)
            std::fprintf(stderr, "  (program %lld lines using %.2f, C %zu using %.2f)\n", qlonglong(lines), used, rawCount,
                         usedOf(raws));
    };
    const SideBySide read = alternate(
        kRuns,
        [&] {
            std::tie(lines, used) = db.run([](SqlConnection &c) {
                                          const auto got = AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletLines({});
                                          return std::pair{got.size(), usedOf(got)};
                                      }).result();
        },
        [&] { rawCount = rawLines(s, raws); });
    checked();
    printRow(QStringLiteral("wallet lines, %1").arg(QLatin1String(history)), count, read, "<= 2x");
    printCpuRow(read);
    // A month's lines: its movements and each wallet's opening before them.
    const QDate monthEnd(2025, 4, 10);
    const FeeReportFilter month{monthEnd.addMonths(-1), {}, {}, {}, monthEnd};
    const QByteArray monthFrom = month.from->toString(Qt::ISODate).toUtf8(), monthTo = monthEnd.toString(Qt::ISODate).toUtf8();
    const SideBySide period = alternate(
        kRuns,
        [&] {
            std::tie(lines, used) = db.run([month](SqlConnection &c) {
                                          const auto got = AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletLines(month);
                                          return std::pair{got.size(), usedOf(got)};
                                      }).result();
        },
        [&] { rawCount = rawLines(s, raws, monthFrom.constData(), monthTo.constData()); });
    checked();
    printRow(QStringLiteral("  a month's lines"), count, period, "<= 2x");
    printCpuRow(period);

    // The cards (the receipt centre's), whole and for the month, beside C
    // summing the same figures: the movements, what the wallets held before
    // and at the end of the period, and what came in.
    sqlite3_stmt *cards = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT count(CASE WHEN sel THEN 1 END), total(CASE WHEN NOT sel AND NOT after THEN amt END), "
                       "total(CASE WHEN NOT after THEN amt END), total(CASE WHEN sel AND type = 'DEPOSIT' THEN amount END) "
                       "FROM (SELECT type, amount, CASE WHEN type = 'DEPOSIT' THEN amount ELSE -amount END AS amt, "
                       "?1 IS NULL OR date(updated_at, 'utc', '+345 minutes') BETWEEN ?1 AND ?2 AS sel, "
                       "?1 IS NOT NULL AND date(updated_at, 'utc', '+345 minutes') > ?2 AS after "
                       "FROM student_credit_logs l WHERE is_deleted = 0 AND school_id = ?3 "
                       // As the cards: a wallet's move counts while its student and its payment are held.
                       "AND EXISTS (SELECT 1 FROM students s WHERE s.id = l.student_id) "
                       "AND (transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id)))",
                       -1, &cards, nullptr);
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    double rawCards = 0;
    const auto cardsInC = [&](const char *from, const char *to) {
        if (from) {
            sqlite3_bind_text(cards, 1, from, -1, SQLITE_STATIC);
            sqlite3_bind_text(cards, 2, to, -1, SQLITE_STATIC);
        } else {
            sqlite3_bind_null(cards, 1);
            sqlite3_bind_null(cards, 2);
        }
        sqlite3_bind_text(cards, 3, school.constData(), -1, SQLITE_STATIC);
        if (sqlite3_step(cards) == SQLITE_ROW)
            rawCards = sqlite3_column_double(cards, 2);
        sqlite3_reset(cards);
    };
    double programCards = 0;
    const SideBySide wholeCards = alternate(
        kRuns,
        [&] {
            programCards = db.run([](SqlConnection &c) {
                                 return AdvanceRepository(c, RecordConventions::kSchoolKey)
                                     .getWalletSummary({}, {}, {}, {}, {})
                                     .value(QStringLiteral("current_balance"))
                                     .toDouble();
                             }).result();
        },
        [&] { cardsInC(nullptr, nullptr); });
    if (qAbs(programCards - rawCards) > 0.005)
        std::fprintf(stderr, "  (program's balance %.2f, C's %.2f)\n", programCards, rawCards);
    printRow(QStringLiteral("  its cards"), count, wholeCards, "<= 2x");
    const SideBySide monthCards = alternate(
        kRuns,
        [&] {
            programCards = db.run([month](SqlConnection &c) {
                                 return AdvanceRepository(c, RecordConventions::kSchoolKey)
                                     .getWalletSummary(month.from, {}, {}, {}, month.to)
                                     .value(QStringLiteral("current_balance"))
                                     .toDouble();
                             }).result();
        },
        [&] { cardsInC(monthFrom.constData(), monthTo.constData()); });
    if (qAbs(programCards - rawCards) > 0.005)
        std::fprintf(stderr, "  (program's balance %.2f, C's %.2f)\n", programCards, rawCards);
    printRow(QStringLiteral("  a month's cards"), count, monthCards, "<= 2x");

    // The tab opened as the receipt centre opens it, timed to its lines shown.
    double stall = 0;
    std::unique_ptr<WalletHistoryTab> tab;
    const auto open = [&] {
        tab = std::make_unique<WalletHistoryTab>(db);
        tab->resize(1280, 720);
        tab->show();
        bool shown = false;
        QObject::connect(tab.get(), &WalletHistoryTab::groupsShown, [&shown] { shown = true; });
        stall = longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                tab->setInputs({}, {}, {}, {}, {});
            }
            return shown;
        });
    };
    std::vector<double> stalls;
    const SideBySide opened = alternate(
        kRuns,
        [&] {
            open();
            stalls.push_back(stall);
            tab.reset();
        },
        [&] { rawLines(s, raws); });
    printRow(QStringLiteral("  the tab opened to its lines shown"), count, opened, "<= 2x");
    printCpuRow(opened);
    // The tab shows its cards too: beside C making both.
    const SideBySide openedWhole = alternate(
        kRuns,
        [&] {
            open();
            tab.reset();
        },
        [&] {
            rawLines(s, raws);
            cardsInC(nullptr, nullptr);
        });
    printRow(QStringLiteral("  the tab opened, beside C's lines and cards"), count, openedWhole, "<= 2x");
    sqlite3_finalize(cards);
    std::sort(stalls.begin(), stalls.end());
    printSolo(QStringLiteral("  its longest UI-thread stall (worst round)"), count, stalls.back(), "<= 100 ms");
    // The same as a clerk reaches it: the receipt centre opened, WALLET
    // chosen and LOAD DATA pressed, to its cards and lines shown.
    std::vector<double> centreStalls;
    for (int round = 0; round < kRuns; ++round)
        centreStalls.push_back(receiptCentreLoadStall(db, 2));
    std::sort(centreStalls.begin(), centreStalls.end());
    printSolo(QStringLiteral("  in the receipt centre, its longest stall (worst round)"), count, centreStalls.back(),
              "<= 100 ms");
    const double productMiB = peakAboveMiB(open);
    tab.reset();
    const double rawMiB = peakAboveMiB([&] { rawLines(s, raws); });
    std::printf("%-58s %8d %11.1f %11.1f  MiB peak above the opened file\n", "  its memory", count, productMiB, rawMiB);
    // What the tab held before it held lines: every movement, as maps.
    QList<QVariantMap> held;
    const double beforeMiB = peakAboveMiB([&] {
        held = db.run([](SqlConnection &c) {
                     return AdvanceRepository(c, RecordConventions::kSchoolKey).getAllCreditLogs({}, {}, {}, {}, {});
                 }).result();
    });
    std::printf("%-58s %8d %11.1f %11s  MiB (every movement held, as before)\n", "  its memory before", count, beforeMiB,
                "-");
    std::fflush(stdout);
    for (sqlite3_stmt *statement : {s.lines, s.usedRows, s.usedPeriod, s.usedFigures, s.giveBacks})
        sqlite3_finalize(statement);
    sqlite3_close(raw);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QTemporaryDir dir;
    printHeader("the receipt centre's wallet tab (its lines through AdvanceRepository, the tab opened), beside plain "
                "C on the SQLite API making the same lines");
    walletRows(dir, kShortHistory, kShortPayments, "three months");
    walletRows(dir, kYearHistory, kYearPayments, "one year");
    walletRows(dir, kLongHistory, kLongPayments, "ten years");
    return 0;
}

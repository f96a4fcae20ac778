// The receipt centre's wallet tab on a school of 5,000 students with three
// months and with ten years of wallet movements at the same rate (512 and
// 20,500; the last three months alike): its lines (opening, used, remaining
// per student), of the whole history and of its last month, beside plain C
// on the SQLite API making the same lines from the same rows, the memory each side takes meanwhile, and the longest the
// UI thread goes without running its events while the tab opens. Prints
// both times and the ratio.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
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
constexpr int kRuns = 7;

// Movements back from 10 April 2025, one every 4.27 hours, each student's
// in turn: a deposit, then usages until the wallet is spent.
QString walletDatabase(const QTemporaryDir &dir, int count)
{
    return freshBenchDatabase(dir, [count](SqlConnection &c) {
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
            "previous_balance, new_balance, remarks, updated_at) VALUES (?, ?, ?, ?, 'A', ?, ?, ?, ?, 'bench', ?)"));
        const QDateTime last(QDate(2025, 4, 10), QTime(16, 0));
        // Oldest first, so rowids grow with the stamps as they do when written.
        for (int i = count - 1; i >= 0; --i) {
            const int studentNo = (i * 7) % kStudents;
            const int step = i % 4; // 3 deposit, 2, 1, 0 usages: newest first
            const bool deposit = step == 3;
            const double before = deposit ? 0 : 400.0 - 100.0 * (2 - step);
            const double amount = deposit ? 400.0 : 100.5;
            move.bindAll({QStringLiteral("mv%1").arg(i, 6, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                          QStringLiteral("st%1").arg(studentNo, 5, 10, QLatin1Char('0')), QString::number(1 + studentNo % 10),
                          deposit ? QStringLiteral("DEPOSIT") : QStringLiteral("USAGE"), amount, before,
                          deposit ? before + amount : before - amount,
                          last.addSecs(-qint64(i) * 15'372).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))});
            move.exec();
            move.reset();
        }
        tx.commit();
    });
}

// The lines as a C program makes them from the same rows: the file holds
// no arrivals from a cloud and no settling's moves, so a wallet's order is
// the order its rows were written. Per student, in SQL: the movements the
// period selects summed, and what came before the first of them.
struct RawLine {
    std::string studentId, name, roll, grade, section;
    double opening = 0, moved = 0;
};

constexpr const char *kRawLinesSql =
    "WITH p AS (SELECT l.student_id AS sid, min(l.rowid) AS r0, max(l.rowid) AS r1, "
    "total(CASE WHEN l.type = 'DEPOSIT' THEN l.amount ELSE -l.amount END) AS moved FROM student_credit_logs l "
    "WHERE l.is_deleted = 0 AND l.school_id = ?1 AND (?2 IS NULL OR date(l.updated_at, 'utc', '+345 minutes') BETWEEN ?2 AND ?3) "
    "GROUP BY l.student_id) "
    "SELECT p.sid, (SELECT total(CASE WHEN b.type = 'DEPOSIT' THEN b.amount ELSE -b.amount END) FROM student_credit_logs b "
    "WHERE b.student_id = p.sid AND b.rowid < p.r0 AND b.is_deleted = 0), p.moved, n.student_grade, n.student_section, "
    "s.first_name || ' ' || s.last_name, s.roll_no FROM p JOIN student_credit_logs n ON n.rowid = p.r1 "
    "JOIN students s ON s.id = p.sid ORDER BY p.r1 DESC";

size_t rawLines(sqlite3_stmt *s, std::vector<RawLine> &lines, const char *from = nullptr, const char *to = nullptr)
{
    lines.clear();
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
    return lines.size();
}

void walletRows(const QTemporaryDir &dir, int count, const char *history)
{
    const QString path = walletDatabase(dir, count);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished(); // the indexes; not timed
    sqlite3 *raw = nullptr;
    sqlite3_open(path.toUtf8().constData(), &raw);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(raw, kRawLinesSql, -1, &s, nullptr);
    std::vector<RawLine> raws;
    qsizetype lines = 0;
    size_t rawCount = 0;
    const SideBySide read = alternate(
        kRuns,
        [&] {
            lines = db.run([](SqlConnection &c) {
                          return AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletLines({}).size();
                      }).result();
        },
        [&] { rawCount = rawLines(s, raws); });
    if (size_t(lines) != rawCount)
        std::fprintf(stderr, "  (program %lld lines, C %zu)\n", qlonglong(lines), rawCount);
    printRow(QStringLiteral("wallet lines, %1").arg(QLatin1String(history)), count, read, "<= 2x");
    // A month's lines: its movements and each wallet's opening before them.
    const QDate monthEnd(2025, 4, 10);
    const FeeReportFilter month{monthEnd.addMonths(-1), {}, {}, {}, monthEnd};
    const QByteArray monthFrom = month.from->toString(Qt::ISODate).toUtf8(), monthTo = monthEnd.toString(Qt::ISODate).toUtf8();
    const SideBySide period = alternate(
        kRuns,
        [&] {
            lines = db.run([month](SqlConnection &c) {
                          return AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletLines(month).size();
                      }).result();
        },
        [&] { rawCount = rawLines(s, raws, monthFrom.constData(), monthTo.constData()); });
    if (size_t(lines) != rawCount)
        std::fprintf(stderr, "  (program %lld lines, C %zu)\n", qlonglong(lines), rawCount);
    printRow(QStringLiteral("  a month's lines"), count, period, "<= 2x");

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
                       "FROM student_credit_logs WHERE is_deleted = 0 AND school_id = ?3)",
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
    sqlite3_finalize(cards);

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
    sqlite3_finalize(s);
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
    walletRows(dir, kShortHistory, "three months");
    walletRows(dir, kLongHistory, "ten years");
    return 0;
}

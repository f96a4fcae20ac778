// The income search and summary over 50,000 incomes, with a search text and a
// date range, each beside the same SELECT prepared once on the SQLite C API
// in the same run; then the time of one 200-page income-voucher PDF. Last,
// the ledger page at three months and at ten years of incomes (858 and
// 34,300): "View Data", rows per page "All" and a scroll to the last row,
// then the export bar's PDF and XLSX of every row, each with the page's
// peak memory and the longest the UI thread went without its events; and
// the worker's count and first window of "All" beside plain C.
#include <sqlite3.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchMemory.h"
#include "common/BenchTable.h"
#include "common/BenchWait.h"
#include "common/PageStalls.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/AppTheme.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/screens/OtherIncomeScreen.h"
#include "features/finance/utils/OtherIncomePdfService.h"

namespace {

constexpr int kIncomes = 50'000;
constexpr int kRuns = 5;
constexpr int kPdfPages = 200;
const QString kSearch = QStringLiteral("can");
const QDateTime kFrom(QDate(2024, 3, 1), QTime(0, 0));
const QDateTime kTo(QDate(2024, 9, 30), QTime(0, 0));

const char *const kWhere = " WHERE school_id = ? AND is_deleted = 0 AND (category LIKE ? OR received_from LIKE ? "
                           "OR reference_no LIKE ?) AND date(income_date) BETWEEN date(?) AND date(?)";

// `count` incomes, the i-th stamped `stampOf(i)`.
QString incomeDatabase(const QTemporaryDir &dir, int count, const std::function<QString(int)> &stampOf)
{
    return freshBenchDatabase(dir, [count, &stampOf](SqlConnection &c) {
        const char *categories[] = {"Canteen", "Donation", "Bus Fee", "Uniform", "Library", "Other Income"};
        SqlTransaction tx(c);
        SqlStatement insert = c.prepare(QStringLiteral(
            "INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, payment_method, "
            "reference_no, remarks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'note', ?)"));
        for (int i = 0; i < count; ++i) {
            const QString stamp = stampOf(i);
            insert.bindAll({QStringLiteral("in%1").arg(i, 6, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                            QString::fromLatin1(categories[i % 6]), 100.0 + i % 900, stamp,
                            QStringLiteral("Payer %1").arg(i % 700), i % 2 ? QStringLiteral("Cash") : QStringLiteral("Bank"),
                            QStringLiteral("R-%1").arg(i), stamp});
            insert.exec();
            insert.reset();
        }
        tx.commit();
    });
}

// Spread over 2024, for the search.
QString incomeDatabase(const QTemporaryDir &dir)
{
    return incomeDatabase(dir, kIncomes, [](int i) {
        return QStringLiteral("2024-%1-%2T10:00:%3.000")
            .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
            .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
            .arg(i % 60, 2, 10, QLatin1Char('0'));
    });
}

void bindFilter(sqlite3_stmt *s)
{
    static const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    static const QByteArray pattern = QByteArray("%") + kSearch.toUtf8() + QByteArray("%");
    sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_STATIC);
    for (int i = 2; i <= 4; ++i)
        sqlite3_bind_text(s, i, pattern.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 5, "2024-03-01", -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 6, "2024-09-30", -1, SQLITE_STATIC);
}

// Every cell kept as a string; the column names are the statement's, read
// once, as a C program filling its own records would.
size_t rawSearch(sqlite3_stmt *s)
{
    bindFilter(s);
    std::vector<std::vector<std::string>> rows;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i) {
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
            row.push_back(t ? std::string(t, size_t(sqlite3_column_bytes(s, i))) : std::string());
        }
        rows.push_back(std::move(row));
    }
    sqlite3_reset(s);
    return rows.size();
}

int rawSummary(sqlite3_stmt *s)
{
    bindFilter(s);
    sqlite3_step(s);
    const int count = sqlite3_column_int(s, 0);
    volatile double total = sqlite3_column_double(s, 1);
    (void)total;
    sqlite3_reset(s);
    return count;
}

// Incomes one every 2.55 hours back from 10 April 2025, so both files end
// with the same three months.
QString ledgerDatabase(const QTemporaryDir &dir, int count)
{
    const QDateTime last(QDate(2025, 4, 10), QTime(16, 0));
    return incomeDatabase(dir, count, [&last](int i) {
        return last.addSecs(-qint64(i) * 9'180).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    });
}

// The ledger shown over every income the page benches seed.
struct ShownLedger {
    explicit ShownLedger(DatabaseHelper &db) : screen(db)
    {
        screen.resize(1280, 800);
        screen.show();
        screen.setFromDate(NepaliDateTime(2060, 1, 1));
        screen.setToDate(NepaliDateTime(2090, 1, 1));
        table = screen.findChild<QTableView *>(QStringLiteral("incomeTable"));
    }
    void viewData() { screen.findChild<QPushButton *>(QStringLiteral("viewDataButton"))->click(); }
    bool firstRowDrawn() const { return table->model()->rowCount() > 0 && table->model()->index(0, 1).data().isValid(); }

    OtherIncomeScreen screen;
    QTableView *table = nullptr;
};

// "View Data" pressed until the first row is drawn, then "All" to the last
// row; the longest stall of each.
std::pair<double, double> ledgerStalls(DatabaseHelper &db, int count)
{
    ShownLedger ledger(db);
    const double viewed = longestUiStall([&, started = false]() mutable {
        if (!started) {
            started = true;
            ledger.viewData();
        }
        return ledger.firstRowDrawn();
    });
    const double all = allRowsStall(ledger.table, ledger.screen.findChild<QComboBox *>(QStringLiteral("rowsPerPage")),
                                    [count](int rows) { return rows == count; });
    return {viewed, all};
}

// The ledger loaded, then the export bar's button pressed for every row,
// until the file is written.
double ledgerExportStall(DatabaseHelper &db, const QTemporaryDir &dir, const char *button, const char *extension)
{
    ShownLedger ledger(db);
    ledger.viewData();
    blockUntilHolds([&ledger] { return ledger.firstRowDrawn(); });
    static int fileNo = 0;
    return exportStall(ledger.screen.findChild<DataExportComponent *>(QStringLiteral("exportBar")), button,
                       dir.filePath(QStringLiteral("ledger-%1.%2").arg(++fileNo).arg(QLatin1String(extension))));
}

// The worker's read of "All" as the page asks for it (the count and a
// window of 100 from `offset`, over the From and To days the page's bench
// picks), beside the same rows read in C by the SQL one would write for them.
// The C side works the day out as the program does: a text comparison of the
// stamps would let a stamp that is no day into the range.
void ledgerReads(DatabaseHelper &db, const QString &path, int count, int offset, const char *what)
{
    OtherIncomeRepository::LedgerFilter filter;
    filter.from = NepaliDateTime(2060, 1, 1).toGregorianDate();
    filter.to = NepaliDateTime(2090, 1, 1).toGregorianDate();
    const QByteArray from = filter.from->toString(Qt::ISODate).toUtf8();
    const QByteArray to = filter.to->toString(Qt::ISODate).toUtf8();
    static const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3 *raw = openRawDatabase(path);
    // A day that cannot be read is outside the range, as in the program.
    const char *where = " FROM other_income WHERE school_id = ?1 AND is_deleted = 0 "
                        "AND date(substr(income_date, 1, 10)) BETWEEN ?2 AND ?3";
    sqlite3_stmt *counting = rawPrepare(raw, (std::string("SELECT COUNT(*)") + where).c_str());
    sqlite3_stmt *window = rawPrepare(
        raw, (std::string("SELECT *") + where + " ORDER BY income_date DESC, rowid LIMIT 100 OFFSET ?4").c_str());
    int listed = 0, rawListed = 0;
    qsizetype shown = 0;
    size_t rawShown = 0;
    const SideBySide r = alternate(kRuns, [&] {
        std::tie(listed, shown) = db.run([&](SqlConnection &c) {
                                       OtherIncomeRepository incomes(c);
                                       return std::pair{incomes.countLedger(filter),
                                                        incomes.getLedgerRows(filter, 100, offset).size()};
                                   }).result();
    }, [&] {
        for (sqlite3_stmt *s : {counting, window}) {
            sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 2, from.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 3, to.constData(), -1, SQLITE_STATIC);
        }
        sqlite3_step(counting);
        rawListed = sqlite3_column_int(counting, 0);
        sqlite3_reset(counting);
        sqlite3_bind_int(window, 4, offset);
        std::vector<std::vector<std::string>> rows;
        const int columns = sqlite3_column_count(window);
        while (sqlite3_step(window) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < columns; ++i)
                row.push_back(rawText(window, i));
            rows.push_back(std::move(row));
        }
        sqlite3_reset(window);
        rawShown = rows.size();
    });
    if (listed != rawListed || size_t(shown) != rawShown)
        std::fprintf(stderr, "ledger reads: %d/%lld against %d/%zu\n", listed, qlonglong(shown), rawListed, rawShown);
    printRow(QString::fromLatin1(what), count, r, "<= 2x");
    sqlite3_finalize(counting);
    sqlite3_finalize(window);
    sqlite3_close(raw);
}

void ledgerPage(const QTemporaryDir &dir, int count, const char *history)
{
    const QString path = ledgerDatabase(dir, count);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    ledgerReads(db, path, count, 0, "  \"All\": the count and first window of 100");
    ledgerReads(db, path, count, count - count % 100, "  \"All\": the count and last window");
    std::pair<double, double> stalls;
    const double memory = peakAboveMiB([&] { stalls = ledgerStalls(db, count); });
    std::printf("%-44s %7d  longest stall %8.1f ms\n",
                qPrintable(QStringLiteral("ledger \"View Data\", %1").arg(QLatin1String(history))), count,
                stalls.first);
    std::printf("%-44s %7d  longest stall %8.1f ms, peak %7.1f MiB (both)\n", "  then \"All\" to its last row",
                count, stalls.second, memory);
    for (const auto &[button, extension] : {std::pair{"exportPdfButton", "pdf"}, std::pair{"exportExcelButton", "xlsx"}}) {
        double s = 0;
        const double m = peakAboveMiB([&] { s = ledgerExportStall(db, dir, button, extension); });
        std::printf("%-44s %7d  longest stall %8.1f ms, peak %7.1f MiB\n",
                    qPrintable(QStringLiteral("  export bar %1 of every row").arg(QLatin1String(extension))), count, s,
                    m);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // The PDF needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::apply(app);
    QTemporaryDir dir;
    // "page": the ledger page alone.
    if (argc > 1 && qstrcmp(argv[1], "page") == 0) {
        ledgerPage(dir, 34'300 / 40, "three months");
        ledgerPage(dir, 34'300, "ten years");
        return 0;
    }
    const QString path = incomeDatabase(dir);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(path);

    qsizetype found = 0;
    sqlite3_stmt *searchStmt = nullptr;
    sqlite3_prepare_v2(raw, (std::string("SELECT * FROM other_income") + kWhere + " ORDER BY income_date DESC").c_str(),
                       -1, &searchStmt, nullptr);
    size_t rawFound = 0;
    const SideBySide search = alternate(kRuns, [&] {
        found = db.run([](SqlConnection &c) { return OtherIncomeRepository(c).searchOtherIncome(kFrom, kSearch, kTo); })
                    .result()
                    .size();
    }, [&] { rawFound = rawSearch(searchStmt); });
    if (size_t(found) != rawFound)
        std::fprintf(stderr, "search: %lld rows against %zu\n", static_cast<long long>(found), rawFound);

    int counted = 0;
    sqlite3_stmt *summaryStmt = nullptr;
    sqlite3_prepare_v2(raw, (std::string("SELECT COUNT(*) AS count, SUM(amount) AS total FROM other_income") + kWhere).c_str(),
                       -1, &summaryStmt, nullptr);
    int rawCounted = 0;
    const SideBySide summary = alternate(kRuns, [&] {
        counted = db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getIncomeSummary(kFrom, kSearch, kTo); })
                      .result()
                      .value(QStringLiteral("count"))
                      .toInt();
    }, [&] { rawCounted = rawSummary(summaryStmt); });
    if (counted != rawCounted)
        std::fprintf(stderr, "summary: %d rows against %d\n", counted, rawCounted);

    std::printf("%d incomes; search \"can\" over 2024-03-01..2024-09-30 finds %lld (goal: within 2x)\n", kIncomes,
                static_cast<long long>(found));
    printAbout("the income search and summary through OtherIncomeRepository, beside the same SELECTs prepared once in C");
    printRatio("searchOtherIncome", search);
    printRatio("getIncomeSummary", summary);

    const QList<QVariantMap> rows =
        db.run([](SqlConnection &c) { return OtherIncomeRepository(c).getAllOtherIncome().mid(0, kPdfPages); }).result();
    const QVariantMap school{{QStringLiteral("name"), QStringLiteral("Bench School")},
                             {QStringLiteral("address"), QStringLiteral("Kathmandu")},
                             {QStringLiteral("phone"), QStringLiteral("01-4000000")}};
    qsizetype bytes = 0;
    const double pdf = bestMs(1, [&] { bytes = OtherIncomePdfService::generateBulkIncomes(rows, school).size(); });
    std::printf("income vouchers, %d pages: %.1f ms (%lld bytes)\n", kPdfPages, pdf, static_cast<long long>(bytes));

    sqlite3_finalize(searchStmt);
    sqlite3_finalize(summaryStmt);
    sqlite3_close(raw);
    return 0;
}

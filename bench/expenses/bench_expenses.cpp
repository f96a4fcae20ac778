// The expense log opened on a school with three months and with ten years
// of the same rate of expenses (858 and 34,300 rows; the last three months
// alike), then a search typed into it: time beside plain C on the SQLite API
// reading the same figures (count and total of the match, the first page of
// 15 rows, the category names), and the memory each side takes meanwhile.
// Then 1,000 expenses recorded as fixed-asset vehicles (expense, asset and
// fleet row in one transaction each) beside the same SQL prepared once.
// Prints both times and the ratio. At each history, the page itself: the
// longest the UI thread goes without running its events while it opens,
// while LOAD reads it again, and while its export bar writes every expense
// to XLSX and to PDF; and the whole Expenditure & Assets page as it is built.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "common/BenchWait.h"
#include "common/PageStalls.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/theme/AppTheme.h"
#include "features/finance/controllers/ExpenseFormController.h"
#include "features/finance/controllers/ExpenseListController.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/controllers/AssetController.h"
#include "features/finance/controllers/ExpenseCategoryController.h"
#include "features/finance/screens/AssetFormScreen.h"
#include "features/finance/screens/AssetRegistryScreen.h"
#include "features/finance/screens/ExpenditureAssetsScreen.h"
#include "features/finance/screens/ExpenseCategoryScreen.h"
#include "features/finance/screens/ExpenseListScreen.h"

namespace {

constexpr int kLongHistory = 34'300;      // ten years
// Ten years are forty quarters, hence 40. The division is between integers: 34,300 / 40 gives 857.
constexpr int kShortHistory = 34'300 / 40; // the last three months of them
constexpr int kSaves = 1'000;
constexpr int kRuns = 5;
// 1,000 / 5 makes 200 saves a round. kSaves must divide evenly by this, or the vehicles counted at
// the end would not come to kSaves.
constexpr int kSaveRounds = 5; // each of kSaves / kSaveRounds saves

// The ids are cat0 to cat3. Expenses are spread over all four, while the fixed-asset saves in main
// use cat0, "Vehicles". It is also passed to freshBenchDatabase as it is, where a database with
// categories and no expenses is wanted.
void seedCategories(SqlConnection &c)
{
    const char *names[] = {"Vehicles", "Utilities", "Stationery", "Maintenance"};
    for (int i = 0; i < 4; ++i)
        c.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"),
               {QStringLiteral("cat%1").arg(i), RecordConventions::kSchoolKey, QString::fromLatin1(names[i]),
                RecordConventions::nowTimestamp()});
}

// One expense every 2.55 hours back from 10 April 2025, so
// both files end with the same three months.
QString expensesDatabase(const QTemporaryDir &dir, int count)
{
    return freshBenchDatabase(dir, [count](SqlConnection &c) {
        seedCategories(c);
        SqlTransaction tx(c);
        SqlStatement insert = c.prepare(QStringLiteral(
            "INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
            "reference_no, remarks, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const QDateTime last(QDate(2025, 4, 10), QTime(16, 0));
        for (int i = 0; i < count; ++i) {
            // 2.55 hours are 9,180 seconds. Expense 2 lies 18,360 seconds, or 5 hours 6 minutes,
            // before 16:00, so its stamp is 2025-04-10T10:54:00.000. The fixed format makes text
            // order the same as time order, which ORDER BY updated_at needs.
            const QString stamp = last.addSecs(-qint64(i) * 9'180).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
            // The remainders set the mix: one expense in 50 is an accrual, one in 97 is void, and
            // the payees repeat after 500. In the long history 354 of the 34,300 are void, which
            // leaves 33,946 for the log's Active filter. The same stamp serves as expense_date and
            // updated_at, so expense 0 is the newest.
            insert.bindAll({QStringLiteral("ex%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("cat%1").arg(i % 4),
                            RecordConventions::kSchoolKey, 100.5 + i % 900,
                            i % 50 == 0 ? QStringLiteral("Accrual") : QStringLiteral("Cash"), stamp,
                            QStringLiteral("Payee %1").arg(i % 500), QStringLiteral("B-%1").arg(i),
                            QStringLiteral("bill"), i % 97 == 0 ? QStringLiteral("Void") : QStringLiteral("Active"),
                            stamp});
            insert.exec();
            insert.reset();
        }
        tx.commit();
    });
}

// The caller owns the connection. SQLite does not enforce foreign keys on a new connection unless
// told to, and the setting holds for that connection only, so it is made here each time.
sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON;", nullptr, nullptr, nullptr);
    return db;
}

// What the log shows, read as a C program would: the match's count and
// total in one statement, the first page of 15 rows (every cell kept as a
// string), the category names (each one's latest use through its index).
struct RawLog {
    // The three statements are compiled in the constructor and finalized in the destructor, so the
    // timed reads only bind and step. A copy of this struct would finalize them a second time, so
    // it must not be copied.
    sqlite3_stmt *summary = nullptr;
    sqlite3_stmt *page = nullptr;
    sqlite3_stmt *categories = nullptr;

    explicit RawLog(sqlite3 *db)
    {
        // Shared by the summary and the page, so both work on the same match. An empty ?2 switches
        // the search off; otherwise it is looked for anywhere in paid_to, with lower() on both
        // sides to ignore case. The LEFT JOIN keeps expenses that have no category.
        const char *where = " FROM expenses e LEFT JOIN expense_categories c ON e.category_id = c.id "
                            "WHERE e.is_deleted = 0 AND e.school_id = ?1 AND e.status = 'Active' "
                            "AND (?2 = '' OR instr(lower(ifnull(e.paid_to, '')), lower(?2)) > 0)";
        // COUNT takes in the whole match, but the total leaves out accruals and adjustments: for
        // those the CASE gives NULL, which SUM skips.
        sqlite3_prepare_v2(db,
                           (std::string("SELECT COUNT(*), SUM(CASE WHEN lower(ifnull(e.status, '')) != 'void' AND "
                                        "e.payment_method NOT IN ('Accrual', 'Adjustment') THEN e.amount END)")
                            + where)
                               .c_str(),
                           -1, &summary, nullptr);
        // rowid settles the order of rows with equal stamps, so the 15 rows of a page are always
        // the same ones.
        sqlite3_prepare_v2(db,
                           (std::string("SELECT e.*, c.name") + where
                            + " ORDER BY e.updated_at DESC, e.rowid DESC LIMIT 15")
                               .c_str(),
                           -1, &page, nullptr);
        // HAVING drops categories that no expense uses, as their latest use is NULL. Grouping by
        // name merges categories that share one, and MAX then takes the latest use among them.
        sqlite3_prepare_v2(db,
                           "SELECT c.name, MAX((SELECT MAX(e.updated_at) FROM expenses e WHERE e.category_id = c.id "
                           "AND e.is_deleted = 0 AND e.school_id = ?1)) AS last FROM expense_categories c "
                           "GROUP BY c.name HAVING last IS NOT NULL ORDER BY last DESC, c.name",
                           -1, &categories, nullptr);
    }
    ~RawLog()
    {
        sqlite3_finalize(summary);
        sqlite3_finalize(page);
        sqlite3_finalize(categories);
    }

    // Returns the count; the rest goes where a page would keep it.
    long long read(const char *search, bool withCategories)
    {
        const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
        // Both statements number their parameters alike, so one loop binds both. The search text
        // is bound by pointer and has to stay valid while they are stepped; the callers pass
        // literals.
        for (sqlite3_stmt *s : {summary, page}) {
            sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, search, -1, SQLITE_STATIC);
        }
        long long count = 0;
        if (sqlite3_step(summary) == SQLITE_ROW) {
            count = sqlite3_column_int64(summary, 0);
            // With no match, or with accruals and adjustments only, the sum is NULL and reads as
            // 0.0.
            total = sqlite3_column_double(summary, 1);
        }
        sqlite3_reset(summary);
        rows.clear();
        const int columns = sqlite3_column_count(page);
        while (sqlite3_step(page) == SQLITE_ROW) {
            std::vector<std::string> row;
            row.reserve(size_t(columns));
            for (int i = 0; i < columns; ++i)
                row.push_back(rawText(page, i));
            rows.push_back(std::move(row));
        }
        sqlite3_reset(page);
        // A search does not change the category names, so its reads pass false and `names` stays
        // as the last full read left it.
        if (withCategories) {
            names.clear();
            sqlite3_bind_text(categories, 1, school.constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(categories) == SQLITE_ROW)
                names.push_back(rawText(categories, 0));
            sqlite3_reset(categories);
        }
        return count;
    }

    // The results are members so that they outlive read(). The memory measurement thus sees them
    // held, and logRows can compare the size of `rows` with the program's page.
    double total = 0;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> names;
};

// The whole Expenditure & Assets page built and shown until its expense log
// has read its rows, then its other two tabs chosen (the asset registry and
// the category setup) until each has read its own: the longest stall of
// each, worst of three rounds.
void workspaceStalls(DatabaseHelper &db, int count)
{
    std::vector<double> built, tabs;
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<ExpenditureAssetsScreen> page;
        // The constructor runs inside the measured function, so building the page counts toward
        // the stall. The empty pointer marks the first call; later calls only ask whether the
        // expense log is still loading.
        built.push_back(longestUiStall([&] {
            if (!page) {
                page = std::make_unique<ExpenditureAssetsScreen>(db, std::function<void()>{});
                page->resize(1280, 800);
                page->show();
                return false;
            }
            return !page->findChild<ExpenseListScreen *>()->controller()->isLoading();
        }));
        auto *bar = page->findChild<QTabBar *>(QStringLiteral("workspaceTabs"));
        // A small state machine. Step 0 chooses tab 1, step 1 waits for the asset registry and
        // then chooses tab 2, step 2 waits for the category setup. While the registry is still
        // loading, the last line answers false because step is 1, so the wait goes on.
        tabs.push_back(longestUiStall([&, step = 0]() mutable {
            if (step == 0) {
                bar->setCurrentIndex(1);
                ++step;
                return false;
            }
            if (step == 1 && !page->findChild<AssetRegistryScreen *>()->controller()->isLoading()) {
                bar->setCurrentIndex(2);
                ++step;
                return false;
            }
            return step == 2 && !page->findChild<ExpenseCategoryScreen *>()->controller()->isLoading();
        }));
    }
    // Ascending order, so back() is the worst of the three rounds.
    std::sort(built.begin(), built.end());
    std::sort(tabs.begin(), tabs.end());
    printSolo(QStringLiteral("  Expenditure & Assets page built, longest stall"), count, built.back(), "<= 100 ms");
    printSolo(QStringLiteral("  then its other two tabs chosen, longest stall"), count, tabs.back(), "<= 100 ms");
}

// The page's stalls, worst of three rounds each.
void pageStalls(const QTemporaryDir &dir, DatabaseHelper &db, int count)
{
    workspaceStalls(db, count);
    std::vector<double> opened, loaded, xlsx, pdf;
    for (int round = 0; round < 3; ++round) {
        ExpenseListScreen page(db);
        page.resize(1280, 800);
        ExpenseListController *log = page.controller();
        // The first call shows the page and answers false whatever the controller says.
        // isLoading() is asked from the second call on, so the wait cannot end in the same call
        // that started the work.
        opened.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                page.show();
                return false;
            }
            return !log->isLoading();
        }));
        loaded.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                // Presses the button itself, so the measurement covers everything the click sets
                // off on the page and not just the controller's read.
                page.findChild<QPushButton *>(QStringLiteral("loadButton"))->click();
                return false;
            }
            return !log->isLoading();
        }));
        auto *bar = page.findChild<DataExportComponent *>();
        bar->setShowAll(true);
        xlsx.push_back(exportStall(bar, "exportExcelButton", dir.filePath(QStringLiteral("expenses.xlsx"))));
        pdf.push_back(exportStall(bar, "exportPdfButton", dir.filePath(QStringLiteral("expenses.pdf"))));
    }
    // The loop goes over pointers because a braced list of the vectors themselves would hold
    // copies, and sorting those would leave the originals as they were.
    for (auto *stalls : {&opened, &loaded, &xlsx, &pdf})
        std::sort(stalls->begin(), stalls->end());
    printSolo(QStringLiteral("  the page opened, longest UI-thread stall"), count, opened.back(), "<= 100 ms");
    printSolo(QStringLiteral("  LOAD pressed, longest stall"), count, loaded.back(), "<= 100 ms");
    printSolo(QStringLiteral("  every expense to XLSX, longest stall"), count, xlsx.back(), "<= 100 ms");
    printSolo(QStringLiteral("  every expense to PDF, longest stall"), count, pdf.back(), "<= 100 ms");
}

// The log opened (its figures, first page and categories) and a search
// typed into it, at one history size.
void logRows(const QTemporaryDir &dir, int count, const char *history)
{
    const QString path = expensesDatabase(dir, count);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished(); // the indexes; not timed
    sqlite3 *raw = openRaw(path);
    RawLog rawLog(raw);
    // Kept outside the opening function on purpose: the search below works on the controller of
    // the last run, and the memory measurement finds it still alive at the end.
    std::unique_ptr<ExpenseListController> log;
    qsizetype shown = 0;
    long long rawShown = 0;
    // Each run makes a new controller, waits until its expenses have been fetched and notes the
    // match count. It is used twice, for the time and later for the memory.
    const auto open = [&] {
        log = std::make_unique<ExpenseListController>(db);
        blockOn(log->fetchExpenses());
        shown = log->matchCount();
    };
    const SideBySide opened = alternate(kRuns, open, [&] { rawShown = rawLog.read("", true); });
    // Both sides must agree on the number of matches and on the rows of the first page; otherwise
    // they did different work and the ratio says little. A difference goes to stderr and the run
    // continues.
    if (shown != rawShown || log->pageRows().size() != qsizetype(rawLog.rows.size()))
        std::fprintf(stderr, "  (log shows %lld, C %lld)\n", qlonglong(shown), rawShown);
    printRow(QStringLiteral("expense log opened, %1").arg(QLatin1String(history)), count, opened, "<= 2x");
    ExpenseListController::Filter search;
    // Matches "Payee 12" and "Payee 120" to "Payee 129", which is 11 of the 500 payees. The small
    // p relies on the search ignoring case.
    search.search = QStringLiteral("payee 12");
    // 15 rows from the start, the same as the LIMIT 15 in RawLog's page statement.
    const SideBySide searched = alternate(
        kRuns, [&] { blockOn(log->showPage(search, 15, 0)); }, [&] { rawLog.read("payee 12", false); });
    printRow(QStringLiteral("  a search typed into it"), count, searched, "<= 2x");
    // The controller left from the timed runs is released first, so that the one `open` makes is
    // measured from a start without it.
    log.reset();
    const double productMiB = peakAboveMiB(open);
    const double rawMiB = peakAboveMiB([&] { rawLog.read("", true); });
    std::printf("%-58s %8d %11.1f %11.1f  MiB peak above the opened file\n", "  its memory", count, productMiB, rawMiB);
    // What the log held before it held a page: every expense, read at opening.
    QList<SqlRow> held;
    // `held` is declared outside the function, so the rows are still in memory when it returns and
    // count toward the peak.
    const double beforeMiB = peakAboveMiB([&] {
        held = db.run([](SqlConnection &c) {
                     return c.queryRows(QStringLiteral("SELECT e.*, c.name AS category_name FROM expenses e LEFT JOIN "
                                                       "expense_categories c ON e.category_id = c.id WHERE "
                                                       "e.is_deleted = 0 AND e.school_id = ? ORDER BY e.updated_at DESC"),
                                        {RecordConventions::kSchoolKey});
                 }).result();
    });
    std::printf("%-58s %8d %11.1f %11s  MiB (every expense held, as before)\n", "  its memory before", count, beforeMiB,
                "-");
    // Shows the finished rows before the long page measurements begin, even when stdout goes to a
    // file and is buffered in blocks.
    std::fflush(stdout);
    log.reset();
    sqlite3_close(raw);
    pageStalls(dir, db, count);
}

// The UTF-8 copy is gone when this returns, so SQLite is told to make its own.
void bindText(sqlite3_stmt *s, int i, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QApplication, which chooses its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own look: every widget a page makes is styled by it.
    AppTheme::apply(app);
    QTemporaryDir dir;
    printAbout("the expense log's page through ExpenseListController and fixed-asset saves through "
               "ExpenseFormController, beside plain C on the SQLite API");
    std::printf("%-58s %8s %11s %11s %8s %15s  %s\n", "path", "rows", "program ms", "raw C ms", "ratio", "range",
                "goal");
    logRows(dir, kShortHistory, "three months");
    logRows(dir, kLongHistory, "ten years");
    {
        const QString path = freshBenchDatabase(dir, seedCategories);
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        ExpenseFormController form(db);
        // Waits for the form's data before cat0 is selected on the next line.
        blockOn(form.loadFormData());
        form.selectCategory(QStringLiteral("cat0"));
        // Runs on across the rounds, so the names go from "Bus 0" to "Bus 999" and the invoice
        // numbers with them. rawSaved does the same on the C side.
        int productSaved = 0;
        const auto productSaves = [&] {
            // Each save is waited for before the next begins, so the saves run one after another
            // as they do in C.
            for (int n = 0; n < kSaves / kSaveRounds; ++n, ++productSaved)
                blockOn(form.saveExpense(true, QStringLiteral("Bus %1").arg(productSaved),
                                         QStringLiteral("INV-%1").arg(productSaved), QStringLiteral("bus"), 2'500'000.0));
        };

        // The C side writes to a file of its own, so neither side's rows make the other's tables
        // larger.
        const QString rawPath = freshBenchDatabase(dir, seedCategories);
        sqlite3 *raw = openRaw(rawPath);
        sqlite3_stmt *expense = nullptr;
        sqlite3_stmt *asset = nullptr;
        sqlite3_stmt *vehicle = nullptr;
        sqlite3_prepare_v2(raw,
                           "INSERT INTO expenses (id, school_id, category_id, amount, payment_method, expense_date, "
                           "paid_to, reference_no, remarks, updated_at, is_synced, is_deleted) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                           -1, &expense, nullptr);
        sqlite3_prepare_v2(raw,
                           "INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, "
                           "plate_number, location, condition, vendor, status, expense_id, sale_price, updated_at) "
                           "VALUES (?, ?, ?, 'Vehicle', 1, ?, ?, NULL, 'Unassigned', 'New', ?, 'Active', ?, NULL, ?)",
                           -1, &asset, nullptr);
        sqlite3_prepare_v2(raw,
                           "INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, status, "
                           "updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, 'Bus', 'Active', ?, 0, 0)",
                           -1, &vehicle, nullptr);
        int rawSaved = 0;
        const auto rawSaves = [&] {
            for (int n = 0; n < kSaves / kSaveRounds; ++n) {
                const int i = rawSaved++;
                // Both ids are made before anything is written, because the rows form a chain: the
                // asset names the expense and the vehicle names the asset. Inserting them in that
                // order means that the row referred to is already there.
                const QString expenseId = RecordConventions::newUuid();
                const QString assetId = RecordConventions::newUuid();
                const QString now = RecordConventions::nowTimestamp();
                const QString name = QStringLiteral("Bus %1").arg(i);
                const QString reference = QStringLiteral("INV-%1").arg(i);
                // One transaction for each vehicle and not one for the round, so a round of 200
                // saves pays for 200 commits.
                sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
                bindText(expense, 1, expenseId);
                bindText(expense, 2, RecordConventions::kSchoolKey);
                bindText(expense, 3, QStringLiteral("cat0"));
                sqlite3_bind_double(expense, 4, 2'500'000.0);
                bindText(expense, 5, QStringLiteral("Cash"));
                bindText(expense, 6, now);
                bindText(expense, 7, name);
                bindText(expense, 8, reference);
                bindText(expense, 9, QStringLiteral("[FIXED_ASSET] bus"));
                bindText(expense, 10, now);
                sqlite3_step(expense);
                // Reset at once, so the statement is ready to be bound again for the next vehicle.
                sqlite3_reset(expense);
                bindText(asset, 1, assetId);
                bindText(asset, 2, RecordConventions::kSchoolKey);
                bindText(asset, 3, name);
                sqlite3_bind_double(asset, 4, 2'500'000.0);
                bindText(asset, 5, now);
                bindText(asset, 6, reference);
                bindText(asset, 7, expenseId);
                bindText(asset, 8, now);
                sqlite3_step(asset);
                sqlite3_reset(asset);
                bindText(vehicle, 1, RecordConventions::newUuid());
                bindText(vehicle, 2, RecordConventions::kSchoolKey);
                bindText(vehicle, 3, assetId);
                bindText(vehicle, 4, name);
                bindText(vehicle, 5, now);
                sqlite3_step(vehicle);
                sqlite3_reset(vehicle);
                sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            }
        };
        const SideBySide r = alternate(kSaveRounds, productSaves, rawSaves);
        sqlite3_finalize(expense);
        sqlite3_finalize(asset);
        sqlite3_finalize(vehicle);
        sqlite3_close(raw);
        // The vehicle is the third of the three rows a save writes, so counting vehicles counts
        // the saves that got that far. 5 rounds of 200 must give 1,000; another number means that
        // saves failed and that the ratio is not for the work named.
        const int written = db.run([](SqlConnection &c) {
                                  return c.scalar(QStringLiteral("SELECT COUNT(*) FROM transport_vehicles")).toInt();
                              }).result();
        if (written != kSaves)
            std::fprintf(stderr, "saveExpense wrote %d vehicles\n", written);
        printRatio("saveExpense, 1,000 fixed-asset vehicles (200 a round)", r);
    }
    return 0;
}

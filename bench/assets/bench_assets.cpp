// The asset registry's load over 20,000 asset rows, and the merge of the same
// rows holding 5,000 duplicates, each beside the same SELECT and the same
// UPDATEs (prepared once, one transaction) on the SQLite C API over a copy of
// the same database in the same run. Prints both times and the ratio.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/BenchWait.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/AssetController.h"

namespace {

// Seeds one template database, then times the program's controller against hand-written SQLite C
// code on copies of it. main points g_dir at its temporary directory before a path is asked for,
// and both measured blocks take their files from freshCopy. The load reads a single copy from both
// sides, while the merge, which rewrites its rows, gives each side its own. rawRead supplies the
// rows to rawFetch and rawMerge alike. A wrong row count is printed to stderr and does not stop
// the run.
constexpr int kRows = 20'000;
// Counted within kRows, so a full merge leaves 15,000 rows.
constexpr int kDuplicates = 5'000;
constexpr int kRuns = 5;

// Borrowed from main, which owns the directory. It must be set before the first templateDatabase
// call, which dereferences it.
QTemporaryDir *g_dir = nullptr;

// The local static seeds the database on the first call; later calls just return its path. main
// calls it ahead of the measurements so that no timed section pays for the seeding.
const QString &templateDatabase()
{
    static const QString path = freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        static const char *categories[] = {"Furniture", "Electronics", "Sports", "Library"};
        SqlTransaction tx(c);
        SqlStatement insert = c.prepare(QStringLiteral(
            "INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, location, "
            "condition, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'Store', 'Good', ?, ?)"));
        const int distinct = kRows - kDuplicates;
        for (int i = 0; i < kRows; ++i) {
            // The last 5,000 rows reuse every third item number: row 15,001 becomes item 3 and row
            // 19,999 becomes item 14,997. These stay below 15,000 and do not repeat, so 5,000
            // items occur exactly twice.
            const int item = i < distinct ? i : (i - distinct) * 3;
            // Name, category, price and status come from item, so twins agree on the whole merge
            // key, while quantity and date follow i. Item 3 has quantity 4 in row 3 and 2 in row
            // 15,001, which merge to 6.
            insert.bindAll({QStringLiteral("as%1").arg(i, 6, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                            QStringLiteral("Item %1").arg(item), QString::fromLatin1(categories[item % 4]), 1 + i % 5,
                            1500.0 + item % 7, QStringLiteral("2024-01-%1T10:00:00.000").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                            item % 10 == 9 ? QStringLiteral("Damaged") : QStringLiteral("Active"),
                            RecordConventions::nowTimestamp()});
            insert.exec();
            insert.reset();
        }
        tx.commit();
    });
    return path;
}

QString freshCopy()
{
    return copyBenchDatabase(*g_dir, templateDatabase());
}

// Holds its own strings, since SQLite's column text lasts only until the next step or finalize.
struct RawAsset {
    std::string id, schoolId, name, category, purchaseDate, plate, location, condition, vendor, status, expenseId;
    long long quantity = 1;
    double price = 0, salePrice = 0;
};

// rawRead picks columns by position, so this order must match its indexes 0 to 13.
const char *kColumns = "id, school_id, name, category, quantity, purchase_price, purchase_date, plate_number, location, "
                       "condition, vendor, status, expense_id, sale_price";

// The query must select kColumns and take the school key as its first parameter. bindStatuses
// fills parameters 2 to 5, so it goes with a query that has those four placeholders.
std::vector<RawAsset> rawRead(sqlite3 *db, const std::string &sql, bool bindStatuses)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_TRANSIENT);
    if (bindStatuses) {
        // String literals outlive the statement, so SQLite can use them in place without a copy.
        const char *statuses[] = {"Active", "Sold", "Damaged", "Void"};
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_text(s, 2 + i, statuses[i], -1, SQLITE_STATIC);
    }
    std::vector<RawAsset> rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        RawAsset a;
        a.id = rawText(s, 0);
        a.schoolId = rawText(s, 1);
        a.name = rawText(s, 2);
        a.category = rawText(s, 3);
        // A NULL quantity counts as one item; sqlite3_column_int64 alone would read it as 0.
        a.quantity = sqlite3_column_type(s, 4) == SQLITE_NULL ? 1 : sqlite3_column_int64(s, 4);
        a.price = sqlite3_column_double(s, 5);
        a.purchaseDate = rawText(s, 6);
        a.plate = rawText(s, 7);
        a.location = rawText(s, 8);
        a.condition = rawText(s, 9);
        a.vendor = rawText(s, 10);
        a.status = rawText(s, 11);
        a.expenseId = rawText(s, 12);
        a.salePrice = sqlite3_column_double(s, 13);
        rows.push_back(std::move(a));
    }
    sqlite3_finalize(s);
    return rows;
}

// Besides loading the rows, it sums price times quantity over the Active ones. All 20,000 rows are
// expected because the seed writes only Active and Damaged, both in the status list.
void rawFetch(sqlite3 *db)
{
    const auto rows = rawRead(db,
                              std::string("SELECT ") + kColumns
                                  + " FROM assets WHERE is_deleted = 0 AND school_id = ? AND status IN (?, ?, ?, ?) "
                                    "ORDER BY purchase_date DESC",
                              true);
    double total = 0;
    for (const RawAsset &a : rows)
        if (a.status == "Active")
            total += a.price * double(a.quantity);
    if (rows.size() != size_t(kRows) || total <= 0)
        std::fprintf(stderr, "raw fetch read %zu rows\n", rows.size());
}

// Folds rows with equal keys into the first one met. Quantities are added up in memory, then the
// totals and the deletions are written in the same transaction as the read.
void rawMerge(sqlite3 *db)
{
    // IMMEDIATE takes the write lock before the read, so no other connection can change the rows
    // between the SELECT and the UPDATEs.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const auto rows = rawRead(db, std::string("SELECT ") + kColumns + " FROM assets WHERE school_id = ? AND is_deleted = 0", false);
    struct Survivor {
        std::string id;
        long long quantity;
    };
    std::vector<Survivor> survivors;
    // Maps a key to a position in survivors; an index stays valid when the vector reallocates,
    // which a pointer would not.
    std::unordered_map<std::string, size_t> byKey;
    std::vector<std::string> absorbed;
    for (const RawAsset &a : rows) {
        // No seeded row matches this, so all 20,000 go on to the key.
        if (a.category == "Vehicles" || a.category == "Vehicle" || a.status == "Sold")
            continue;
        // Item 3 gives "item 3_library_active_1503.000000" once lowercased; to_string fixes the
        // price at six decimals.
        std::string key = a.name + "_" + a.category + "_" + a.status + "_" + std::to_string(a.price);
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const auto found = byKey.find(key);
        if (found == byKey.end()) {
            // The size is read before the push_back below, so it is the index the new survivor
            // will get.
            byKey.emplace(std::move(key), survivors.size());
            survivors.push_back({a.id, a.quantity});
        } else {
            survivors[found->second].quantity += a.quantity;
            absorbed.push_back(a.id);
        }
    }
    sqlite3_stmt *setQuantity = nullptr;
    sqlite3_prepare_v2(db, "UPDATE assets SET quantity = ?, updated_at = ?, is_synced = 0 WHERE id = ?", -1, &setQuantity, nullptr);
    // Every survivor is written, even one that absorbed nothing: 15,000 updates here and 5,000 in
    // the loop below.
    for (const Survivor &s : survivors) {
        const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
        sqlite3_bind_int64(setQuantity, 1, s.quantity);
        sqlite3_bind_text(setQuantity, 2, now.constData(), int(now.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(setQuantity, 3, s.id.c_str(), int(s.id.size()), SQLITE_TRANSIENT);
        sqlite3_step(setQuantity);
        // A stepped statement must be reset before its parameters can be bound again.
        sqlite3_reset(setQuantity);
    }
    sqlite3_finalize(setQuantity);
    sqlite3_stmt *remove = nullptr;
    sqlite3_prepare_v2(db, "UPDATE assets SET is_deleted = 1, updated_at = ?, is_synced = 0 WHERE id = ?", -1, &remove, nullptr);
    // Absorbed rows stay in the table; is_deleted = 1 drops them from the selects above.
    for (const std::string &id : absorbed) {
        const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
        sqlite3_bind_text(remove, 1, now.constData(), int(now.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(remove, 2, id.c_str(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(remove);
        sqlite3_reset(remove);
    }
    sqlite3_finalize(remove);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (absorbed.size() != size_t(kDuplicates))
        std::fprintf(stderr, "raw merge absorbed %zu rows\n", absorbed.size());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    templateDatabase();
    printAbout("the asset registry's load and duplicate merge through AssetController, beside the same SELECT and "
               "UPDATEs in C on a copy of the same database");

    {
        const QString path = freshCopy();
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        AssetController controller(db);
        sqlite3 *raw = openRawDatabase(path);
        const SideBySide r = alternate(kRuns, [&] { blockOn(controller.fetchAssets()); }, [&] { rawFetch(raw); });
        if (controller.assetList().size() != kRows)
            std::fprintf(stderr, "fetchAssets read %lld rows\n", static_cast<long long>(controller.assetList().size()));
        sqlite3_close(raw);
        printRatio("fetchAssets, 20,000 rows", r);
    }
    {
        std::unique_ptr<DatabaseHelper> db;
        std::unique_ptr<AssetController> controller;
        sqlite3 *raw = nullptr;
        // controller and raw are null until the last two callbacks have run, so those must come
        // before the first merge. They also bring the duplicates back, as a merged copy has none
        // left to fold.
        const SideBySide r = alternate(
            kRuns, [&] { blockOn(controller->mergeDuplicateAssets()); }, [&] { rawMerge(raw); },
            [&] {
                // The controller was built on *db, so it goes before the database it refers to.
                controller.reset();
                db.reset();
                db = std::make_unique<DatabaseHelper>(freshCopy());
                db->setFirstOpenJobsEnabled(false);
                db->open().waitForFinished();
                controller = std::make_unique<AssetController>(*db);
            },
            [&] { reopenRawDatabase(raw, freshCopy()); });
        // Looks at the last round's controller, whose list should hold the 15,000 survivors.
        if (controller->assetList().size() != kRows - kDuplicates)
            std::fprintf(stderr, "merge left %lld rows\n", static_cast<long long>(controller->assetList().size()));
        controller.reset();
        db.reset();
        sqlite3_close(raw);
        printRatio("mergeDuplicateAssets (with its reload)", r);
    }
    return 0;
}

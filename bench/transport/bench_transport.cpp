// The fleet search over 500 vehicles, the stop list over 5,000 stops, and the
// sale of a vehicle with 200 stops, each beside the same SQL run straight on
// the SQLite C API over a copy of the same database in the same run. Prints
// both times and the ratio.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/BenchWait.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/transport/controllers/StopController.h"
#include "features/transport/controllers/TransportController.h"

namespace {

// The sizes are tied to the seeding below: 500 assets, 500 vehicles and 5,000 stops make 6,000
// inserted rows.
constexpr int kVehicles = 500;
constexpr int kStops = 5'000;
constexpr int kSaleStops = 200;
constexpr int kRuns = 5;

// Points at the temporary folder that main() owns. main() sets it before the first call to
// freshCopy(), which uses it without a null check.
QTemporaryDir *g_dir = nullptr;

// Pads the number to four digits, so 0 gives veh0000. Both sides of the sale name that id
// literally, so a change of width here means changing those literals too.
QString vehicleId(int i) { return QStringLiteral("veh%1").arg(i, 4, 10, QLatin1Char('0')); }

// Fills the database on the first call only, through the static local; later calls return the same
// path, so both sides work on copies of identical rows.
const QString &templateDatabase()
{
    static const QString path = freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        // One transaction around all the inserts spares SQLite a commit for each row.
        SqlTransaction tx(c);
        SqlStatement asset = c.prepare(QStringLiteral(
            "INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, condition, "
            "status, updated_at) VALUES (?, ?, ?, 'Vehicles', 1, 2500000, '2024-01-01T00:00:00.000', 'Good', 'Active', ?)"));
        SqlStatement vehicle = c.prepare(QStringLiteral(
            "INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, plate_number, "
            "driver_name, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'Active', ?)"));
        static const char *drivers[] = {"Ram", "Hari Bahadur", "Shyam", "Krishna", "Gopal"};
        for (int i = 0; i < kVehicles; ++i) {
            // The minute wraps at 60, so vehicles 0, 60 and 120 share the time 10:00. Sorting by
            // updated_at alone therefore leaves ties, whose order is not fixed.
            const QString stamp = QStringLiteral("2024-07-01T10:%1:00.000").arg(i % 60, 2, 10, QLatin1Char('0'));
            asset.bindAll({QStringLiteral("as%1").arg(i), RecordConventions::kSchoolKey,
                           QStringLiteral("Bus %1").arg(i), stamp});
            asset.exec();
            asset.reset();
            vehicle.bindAll({vehicleId(i), RecordConventions::kSchoolKey, QStringLiteral("as%1").arg(i),
                             QStringLiteral("Bus %1").arg(i), i % 3 ? QStringLiteral("Bus") : QStringLiteral("Van"),
                             QStringLiteral("BA %1 KHA %2").arg(i % 9).arg(i), QString::fromLatin1(drivers[i % 5]), stamp});
            vehicle.exec();
            vehicle.reset();
        }
        SqlStatement stop = c.prepare(QStringLiteral(
            "INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name, monthly_fee, arrival_time, updated_at) "
            "VALUES (?, ?, ?, ?, ?, '07:30 AM', '2024-07-01T10:00:00.000')"));
        // Vehicle 0 serves 200 stops; the rest are spread over the others.
        for (int i = 0; i < kStops; ++i) {
            // The first 200 stops go to vehicle 0. From there the remainder runs from 0 to 498 and
            // the added 1 keeps vehicle 0 out: stop 200 goes to vehicle 201, stop 498 to 499 and
            // stop 499 to 1. Each of the others gets nine or ten stops.
            const int v = i < kSaleStops ? 0 : 1 + i % (kVehicles - 1);
            stop.bindAll({QStringLiteral("stop%1").arg(i), RecordConventions::kSchoolKey, vehicleId(v),
                          QStringLiteral("Stop %1").arg(i), 1000.0 + i % 500});
            stop.exec();
            stop.reset();
        }
        tx.commit();
    });
    return path;
}

QString freshCopy()
{
    // The number rises with each call because QFile::copy does not overwrite an existing file.
    static int n = 0;
    const QString path = g_dir->filePath(QStringLiteral("run-%1.db").arg(++n));
    QFile::copy(templateDatabase(), path);
    return path;
}

std::string text(sqlite3_stmt *s, int i)
{
    // The text is fetched before its length, since sqlite3_column_text may convert the value and
    // the byte count must be that of the converted text. SQL NULL gives a null pointer and becomes
    // an empty string.
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
    return t ? std::string(t, size_t(sqlite3_column_bytes(s, i))) : std::string();
}

// Every cell of every row kept as a string; the column names are the
// statement's, read once, as a C program filling its own records would.
size_t rawRows(sqlite3 *db, const char *sql, const std::vector<std::string> &params)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    // SQLite counts bind parameters from 1, so params[0] fills the first question mark.
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(s, int(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<std::string>> rows;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<std::string> row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(text(s, c));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return rows.size();
}

// For a statement that returns no rows: one sqlite3_step carries out the whole INSERT or UPDATE.
void rawExec(sqlite3 *db, const char *sql, const std::vector<std::string> &params)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    for (size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(s, int(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(s);
    sqlite3_finalize(s);
}

void rawSale(sqlite3 *db)
{
    const std::string now = RecordConventions::nowTimestamp().toStdString();
    const std::string school = RecordConventions::kSchoolKey.toStdString();
    // Takes the write lock at the start, and the five statements up to COMMIT then land together.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    rawExec(db, "UPDATE transport_vehicles SET is_deleted = 1, updated_at = ?, is_synced = 0 WHERE id = ?", {now, "veh0000"});
    rawExec(db, "UPDATE transport_stops SET monthly_fee = 0, remarks = ?, updated_at = ?, is_synced = 0 WHERE vehicle_id = ?",
            {"Vehicle Sold (REC-1). Fee reset to 0.", now, "veh0000"});
    // The row is dropped; the read only adds its cost to the timed sale.
    rawRows(db, "SELECT * FROM assets WHERE id = ?", {"as0"});
    rawExec(db, "UPDATE assets SET status = 'Sold', sale_price = 850000, updated_at = ?, is_synced = 0 WHERE id = ?",
            {now, "as0"});
    rawExec(db, "INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, payment_method, "
                "reference_no, remarks, asset_id, updated_at, is_synced, is_deleted) VALUES (?, ?, 'Asset Sale (Vehicle)', "
                "850000, ?, 'Buyer', 'Cash', 'REC-1', '', 'as0', ?, 0, 0)",
            {RecordConventions::newUuid().toStdString(), school, now, now});
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Declared before the databases so that it outlives them: its destructor removes the folder
    // with every copy in it.
    QTemporaryDir dir;
    g_dir = &dir;
    const std::string school = RecordConventions::kSchoolKey.toStdString();
    printAbout("the fleet search, the stop list and a vehicle's sale through the transport controllers, beside the "
               "same SQL in C over a copy of the same database");

    {
        // The two reads share one copy per side for all their runs. The enclosing braces end the
        // controllers and this database before the sale is timed.
        DatabaseHelper db(freshCopy());
        db.setFirstOpenJobsEnabled(false);
        TransportController vehicles(db);
        StopController stops(RecordConventions::kSchoolKey, db);
        blockOn(vehicles.fetchVehicles()); // opens the database before timing
        sqlite3 *raw = nullptr;
        sqlite3_open(QFile::encodeName(freshCopy()).constData(), &raw);
        // SQLite by default does not enforce foreign keys on a new connection, so they are
        // switched on for each raw handle.
        sqlite3_exec(raw, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        // Every seeded plate begins with BA and LIKE ignores the case of ASCII letters, so the raw
        // pattern matches all 500 vehicles and the sort has the whole fleet to order.
        const SideBySide search = alternate(kRuns, [&] { blockOn(vehicles.fetchVehicles(QStringLiteral("ba"))); }, [&] {
            rawRows(raw,
                    "SELECT * FROM transport_vehicles WHERE school_id = ? AND is_deleted = 0 AND (vehicle_name LIKE ? "
                    "OR plate_number LIKE ? OR driver_name LIKE ?) ORDER BY updated_at DESC",
                    {school, "%ba%", "%ba%", "%ba%"});
        });
        // Vehicle names sort as text, so Bus 10 comes before Bus 2.
        const SideBySide list = alternate(kRuns, [&] { blockOn(stops.fetchStops()); }, [&] {
            rawRows(raw,
                    "SELECT s.*, v.vehicle_name FROM transport_stops s JOIN transport_vehicles v ON s.vehicle_id = v.id "
                    "WHERE s.school_id = ? AND s.is_deleted = 0 ORDER BY v.vehicle_name ASC, s.stop_name ASC",
                    {school});
        });
        sqlite3_close(raw);
        // The counts are what the controllers hold after the timing, so a search or list that came
        // back empty would show here.
        std::printf("(%lld vehicles found, %lld stops listed)\n", qint64(vehicles.vehicles().size()),
                    qint64(stops.stops().size()));
        printRatio("fetchVehicles search over 500", search);
        printRatio("fetchStops over 5,000", list);
    }

    // The controller is built on a reference to the database, so it is declared second and
    // destroyed first.
    std::unique_ptr<DatabaseHelper> db;
    std::unique_ptr<TransportController> controller;
    sqlite3 *raw = nullptr;
    // The last two functions set up a side and have to run before its sale, because controller and
    // raw start out null. Each setup takes a new copy: a sale flags the vehicle as deleted and
    // zeroes its fees, so a second one on the same file would start from changed rows.
    const SideBySide sale = alternate(
        kRuns,
        [&] {
            // Asset, receipt number, buyer, price and vehicle match the literals in rawSale();
            // change them together, or the two sides no longer do the same sale.
            if (!resultOf(controller->sellVehicle(QStringLiteral("as0"), QStringLiteral("Cash"), QStringLiteral("REC-1"),
                                                  {}, QStringLiteral("Buyer"), 850000, QStringLiteral("veh0000"))))
                std::printf("sale failed: %s\n", qPrintable(controller->lastError()));
        },
        [&] { rawSale(raw); },
        [&] {
            // The old controller goes before the assignment below destroys the database it refers
            // to.
            controller.reset();
            db = std::make_unique<DatabaseHelper>(freshCopy());
            db->setFirstOpenJobsEnabled(false);
            controller = std::make_unique<TransportController>(*db);
            blockOn(controller->fetchVehicles(QStringLiteral("nothing"))); // opens the database before timing
        },
        [&] {
            // Null in the first round; later it is the previous round's copy, closed before its
            // handle is overwritten.
            if (raw)
                sqlite3_close(raw);
            sqlite3_open(QFile::encodeName(freshCopy()).constData(), &raw);
            sqlite3_exec(raw, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        });
    controller.reset();
    db.reset();
    sqlite3_close(raw);
    printRatio("sellVehicle with 200 stops", sale);
    return 0;
}

/*
 * Checks the transport controllers against real tables: a test seeds rows through its own
 * TransportFixture, starts a controller call, takes the outcome from TransportFixture::finish and
 * then reads the tables back with SQL. Fetch tests look at the list the controller holds, while
 * write tests look at the stored columns, including the sync flag and the stops and asset tied to
 * a vehicle. A damage report or a sale touches several tables, so the later tests follow one
 * action through vehicles, stops, assets, income and invoices. Nothing is shared between tests, so
 * they can run in any order.
 */
#include <QSignalSpy>
#include <QTest>

#include "TransportFixture.h"
#include "common/TestMain.h"
#include "features/finance/controllers/AssetController.h"
#include "features/finance/data/FeeRepository.h"
#include "features/transport/controllers/StopController.h"
#include "features/transport/controllers/TransportController.h"

using namespace Qt::StringLiterals;

namespace {
// Takes one column out of the rows and keeps their order, so a comparison checks sorting as well
// as membership. A row without the key adds an empty string instead of being skipped, so the
// result has as many entries as there are rows.
QStringList names(const QList<QVariantMap> &rows, const QString &key)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.value(key).toString();
    return out;
}

// A fleet of four live vehicles and a sold one, newest change first: Van Ba, Bus 2, Bus 1, Car.
void addFleet(TransportFixture &f)
{
    // The text "ba" is spread on purpose over different columns: here it is in the plate, for v2
    // in the driver's name and for v3 in the vehicle's name. The car has it nowhere, so a search
    // for it must return exactly three live vehicles.
    f.addVehicle(u"v1"_s, u"Bus 1"_s, {}, u"Bus"_s, u"Active"_s, u"BA 1 KHA 22"_s, {}, u"2024-07-01T10:00:00.000"_s);
    f.addVehicle(u"v2"_s, u"Bus 2"_s, {}, u"Bus"_s, u"Maintenance"_s, {}, u"Hari Bahadur"_s, u"2024-07-02T10:00:00.000"_s);
    f.addVehicle(u"v3"_s, u"Van BA"_s, {}, u"Van"_s, u"Out of Service"_s, {}, {}, u"2024-07-03T10:00:00.000"_s);
    // Added after the others but with the oldest timestamp, so a list in insertion order cannot
    // pass for one sorted by change.
    f.addVehicle(u"v4"_s, u"Car"_s, {}, u"Car"_s, u"Active"_s, {}, {}, u"2024-06-01T10:00:00.000"_s);
    // The sold vehicle has the newest timestamp, a matching plate and the type Van. It would head
    // the default list and turn up in the "ba" and Van cases if sold rows were not filtered out.
    f.addVehicle(u"v5"_s, u"Sold Bus"_s, {}, u"Van"_s, u"Active"_s, u"ba"_s, {}, u"2024-07-09T10:00:00.000"_s, 1);
}
} // namespace

// Qt Test runs the private slots as test functions and calls a slot ending in _data first, to fill
// the table for the slot of the same name. The two names must therefore be changed together.
class TransportTest : public QObject {
    Q_OBJECT
private slots:
    void fetchVehiclesFilters_data();
    void fetchVehiclesFilters();
    void fetchVehiclesKeepsListOnError();
    void fetchStopsOrderAndSoldVehicles();
    void addOrUpdateStop();
    void updateVehicleRefusesUnknownColumn();
    void damageResetsStopsAndAsset();
    void repairedVehicleReturnsToTheBooks();
    void billRunAfterDamage();
    void saleBooksIncome_data();
    void saleBooksIncome();
    void failedBatchChangesNothing_data();
    void failedBatchChangesNothing();
    void vehicleWithoutAsset();
};

void TransportTest::fetchVehiclesFilters_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("expected");
    // The null status reaches the controller as an absent argument, whereas "All" further down is
    // passed as a value. Both must leave the status unfiltered.
    QTest::newRow("defaults, newest first, sold left out") << QString() << u"All"_s << QString()
                                                           << QStringList{u"v3"_s, u"v2"_s, u"v1"_s, u"v4"_s};
    QTest::newRow("search ba in name, plate or driver, any case")
        << u"ba"_s << u"All"_s << QString() << QStringList{u"v3"_s, u"v2"_s, u"v1"_s};
    QTest::newRow("type Van, status All") << QString() << u"Van"_s << u"All"_s << QStringList{u"v3"_s};
    QTest::newRow("status exact") << QString() << u"All"_s << u"Active"_s << QStringList{u"v1"_s, u"v4"_s};
    // Unlike the search text, the status is compared with its exact case, so "active" matches
    // neither of the two Active vehicles.
    QTest::newRow("status case-sensitive") << QString() << u"All"_s << u"active"_s << QStringList{};
    // No seeded name, plate or driver contains a quote, so a search that treats it as ordinary
    // text finds nothing.
    QTest::newRow("quote in search is data") << u"'"_s << u"All"_s << QString() << QStringList{};
}

void TransportTest::fetchVehiclesFilters()
{
    QFETCH(QString, search);
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QStringList, expected);
    TransportFixture f;
    addFleet(f);
    TransportController c(f.db.helper());
    QSignalSpy spy(&c, &TransportController::changed);
    // The test is isNull, not isEmpty, because only the null QString from the data table means "no
    // status given".
    TransportFixture::finish(c.fetchVehicles(search, type, status.isNull() ? std::nullopt : std::optional(status)));
    QCOMPARE(names(c.vehicles(), u"id"_s), expected);
    // One fetch sends two notifications. The failing fetch in the next test is held to the same
    // number, so a listener sees the same sequence either way.
    QCOMPARE(spy.count(), 2);
}

// A failed reload must not empty a list that is already loaded: the four vehicles from the first
// fetch have to be there after the second one fails.
void TransportTest::fetchVehiclesKeepsListOnError()
{
    TransportFixture f;
    addFleet(f);
    TransportController c(f.db.helper());
    TransportFixture::finish(c.fetchVehicles());
    QCOMPARE(c.vehicles().size(), 4);
    // With the table renamed, the next SELECT fails in SQLite while the connection itself stays
    // usable.
    f.db.exec(u"ALTER TABLE transport_vehicles RENAME TO gone"_s);
    // Created after the first fetch, so it counts the signals of the failing one alone.
    QSignalSpy spy(&c, &TransportController::changed);
    TransportFixture::finish(c.fetchVehicles());
    QCOMPARE(c.vehicles().size(), 4);
    QCOMPARE(spy.count(), 2);
}

void TransportTest::fetchStopsOrderAndSoldVehicles()
{
    TransportFixture f;
    addFleet(f);
    f.addStop(u"s1"_s, u"v2"_s, u"Lagankhel"_s, 1000);
    f.addStop(u"s2"_s, u"v1"_s, u"Thamel"_s, 1200);
    f.addStop(u"s3"_s, u"v1"_s, u"Baneshwor"_s, 1500);
    // The vehicle of this stop is sold, yet the stop is expected in the list with that vehicle's
    // name. Soft-deleted vehicles are hidden from the fleet but not from the stops.
    f.addStop(u"s4"_s, u"v5"_s, u"Koteshwor"_s, 0);
    // A pulled stop whose vehicle never arrived is not listed.
    f.db.exec(u"PRAGMA foreign_keys = OFF"_s);
    f.addStop(u"s5"_s, u"missing"_s, u"Orphan"_s, 0);
    // SQLite does not recheck existing rows when enforcement is switched back on, so the orphan
    // stays in the table for the fetch to skip.
    f.db.exec(u"PRAGMA foreign_keys = ON"_s);
    StopController c(RecordConventions::kSchoolKey, f.db.helper());
    TransportFixture::finish(c.fetchStops());
    // The order follows the vehicle name and then the stop name: Bus 1 with Baneshwor and Thamel,
    // Bus 2 with Lagankhel, then Sold Bus with Koteshwor. The ids were given out in a different
    // order, so sorting by id would fail.
    const QStringList expected{u"s3"_s, u"s2"_s, u"s1"_s, u"s4"_s};
    QCOMPARE(names(c.stops(), u"id"_s), expected);
    QCOMPARE(c.stops().at(3).value(u"vehicle_name"_s).toString(), u"Sold Bus"_s);
    TransportFixture::finish(c.fetchStops(u"All"_s));
    QCOMPARE(names(c.stops(), u"id"_s), expected);
    TransportFixture::finish(c.fetchStops(u"v1"_s));
    QCOMPARE(names(c.stops(), u"id"_s), (QStringList{u"s3"_s, u"s2"_s}));
}

// The same method inserts when no id is passed and updates when one is. The second half checks
// that an update also revives a deleted row and marks it as unsynced.
void TransportTest::addOrUpdateStop()
{
    TransportFixture f;
    addFleet(f);
    StopController c(RecordConventions::kSchoolKey, f.db.helper());
    QVariantMap values{{u"vehicle_id"_s, u"v1"_s}, {u"stop_name"_s, u"Ratnapark"_s}, {u"monthly_fee"_s, 1500.0},
                       {u"arrival_time"_s, u"08:30 AM"_s}};
    QVERIFY(TransportFixture::finish(c.addOrUpdateStop(values)));
    const QVariantMap added = f.db.query(u"SELECT * FROM transport_stops"_s).value(0);
    // A UUID written with hyphens and without braces has 36 characters, so the controller has made
    // up the id itself.
    QCOMPARE(added.value(u"id"_s).toString().size(), 36);
    QCOMPARE(added.value(u"monthly_fee"_s).toDouble(), 1500.0);
    QCOMPARE(added.value(u"is_synced"_s).toInt(), 0);

    // Puts the row into the opposite of the expected state. The values passed next contain none of
    // these three columns, so any change in them comes from the controller.
    f.db.exec(u"UPDATE transport_stops SET is_deleted = 1, updated_at = 'old', is_synced = 1"_s);
    values[u"stop_name"_s] = u"Ratna Park"_s;
    QVERIFY(TransportFixture::finish(c.addOrUpdateStop(values, added.value(u"id"_s).toString())));
    const QVariantMap updated = f.row(u"transport_stops"_s, added.value(u"id"_s).toString());
    QCOMPARE(updated.value(u"stop_name"_s).toString(), u"Ratna Park"_s);
    QCOMPARE(updated.value(u"is_deleted"_s).toInt(), 0);
    QCOMPARE(updated.value(u"is_synced"_s).toInt(), 0);
    QVERIFY(updated.value(u"updated_at"_s).toString() != u"old"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM transport_stops"_s), 1);

    // A key that is not a column is refused, never spliced into the SQL.
    QVERIFY(!TransportFixture::finish(c.addOrUpdateStop({{u"stop_name = 'x'; --"_s, 1}})));
    QVERIFY(!c.lastError().isEmpty());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM transport_stops"_s), 1);
}

void TransportTest::updateVehicleRefusesUnknownColumn()
{
    TransportFixture f;
    addFleet(f);
    TransportController c(f.db.helper());
    // An emptied plate must be stored as empty text, not as NULL. Both read back as an empty
    // string, which is why isNull is checked separately below.
    QVERIFY(TransportFixture::finish(c.updateVehicle(u"v1"_s, {{u"plate_number"_s, u""_s}, {u"status"_s, u"Maintenance"_s}})));
    const QVariantMap v = f.row(u"transport_vehicles"_s, u"v1"_s);
    QVERIFY(!v.value(u"plate_number"_s).isNull());
    QCOMPARE(v.value(u"plate_number"_s).toString(), QString());
    QCOMPARE(v.value(u"is_synced"_s).toInt(), 0);
    // A column the table does not have makes the whole update fail, and the error has to name it.
    QVERIFY(!TransportFixture::finish(c.updateVehicle(u"v1"_s, {{u"bogus"_s, 1}})));
    QVERIFY(c.lastError().contains(u"bogus"_s));
}

void TransportTest::damageResetsStopsAndAsset()
{
    TransportFixture f;
    f.addAsset(u"a1"_s, u"Bus 1"_s);
    f.addVehicle(u"v1"_s, u"Bus 1"_s, u"a1"_s);
    // The fees are 1000, 2000 and 3000, so a zero found later can only come from the reset.
    for (int i = 1; i <= 3; ++i)
        f.addStop(u"s%1"_s.arg(i), u"v1"_s, u"Stop %1"_s.arg(i), 1000 * i);
    TransportController c(f.db.helper());
    QVERIFY(TransportFixture::finish(c.markVehicleAsDamaged(u"a1"_s, u"v1"_s)));
    QCOMPARE(f.row(u"transport_vehicles"_s, u"v1"_s).value(u"status"_s).toString(), u"Out of Service"_s);
    // Fee, sync flag and remark are tested in one condition, so a stop that got just some of the
    // changes is not counted and the total falls below 3.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM transport_stops WHERE monthly_fee = 0 AND is_synced = 0 AND remarks = "
                     "'Vehicle Out of Service (Out of Service). Fee reset to 0.'"_s),
             3);
    const QVariantMap asset = f.row(u"assets"_s, u"a1"_s);
    QCOMPARE(asset.value(u"status"_s).toString(), u"Damaged"_s);
    QCOMPARE(asset.value(u"condition"_s).toString(), u"Poor"_s);
    QCOMPARE(asset.value(u"is_synced"_s).toInt(), 0);
    // The purchase price is history and must survive the damage report.
    QCOMPARE(asset.value(u"purchase_price"_s).toDouble(), 2500000.0);
}

// Follows one asset through damage, repair, maintenance and sale, and checks that its status
// follows the vehicle's until it is sold. The asset total comes from a second controller on the
// same database, which has to fetch again after each change.
void TransportTest::repairedVehicleReturnsToTheBooks()
{
    TransportFixture f;
    f.addAsset(u"a1"_s, u"Bus 1"_s);
    // Gives two columns unusual values that the damage report has no reason to touch. If it wrote
    // back a whole asset row, they could change.
    f.db.exec(u"UPDATE assets SET quantity = NULL, location = 'Yard' WHERE id = 'a1'"_s);
    f.addVehicle(u"v1"_s, u"Bus 1"_s, u"a1"_s);
    TransportController c(f.db.helper());
    AssetController assets(f.db.helper());
    QVERIFY(TransportFixture::finish(c.markVehicleAsDamaged(u"a1"_s, u"v1"_s)));
    // Only the columns the report changes are written.
    QVariantMap asset = f.row(u"assets"_s, u"a1"_s);
    QVERIFY(asset.value(u"quantity"_s).isNull());
    QCOMPARE(asset.value(u"condition"_s).toString(), u"Poor"_s);
    QCOMPARE(asset.value(u"location"_s).toString(), u"Yard"_s);
    // Restores a countable quantity first, so the total of 0 below is due to the Damaged status
    // and not to the NULL.
    f.db.exec(u"UPDATE assets SET quantity = 1 WHERE id = 'a1'"_s);
    TransportFixture::finish(assets.fetchAssets());
    QCOMPARE(assets.totalActiveValue(), 0.0);

    QVERIFY(TransportFixture::finish(c.updateVehicle(u"v1"_s, {{u"status"_s, u"Active"_s}})));
    asset = f.row(u"assets"_s, u"a1"_s);
    QCOMPARE(asset.value(u"status"_s).toString(), u"Active"_s);
    QCOMPARE(asset.value(u"is_synced"_s).toInt(), 0);
    TransportFixture::finish(assets.fetchAssets());
    QCOMPARE(assets.totalActiveValue(), 2500000.0);

    // Maintenance takes the asset off the books just as Out of Service does: both map to Damaged.
    QVERIFY(TransportFixture::finish(c.updateVehicle(u"v1"_s, {{u"status"_s, u"Maintenance"_s}})));
    QCOMPARE(f.row(u"assets"_s, u"a1"_s).value(u"status"_s).toString(), u"Damaged"_s);
    // A sold asset stays sold whatever the fleet row says.
    f.db.exec(u"UPDATE assets SET status = 'Sold' WHERE id = 'a1'"_s);
    QVERIFY(TransportFixture::finish(c.updateVehicle(u"v1"_s, {{u"status"_s, u"Active"_s}})));
    QCOMPARE(f.row(u"assets"_s, u"a1"_s).value(u"status"_s).toString(), u"Sold"_s);
}

// Ties the fee reset to billing. Two students use stops on different vehicles; once v1 is out of
// service its stop costs 0, so the run must bill st2 alone, with 1500.
void TransportTest::billRunAfterDamage()
{
    TransportFixture f;
    f.addVehicle(u"v1"_s, u"Bus 1"_s);
    f.addVehicle(u"v2"_s, u"Bus 2"_s);
    f.addStop(u"s1"_s, u"v1"_s, u"Thamel"_s, 1200);
    f.addStop(u"s2"_s, u"v2"_s, u"Baneshwor"_s, 1500);
    for (const auto &[id, stop] : {std::pair{u"st1"_s, u"s1"_s}, std::pair{u"st2"_s, u"s2"_s}})
        f.db.exec(u"INSERT INTO students (id, school_id, first_name, grade, section, bus_stop, status) "
                  "VALUES (?, ?, 'Sita', '5', 'A', ?, 'active')"_s,
                  {id, RecordConventions::kSchoolKey, stop});
    TransportController c(f.db.helper());
    QVERIFY(TransportFixture::finish(c.markVehicleAsDamaged({}, u"v1"_s)));
    f.db.run([](SqlConnection &conn) {
        FeeRepository fees(conn, RecordConventions::kSchoolKey);
        // The categories are created before the run, on the same connection, so the invoices have
        // them to refer to.
        fees.ensureDefaultCategoriesExist();
        fees.generateInvoicesForGrade(u"2024-07"_s, std::nullopt, {});
    });
    const auto bills = f.db.query(u"SELECT student_id, amount_due FROM fee_invoices WHERE fee_name LIKE 'Transport%'"_s);
    // QCOMPARE leaves the test on a mismatch, so the indexing below is not reached with an empty
    // list.
    QCOMPARE(bills.size(), 1);
    QCOMPARE(bills[0].value(u"student_id"_s).toString(), u"st2"_s);
    QCOMPARE(bills[0].value(u"amount_due"_s).toDouble(), 1500.0);
}

void TransportTest::saleBooksIncome_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("remark");
    QTest::newRow("reference") << u"REC-1"_s << 850000.0 << u"Vehicle Sold (REC-1). Fee reset to 0."_s;
    // An empty reference leaves the parentheses in the remark empty, and a price of 0 must still
    // book an income row.
    QTest::newRow("empty reference, price 0") << QString() << 0.0 << u"Vehicle Sold (). Fee reset to 0."_s;
}

void TransportTest::saleBooksIncome()
{
    QFETCH(QString, reference);
    QFETCH(double, price);
    QFETCH(QString, remark);
    TransportFixture f;
    f.addAsset(u"a1"_s, u"Bus 1"_s);
    // Starts in Maintenance so that an untouched status can be told from one reset to Active. A
    // sale is recorded by is_deleted, and the status stays as it was.
    f.addVehicle(u"v1"_s, u"Bus 1"_s, u"a1"_s, u"Bus"_s, u"Maintenance"_s);
    f.addStop(u"s1"_s, u"v1"_s, u"Thamel"_s, 1200);
    f.addStop(u"s2"_s, u"v1"_s, u"Baneshwor"_s, 1500);
    TransportController c(f.db.helper());
    QVERIFY(TransportFixture::finish(
        c.sellVehicle(u"a1"_s, u"Bank"_s, reference, u"old bus"_s, u"Ram Traders"_s, price, u"v1"_s)));
    const QVariantMap v = f.row(u"transport_vehicles"_s, u"v1"_s);
    QCOMPARE(v.value(u"is_deleted"_s).toInt(), 1);
    QCOMPARE(v.value(u"status"_s).toString(), u"Maintenance"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM transport_stops WHERE monthly_fee = 0 AND remarks = ?"_s, {remark}), 2);
    const QVariantMap asset = f.row(u"assets"_s, u"a1"_s);
    QCOMPARE(asset.value(u"status"_s).toString(), u"Sold"_s);
    QCOMPARE(asset.value(u"sale_price"_s).toDouble(), price);
    QCOMPARE(asset.value(u"quantity"_s).toInt(), 1);
    const auto income = f.db.query(u"SELECT * FROM other_income"_s);
    QCOMPARE(income.size(), 1);
    QCOMPARE(income[0].value(u"category"_s).toString(), u"Asset Sale (Vehicle)"_s);
    QCOMPARE(income[0].value(u"amount"_s).toDouble(), price);
    QCOMPARE(income[0].value(u"asset_id"_s).toString(), u"a1"_s);
    QCOMPARE(income[0].value(u"received_from"_s).toString(), u"Ram Traders"_s);
    QCOMPARE(income[0].value(u"reference_no"_s).toString(), reference);
    // The income row and the vehicle carry the same timestamp, so one sale has one date in both
    // tables.
    QCOMPARE(income[0].value(u"income_date"_s), v.value(u"updated_at"_s));
    TransportFixture::finish(c.fetchVehicles());
    QVERIFY(c.vehicles().isEmpty());
}

// Each case names the statement that will fail. Between them they stop the damage report and the
// sale at different tables, so a half-written batch would show up whichever write comes first.
void TransportTest::failedBatchChangesNothing_data()
{
    QTest::addColumn<bool>("sale");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("damage, asset fails") << false << u"BEFORE UPDATE ON assets"_s;
    QTest::newRow("damage, stops fail") << false << u"BEFORE UPDATE ON transport_stops"_s;
    QTest::newRow("sale, income fails") << true << u"BEFORE INSERT ON other_income"_s;
    QTest::newRow("sale, asset fails") << true << u"BEFORE UPDATE ON assets"_s;
}

void TransportTest::failedBatchChangesNothing()
{
    QFETCH(bool, sale);
    QFETCH(QString, trigger);
    TransportFixture f;
    f.addAsset(u"a1"_s, u"Bus 1"_s);
    f.addVehicle(u"v1"_s, u"Bus 1"_s, u"a1"_s);
    f.addStop(u"s1"_s, u"v1"_s, u"Thamel"_s, 1200);
    // RAISE(ABORT) undoes the statement that fired the trigger but keeps earlier statements of the
    // same transaction. Undoing those takes a rollback of the whole batch, and that is what this
    // test proves.
    f.db.exec(u"CREATE TRIGGER boom "_s + trigger + u" BEGIN SELECT RAISE(ABORT, 'disk says no'); END"_s);
    // Copies complete rows, so a change to a timestamp or a sync flag counts as a difference too.
    const auto snapshot = [&f] {
        return QList<QVariantMap>{f.row(u"transport_vehicles"_s, u"v1"_s), f.row(u"transport_stops"_s, u"s1"_s),
                                  f.row(u"assets"_s, u"a1"_s)};
    };
    const auto before = snapshot();
    TransportController c(f.db.helper());
    const bool ok = TransportFixture::finish(
        sale ? c.sellVehicle(u"a1"_s, u"Cash"_s, u"R"_s, {}, {}, 100, u"v1"_s) : c.markVehicleAsDamaged(u"a1"_s, u"v1"_s));
    QVERIFY(!ok);
    QVERIFY(c.lastError().contains(u"disk says no"_s));
    QCOMPARE(snapshot(), before);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM other_income"_s), 0);
}

// A vehicle need not have an asset. Damage and sale must both work with an empty asset id, one
// after the other, and must leave the unrelated asset a1 alone.
void TransportTest::vehicleWithoutAsset()
{
    TransportFixture f;
    f.addAsset(u"a1"_s, u"Other"_s);
    f.addVehicle(u"v1"_s, u"Pulled Van"_s);
    f.addStop(u"s1"_s, u"v1"_s, u"Thamel"_s, 1200);
    TransportController c(f.db.helper());
    QVERIFY(TransportFixture::finish(c.markVehicleAsDamaged({}, u"v1"_s)));
    QVERIFY(TransportFixture::finish(c.sellVehicle({}, u"Cash"_s, u"R"_s, {}, {}, 500, u"v1"_s)));
    QCOMPARE(f.row(u"assets"_s, u"a1"_s).value(u"status"_s).toString(), u"Active"_s);
    const auto income = f.db.query(u"SELECT * FROM other_income"_s);
    QCOMPARE(income.size(), 1);
    // The missing link is stored as NULL and not as an empty id.
    QVERIFY(income[0].value(u"asset_id"_s).isNull());
}

// The test class is declared in a source file instead of a header, so the moc output must be
// included after it.
KOLVANE_TEST_MAIN(TransportTest)
#include "tst_transport.moc"

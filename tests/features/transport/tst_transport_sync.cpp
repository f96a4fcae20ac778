#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/transport/controllers/StopController.h"
#include "features/transport/controllers/TransportController.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

QStringList rows(SyncOffice &office, const QString &sql)
{
    // The cells follow the map's key order, not the SELECT list: a stop row reads monthly_fee,
    // remarks, stop_name, vehicle_id, hence "0|…|Kalanki|v2". Expected literals must use that
    // order.
    QStringList out;
    for (const QVariantMap &r : office.query(sql)) {
        QStringList cells; // by column name, as the map orders them
        for (const QVariant &v : r)
            cells << (v.isNull() ? u"NULL"_s : v.toString());
        out << cells.join(u'|');
    }
    return out;
}

template<class T>
T result(QFuture<T> future)
{
    // Waiting this way keeps the event loop turning, so work posted to this thread can still
    // finish the future; calling result() at once would block it. After 10 seconds qFatal ends the
    // whole run, as there is no value to return.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
        qFatal("future timed out");
    return future.result();
}

const QString kVehicles = u"SELECT vehicle_name, driver_name, status, is_deleted FROM transport_vehicles ORDER BY id"_s;
const QString kStops = u"SELECT stop_name, monthly_fee, remarks, vehicle_id FROM transport_stops ORDER BY stop_name"_s;
const QString kAssets = u"SELECT name, status, condition, sale_price FROM assets ORDER BY name"_s;
// Needs no ORDER BY while the test makes a single sale; with a second income row the order would
// be undefined.
const QString kIncome = u"SELECT category, amount, reference_no, asset_id FROM other_income"_s;

} // namespace

class TransportSyncTest : public QObject {
    Q_OBJECT
private:
    SignedInStandin m_cloud;

private slots:
    void initTestCase()
    {
        // Must succeed before a test asks for client(); a failure here makes Qt Test skip the test
        // functions.
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // Stops, an edit, a damage report and a sale made on one office machine
    // arrive whole on the other: fees reset, asset rewritten, income linked.
    void fleetWritesReachTheOtherOffice()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        // Only a gets these rows, so whatever b holds later came by sync.
        for (const auto &[asset, vehicle, name] : {std::tuple{u"as1"_s, u"v1"_s, u"Bus 1"_s},
                                                   std::tuple{u"as2"_s, u"v2"_s, u"Bus 2"_s}}) {
            a.exec(u"INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, "
                   "condition, status, updated_at) VALUES (?, ?, ?, 'Vehicles', 1, 2500000, "
                   "'2024-01-01T00:00:00.000', 'Good', 'Active', '2024-01-01T00:00:00.000')"_s,
                   {asset, kSchoolKey, name});
            a.exec(u"INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, status, "
                   "updated_at) VALUES (?, ?, ?, ?, 'Bus', 'Active', '2024-01-01T00:00:00.000')"_s,
                   {vehicle, kSchoolKey, asset, name});
        }
        StopController stops(kSchoolKey, *a.db);
        QVERIFY(result(stops.addOrUpdateStop({{u"vehicle_id"_s, u"v1"_s}, {u"stop_name"_s, u"Thamel"_s},
                                              {u"monthly_fee"_s, 1200.0}, {u"arrival_time"_s, u"07:30 AM"_s}})));
        QVERIFY(result(stops.addOrUpdateStop({{u"vehicle_id"_s, u"v2"_s}, {u"stop_name"_s, u"Kalanki"_s},
                                              {u"monthly_fee"_s, 1500.0}, {u"arrival_time"_s, u"07:45 AM"_s}})));
        a.run();
        b.run();
        QCOMPARE(rows(b, kStops), rows(a, kStops));

        TransportController fleet(*a.db);
        QVERIFY(result(fleet.updateVehicle(u"v1"_s, {{u"driver_name"_s, u"Hari"_s}})));
        QVERIFY(result(fleet.markVehicleAsDamaged(u"as1"_s, u"v1"_s)));
        // The asset id comes first and the vehicle id last, both plain strings, so swapping them
        // would still compile. 850000 and REC-1 return in the income row checked below.
        QVERIFY(result(fleet.sellVehicle(u"as2"_s, u"Bank"_s, u"REC-1"_s, {}, u"Ram Traders"_s, 850000, u"v2"_s)));
        a.run();
        b.run();
        QCOMPARE(rows(b, kVehicles), rows(a, kVehicles));
        QCOMPARE(rows(b, kStops), rows(a, kStops));
        QCOMPARE(rows(b, kAssets), rows(a, kAssets));
        QCOMPARE(rows(b, kIncome), rows(a, kIncome));
        // Fees of 1500 and 1200 have both become 0; Kalanki precedes Thamel by stop_name.
        QCOMPARE(rows(b, kStops),
                 (QStringList{u"0|Vehicle Sold (REC-1). Fee reset to 0.|Kalanki|v2"_s,
                              u"0|Vehicle Out of Service (Out of Service). Fee reset to 0.|Thamel|v1"_s}));
        QCOMPARE(rows(b, kIncome), (QStringList{u"850000|as2|Asset Sale (Vehicle)|REC-1"_s}));
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM transport_vehicles WHERE is_synced = 0"_s).toInt(), 0);

        // The repaired bus goes back on the road and into the books on both machines.
        QVERIFY(result(fleet.updateVehicle(u"v1"_s, {{u"status"_s, u"Active"_s}})));
        a.run();
        b.run();
        QCOMPARE(rows(b, kVehicles), rows(a, kVehicles));
        QCOMPARE(rows(b, kAssets), rows(a, kAssets));
        // Only the vehicle id was passed to updateVehicle, yet its linked asset must be Active
        // again on b too.
        QCOMPARE(b.scalar(u"SELECT status FROM assets WHERE id = 'as1'"_s).toString(), u"Active"_s);
    }
};

KOLVANE_TEST_MAIN(TransportSyncTest)
#include "tst_transport_sync.moc"

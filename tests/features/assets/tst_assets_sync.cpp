/*
 * Makes a series of asset writes through a controller on one office's database, syncs, and checks
 * that a second office ends up with the same rows. Both machines get their client from the one
 * m_cloud, so what the first sends is there for the second to fetch. The order counts: the
 * controller writes into a.db alone, a.run() goes before b.run(), and the tables are compared
 * last, as lines of text.
 */
#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/finance/controllers/AssetController.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

// One office machine of the school, synced through the stand-in by the seed's principal.
struct Machine : SyncOffice {
    using SyncOffice::SyncOffice;
    // A QVariantMap is ordered by key, not by the SELECT list: amount, remarks, is_deleted comes
    // out as amount|is_deleted|remarks. A null is spelled NULL to keep it apart from an empty
    // string.
    QStringList rows(const QString &sql)
    {
        QStringList out;
        for (const QVariantMap &r : query(sql)) {
            QStringList cells; // by column name, as the map orders them
            for (const QVariant &v : r)
                cells << (v.isNull() ? u"NULL"_s : v.toString());
            out << cells.join(u'|');
        }
        return out;
    }
};

const QString kAssets = u"SELECT name, quantity, status, sale_price, is_deleted FROM assets ORDER BY name, quantity"_s;
const QString kIncome = u"SELECT amount, remarks, is_deleted FROM other_income ORDER BY amount"_s;
// The inner join drops a vehicle whose asset_id matches no asset, so a link broken on the way
// shows as a lost row.
const QString kFleet = u"SELECT f.vehicle_name, f.plate_number, a.name FROM transport_vehicles f "
                       "JOIN assets a ON a.id = f.asset_id"_s;

} // namespace

class AssetsSyncTest : public QObject {
    Q_OBJECT
private:
    SignedInStandin m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // A vehicle with its fleet row, a split sale with its income, a merge and a
    // revert on one machine arrive whole on the other, the links intact.
    void registryWritesReachTheOtherOffice()
    {
        Machine a(m_cloud.client());
        Machine b(m_cloud.client());
        AssetController controller(*a.db);
        AssetModel bus;
        bus.name = u"Bus 01"_s;
        bus.category = u"Vehicles"_s;
        bus.purchasePrice = 3500000.0;
        bus.purchaseDate = u"2024-02-01T00:00:00.000"_s;
        bus.plateNumber = u"Ba 2 Kha 1234"_s;
        QVERIFY(done(controller.addAsset(bus)));
        AssetModel chairs = bus;
        chairs.name = u"Office Chair"_s;
        chairs.category = u"Furniture"_s;
        chairs.quantity = 10;
        chairs.purchasePrice = 1500.0;
        chairs.plateNumber.reset();
        QVERIFY(done(controller.addAsset(chairs)));
        // Same name but for its case, so the merge has to join the two: 10 + 2 = 12.
        chairs.name = u"office chair"_s;
        chairs.quantity = 2;
        QVERIFY(done(controller.addAsset(chairs)));
        QVERIFY(done(controller.mergeDuplicateAssets()));
        AssetModel merged;
        for (const AssetModel &m : controller.assetList())
            if (m.name == u"Office Chair")
                merged = m;
        QCOMPARE(merged.quantity, 12);
        // 3 units at 1500.0 make the income of 4500 expected below.
        QVERIFY(done(controller.updateAssetStatusWithQuantity(merged, u"Sold"_s, u"Cash"_s, 3, u"Hari"_s, 1500.0, {})));
        AssetModel sold;
        for (const AssetModel &m : controller.assetList())
            if (m.status == u"Sold")
                sold = m;
        QVERIFY(done(controller.changeAssetStatus(sold, u"Active"_s)));

        a.run();
        b.run();
        QCOMPARE(b.rows(kAssets), a.rows(kAssets));
        QCOMPARE(b.rows(kIncome), a.rows(kIncome));
        // The revert leaves the income row in place with is_deleted at 1, and that mark has to
        // travel too.
        QCOMPARE(b.rows(kIncome), QStringList({u"4500|1|Sold 3 units of Office Chair for a total of Rs 4500.0"_s}));
        QCOMPARE(b.rows(kFleet), QStringList({u"Bus 01|Ba 2 Kha 1234|Bus 01"_s}));
        QCOMPARE(b.rows(u"SELECT COUNT(*) FROM assets WHERE is_deleted = 0"_s), QStringList({u"3"_s}));
    }
};

KOLVANE_TEST_MAIN(AssetsSyncTest)
#include "tst_assets_sync.moc"

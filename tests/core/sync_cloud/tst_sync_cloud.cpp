#include <atomic>

#include <QTemporaryDir>

#include "common/CloudStandin.h"
#include "common/TestMain.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/CloudSyncRemote.h"
#include "core/sync/SyncController.h"
#include "core/sync/SyncTables.h"

using RecordConventions::kSchoolKey;

namespace {

std::atomic<qint64> g_nowUs{0};

// One office against the stand-in: the seed's principal signed in.
struct Office {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> db;
    std::unique_ptr<SyncController> sync;

    explicit Office(CloudClient *cloud)
    {
        db = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("kolvane.db")));
        db->setFirstOpenJobsEnabled(false);
        exec(QStringLiteral("INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', '2024-01-01T00:00:00.000', 1)"), {kSchoolKey});
        exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role, updated_at, is_synced) "
                            "VALUES (?, ?, ?, 'Principal', '$2b$x', 'principal', '2024-01-01T00:00:00.000', 1)"),
             {CloudStandin::seedUserId(), kSchoolKey, CloudStandin::seedEmail()});
        sync = std::make_unique<SyncController>();
        sync->setRemote(std::make_shared<CloudSyncRemote>(cloud));
        sync->setDatabase(db.get());
        sync->setMediaRootProvider([this] { return dir.filePath(QStringLiteral("media")); });
        sync->setOnlineCheck([] { return true; });
        sync->setCurrentUserProvider([] {
            return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{QStringLiteral("role"), QStringLiteral("principal")}}));
        });
    }
    int exec(const QString &sql, const QVariantList &params = {})
    {
        return db->run([sql, params](SqlConnection &c) { return c.exec(sql, params); }).result();
    }
    QVariant scalar(const QString &sql)
    {
        return db->run([sql](SqlConnection &c) { return c.scalar(sql); }).result();
    }
    void run()
    {
        g_nowUs += qint64(61) * 60 * 1000000;
        auto future = sync->autoSyncIfStale();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 240000);
    }
    int failures() const
    {
        int n = 0;
        for (const QString &t : sync->tableResults().tables())
            n += sync->tableResults().value(t).failureCount;
        return n;
    }
    QMap<QString, QList<QVariantMap>> content()
    {
        QMap<QString, QList<QVariantMap>> all;
        for (const QString &table : SyncTables::order()) {
            if (table == QStringLiteral("audit_logs") || table == QStringLiteral("feature_overrides"))
                continue;
            QList<QVariantMap> rows = db->run([table](SqlConnection &c) {
                                            return c.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, SyncTables::keyColumn(table)));
                                        }).result();
            for (QVariantMap &r : rows) {
                for (const char *c : {"is_synced", "email", "password_hash", "last_login", "media_root_path", "report_color"})
                    r.remove(QString::fromLatin1(c));
            }
            all.insert(table, rows);
        }
        return all;
    }
};

} // namespace

class TestSyncCloud : public QObject {
    Q_OBJECT
private:
    CloudStandin m_standin;
    std::unique_ptr<CloudClient> m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.errorString()));
        auto options = m_standin.clientOptions(20000);
        options.autoRefresh = false;
        m_cloud = std::make_unique<CloudClient>(options, nullptr);
        QVERIFY(waitFor(m_cloud->signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword())));
        QVERIFY(m_cloud->currentUser());
    }
    void init()
    {
        g_nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        Clock::setOverride([] { return Clock::TimePoint(std::chrono::microseconds(g_nowUs.load())); });
    }
    void cleanup() { Clock::setOverride({}); }

    // Two offices through the stand-in end with the same rows; a table of
    // 2,500 rows crosses the service's 1,000-row answers whole.
    void twoOfficesConverge()
    {
        Office a(m_cloud.get());
        Office b(m_cloud.get());
        const QString stamp = RecordConventions::nowTimestamp();
        a.exec(QStringLiteral("INSERT INTO assets (id, school_id, name, category, purchase_price, purchase_date, condition, updated_at) "
                              "VALUES ('a1', ?, 'Bus', 'Vehicles', 2500000.5, '2024-04-01T00:00:00.000', 'Good', ?)"), {kSchoolKey, stamp});
        a.exec(QStringLiteral("INSERT INTO other_income (id, school_id, category, amount, income_date, asset_id, updated_at) "
                              "VALUES ('i1', ?, 'Asset Sale', 90000, '2025-01-04T00:00:00.000', 'a1', ?)"), {kSchoolKey, stamp});
        a.exec(QStringLiteral("INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, updated_at) VALUES ('v1', ?, 'a1', 'Bus 1', ?)"), {kSchoolKey, stamp});
        a.exec(QStringLiteral("INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name, monthly_fee, updated_at) VALUES ('s1', ?, 'v1', 'Chowk', 800, ?)"), {kSchoolKey, stamp});
        a.db->run([stamp](SqlConnection &c) {
             SqlTransaction tx(c);
             for (int i = 0; i < 2500; ++i)
                 c.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, phone, updated_at) VALUES (?, ?, ?, ?, ?)"),
                        {QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')), kSchoolKey, QStringLiteral("पिता %1").arg(i), QStringLiteral("98%1").arg(i), stamp});
             tx.commit();
         }).waitForFinished();

        a.run();
        QCOMPARE(a.failures(), 0);
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM parents WHERE is_synced = 0")).toInt(), 0);
        QCOMPARE(a.sync->tableResults().value(QStringLiteral("parents")).successCount, 2500);

        b.run();
        QCOMPARE(b.failures(), 0);
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM parents")).toInt(), 2500);
        QCOMPARE(b.content(), a.content());

        // A re-pulled vehicle keeps its stops on the other side too.
        g_nowUs += 1000000;
        a.exec(QStringLiteral("UPDATE transport_vehicles SET vehicle_name = 'Bus One', updated_at = ?, is_synced = 0"), {RecordConventions::nowTimestamp()});
        a.run();
        b.run();
        QCOMPARE(b.scalar(QStringLiteral("SELECT vehicle_name FROM transport_vehicles")).toString(), QStringLiteral("Bus One"));
        QCOMPARE(b.scalar(QStringLiteral("SELECT COUNT(*) FROM transport_stops")).toInt(), 1);
        QCOMPARE(b.content(), a.content());
    }

    // A run during which the service fails requests loses nothing, and the next run converges.
    void failingServiceConverges()
    {
        Office a(m_cloud.get());
        const QString stamp = RecordConventions::nowTimestamp();
        for (int i = 0; i < 30; ++i)
            a.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("ec%1").arg(i), kSchoolKey, QStringLiteral("Category %1").arg(i), stamp});
        QVERIFY(m_standin.injectFaults(QStringLiteral("error"), 12));
        a.run();
        QVERIFY(a.failures() > 0);
        a.run();
        QCOMPARE(a.failures(), 0);
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM expense_categories WHERE is_synced = 0")).toInt(), 0);
        Office b(m_cloud.get());
        b.run();
        QCOMPARE(b.content(), a.content());
    }

    // The cloud refuses a row of another school like any other refused row:
    // it stays unsynced and is reported; the rest of the table syncs.
    void otherSchoolsRowIsRefused()
    {
        Office a(m_cloud.get());
        const QString stamp = RecordConventions::nowTimestamp();
        a.exec(QStringLiteral("INSERT INTO schools (id, name, updated_at, is_synced) VALUES ('Everest_x7k2_04', 'Everest School', ?, 1)"), {stamp});
        a.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES ('ec-own', ?, 'Own', ?)"), {kSchoolKey, stamp});
        a.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES ('ec-other', 'Everest_x7k2_04', 'Other', ?)"), {stamp});
        a.run();
        const TableSyncResult result = a.sync->tableResults().value(QStringLiteral("expense_categories"));
        QCOMPARE(result.failureCount, 1);
        const QString errors = result.errors.join(QLatin1Char('\n'));
        QVERIFY2(errors.contains(QStringLiteral("ec-other")) && errors.contains(QStringLiteral("row-level security")), qPrintable(errors));
        QCOMPARE(a.scalar(QStringLiteral("SELECT group_concat(id) FROM expense_categories WHERE is_synced = 0")).toString(), QStringLiteral("ec-other"));

        Office b(m_cloud.get());
        b.run();
        QCOMPARE(b.scalar(QStringLiteral("SELECT group_concat(id) FROM expense_categories WHERE id IN ('ec-own', 'ec-other')")).toString(),
                 QStringLiteral("ec-own"));
    }
};

KOLVANE_TEST_MAIN(TestSyncCloud)
#include "tst_sync_cloud.moc"

#include <atomic>

#include <QTemporaryDir>

#include "common/CloudStandin.h"
#include "common/QuickCommits.h"
#include "common/TestMain.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/CloudSyncRemote.h"
#include "core/sync/SyncController.h"
#include "features/finance/data/FeeRepository.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

// Microseconds since the epoch; atomic because the clock override reads it from whichever thread
// asks for the time.
std::atomic<qint64> g_nowUs{0};

// A new machine of the school: its own database, seeded on first opening as
// every machine is, synced through the stand-in by the seed's principal.
struct Machine {
    // Members are destroyed in reverse order: the sync controller goes before the database it
    // points to, and the folder with the file goes last.
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> db;
    std::unique_ptr<SyncController> sync;

    explicit Machine(CloudClient *cloud)
    {
        db = std::make_unique<DatabaseHelper>(dir.filePath(u"kolvane.db"_s));
        db->setFirstOpenJobsEnabled(false);
        commitWithoutWaitingForDisk(*db);
        db->run([](SqlConnection &c) {
              c.exec(u"INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', "
                     "'2024-01-01T00:00:00.000', 1)"_s, {kSchoolKey});
              c.exec(u"INSERT INTO users (id, school_id, email, username, password_hash, role, updated_at, is_synced) "
                     "VALUES (?, ?, ?, 'Principal', '$2b$x', 'principal', '2024-01-01T00:00:00.000', 1)"_s,
                     {CloudStandin::seedUserId(), kSchoolKey, CloudStandin::seedEmail()});
              FeeRepository(c, kSchoolKey).ensureDefaultCategoriesExist();
          }).waitForFinished();
        sync = std::make_unique<SyncController>();
        sync->setRemote(std::make_shared<CloudSyncRemote>(cloud));
        sync->setDatabase(db.get());
        sync->setMediaRootProvider([this] { return dir.filePath(u"media"_s); });
        sync->setOnlineCheck([] { return true; });
        sync->setCurrentUserProvider([] {
            return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{u"role"_s, u"principal"_s}}));
        });
    }
    void run()
    {
        // 61 minutes are 3,660,000,000 microseconds, too many for a 32-bit int, so the product is
        // worked out as qint64 from its first factor.
        g_nowUs += qint64(61) * 60 * 1000000;
        auto future = sync->autoSyncIfStale();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 240000);
    }
    QStringList categories()
    {
        QStringList out;
        // Name and id are joined, so two machines that hold the same names under different ids
        // compare as different.
        for (const QVariantMap &r : db->run([](SqlConnection &c) {
                                          return c.query(u"SELECT id, name FROM fee_categories WHERE is_deleted = 0 ORDER BY name"_s);
                                      }).result())
            out << r.value(u"name"_s).toString() + u'=' + r.value(u"id"_s).toString();
        return out;
    }
};

} // namespace

class FeesSyncTest : public QObject {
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
        g_nowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
        Clock::setOverride([] { return Clock::TimePoint(std::chrono::microseconds(g_nowUs.load())); });
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // Two new machines of one school each seed the defaults; after syncing
    // both ways the school has the four, not eight.
    void twoMachinesShareTheDefaultCategories()
    {
        Machine a(m_cloud.get());
        Machine b(m_cloud.get());
        a.run();
        b.run();
        // On its first run a could not yet see what b sent, so it syncs once more.
        a.run();
        const QStringList expected = a.categories();
        QCOMPARE(expected.size(), 4);
        QCOMPARE(b.categories(), expected);
    }
};

KOLVANE_TEST_MAIN(FeesSyncTest)
#include "tst_fees_sync.moc"

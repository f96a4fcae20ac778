#include <atomic>

#include <QTemporaryDir>

#include "common/CloudStandin.h"
#include "common/TestMain.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/CloudSyncRemote.h"
#include "core/sync/SyncController.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/data/ExamScheduleRepository.h"
#include "features/exams/data/SubjectRepository.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

std::atomic<qint64> g_nowUs{0};

// A machine of the school: its own database, synced through the stand-in.
struct Machine {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> db;
    std::unique_ptr<SyncController> sync;

    explicit Machine(CloudClient *cloud)
    {
        db = std::make_unique<DatabaseHelper>(dir.filePath(u"kolvane.db"_s));
        db->setFirstOpenJobsEnabled(false);
        db->run([](SqlConnection &c) {
              c.exec(u"INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', "
                     "'2024-01-01T00:00:00.000', 1)"_s, {kSchoolKey});
              c.exec(u"INSERT INTO users (id, school_id, email, username, password_hash, role, updated_at, is_synced) "
                     "VALUES (?, ?, ?, 'Principal', '$2b$x', 'principal', '2024-01-01T00:00:00.000', 1)"_s,
                     {CloudStandin::seedUserId(), kSchoolKey, CloudStandin::seedEmail()});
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
        g_nowUs += qint64(61) * 60 * 1000000;
        auto future = sync->autoSyncIfStale();
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 240000);
    }
    // "id grade/subject full/pass" of every live schedule row, sorted.
    QStringList schedule()
    {
        QStringList out;
        for (const QVariantMap &r : db->run([](SqlConnection &c) {
                                          return c.query(u"SELECT * FROM exam_schedules WHERE is_deleted = 0"_s);
                                      }).result())
            out << u"%1 %2/%3 %4/%5"_s.arg(r.value(u"id"_s).toString(), r.value(u"grade_level"_s).toString(),
                                           r.value(u"subject_id"_s).toString(), r.value(u"full_marks"_s).toString(),
                                           r.value(u"pass_marks"_s).toString());
        out.sort();
        return out;
    }
};

} // namespace

class ExamsSyncTest : public QObject {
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

    // An exam made on one machine, its marks changed on the other: both end
    // with the same rows under the same ids, the changed marks everywhere.
    void marksChangedElsewhereKeepTheirRows()
    {
        Machine a(m_cloud.get());
        Machine b(m_cloud.get());
        const bool created = a.db->run([](SqlConnection &c) {
                                     SubjectRepository subjects(c, kSchoolKey);
                                     subjects.insertSubject({{u"id"_s, u"sync-math"_s}, {u"name"_s, u"Mathematics"_s}});
                                     subjects.linkSubjectToClass({{u"id"_s, u"sync-l1"_s}, {u"grade_level"_s, u"4"_s},
                                                                  {u"subject_id"_s, u"sync-math"_s},
                                                                  {u"updated_at"_s, RecordConventions::nowTimestamp()}});
                                     ExamRepository(c, kSchoolKey).createExamType(u"Terminal"_s, 25);
                                     return ExamRepository(c, kSchoolKey)
                                         .createExamInstance({}, {}, u"2025-05-10T00:00:00.000"_s, u"Sync Terminal"_s,
                                                             u"2025-05-01T00:00:00.000"_s, 100, 35,
                                                             c.scalar(u"SELECT id FROM exam_types"_s).toString());
                                 }).result();
        QVERIFY(created);
        a.run();
        b.run();
        const QStringList first = a.schedule();
        QCOMPARE(first.size(), 1);
        QCOMPARE(b.schedule(), first);

        b.db->run([](SqlConnection &c) {
              const QString examId = c.scalar(u"SELECT id FROM exams WHERE name = 'Sync Terminal'"_s).toString();
              ExamScheduleRepository schedule(c, kSchoolKey);
              QList<QVariantMap> rows = schedule.getActualRoutine(examId);
              for (QVariantMap &r : rows)
                  r[u"full_marks"_s] = 75.0;
              schedule.saveFullRoutine(examId, rows);
          }).waitForFinished();
        b.run();
        a.run();
        const QStringList changed = a.schedule();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().section(u' ', 0, 0), first.first().section(u' ', 0, 0));
        QVERIFY2(changed.first().endsWith(u"75/35"_s), qPrintable(changed.first()));
        QCOMPARE(b.schedule(), changed);
    }
};

KOLVANE_TEST_MAIN(ExamsSyncTest)
#include "tst_exams_sync.moc"

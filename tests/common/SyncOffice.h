#pragma once

// Two (or more) program databases synced through the stand-in, as the office
// machines of one school. Header-only.
//
//   SignedInStandin m_cloud;                        // in the test class
//   QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
//   startSyncClock();
//   SyncOffice a(m_cloud.client()), b(m_cloud.client());
//   a.exec(...); a.run(); b.run();

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/CloudStandin.h"
#include "common/QuickCommits.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/CloudSyncRemote.h"
#include "core/sync/SyncController.h"
#include "core/utils/Clock.h"

// A write job waited for through the event loop: true when it finished
// without an error (the error is written out otherwise).
inline bool done(const QFuture<void> &future)
{
    if (!waitFor(future))
        return false;
    try {
        QFuture<void>(future).waitForFinished();
    } catch (const std::exception &e) {
        qWarning() << e.what();
        return false;
    }
    return true;
}

// The time the offices' clocks read; each sync moves it past the auto-sync's
// staleness, so that every run() really syncs.
inline std::atomic<qint64> g_syncNowUs{0};

// How far the clock of the office at work reads off the others (see OfficeClock).
inline std::atomic<qint64> g_officeClockOffsetUs{0};

// Sets the test clock to now and makes the program read it.
inline void startSyncClock()
{
    g_syncNowUs = QDateTime::currentMSecsSinceEpoch() * 1000;
    Clock::setOverride(
        [] { return Clock::TimePoint(std::chrono::microseconds(g_syncNowUs.load() + g_officeClockOffsetUs.load())); });
}

// While in scope, what an office stamps and syncs reads a clock the given
// minutes off the others': wrap everything that office does in one.
class OfficeClock {
public:
    explicit OfficeClock(qint64 offsetMinutes) { g_officeClockOffsetUs = offsetMinutes * 60 * 1000000; }
    ~OfficeClock() { g_officeClockOffsetUs = 0; }
    OfficeClock(const OfficeClock &) = delete;
    OfficeClock &operator=(const OfficeClock &) = delete;
};

// The stand-in with the seed's principal signed in.
class SignedInStandin {
public:
    explicit SignedInStandin(CloudStandin::Options options = {}) : m_standin(std::move(options)) {}
    bool start()
    {
        if (!m_standin.start()) {
            m_error = m_standin.errorString();
            return false;
        }
        auto options = m_standin.clientOptions(20000);
        options.autoRefresh = false;
        m_client = std::make_unique<CloudClient>(options, nullptr);
        if (!waitFor(m_client->signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword()))) {
            m_error = QStringLiteral("the seed's principal could not sign in");
            return false;
        }
        return true;
    }
    QString errorString() const { return m_error; }
    CloudClient *client() const { return m_client.get(); }
    CloudStandin &standin() { return m_standin; }

private:
    CloudStandin m_standin;
    std::unique_ptr<CloudClient> m_client;
    QString m_error;
};

// An office's file as it is before it ever syncs: the school and the seed's
// principal. Built once per test program; every office starts from a copy,
// since making the schema is most of an office's start.
inline QString seededOfficeFile()
{
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath(QStringLiteral("seeded.db"));
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.transaction([](SqlConnection &c) {
              c.exec(QStringLiteral("INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', "
                                    "'2024-01-01T00:00:00.000', 1)"),
                     {RecordConventions::kSchoolKey});
              c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role, updated_at, "
                                    "is_synced) VALUES (?, ?, ?, 'Principal', '$2b$x', 'principal', '2024-01-01T00:00:00.000', 1)"),
                     {CloudStandin::seedUserId(), RecordConventions::kSchoolKey, CloudStandin::seedEmail()});
          }).waitForFinished();
        db.close().waitForFinished();
        return path;
    }();
    return file;
}

// One office machine: its own database holding the school and the seed's
// principal, and its own sync through the given client.
struct SyncOffice {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> db;
    std::unique_ptr<SyncController> sync;

    explicit SyncOffice(CloudClient *cloud) : SyncOffice(std::make_shared<CloudSyncRemote>(cloud)) {}
    // Through another cloud than the stand-in (a real PostgreSQL, say).
    explicit SyncOffice(std::shared_ptr<SyncRemote> remote)
    {
        const QString file = dir.filePath(QStringLiteral("kolvane.db"));
        if (!QFile::copy(seededOfficeFile(), file))
            qFatal("the seeded office file could not be copied");
        db = std::make_unique<DatabaseHelper>(file);
        db->setFirstOpenJobsEnabled(false);
        commitWithoutWaitingForDisk(*db);
        sync = std::make_unique<SyncController>();
        sync->setRemote(std::move(remote));
        sync->setDatabase(db.get());
        sync->setMediaRootProvider([this] { return dir.filePath(QStringLiteral("media")); });
        sync->setOnlineCheck([] { return true; });
        sync->setCurrentUserProvider([] {
            return QtFuture::makeReadyFuture(
                std::optional<QVariantMap>(QVariantMap{{QStringLiteral("role"), QStringLiteral("principal")}}));
        });
    }

    int exec(const QString &sql, const QVariantList &params = {})
    {
        return db->run([sql, params](SqlConnection &c) { return c.exec(sql, params); }).result();
    }
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        return db->run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }).result();
    }
    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {})
    {
        return db->run([sql, params](SqlConnection &c) { return c.query(sql, params); }).result();
    }
    template<class F>
    void write(F &&fn)
    {
        db->transaction(std::forward<F>(fn)).waitForFinished();
    }

    // One sync, an hour after the last one.
    void run()
    {
        g_syncNowUs += qint64(61) * 60 * 1000000;
        beforeSync();
        QVERIFY2(waitFor(sync->autoSyncIfStale(), 240000), "the sync did not finish");
    }

protected:
    virtual void beforeSync() {}

public:
    virtual ~SyncOffice() = default;
};

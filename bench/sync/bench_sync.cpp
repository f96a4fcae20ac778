// A first full sync of a school of 2,000 students over loopback: every table
// of a seeded office pushed into an empty stand-in, then pulled from it into
// an empty office database. Reports rows per second each way and the peak
// resident memory of this process during each direction (the stand-in runs
// as its own process and is not counted).
#include <benchmark/benchmark.h>

#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "common/BenchMemory.h"
#include "common/BenchWait.h"
#include "common/CloudStandin.h"
#include "common/StandinBench.h"
#include "core/cloud/CloudClient.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/PushOperations.h"
#include "core/database/RecordConventions.h"
#include "core/sync/CloudSyncRemote.h"
#include "core/sync/SyncProvider.h"
#include "core/sync/SyncTables.h"
#include "sync/SchoolSeed.h"

using RecordConventions::kSchoolKey;

namespace {

constexpr int kStudents = 2000; // 96,000 invoices, 90,000 marks, 8,000 attendance sheets
const QString kStamp = QStringLiteral("2024-06-01T10:00:00.000");

CloudClient *g_cloud = nullptr;

// Peak resident set of this process, in MiB, since the last resetPeak().
double peakMiB() { return statusMiB("VmHWM:"); }
double residentMiB() { return statusMiB("VmRSS:"); }

struct Office {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> db;

    Office()
    {
        db = std::make_unique<DatabaseHelper>(dir.filePath(QStringLiteral("kolvane.db")));
        db->setFirstOpenJobsEnabled(false);
        db->run([](SqlConnection &c) {
              c.exec(QStringLiteral("INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', ?, 1)"),
                     {kSchoolKey, kStamp});
              c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role, updated_at, is_synced) "
                                    "VALUES (?, ?, ?, 'Principal', '$2b$x', 'principal', ?, 1)"),
                     {CloudStandin::seedUserId(), kSchoolKey, CloudStandin::seedEmail(), kStamp});
          }).waitForFinished();
    }

    qint64 count(const QString &table)
    {
        return db->run([table](SqlConnection &c) {
                     return c.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong();
                 }).result();
    }

    qint64 totalRows()
    {
        qint64 n = 0;
        for (const QString &t : SyncTables::order())
            n += count(t);
        return n;
    }
};

// Every row unsynced, as an office that has never synced has them. The rows
// stand for a school's years of small writes, not one write of 200,000 rows:
// they are seeded unnoted, as rows kept from before operations were noted,
// so the push sends them table by table.
qint64 seed(Office &office)
{
    office.db->transaction([](SqlConnection &c) {
        PushOperations::Pause unnoted(c);
        SchoolSeed::seed(c, kStudents, kStamp, false);
        // The seeded school and user go up as well, as in a first sync.
        c.exec(QStringLiteral("UPDATE schools SET is_synced = 0"));
        c.exec(QStringLiteral("UPDATE users SET is_synced = 0"));
    }).waitForFinished();
    return office.totalRows();
}

// Runs fn on a thread of its own (the sync's blocking calls must not run on
// the thread whose event loop serves the cloud client), this thread blocked
// in its event loop meanwhile.
template<class F>
void onSyncThread(F fn)
{
    runOnOwnThread(std::move(fn));
}

std::unique_ptr<Office> g_seeded;
qint64 g_rows = 0;

enum class Direction { Push, Pull };

struct Run {
    TableSyncResult result;
    double residentBefore = 0;
    double peak = 0;
};

// One direction over every table in sync order; the caller has paused the
// timing, and it runs again from here.
Run syncEveryTable(benchmark::State &state, Office &office, Direction direction)
{
    Run run;
    resetPeak();
    run.residentBefore = residentMiB();
    state.ResumeTiming();
    CloudSyncRemote remote(g_cloud);
    onSyncThread([&] {
        SyncProvider provider(remote, *office.db);
        for (const QString &table : SyncTables::order()) {
            if (direction == Direction::Push && SyncTables::isPushed(table))
                run.result = run.result + provider.pushTableChanges(table);
            else if (direction == Direction::Pull && SyncTables::isPulled(table))
                run.result = run.result + provider.pullTableChanges(table);
        }
    });
    run.peak = peakMiB();
    return run;
}

void report(benchmark::State &state, const Run &run)
{
    state.counters["rows"] = double(run.result.successCount);
    state.counters["rows_per_second"] = benchmark::Counter(double(run.result.successCount), benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = run.peak;
    state.counters["rss_before_MiB"] = run.residentBefore;
}

void BM_PushIntoEmptyCloud(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        g_seeded = std::make_unique<Office>();
        g_rows = seed(*g_seeded);
        const Run run = syncEveryTable(state, *g_seeded, Direction::Push);
        if (run.result.failureCount > 0) {
            state.SkipWithError(qPrintable(QStringLiteral("push failures: %1, first: %2")
                                               .arg(run.result.failureCount).arg(run.result.errors.value(0))));
            return;
        }
        report(state, run);
    }
}
BENCHMARK(BM_PushIntoEmptyCloud)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_PullIntoEmptyOffice(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        g_seeded.reset();
        auto office = std::make_unique<Office>();
        const Run run = syncEveryTable(state, *office, Direction::Pull);
        const TableSyncResult &total = run.result;
        state.PauseTiming();
        const qint64 landed = office->totalRows();
        state.ResumeTiming();
        if (total.failureCount > 0 || landed < g_rows) {
            state.SkipWithError(qPrintable(QStringLiteral("pull failures: %1, rows %2 of %3, first: %4")
                                               .arg(total.failureCount).arg(landed).arg(g_rows).arg(total.errors.value(0))));
            return;
        }
        report(state, run);
    }
}
BENCHMARK(BM_PullIntoEmptyOffice)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Long timeout: a page of a first pull counts the whole table.
    const int rc = runWithStandin(argc, argv, 120000, g_cloud);
    g_seeded.reset();
    return rc;
}

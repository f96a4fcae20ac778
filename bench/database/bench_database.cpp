// 100,000 student rows in one transaction: through the worker and the wrapper,
// and straight on the SQLite C API, in the same process and on the same schema.
// The wrapper should stay within 1.3x of the raw API.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"

namespace {

constexpr int kRows = 100'000;
const char *const kInsert =
    "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, "
    "updated_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)";

struct Row {
    QString id, firstName, lastName, grade, section, rollNo;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> data = [] {
        std::vector<Row> out;
        out.reserve(kRows);
        for (int i = 0; i < kRows; ++i) {
            out.push_back({RecordConventions::newUuid(), QStringLiteral("Student%1").arg(i),
                           QStringLiteral("Family%1").arg(i % 997), QString::number(1 + i % 10),
                           QString(QChar(u'A' + i % 3)), QString::number(i % 60)});
        }
        return out;
    }();
    return data;
}

double g_best[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
QTemporaryDir *g_dir = nullptr;

QString freshDatabase()
{
    return freshBenchDatabase(*g_dir);
}

void record(benchmark::State &state, int which, std::chrono::steady_clock::duration elapsed)
{
    const double seconds = std::chrono::duration<double>(elapsed).count();
    g_best[which] = std::min(g_best[which], seconds);
    state.SetIterationTime(seconds);
}

void BM_WrapperThroughWorker(benchmark::State &state)
{
    for (auto _ : state) {
        const QString path = freshDatabase();
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        const auto start = std::chrono::steady_clock::now();
        db.transaction([](SqlConnection &c) {
              SqlStatement insert = c.prepare(QString::fromLatin1(kInsert));
              const QString now = RecordConventions::nowTimestamp();
              for (const Row &r : rows()) {
                  insert.bindAll({r.id, RecordConventions::kSchoolKey, r.firstName, r.lastName, r.grade, r.section,
                                  r.rollNo, QStringLiteral("active"), now});
                  insert.exec();
                  insert.reset();
              }
          }).waitForFinished();
        record(state, 0, std::chrono::steady_clock::now() - start);
    }
}

void bindText(sqlite3_stmt *stmt, int position, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(stmt, position, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void BM_RawSqliteApi(benchmark::State &state)
{
    for (auto _ : state) {
        const QString path = freshDatabase();
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            state.SkipWithError("open failed");
            return;
        }
        sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        const auto start = std::chrono::steady_clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr);
        const QString now = RecordConventions::nowTimestamp();
        for (const Row &r : rows()) {
            bindText(stmt, 1, r.id);
            bindText(stmt, 2, RecordConventions::kSchoolKey);
            bindText(stmt, 3, r.firstName);
            bindText(stmt, 4, r.lastName);
            bindText(stmt, 5, r.grade);
            bindText(stmt, 6, r.section);
            bindText(stmt, 7, r.rollNo);
            bindText(stmt, 8, QStringLiteral("active"));
            bindText(stmt, 9, now);
            if (sqlite3_step(stmt) != SQLITE_DONE) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        record(state, 1, std::chrono::steady_clock::now() - start);
        sqlite3_close_v2(db);
    }
}

BENCHMARK(BM_WrapperThroughWorker)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawSqliteApi)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The opening's console lines would bury the results.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    QTemporaryDir dir;
    g_dir = &dir;
    rows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_best[0] < std::numeric_limits<double>::max() && g_best[1] < std::numeric_limits<double>::max()) {
        std::printf("\n%d inserts in one transaction (best run):\n", kRows);
        std::printf("  wrapper + worker: %8.1f ms\n", g_best[0] * 1000);
        std::printf("  raw SQLite API:   %8.1f ms\n", g_best[1] * 1000);
        std::printf("  ratio:            %8.2fx (goal: at most 1.30x)\n", g_best[0] / g_best[1]);
    }
    return 0;
}

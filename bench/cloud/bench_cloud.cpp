// 10,000 rows pushed to the cloud stand-in one request at a time (the way a
// sync pushes row by row), then read back with one paged select, all over
// loopback. Reports rows per second each way. The rows belong to the school
// of the stand-in's signed-in principal, as the sync's rows do; each run's
// rows carry their own effective_from mark, which the select asks for. The cloud side
// has no plain C counterpart: this bench measures the client and the
// stand-in alone.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "common/CloudStandin.h"
#include "common/StandinBench.h"
#include "core/cloud/CloudClient.h"
#include "core/database/RecordConventions.h"

namespace {

constexpr int kRows = 10'000;

CloudClient *g_cloud = nullptr;

QString markOf(int round)
{
    return QStringLiteral("bench-round-%1").arg(round);
}

QVariantMap row(int i, int round)
{
    return {{QStringLiteral("id"), QStringLiteral("bench-%1-%2").arg(round).arg(i)},
            {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
            {QStringLiteral("name"), QStringLiteral("Fee head %1").arg(i)},
            {QStringLiteral("frequency"), QStringLiteral("Monthly")},
            {QStringLiteral("amount"), 150.0 + i},
            {QStringLiteral("applied_to_grade"), QString::number(1 + i % 10)},
            {QStringLiteral("effective_from"), markOf(round)},
            {QStringLiteral("updated_at"), QStringLiteral("2024-06-01T10:00:00.000")},
            {QStringLiteral("is_deleted"), 0}};
}

int g_round = 0;

void BM_UpsertOneRowPerRequest(benchmark::State &state)
{
    for (auto _ : state) {
        const int round = ++g_round;
        for (int i = 0; i < kRows; ++i) {
            auto future = g_cloud->upsert(QStringLiteral("fee_categories"), {row(i, round)});
            if (!waitFor(future) || future.isCanceled()) {
                state.SkipWithError("upsert failed");
                return;
            }
            try {
                future.waitForFinished();
            } catch (...) {
                state.SkipWithError("upsert failed");
                return;
            }
        }
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UpsertOneRowPerRequest)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SelectAllRows(benchmark::State &state)
{
    const int round = g_round; // the rows of the last upsert run
    for (auto _ : state) {
        auto future = g_cloud->select(QStringLiteral("fee_categories"),
                                      CloudQuery()
                                          .eq(QStringLiteral("school_id"), RecordConventions::kSchoolKey)
                                          .eq(QStringLiteral("effective_from"), markOf(round)));
        if (!waitFor(future, 120000)) {
            state.SkipWithError("select timed out");
            return;
        }
        try {
            if (future.result().size() != kRows) {
                state.SkipWithError("select returned the wrong number of rows");
                return;
            }
        } catch (...) {
            state.SkipWithError("select failed");
            return;
        }
    }
    state.counters["rows_per_second"] =
        benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SelectAllRows)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runWithStandin(argc, argv, 60000, g_cloud);
}

// Converts every day of the BS table both ways. The "per_conversion" counter
// is the time of one conversion.
#include <vector>

#include <benchmark/benchmark.h>

#include <QDate>

#include "core/utils/NepaliDateTime.h"

namespace {

std::vector<NepaliDateTime> everyBsDay()
{
    std::vector<NepaliDateTime> out;
    const QDate first(1913, 1, 1);
    const QDate last(2194, 4, 21);
    for (QDate d = first; d <= last; d = d.addDays(1))
        out.push_back(NepaliDateTime::fromGregorianDate(d));
    return out;
}

void setRate(benchmark::State &state, std::size_t perIteration)
{
    state.counters["per_conversion"] =
        benchmark::Counter(static_cast<double>(perIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BsToGregorianDate(benchmark::State &state)
{
    const std::vector<NepaliDateTime> days = everyBsDay();
    for (auto _ : state)
        for (const NepaliDateTime &d : days)
            benchmark::DoNotOptimize(d.toGregorianDate());
    setRate(state, days.size());
}

void BM_GregorianDateToBs(benchmark::State &state)
{
    std::vector<QDate> days;
    for (QDate d(1913, 1, 1); d <= QDate(2194, 4, 21); d = d.addDays(1))
        days.push_back(d);
    for (auto _ : state)
        for (const QDate &d : days)
            benchmark::DoNotOptimize(NepaliDateTime::fromGregorianDate(d));
    setRate(state, days.size());
}

void BM_InstantToBs(benchmark::State &state)
{
    // Noon in Nepal of every day, as microseconds since 1970.
    std::vector<qint64> instants;
    const qint64 firstNoon = (QDate(1913, 1, 1).toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86'400'000'000LL
                             + 12LL * 3'600'000'000LL - NepaliDateTime::kNepalOffsetSeconds * 1'000'000LL;
    const qint64 count = QDate(1913, 1, 1).daysTo(QDate(2194, 4, 21)) + 1;
    for (qint64 i = 0; i < count; ++i)
        instants.push_back(firstNoon + i * 86'400'000'000LL);
    for (auto _ : state)
        for (qint64 t : instants)
            benchmark::DoNotOptimize(NepaliDateTime::fromMicrosecondsSinceEpoch(t));
    setRate(state, instants.size());
}

// Goes through the machine's zone rules, so it costs what QDateTime costs.
void BM_BsToLocalDateTime(benchmark::State &state)
{
    const std::vector<NepaliDateTime> days = everyBsDay();
    for (auto _ : state)
        for (const NepaliDateTime &d : days)
            benchmark::DoNotOptimize(d.toDateTime());
    setRate(state, days.size());
}

} // namespace

BENCHMARK(BM_BsToGregorianDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GregorianDateToBs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstantToBs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BsToLocalDateTime)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

// Converts every day of the BS table both ways. The "per_conversion" counter
// is the time of one conversion.
#include <vector>

#include <benchmark/benchmark.h>

#include <QDate>

#include "core/utils/NepaliDateTime.h"

namespace {

// Times four conversions between BS and Gregorian dates or instants over one fixed span of days.
// Each benchmark builds its whole input before the timed loop, so only the conversions are
// measured, and ends by passing the input's size to setRate. Both end days are included, which
// makes 102,745 conversions per iteration.
const QDate kFirstDay(1913, 1, 1);
const QDate kLastDay(2194, 4, 21);

std::vector<QDate> everyGregorianDay()
{
    std::vector<QDate> out;
    for (QDate d = kFirstDay; d <= kLastDay; d = d.addDays(1))
        out.push_back(d);
    return out;
}

std::vector<NepaliDateTime> everyBsDay()
{
    std::vector<NepaliDateTime> out;
    for (const QDate &d : everyGregorianDay())
        out.push_back(NepaliDateTime::fromGregorianDate(d));
    return out;
}

// perIteration must be the number of conversions in one pass of the timed loop.
void setRate(benchmark::State &state, std::size_t perIteration)
{
    // The rate flag multiplies the count by the iterations and divides by the time; kInvert turns
    // that into seconds per conversion. A pass of 10.2745 ms over 102,745 days comes out as 100
    // ns.
    state.counters["per_conversion"] =
        benchmark::Counter(static_cast<double>(perIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BsToGregorianDate(benchmark::State &state)
{
    const std::vector<NepaliDateTime> days = everyBsDay();
    // DoNotOptimize keeps the compiler from dropping a conversion whose result is unused.
    for (auto _ : state)
        for (const NepaliDateTime &d : days)
            benchmark::DoNotOptimize(d.toGregorianDate());
    setRate(state, days.size());
}

void BM_GregorianDateToBs(benchmark::State &state)
{
    const std::vector<QDate> days = everyGregorianDay();
    for (auto _ : state)
        for (const QDate &d : days)
            benchmark::DoNotOptimize(NepaliDateTime::fromGregorianDate(d));
    setRate(state, days.size());
}

void BM_InstantToBs(benchmark::State &state)
{
    // Noon in Nepal of every day, as microseconds since 1970.
    std::vector<qint64> instants;
    // Days before 1970 give negative values. Nepal is 5 h 45 min ahead of UTC, so its noon is
    // 06:15 UTC, hence the subtraction.
    const qint64 firstNoon = (kFirstDay.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86'400'000'000LL
                             + 12LL * 3'600'000'000LL - NepaliDateTime::kNepalOffsetSeconds * 1'000'000LL;
    // daysTo leaves out one end, so 1 is added to cover the last day too.
    const qint64 count = kFirstDay.daysTo(kLastDay) + 1;
    // With one fixed offset, each noon is exactly 24 hours after the one before.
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

// Milliseconds suit the time of a whole pass; the cost of a single conversion is in the counter.
BENCHMARK(BM_BsToGregorianDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GregorianDateToBs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstantToBs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BsToLocalDateTime)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

#pragma once

// Timing and the printed table shared by the benches: each row is one path
// of the program beside plain C on the SQLite API doing the same work over
// the same rows. The two sides alternate over several rounds, which goes
// first changing every round, so a busy machine slows both alike; a row shows
// the median time of each side and the median of the per-round ratios with
// their lowest and highest. Header-only.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include <QByteArray>
#include <QString>

// The best (smallest) wall time in milliseconds of `runs` runs of fn; setup
// runs before each run and is not timed.
inline double bestMs(int runs, const std::function<void()> &fn, const std::function<void()> &setup = {})
{
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        const auto start = std::chrono::steady_clock::now();
        fn();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, ms);
    }
    return best;
}

// The two sides over the same work: times are medians of the rounds, ratio
// the median of the per-round ratios, low and high their range.
struct SideBySide {
    double productMs = 0;
    double rawMs = 0;
    double ratio = 0;
    double low = 0;
    double high = 0;
    // The same for the CPU time of the whole process (every thread), where a
    // bench measures it: a wall time well above it is time spent waiting.
    double productCpuMs = 0;
    double rawCpuMs = 0;
    double cpuRatio = 0;
};

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// CPU time of this process so far, every thread counted.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

inline double timeMs(const std::function<void()> &fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs product and raw `rounds` times each, alternating which goes first;
// each setup runs untimed before its side's every run.
inline SideBySide alternate(int rounds, const std::function<void()> &product, const std::function<void()> &raw,
                            const std::function<void()> &productSetup = {}, const std::function<void()> &rawSetup = {})
{
    std::vector<double> productTimes, rawTimes, ratios, productCpu, rawCpu, cpuRatios;
    const auto runProduct = [&] {
        if (productSetup)
            productSetup();
        const double cpu = processCpuMs();
        productTimes.push_back(timeMs(product));
        productCpu.push_back(processCpuMs() - cpu);
    };
    const auto runRaw = [&] {
        if (rawSetup)
            rawSetup();
        const double cpu = processCpuMs();
        rawTimes.push_back(timeMs(raw));
        rawCpu.push_back(processCpuMs() - cpu);
    };
    for (int i = 0; i < std::max(rounds, 1); ++i) {
        if (i % 2 == 0) {
            runProduct();
            runRaw();
        } else {
            runRaw();
            runProduct();
        }
        ratios.push_back(rawTimes.back() > 0 ? productTimes.back() / rawTimes.back() : 0);
        cpuRatios.push_back(rawCpu.back() > 0 ? productCpu.back() / rawCpu.back() : 0);
    }
    return {medianOf(productTimes), medianOf(rawTimes), medianOf(ratios),
            *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
            medianOf(productCpu), medianOf(rawCpu), medianOf(cpuRatios)};
}

// The same setup before both sides.
inline SideBySide alternateSameSetup(int rounds, const std::function<void()> &product, const std::function<void()> &raw,
                                     const std::function<void()> &setup)
{
    return alternate(rounds, product, raw, setup, setup);
}

// What a bench compares, printed once before its rows.
inline void printAbout(const char *what)
{
    std::printf("Compares: %s\n", what);
    std::printf("Each row: the program's path beside plain C on the SQLite API doing the same work over the same rows,\n"
                "alternated over several rounds; ms are medians, ratio the median per-round ratio [lowest-highest].\n"
                "Plain C opens the file with SQLite's defaults and foreign keys on, unless a row says otherwise.\n");
    std::fflush(stdout);
}

// Set in the process of a part run on its own (see BenchParts.h): its rows
// go under the header its parent printed.
inline constexpr char kBenchPartVariable[] = "KOLVANE_BENCH_PART";

inline void printHeader(const char *what)
{
    if (qEnvironmentVariableIsSet(kBenchPartVariable))
        return;
    printAbout(what);
    std::printf("%-58s %8s %11s %11s %8s %15s  %s\n", "path", "rows", "program ms", "raw C ms", "ratio", "range", "goal");
}

inline void printRow(const QString &path, int rows, const SideBySide &r, const char *goal)
{
    const QByteArray name = path.toUtf8();
    std::printf("%-58s %8d %11.2f %11.2f %7.2fx  [%5.2f-%5.2f]  %s\n", name.constData(), rows, r.productMs, r.rawMs,
                r.ratio, r.low, r.high, goal);
    std::fflush(stdout);
}

// The CPU side of a row just printed: where wall time well above CPU time is
// time spent waiting.
inline void printCpuRow(const SideBySide &r)
{
    std::printf("%-58s %8s %11.2f %11.2f %7.2fx\n", "  (CPU time, every thread)", "", r.productCpuMs, r.rawCpuMs,
                r.cpuRatio);
    std::fflush(stdout);
}

// A figure of the program alone (a UI stall, a PDF): no plain C side.
inline void printSolo(const QString &path, int rows, double programMs, const char *goal)
{
    const QByteArray name = path.toUtf8();
    std::printf("%-58s %8d %11.2f %11s %8s %15s  %s\n", name.constData(), rows, programMs, "-", "-", "", goal);
    std::fflush(stdout);
}

// One line: a path of the program beside plain C over the same rows.
inline void printRatio(const char *what, const SideBySide &r)
{
    std::printf("%-48s product %9.2f ms   raw C %9.2f ms   ratio %.2f [%.2f-%.2f]\n", what, r.productMs, r.rawMs, r.ratio,
                r.low, r.high);
    std::fflush(stdout);
}

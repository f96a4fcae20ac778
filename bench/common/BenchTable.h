#pragma once

// Timing and the printed table shared by the benches: each row is one path
// of the program beside plain C on the SQLite API over the same rows, with
// both times and their ratio. Header-only.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <limits>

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

inline void printHeader()
{
    std::printf("%-58s %8s %11s %11s %8s  %s\n", "path", "rows", "program ms", "raw C ms", "ratio", "goal");
}

inline void printRow(const QString &path, int rows, double programMs, double rawMs, const char *goal)
{
    const QByteArray name = path.toUtf8();
    if (rawMs > 0)
        std::printf("%-58s %8d %11.2f %11.2f %7.2fx  %s\n", name.constData(), rows, programMs, rawMs,
                    programMs / rawMs, goal);
    else
        std::printf("%-58s %8d %11.2f %11s %8s  %s\n", name.constData(), rows, programMs, "-", "-", goal);
    std::fflush(stdout);
}

// One line: a path of the program beside plain C over the same rows, with the ratio.
inline void printRatio(const char *what, double programMs, double rawMs)
{
    std::printf("%-48s product %9.2f ms   raw C %9.2f ms   ratio %.2f\n", what, programMs, rawMs, programMs / rawMs);
    std::fflush(stdout);
}

#pragma once

#include <chrono>
#include <functional>

#include <QDateTime>

// Every "now" of the program comes from here, so that rules about elapsed time
// (sync intervals, the audit cut-off) are tested without sleeping.
// Thread-safe to read; tests set the override before starting work.
class Clock {
public:
    using TimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

    static TimePoint now();
    static QDateTime nowDateTime() { return toDateTime(now()); }
    static QDateTime toDateTime(TimePoint t);

    // Tests only: a fixed or scripted clock; an empty function restores the real one.
    static void setOverride(std::function<TimePoint()> source);
};

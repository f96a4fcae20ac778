/*
 * Reads the system clock in microseconds unless a replacement source is set, with one mutex
 * guarding that source.
 */
#include "core/utils/Clock.h"

#include <mutex>

namespace {
std::mutex g_mutex;
std::function<Clock::TimePoint()> g_override;
}

Clock::TimePoint Clock::now()
{
    {
        // The override runs with the mutex held, so it must not call now() or setOverride()
        // itself.
        std::lock_guard lock(g_mutex);
        if (g_override)
            return g_override();
    }
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

QDateTime Clock::toDateTime(TimePoint t)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

void Clock::setOverride(std::function<TimePoint()> source)
{
    std::lock_guard lock(g_mutex);
    g_override = std::move(source);
}

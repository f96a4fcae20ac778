#pragma once

// Resident memory of the bench process from /proc, for the benches that put
// a path's peak memory beside its time. Header-only; Linux.

#include <functional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QByteArray>
#include <QFile>

// A field of /proc/self/status ("VmHWM:", "VmRSS:") in MiB.
inline double statusMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Freed heap goes back to the system and the peak restarts from now, so one
// path's peak does not start from what the seeding or another path left.
inline void resetPeak()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Peak resident memory while fn runs, above what the process held before it
// (an opened file, its connections and their caches included), in MiB.
inline double peakAboveMiB(const std::function<void()> &fn)
{
    resetPeak();
    const double before = statusMiB("VmRSS:");
    fn();
    return statusMiB("VmHWM:") - before;
}

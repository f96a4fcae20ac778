#pragma once

// The clock at 20:00 on a machine kept on UTC, the evening before a Bikram
// Sambat month begins: in Nepal it is already 01:45 of the month's first day,
// so a page that reads the machine's date lands a month early. Restores the
// clock and the zone when it goes out of scope.

#include <chrono>
#include <ctime>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QtGlobal>

#include "core/utils/Clock.h"
#include "core/utils/NepaliDateTime.h"

class NepalEvening
{
public:
    NepalEvening(int year, int month) : m_zone(qgetenv("TZ")), m_first(NepaliDateTime(year, month, 1).toGregorianDate())
    {
        qputenv("TZ", "UTC");
        tzset();
        const QDateTime evening(m_first.addDays(-1), QTime(20, 0), Qt::UTC);
        Clock::setOverride([evening] { return Clock::TimePoint(std::chrono::milliseconds(evening.toMSecsSinceEpoch())); });
    }
    ~NepalEvening()
    {
        Clock::setOverride({});
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }
    NepalEvening(const NepalEvening &) = delete;
    NepalEvening &operator=(const NepalEvening &) = delete;

    // The Gregorian day on which the month begins in Nepal.
    QDate first() const { return m_first; }

private:
    QByteArray m_zone;
    QDate m_first;
};

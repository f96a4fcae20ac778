#pragma once

// The clock ten minutes past midnight in Nepal on the first day of a Bikram
// Sambat month, on a machine set to another zone, with payments stamped both
// ways either side of that midnight: as the program writes them (Nepal's
// wall time with its offset) and as it wrote them before (the machine's wall
// time, no offset). Restores the clock and the zone when it goes out of scope.

#include <chrono>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "common/MachineZone.h"
#include "core/utils/Clock.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"

class NepalMidnight
{
public:
    struct Payment {
        QString id;
        double amount;
        QString stamp;
    };

    NepalMidnight(const QByteArray &zone, int year, int month)
        : m_zone(zone), m_first(NepaliDateTime(year, month, 1).toGregorianDate()),
          m_midnight(m_first, QTime(0, 0), Qt::OffsetFromUTC, static_cast<int>(NepaliDateTime::kNepalOffsetSeconds))
    {
        const Clock::TimePoint now = point(m_midnight.addSecs(600));
        Clock::setOverride([now] { return now; });
    }
    ~NepalMidnight() { Clock::setOverride({}); }
    NepalMidnight(const NepalMidnight &) = delete;
    NepalMidnight &operator=(const NepalMidnight &) = delete;

    // The Gregorian day on which the month begins in Nepal.
    QDate first() const { return m_first; }

    // Two payments of each form after midnight (740 in all, the month's
    // first day) and two before it (1,300, the month before).
    QList<Payment> payments() const
    {
        return {{QStringLiteral("after-new"), 700, NepalDay::stamp(point(m_midnight.addSecs(300)))},
                {QStringLiteral("after-old"), 40, machineStamp(m_midnight.addSecs(120))},
                {QStringLiteral("before-new"), 1000, NepalDay::stamp(point(m_midnight.addSecs(-300)))},
                {QStringLiteral("before-old"), 300, machineStamp(m_midnight.addSecs(-600))}};
    }

private:
    // The old writer's form, the machine's wall time without an offset.
    static QString machineStamp(const QDateTime &t)
    {
        return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    }
    static Clock::TimePoint point(const QDateTime &t)
    {
        return Clock::TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
    }

    MachineZone m_zone;
    QDate m_first;
    QDateTime m_midnight;
};

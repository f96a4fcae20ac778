#include "core/utils/NepalDay.h"

#include <QRegularExpression>

#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace NepalDay {

namespace {
constexpr int kOffset = static_cast<int>(NepaliDateTime::kNepalOffsetSeconds);
} // namespace

QString stamp(Clock::TimePoint t)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, kOffset).toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> instantOf(const QString &text)
{
    static const QRegularExpression form(u"^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?"
                                         "(Z|[+-]\\d{2}:\\d{2})?)?$"_s);
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(m.captured(1), u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return std::nullopt;
    if (m.captured(2).isEmpty())
        return QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, kOffset);
    // Microseconds may be stored; a QTime keeps milliseconds.
    const int ms = m.captured(5).isEmpty() ? 0 : (m.captured(5) + u"00"_s).left(3).toInt();
    const QTime time(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), ms);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(6);
    if (zone.isEmpty())
        return QDateTime(day, time, Qt::LocalTime);
    if (zone == u"Z"_s)
        return QDateTime(day, time, Qt::UTC);
    const int hours = zone.mid(1, 2).toInt();
    const int minutes = zone.mid(4, 2).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    const int seconds = (hours * 60 + minutes) * 60;
    return QDateTime(day, time, Qt::OffsetFromUTC, zone.startsWith(u'-') ? -seconds : seconds);
}

std::optional<QDate> dayOf(const QString &text)
{
    const auto instant = instantOf(text);
    if (!instant)
        return std::nullopt;
    return instant->toOffsetFromUtc(kOffset).date();
}

QString sql(const QString &column)
{
    static const QString shift = u"'+%1 minutes'"_s.arg(kOffset / 60);
    return u"(CASE WHEN length(%1) <= 10 THEN date(%1) "
           "WHEN substr(%1, -1) = 'Z' OR substr(%1, -6, 1) IN ('+', '-') THEN date(%1, %2) "
           "ELSE date(%1, 'utc', %2) END)"_s.arg(column, shift);
}

} // namespace NepalDay

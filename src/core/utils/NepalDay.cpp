#include "core/utils/NepalDay.h"

#include <QRegularExpression>

#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace NepalDay {

namespace {
constexpr int kOffset = static_cast<int>(NepaliDateTime::kNepalOffsetSeconds);
// No zone on earth is further than 14 hours from UTC.
constexpr int kFurthestOffset = 14 * 3600;
} // namespace

QString stamp(Clock::TimePoint t)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, kOffset).toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> instantOf(const QString &text)
{
    static const QRegularExpression form(u"^([0-9]{4}-[0-9]{2}-[0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})"
                                         "(?::([0-9]{2})(?:\\.([0-9]+))?)?(Z|[+-][0-9]{2}:[0-9]{2})?)?$"_s);
    const auto m = form.match(text);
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
    const int seconds = (hours * 60 + minutes) * 60;
    if (minutes > 59 || seconds > kFurthestOffset)
        return std::nullopt;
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
    // SQLite's own reading is looser than instantOf (blanks after the day,
    // hour 24, 31 February, offsets to 14:59): the checks refuse what
    // instantOf refuses, so a day reads the same in C++ and in SQL. They run
    // on every row a range reads, so each is one cheap text test.
    static const QString shift = u"'+%1 minutes'"_s.arg(kOffset / 60);
    return u"(CASE WHEN length(%1) = 10 THEN CASE WHEN date(%1, '+0 days') = %1 THEN %1 END "
           "WHEN NOT (substr(%1, -1) GLOB '[0-9Z]' AND instr(substr(%1, 12), ' ') = 0 "
           "AND substr(%1, 12, 2) BETWEEN '00' AND '23' "
           "AND (substr(%1, 9, 2) < '29' OR date(substr(%1, 1, 10), '+0 days') = substr(%1, 1, 10))) THEN NULL "
           "WHEN substr(%1, -1) = 'Z' THEN date(%1, %2) "
           "WHEN substr(%1, -6, 1) IN ('+', '-') THEN CASE WHEN substr(%1, -5) <= '14:00' THEN date(%1, %2) END "
           "ELSE date(%1, 'utc', %2) END)"_s.arg(column, shift);
}

QString betweenSql(const QString &column, const QString &from, const QString &to)
{
    // Every form's text begins with a day at most one before or after its
    // day in Nepal (offsets and machine zones lie within 14 hours of UTC),
    // so the rows lie in one text range of the column and only those are read.
    return u"(%1 >= date(%2, '-1 day') AND %1 < date(%3, '+2 days') AND %4 BETWEEN %2 AND %3)"_s.arg(
        column, from, to, sql(column));
}

QString betweenSql(const QString &column, QDate from, QDate to, QVariantList &params)
{
    const QString first = from.toString(u"yyyy-MM-dd"_s);
    const QString last = to.toString(u"yyyy-MM-dd"_s);
    params << first << last << first << last;
    return betweenSql(column, u"?"_s, u"?"_s);
}

} // namespace NepalDay

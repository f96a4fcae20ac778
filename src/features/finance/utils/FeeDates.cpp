#include "features/finance/utils/FeeDates.h"

#include <QRegularExpression>

#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace FeeDates {

std::optional<QDateTime> parseStamp(const QString &text)
{
    static const QRegularExpression stamp(
        u"^(\\d{4}-\\d{2}-\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d+))?)?)?$"_s);
    const auto m = stamp.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(m.captured(1), u"yyyy-MM-dd"_s);
    if (!day.isValid())
        return std::nullopt;
    if (m.captured(2).isEmpty())
        return day.startOfDay();
    // Microseconds are stored but a QTime keeps milliseconds.
    const int ms = m.captured(5).isEmpty() ? 0 : (m.captured(5) + u"00"_s).left(3).toInt();
    const QTime time(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(), ms);
    if (!time.isValid())
        return std::nullopt;
    return QDateTime(day, time);
}

QString bsDate(QDate day)
{
    try {
        return NepaliDateTime::fromGregorianDate(day).format(u"yyyy-MM-dd"_s);
    } catch (const std::exception &) {
        return day.toString(u"yyyy-MM-dd"_s);
    }
}

QString bsDate(const QString &stamp)
{
    const auto day = NepalDay::dayOf(stamp);
    return day ? bsDate(*day) : stamp;
}

} // namespace FeeDates

#include "core/database/RecordConventions.h"

#include <QUuid>

namespace RecordConventions {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString timestamp(Clock::TimePoint t)
{
    const auto micros = t.time_since_epoch().count();
    auto micro = micros % 1000;
    if (micro < 0)
        micro += 1000;
    const QDateTime local = Clock::toDateTime(t);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micro != 0)
        text += QStringLiteral("%1").arg(micro, 3, 10, QLatin1Char('0'));
    return text;
}

} // namespace RecordConventions

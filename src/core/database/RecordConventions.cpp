#include "core/database/RecordConventions.h"

#include <chrono>
#include <limits>

#include <QUuid>

#include "core/database/SqlConnection.h"
#include "core/database/SqlUpsert.h"
#include "core/utils/AppError.h"

namespace RecordConventions {

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString nameBasedId(const QUuid &space, const QString &schoolId, const QString &name)
{
    return QUuid::createUuidV5(space, schoolId + u'/' + name).toString(QUuid::WithoutBraces);
}

namespace {

void putDigits(char16_t *&out, qint64 value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    out += width;
}

// The local zone's offset from UTC at t, in seconds. Asking the zone is the
// costly part of a stamp, and a writer stamps every row, so the answer is
// kept for the rest of that minute of the clock: offsets change only on
// whole minutes. (A change of the computer's zone shows from the next minute.)
qint64 localOffsetSeconds(qint64 micros)
{
    thread_local qint64 cachedMinute = std::numeric_limits<qint64>::min();
    thread_local qint64 cachedOffset = 0;
    const qint64 minute = micros >= 0 ? micros / 60'000'000 : (micros + 1) / 60'000'000 - 1;
    if (minute != cachedMinute) {
        cachedOffset = QDateTime::fromMSecsSinceEpoch(minute * 60'000).offsetFromUtc();
        cachedMinute = minute;
    }
    return cachedOffset;
}

} // namespace

QString timestamp(Clock::TimePoint t)
{
    using namespace std::chrono;
    const qint64 local = t.time_since_epoch().count() + localOffsetSeconds(t.time_since_epoch().count()) * 1'000'000;
    const auto day = floor<days>(sys_time<microseconds>(microseconds(local)));
    const year_month_day date(day);
    qint64 inDay = local - duration_cast<microseconds>(day.time_since_epoch()).count();
    const qint64 micro = inDay % 1000;
    inDay /= 1000;
    const qint64 milli = inDay % 1000;
    inDay /= 1000;
    QString text(micro != 0 ? 26 : 23, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    putDigits(out, int(date.year()), 4);
    *out++ = u'-';
    putDigits(out, unsigned(date.month()), 2);
    *out++ = u'-';
    putDigits(out, unsigned(date.day()), 2);
    *out++ = u'T';
    putDigits(out, inDay / 3600, 2);
    *out++ = u':';
    putDigits(out, inDay / 60 % 60, 2);
    *out++ = u':';
    putDigits(out, inDay % 60, 2);
    *out++ = u'.';
    putDigits(out, milli, 3);
    if (micro != 0)
        putDigits(out, micro, 3);
    return text;
}

int softDelete(SqlConnection &connection, const QString &table, const QString &id)
{
    const QStringList columns = connection.tableColumns(table);
    for (const char *needed : {"id", "is_deleted", "is_synced", "updated_at"}) {
        if (!columns.contains(QLatin1String(needed)))
            throw AppError(QStringLiteral("Records of \"%1\" cannot be deleted this way.").arg(table));
    }
    return connection.exec(QStringLiteral("UPDATE %1 SET is_deleted = 1, is_synced = 0, updated_at = ? WHERE id = ?")
                               .arg(SqlUpsert::quoted(table)),
                           {nowTimestamp(), id});
}

} // namespace RecordConventions

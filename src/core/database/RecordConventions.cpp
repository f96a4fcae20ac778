#include "core/database/RecordConventions.h"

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

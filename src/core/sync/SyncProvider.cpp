#include "core/sync/SyncProvider.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include "core/database/DatabaseHelper.h"
#include "core/database/SqlUpsert.h"
#include "core/sync/SyncRemote.h"
#include "core/sync/SyncTables.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"

namespace {

const QString kEpoch = QStringLiteral("1970-01-01T00:00:00Z");

QString keyText(const QVariantMap &row, const QString &column)
{
    const QVariant v = row.value(column);
    return v.isNull() ? QStringLiteral("unknown") : v.toString();
}

// Cloud values as this machine stores them: booleans as 1/0, objects and arrays as JSON text.
QVariant localValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QVariantMap:
        return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap())).toJson(QJsonDocument::Compact));
    case QMetaType::QVariantList:
        return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value.toList())).toJson(QJsonDocument::Compact));
    case QMetaType::QJsonObject:
        return QString::fromUtf8(QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    case QMetaType::QJsonArray:
        return QString::fromUtf8(QJsonDocument(value.toJsonArray()).toJson(QJsonDocument::Compact));
    default:
        return value;
    }
}

// The service answers updated_at in UTC with an offset; a stamp pushed
// without a zone was read as UTC there, so the UTC wall time written in the
// local form gives back exactly the text that was pushed.
QVariant localStamp(const QVariant &value)
{
    const QString text = value.toString();
    if (value.isNull() || !(text.endsWith(QLatin1Char('Z')) || text.contains(QLatin1Char('+'))
                            || text.lastIndexOf(QLatin1Char('-')) > 9))
        return value;
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return value;
    const QDateTime utc = t.toUTC();
    QString out = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Microseconds survive when the text carries them.
    static const QRegularExpression kFraction(QStringLiteral("\\.(\\d{4,6})"));
    const auto m = kFraction.match(text);
    if (m.hasMatch()) {
        const QString micros = (m.captured(1) + QStringLiteral("000000")).left(6);
        if (!micros.endsWith(QStringLiteral("000")))
            out = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + micros;
    }
    return out;
}

QString whereKey(const QStringList &keys)
{
    QStringList parts;
    for (const QString &k : keys)
        parts << SqlUpsert::quoted(k) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

QVariantList keyValues(const QVariantMap &row, const QStringList &keys)
{
    QVariantList values;
    for (const QString &k : keys)
        values << row.value(k);
    return values;
}

struct PullOutcome {
    int written = 0;
    QStringList errors;
};

// One batch of cloud rows into the table, each in its own savepoint so that
// one bad row leaves the others written.
PullOutcome writePulledRows(SqlConnection &c, const QString &table, const QList<QVariantMap> &rows)
{
    const QStringList keys = SyncTables::keyColumns(table);
    const QString keyColumn = SyncTables::keyColumn(table);
    const QString lookup = QStringLiteral("SELECT * FROM ") + SqlUpsert::quoted(table) + QStringLiteral(" WHERE ")
                           + whereKey(keys) + QStringLiteral(" LIMIT 1");
    const bool isUsers = table == QStringLiteral("users");
    const bool isSchools = table == QStringLiteral("schools");

    PullOutcome out;
    SqlTransaction tx(c);
    for (const QVariantMap &cloudRow : rows) {
        c.execScript(QStringLiteral("SAVEPOINT pull_row"));
        try {
            QVariantMap row = cloudRow;
            const QVariantMap local = c.queryOne(lookup, keyValues(row, keys));
            const bool exists = !local.isEmpty();
            if (isSchools && exists) {
                row[QStringLiteral("media_root_path")] = local.value(QStringLiteral("media_root_path"));
                row[QStringLiteral("report_color")] = local.value(QStringLiteral("report_color"));
            }
            if (exists && !local.value(QStringLiteral("is_synced")).isNull()
                && local.value(QStringLiteral("is_synced")).toInt() == 0) {
                // A local change not yet pushed wins; the push that follows sends it.
                c.execScript(QStringLiteral("RELEASE pull_row"));
                continue;
            }
            for (auto it = row.begin(); it != row.end(); ++it)
                it.value() = localValue(it.value());
            if (row.contains(QStringLiteral("updated_at")))
                row[QStringLiteral("updated_at")] = localStamp(row.value(QStringLiteral("updated_at")));
            if (isUsers) {
                const QVariant name = row.take(QStringLiteral("full_name"));
                row[QStringLiteral("username")] = name.isNull() ? QStringLiteral("No Name") : name.toString();
                if (exists) {
                    for (const char *column : {"email", "password_hash", "last_login"})
                        row[QString::fromLatin1(column)] = local.value(QString::fromLatin1(column));
                }
            }
            row[QStringLiteral("is_synced")] = 1;
            SqlUpsert::upsert(c, table, row, keys);
            c.execScript(QStringLiteral("RELEASE pull_row"));
            ++out.written;
        } catch (const std::exception &e) {
            c.execScript(QStringLiteral("ROLLBACK TO pull_row"));
            c.execScript(QStringLiteral("RELEASE pull_row"));
            out.errors << QStringLiteral("Key ") + keyText(cloudRow, keyColumn) + QStringLiteral(": ")
                              + QString::fromUtf8(e.what());
        }
    }
    tx.commit();
    return out;
}

// A local row in the cloud's form.
QVariantMap cloudForm(const QString &table, QVariantMap row)
{
    row.remove(QStringLiteral("is_synced"));
    for (const QString &column : SyncTables::booleanColumns()) {
        if (row.contains(column))
            row[column] = !row.value(column).isNull() && row.value(column).toInt() == 1;
    }
    if (table == QStringLiteral("users")) {
        row.remove(QStringLiteral("email"));
        row.remove(QStringLiteral("password_hash"));
        row.remove(QStringLiteral("last_login"));
        row[QStringLiteral("full_name")] = row.take(QStringLiteral("username"));
    } else if (table == QStringLiteral("schools")) {
        row.remove(QStringLiteral("school_id"));
        row.remove(QStringLiteral("media_root_path"));
        row.remove(QStringLiteral("report_color"));
    }
    for (const SyncTables::MediaColumn &m : SyncTables::mediaColumns(table)) {
        const QVariant v = row.value(m.column);
        if (!v.isNull() && !v.toString().isEmpty())
            row[m.column] = SyncTables::baseName(v.toString());
    }
    return row;
}

} // namespace

SyncProvider::SyncProvider(SyncRemote &remote, DatabaseHelper &db) : m_remote(remote), m_db(db)
{
    m_mediaRoot = [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); };
}

QString SyncProvider::utcStamp(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

TableSyncResult SyncProvider::pullTableChanges(const QString &table)
{
    TableSyncResult result;
    try {
        const std::optional<QString> userId = m_remote.sessionUserId();
        if (!userId || userId->isEmpty()) {
            result.fail(QStringLiteral("Auth Error"));
            return result;
        }
        const QVariantMap me = m_db.run([id = *userId](SqlConnection &c) {
                                       return c.queryOne(QStringLiteral("SELECT school_id, role FROM users WHERE id = ? LIMIT 1"), {id});
                                   }).result();
        if (me.isEmpty()) {
            result.fail(QStringLiteral("Local profile not found"));
            return result;
        }
        const QString schoolKey = me.value(QStringLiteral("school_id")).toString();
        const QString role = me.value(QStringLiteral("role")).toString().toLower();

        QString since = m_db.run([table, schoolKey](SqlConnection &c) {
                                return c.scalar(QStringLiteral("SELECT last_pulled_at FROM sync_info WHERE table_name = ? AND school_id = ?"),
                                                {table, schoolKey}).toString();
                            }).result();
        if (since.isEmpty())
            since = kEpoch;

        // Taken before the select: a row that reaches the cloud while this pull
        // runs is still newer than the stamp and comes next time.
        const QString startedAt = utcStamp(Clock::nowDateTime());

        QList<RemoteFilter> filters;
        if (table == QStringLiteral("users")) {
            if (role == QStringLiteral("admin"))
                filters << RemoteFilter{QStringLiteral("school_id"), false, schoolKey};
            else
                filters << RemoteFilter{QStringLiteral("id"), false, *userId};
        } else if (table == QStringLiteral("schools")) {
            filters << RemoteFilter{QStringLiteral("id"), false, schoolKey}
                    << RemoteFilter{QStringLiteral("updated_at"), true, since};
        } else {
            filters << RemoteFilter{QStringLiteral("school_id"), false, schoolKey}
                    << RemoteFilter{QStringLiteral("updated_at"), true, since};
        }
        const QList<QVariantMap> rows = m_remote.select(SyncTables::cloudTable(table), filters, SyncTables::keyColumn(table));

        for (qsizetype start = 0; start < rows.size(); start += m_batch) {
            const QList<QVariantMap> batch = rows.mid(start, m_batch);
            const PullOutcome out = m_db.run([table, batch](SqlConnection &c) { return writePulledRows(c, table, batch); }).result();
            result.successCount += out.written;
            for (const QString &e : out.errors)
                result.fail(e);
        }

        // A row that failed must come again, so the stamp moves only after a clean pull.
        if (result.failureCount == 0 && (result.successCount > 0 || rows.isEmpty())) {
            m_db.run([schoolKey, table, startedAt](SqlConnection &c) {
                    c.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, last_pulled_at) VALUES (?, ?, ?) "
                                          "ON CONFLICT (school_id, table_name) DO UPDATE SET last_pulled_at = excluded.last_pulled_at"),
                           {schoolKey, table, startedAt});
                }).waitForFinished();
        }
        qInfo().noquote() << QStringLiteral("Sync Completed: %1 (Pulled: %2)").arg(table).arg(result.successCount);
        return result;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        qWarning().noquote() << QStringLiteral("Error in ") + table + QStringLiteral(": ") + text;
        TableSyncResult failed;
        failed.fail(text);
        return failed;
    }
}

TableSyncResult SyncProvider::pushTableChanges(const QString &table)
{
    const QList<QVariantMap> rows = m_db.run([table](SqlConnection &c) {
                                            return c.query(QStringLiteral("SELECT * FROM ") + SqlUpsert::quoted(table)
                                                               + QStringLiteral(" WHERE is_synced = ?"),
                                                           {0});
                                        }).result();
    TableSyncResult result;
    if (rows.isEmpty())
        return result;

    const QString cloud = SyncTables::cloudTable(table);
    const QStringList keys = SyncTables::keyColumns(table);
    const QString keyColumn = SyncTables::keyColumn(table);
    const QString mediaRoot = m_mediaRoot();
    auto rowError = [&](const QVariantMap &row, const QString &why) {
        result.fail(QStringLiteral("Table %1 (%2: %3): ").arg(table, keyColumn, keyText(row, keyColumn)) + why);
    };

    for (qsizetype start = 0; start < rows.size(); start += m_batch) {
        const QList<QVariantMap> batch = rows.mid(start, m_batch);
        QList<QVariantMap> mapped;
        for (const QVariantMap &row : batch)
            mapped << cloudForm(table, row);

        // One request for the batch; when the service refuses it, row by row
        // finds the rows at fault and still sends the others.
        QList<bool> sent(batch.size(), true);
        try {
            m_remote.upsert(cloud, mapped, keys);
        } catch (const std::exception &) {
            for (qsizetype i = 0; i < batch.size(); ++i) {
                try {
                    m_remote.upsert(cloud, {mapped[i]}, keys);
                } catch (const std::exception &e) {
                    sent[i] = false;
                    rowError(batch[i], QString::fromUtf8(e.what()));
                }
            }
        }

        QList<QVariantMap> toMark;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            if (!sent[i])
                continue;
            const QVariantMap &row = batch[i];
            QVariant owner = row.value(QStringLiteral("school_id"));
            if (owner.isNull() || owner.toString().isEmpty())
                owner = row.value(QStringLiteral("id"));
            bool filesOk = true;
            for (const SyncTables::MediaColumn &m : SyncTables::mediaColumns(table)) {
                const QString stored = row.value(m.column).toString();
                if (stored.isEmpty())
                    continue;
                const QString name = SyncTables::baseName(stored);
                const QString local = QDir(mediaRoot).filePath(m.folder + QLatin1Char('/') + name);
                if (!QFile::exists(local))
                    continue; // a record without its file on this machine goes up without it
                try {
                    QFile file(local);
                    if (!file.open(QIODevice::ReadOnly))
                        throw AppError(file.errorString());
                    m_remote.upload(owner.toString() + QLatin1Char('/') + m.folder + QLatin1Char('/') + name, file.readAll());
                    qInfo().noquote() << QStringLiteral("Bucket Sync Success: ") + name;
                } catch (const std::exception &e) {
                    qWarning().noquote() << QStringLiteral("Bucket Sync Error: ") + QString::fromUtf8(e.what());
                    // Marked synced, the file would never be sent again.
                    rowError(row, QStringLiteral("file ") + name + QStringLiteral(" not uploaded: ") + QString::fromUtf8(e.what()));
                    filesOk = false;
                    break;
                }
            }
            if (filesOk)
                toMark << row;
        }

        // Only a row still as it was pushed is marked; one edited meanwhile goes up next run.
        const int marked = m_db.run([table, keys, toMark](SqlConnection &c) {
                                   SqlTransaction tx(c);
                                   const bool stamped = c.tableColumns(table).contains(QStringLiteral("updated_at"));
                                   SqlStatement mark = c.prepare(QStringLiteral("UPDATE ") + SqlUpsert::quoted(table)
                                                                 + QStringLiteral(" SET is_synced = 1 WHERE ") + whereKey(keys)
                                                                 + (stamped ? QStringLiteral(" AND updated_at IS ?") : QString()));
                                   int count = 0;
                                   for (const QVariantMap &row : toMark) {
                                       QVariantList values = keyValues(row, keys);
                                       if (stamped)
                                           values << row.value(QStringLiteral("updated_at"));
                                       mark.bindAll(values);
                                       mark.exec();
                                       count += c.changes();
                                       mark.reset();
                                   }
                                   tx.commit();
                                   return count;
                               }).result();
        result.successCount += marked;
    }

    if (result.successCount > 0) {
        const QVariant first = rows.first().value(QStringLiteral("school_id"));
        const QString owner = rows.first().contains(QStringLiteral("school_id")) && !first.isNull()
                                  ? first.toString() : QStringLiteral("GLOBAL");
        const QString now = utcStamp(Clock::nowDateTime());
        m_db.run([owner, table, now](SqlConnection &c) {
                c.exec(QStringLiteral("INSERT INTO sync_info (school_id, table_name, last_pushed_at) VALUES (?, ?, ?) "
                                      "ON CONFLICT (school_id, table_name) DO UPDATE SET last_pushed_at = excluded.last_pushed_at"),
                       {owner, table, now});
            }).waitForFinished();
    }
    return result;
}

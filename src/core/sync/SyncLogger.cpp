/*
 * Turns the outcome of one sync run into a block of plain text and appends it to a log file in the
 * documents folder, keeping no state between calls.
 */
#include "core/sync/SyncLogger.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString SyncLogger::logFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/kolvane_logs.txt");
}

QString SyncLogger::buildBlock(const TableResults &results, const std::optional<QString> &error, Clock::TimePoint at,
                              const QStringList &notices)
{
    // The header shows local time, but QDateTime holds only milliseconds, so the fraction comes
    // from the raw count, read as microseconds: a remainder of 5000 gives "005", 123456 gives
    // "123456".
    const QDateTime local = Clock::toDateTime(at).toLocalTime();
    const auto micros = at.time_since_epoch().count() % 1000000;
    const QString fraction = (micros % 1000 == 0)
                                 ? QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'))
                                 : QStringLiteral("%1").arg(micros, 6, 10, QLatin1Char('0'));
    QString block = QStringLiteral("\n--- Sync Session: ") + local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss."))
                    + fraction + QStringLiteral(" ---\n");
    if (error)
        block += QStringLiteral("CRITICAL ERROR: ") + *error + QLatin1Char('\n');
    for (const QString &table : results.tables()) {
        const TableSyncResult r = results.value(table);
        // A table with neither failures nor synced rows gets no line here.
        if (r.failureCount == 0) {
            if (r.successCount > 0)
                block += QStringLiteral("[SUCCESS] Table: %1 | Synced: %2 rows\n").arg(table).arg(r.successCount);
            continue;
        }
        block += QStringLiteral("[FAILED] Table: %1 | Success: %2 | Failures: %3\n")
                     .arg(table)
                     .arg(r.successCount)
                     .arg(r.failureCount);
        for (const QString &e : r.errors)
            block += QStringLiteral("   -> Error: ") + e + QLatin1Char('\n');
    }
    // A second pass over every table, because a record to correct is not counted as a failure: its
    // table may have been skipped above.
    for (const QString &table : results.tables()) {
        for (const RecordToCorrect &record : results.value(table).toCorrect)
            block += QStringLiteral("[TO CORRECT] ") + record.text + QLatin1Char('\n');
    }
    for (const QString &notice : notices)
        block += QStringLiteral("[NOTICE] ") + notice + QLatin1Char('\n');
    block += QString(38, QLatin1Char('-')) + QLatin1Char('\n');
    return block;
}

void SyncLogger::logSyncResult(const TableResults &results, const std::optional<QString> &error,
                               const QStringList &notices)
{
    const QString path = logFilePath();
    // Opening a file for append creates the file but not its folder, so the folder must exist
    // first.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QFile file(path);
    const QByteArray bytes = buildBlock(results, error, Clock::now(), notices).toUtf8();
    // Append keeps the earlier sessions. The length is compared in UTF-8 bytes, not characters,
    // and a short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size()) {
        qWarning().noquote() << QStringLiteral("Could not write log: ") + file.errorString();
        return;
    }
    file.close();
    qInfo().noquote() << QStringLiteral("Log saved to: ") + path;
}

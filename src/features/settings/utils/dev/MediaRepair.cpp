/*
 * Compares the file names stored in the database with the files on disk and downloads those that
 * are absent. run ties the steps together on a long-job thread: it waits for scan on the database
 * worker, then hands each missing file to fetchInto, one after another, and counts the outcomes.
 * Stored values pass safeFileName and isInside before they can become a download key or a target
 * path.
 */
#include "features/settings/utils/dev/MediaRepair.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include "core/database/DatabaseHelper.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/sync/SyncTables.h"
#include "core/utils/AppError.h"
#include "core/utils/LongJobs.h"
#include "core/utils/WholeFile.h"

namespace MediaRepair {

namespace {

// Both paths are made absolute and cleaned, so ".." is resolved before the comparison: under
// "/data/media", "photos/../../x" becomes "/data/x" and is refused. The added "/" keeps
// "/data/media2/x" from passing as inside "/data/media".
bool isInside(const QString &path, const QString &root)
{
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanPath = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    return cleanPath.startsWith(cleanRoot + QLatin1Char('/'));
}

} // namespace

QString safeFileName(const QString &storedValue)
{
    const QString name = SyncTables::baseName(storedValue);
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(u':'))
        return {};
    return name;
}

Scan scan(SqlConnection &connection, const QString &mediaRoot)
{
    Scan result;
    const QDir root(mediaRoot);
    for (const QString &table : {QStringLiteral("students"), QStringLiteral("staff"), QStringLiteral("schools")}) {
        const QList<SyncTables::MediaColumn> columns = SyncTables::mediaColumns(table);
        // Constant text per table: the names come from the fixed list above.
        QString sql = QStringLiteral("SELECT ") + (table == QStringLiteral("schools") ? QStringLiteral("id")
                                                                                     : QStringLiteral("school_id"));
        for (const SyncTables::MediaColumn &column : columns)
            sql += QStringLiteral(", ") + column.column;
        sql += QStringLiteral(" FROM ") + table;
        SqlStatement statement = connection.prepare(sql);
        while (statement.step()) {
            const QString schoolKey = statement.text(0);
            // Result column 0 is the school key, so media column i sits at i + 1.
            for (int i = 0; i < columns.size(); ++i) {
                if (statement.isNull(i + 1))
                    continue;
                const QString name = safeFileName(statement.text(i + 1));
                const QString relative = columns[i].folder + QLatin1Char('/') + name;
                // The empty name needs its own test: "folder/" alone still lies inside the root
                // and would pass isInside.
                if (name.isEmpty() || !isInside(relative, mediaRoot)) {
                    ++result.refused;
                    continue;
                }
                const QString local = root.filePath(relative);
                if (QFileInfo::exists(local))
                    continue;
                // Nothing is fetched during the scan, so two rows of one school naming the same
                // absent file give two entries.
                result.missing.append({schoolKey + QLatin1Char('/') + relative, local});
            }
        }
    }
    return result;
}

bool fetchInto(const Fetch &fetch, const MissingFile &file)
{
    try {
        if (!QDir().mkpath(QFileInfo(file.localPath).absolutePath()))
            return false;
        // Fetching comes before saving, so a failed download writes no file, though its folder may
        // have been made.
        const QByteArray bytes = fetch(file.key);
        WholeFile::save(file.localPath, bytes);
        return true;
    } catch (...) {
        return false;
    }
}

// db is captured by reference and must outlive the returned future's job; mediaRoot is copied and
// fetch is moved in.
QFuture<Result> run(DatabaseHelper &db, const QString &mediaRoot, Fetch fetch)
{
    // The promise form carries our own exception type unchanged to the caller.
    return QtConcurrent::run(longJobThreads(), [&db, mediaRoot, fetch = std::move(fetch)](QPromise<Result> &promise) {
        try {
            // result() blocks this thread until the scan is done and rethrows what it threw. The
            // downloads start after that, outside the database job.
            const Scan found = db.run([mediaRoot](SqlConnection &c) { return scan(c, mediaRoot); }).result();
            Result result;
            // With 2 refused values and 3 missing files of which 1 fails, the result is restored
            // 2, failed 3.
            result.failed = found.refused;
            for (const MissingFile &file : found.missing) {
                if (fetchInto(fetch, file))
                    ++result.restored;
                else
                    ++result.failed;
            }
            promise.addResult(result);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

QString summary(const Result &result)
{
    QString text = QStringLiteral("Repair complete! Restored ") + QString::number(result.restored)
                   + QStringLiteral(" missing files.");
    if (result.failed > 0)
        text += QStringLiteral(" ") + QString::number(result.failed) + QStringLiteral(" could not be fetched.");
    return text;
}

} // namespace MediaRepair

#pragma once

#include <functional>

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>

class DatabaseHelper;
class SqlConnection;

// Brings back photo and document files that the records name but the media
// folder lacks, from the cloud bucket the sync uploads them to. The stored
// values arrive in rows pulled from the cloud, so only a bare file name is
// fetched, and only into a path that stays inside the media folder.
namespace MediaRepair {

// A file a record names that is not on disk.
struct MissingFile {
    QString key;       // object key: school key "/" folder "/" file name
    QString localPath; // where it belongs under the media root
};

struct Scan {
    QList<MissingFile> missing;
    int refused = 0; // values that are no bare file name, or would leave the folder
};

struct Result {
    int restored = 0;
    int failed = 0; // missing files that could not be fetched, refused values included
};

// The file name a stored value names, or empty when it is not a bare file
// name (empty, ".", "..", or holding ":").
QString safeFileName(const QString &storedValue);

// Runs on the database worker: every row of students, staff and schools
// (deleted rows too), each file column checked under mediaRoot.
Scan scan(SqlConnection &connection, const QString &mediaRoot);

// Fetches one object's bytes; throws on failure.
using Fetch = std::function<QByteArray(const QString &key)>;

// Writes one fetched file; false on any failure.
bool fetchInto(const Fetch &fetch, const MissingFile &file);

// The whole run off the UI thread: the scan on the worker, then each missing
// file fetched in turn. Fails only when the scan fails.
QFuture<Result> run(DatabaseHelper &db, const QString &mediaRoot, Fetch fetch);

// "Repair complete! Restored <n> missing files." and, when some could not
// be fetched, " <m> could not be fetched."
QString summary(const Result &result);

} // namespace MediaRepair

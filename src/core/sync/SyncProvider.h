#pragma once

#include <functional>
#include <map>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "core/sync/models/TableSyncResult.h"

class DatabaseHelper;
class SyncRemote;

// The pull and the push of one table between the local database and the
// cloud. Runs on the sync thread: it blocks on the database worker and on
// the remote, so it must never be called on the UI thread.
class SyncProvider {
public:
    SyncProvider(SyncRemote &remote, DatabaseHelper &db);

    void setMediaRootProvider(std::function<QString()> provider) { m_mediaRoot = std::move(provider); }
    // Rows written per database job, and sent per request unless one
    // operation alone has more (it then goes whole in a request of its own).
    void setBatchSize(int rows) { m_batch = rows; }

    // The cloud's rows changed since the table's last complete pull. Never throws.
    TableSyncResult pullTableChanges(const QString &table);

    // Every unsynced row up, with its files, then marked synced. What one
    // operation (one write job) changed goes in one request at the turn of
    // the last of its tables in the push order, with its rows of the earlier
    // tables, which wait for it. Row failures are in the result; a failure of
    // the local query or bookkeeping throws.
    TableSyncResult pushTableChanges(const QString &table);
    // What the pushes so far did in other tables than their own (the rows of
    // an operation's earlier tables), by table, and forgets it.
    QHash<QString, TableSyncResult> takeOtherTables();

    // The bookkeeping time form: UTC, milliseconds, "Z".
    static QString utcStamp(const QDateTime &t);

    // The rows one operation left unsynced (op 0: a row no operation names,
    // written before operations were noted; it goes alone).
    struct PushGroup {
        qint64 op = 0;
        QList<std::pair<QString, qint64>> rows; // table, rowid
    };
    // A table's rows of one request: as stored when read, then in the
    // cloud's form, with what marking and the files need of each (marks).
    struct PushedTable {
        QString table;
        QList<QVariantMap> rows;
        QList<QVariantMap> marks;
    };

private:
    // One request of whole operations; when the cloud refuses it, each
    // operation alone. Marks what went up and forgets those operations.
    void sendRequest(const QList<PushGroup> &groups, const QString &turn, std::map<QString, TableSyncResult> &results,
                     const QString &mediaRoot);
    // The row's files into the bucket; false (and the failure in the row's
    // table's result, or the turn's when the cloud is gone) when one did not go.
    bool uploadFiles(const QString &table, const QVariantMap &row, const QString &mediaRoot, TableSyncResult &result,
                     TableSyncResult &atTurn);

    SyncRemote &m_remote;
    DatabaseHelper &m_db;
    std::function<QString()> m_mediaRoot;
    int m_batch = 500;
    QHash<QString, TableSyncResult> m_otherTables;
};

#pragma once

#include <functional>

#include <QDateTime>
#include <QString>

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
    // Rows written per database job and sent per upsert request.
    void setBatchSize(int rows) { m_batch = rows; }

    // The cloud's rows changed since the table's last complete pull. Never throws.
    TableSyncResult pullTableChanges(const QString &table);

    // Every unsynced row up, with its files, then marked synced. Row failures
    // are in the result; a failure of the local query or bookkeeping throws.
    TableSyncResult pushTableChanges(const QString &table);

    // The bookkeeping time form: UTC, milliseconds, "Z".
    static QString utcStamp(const QDateTime &t);

private:
    SyncRemote &m_remote;
    DatabaseHelper &m_db;
    std::function<QString()> m_mediaRoot;
    int m_batch = 500;
};

#pragma once

#include "core/sync/SyncRemote.h"

class CloudClient;

// The sync's view of the cloud client. The client starts each request on
// its own thread and the answer is awaited here, on the sync thread. Never
// call it on a thread whose loop the client needs while blocked.
class CloudSyncRemote : public SyncRemote {
public:
    explicit CloudSyncRemote(CloudClient *client) : m_client(client) {}

    std::optional<QString> sessionUserId() override;
    RemotePage selectPage(const QString &table, const QList<RemoteFilter> &filters, const QStringList &orderBy,
                          const QVariantList &after) override;
    void upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict,
                bool onlyNew) override;
    void push(const QList<CloudBatch> &batches) override;
    void upload(const QString &path, const QByteArray &bytes) override;

private:
    CloudClient *m_client;
};

#pragma once

#include <QPointer>

#include "core/cloud/CloudClient.h"
#include "core/sync/SyncRemote.h"

// The sync's view of the cloud client. The client starts each request on
// its own thread and the answer is awaited here, on the sync thread. Never
// call it on a thread whose loop the client needs while blocked. The program
// ends its long jobs before the client goes; a call after that fails.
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
    CloudClient &client() const;

    QPointer<CloudClient> m_client;
};

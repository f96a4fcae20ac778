#pragma once

#include "core/sync/SyncRemote.h"

class CloudClient;

// The sync's view of the cloud client. The client lives on the UI thread, so
// each call is handed to that thread and its answer awaited here, on the
// sync thread. Never call it on a thread whose loop the client needs while
// blocked: the UI thread itself is served directly.
class CloudSyncRemote : public SyncRemote {
public:
    explicit CloudSyncRemote(CloudClient *client) : m_client(client) {}

    std::optional<QString> sessionUserId() override;
    QList<QVariantMap> select(const QString &table, const QList<RemoteFilter> &filters, const QString &orderBy) override;
    void upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict) override;
    void upload(const QString &path, const QByteArray &bytes) override;

private:
    CloudClient *m_client;
};

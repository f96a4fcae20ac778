#include "core/sync/CloudSyncRemote.h"

#include "core/cloud/CloudClient.h"

// The client starts each request on its own thread when called from another
// one, and reads the session under its lock, so every call here is direct.

std::optional<QString> CloudSyncRemote::sessionUserId()
{
    const auto user = m_client->currentUser();
    if (!user)
        return std::nullopt;
    return user->id;
}

RemotePage CloudSyncRemote::selectPage(const QString &table, const QList<RemoteFilter> &filters,
                                       const QStringList &orderBy, const QVariantList &after)
{
    CloudQuery query;
    for (const RemoteFilter &f : filters) {
        if (f.greaterThan)
            query.gt(f.column, f.value);
        else
            query.eq(f.column, f.value);
    }
    query.orderBy(orderBy).after(after);
    const CloudPage page = m_client->selectPage(table, query).result();
    return {page.rows, page.more, page.serverTime};
}

void CloudSyncRemote::upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict,
                             bool onlyNew)
{
    m_client->upsert(table, rows, onConflict, onlyNew).waitForFinished();
}

void CloudSyncRemote::push(const QList<CloudBatch> &batches)
{
    m_client->pushRows(batches).waitForFinished();
}

void CloudSyncRemote::upload(const QString &path, const QByteArray &bytes)
{
    m_client->upload(path, bytes).waitForFinished();
}

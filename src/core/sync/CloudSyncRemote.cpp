#include "core/sync/CloudSyncRemote.h"

#include <QThread>

#include "core/cloud/CloudClient.h"

namespace {

// Runs fn on the client's thread and gives back what it returned.
template<class F>
auto onClientThread(CloudClient *client, F fn) -> decltype(fn())
{
    if (QThread::currentThread() == client->thread())
        return fn();
    decltype(fn()) out;
    QMetaObject::invokeMethod(client, [&out, &fn] { out = fn(); }, Qt::BlockingQueuedConnection);
    return out;
}

} // namespace

std::optional<QString> CloudSyncRemote::sessionUserId()
{
    return onClientThread(m_client, [this]() -> std::optional<QString> {
        const auto user = m_client->currentUser();
        if (!user)
            return std::nullopt;
        return user->id;
    });
}

QList<QVariantMap> CloudSyncRemote::select(const QString &table, const QList<RemoteFilter> &filters, const QString &orderBy)
{
    CloudQuery query;
    for (const RemoteFilter &f : filters) {
        if (f.greaterThan)
            query.gt(f.column, f.value);
        else
            query.eq(f.column, f.value);
    }
    query.orderBy(orderBy);
    QFuture<QList<QVariantMap>> future = onClientThread(m_client, [&] { return m_client->select(table, query); });
    return future.result();
}

void CloudSyncRemote::upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict)
{
    QFuture<void> future = onClientThread(m_client, [&] { return m_client->upsert(table, rows, onConflict); });
    future.waitForFinished();
}

void CloudSyncRemote::upload(const QString &path, const QByteArray &bytes)
{
    QFuture<void> future = onClientThread(m_client, [&] { return m_client->upload(path, bytes); });
    future.waitForFinished();
}

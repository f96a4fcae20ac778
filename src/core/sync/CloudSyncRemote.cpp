/*
 * Answers the sync's questions and writes by calling the cloud client and blocking the calling
 * thread until each request ends. client() is the one way to the pointer, so a client that has
 * gone raises an AppError instead of being dereferenced. Writes give no value back; a failure held
 * in the future is thrown again by the wait.
 */
#include "core/sync/CloudSyncRemote.h"

#include "core/cloud/CloudClient.h"
#include "core/utils/AppError.h"

// The client starts each request on its own thread when called from another
// one, and reads the session under its lock, so every call here is direct.

CloudClient &CloudSyncRemote::client() const
{
    // QPointer turns null by itself when the client object is destroyed, so this test sees a
    // client deleted elsewhere.
    if (!m_client)
        throw AppError(QStringLiteral("The cloud client is gone: the program is closing."));
    return *m_client;
}

std::optional<QString> CloudSyncRemote::sessionUserId()
{
    const auto user = client().currentUser();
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
    // Filters add up on the one query, and result() blocks until the page is here.
    const CloudPage page = client().selectPage(table, query).result();
    return {page.rows, page.more, page.serverTime};
}

void CloudSyncRemote::upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict,
                             bool onlyNew)
{
    client().upsert(table, rows, onConflict, onlyNew).waitForFinished();
}

void CloudSyncRemote::push(const QList<CloudBatch> &batches)
{
    client().pushRows(batches).waitForFinished();
}

void CloudSyncRemote::upload(const QString &path, const QByteArray &bytes)
{
    client().upload(path, bytes).waitForFinished();
}

#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "core/cloud/CloudBatch.h"

// One condition of a cloud select: equality, or a time column later than a time.
struct RemoteFilter {
    QString column;
    bool greaterThan = false;
    QVariant value;
};

// One page of a select, and whether more rows match after it.
struct RemotePage {
    QList<QVariantMap> rows;
    bool more = false;
    // The cloud's clock when it answered; invalid when it did not say.
    QDateTime serverTime;
};

// The cloud service as the sync sees it. Every call blocks and is made from
// the sync thread, never the UI thread; a failure throws AppError, a
// CloudError of kind NoConnection when the cloud could not be reached or did
// not answer in time.
class SyncRemote {
public:
    virtual ~SyncRemote() = default;

    // The signed-in user's cloud id; none without a session.
    virtual std::optional<QString> sessionUserId() = 0;
    // The next page of matching rows ordered by the columns (together
    // unique), starting after the given values of them (empty: from the first).
    virtual RemotePage selectPage(const QString &table, const QList<RemoteFilter> &filters,
                                  const QStringList &orderBy, const QVariantList &after) = 0;
    // Insert or update by key, applied whole or not at all; with onlyNew a
    // row whose key the cloud holds is left as the cloud has it.
    virtual void upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict,
                        bool onlyNew) = 0;
    // The batches in one request, applied in their order as one: all of
    // them or none.
    virtual void push(const QList<CloudBatch> &batches) = 0;
    // Stores the bytes under the bucket path, replacing any object there.
    virtual void upload(const QString &path, const QByteArray &bytes) = 0;
};

#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// One condition of a cloud select: equality, or updated_at later than a time.
struct RemoteFilter {
    QString column;
    bool greaterThan = false;
    QVariant value;
};

// The cloud service as the sync sees it. Every call blocks and is made from
// the sync thread, never the UI thread; a failure throws AppError.
class SyncRemote {
public:
    virtual ~SyncRemote() = default;

    // The signed-in user's cloud id; none without a session.
    virtual std::optional<QString> sessionUserId() = 0;
    // Every matching row, however many pages the service needs.
    virtual QList<QVariantMap> select(const QString &table, const QList<RemoteFilter> &filters,
                                      const QString &orderBy) = 0;
    // Insert or update by key, applied whole or not at all.
    virtual void upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict) = 0;
    // Stores the bytes under the bucket path, replacing any object there.
    virtual void upload(const QString &path, const QByteArray &bytes) = 0;
};

#pragma once

#include <functional>
#include <mutex>

#include <QDateTime>
#include <QHash>
#include <QMap>

#include "core/sync/SyncRemote.h"
#include "core/utils/AppError.h"

// An in-memory cloud for the sync engine: tables of rows keyed as the
// service keys them, a bucket, and switches that make requests fail.
// Called from the sync thread; the test reads it once the run is over.
class FakeRemote : public SyncRemote {
public:
    std::optional<QString> user = QStringLiteral("u-principal");
    int failEvery = 0;          // every n-th request fails
    int requests = 0;
    int selects = 0;
    std::function<bool(const QString &table, const QVariantMap &row)> rejectRow; // the service refuses such rows
    std::function<void(const QString &table, const QList<QVariantMap> &rows)> onUpsert;
    std::function<bool(const QString &path)> failUpload;
    QHash<QString, QMap<QString, QVariantMap>> tables;
    QHash<QString, QByteArray> bucket;

    static QString keyOf(const QVariantMap &row, const QStringList &keys)
    {
        QStringList parts;
        for (const QString &k : keys)
            parts << row.value(k).toString();
        return parts.join(QLatin1Char('|'));
    }

    void put(const QString &table, const QVariantMap &row, const QStringList &keys = {QStringLiteral("id")})
    {
        tables[table][keyOf(row, keys)] = row;
    }

    std::optional<QString> sessionUserId() override { return user; }

    QList<QVariantMap> select(const QString &table, const QList<RemoteFilter> &filters, const QString &) override
    {
        std::lock_guard lock(m_mutex);
        tick();
        ++selects;
        QList<QVariantMap> out;
        for (const QVariantMap &row : tables.value(table)) {
            bool keep = true;
            for (const RemoteFilter &f : filters) {
                if (f.greaterThan)
                    keep = keep && utc(row.value(f.column).toString()) > utc(f.value.toString());
                else
                    keep = keep && row.value(f.column).toString() == f.value.toString();
            }
            if (keep)
                out << row;
        }
        return out;
    }

    void upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict) override
    {
        if (onUpsert)
            onUpsert(table, rows);
        std::lock_guard lock(m_mutex);
        tick();
        for (const QVariantMap &row : rows) {
            if (rejectRow && rejectRow(table, row))
                throw AppError(QStringLiteral("row refused by the service"));
        }
        for (const QVariantMap &row : rows) {
            QVariantMap &stored = tables[table][keyOf(row, onConflict)];
            for (auto it = row.begin(); it != row.end(); ++it)
                stored[it.key()] = it.value();
        }
    }

    void upload(const QString &path, const QByteArray &bytes) override
    {
        std::lock_guard lock(m_mutex);
        tick();
        if (failUpload && failUpload(path))
            throw AppError(QStringLiteral("storage refused the object"));
        bucket[path] = bytes;
    }

private:
    void tick()
    {
        ++requests;
        if (failEvery > 0 && requests % failEvery == 0)
            throw AppError(QStringLiteral("Injected failure"));
    }
    static QDateTime utc(const QString &text)
    {
        QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!text.endsWith(QLatin1Char('Z')))
            t.setTimeSpec(Qt::UTC);
        return t;
    }
    std::mutex m_mutex;
};

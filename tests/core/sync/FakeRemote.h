/*
 * Plays the cloud side of a sync in memory, so that tests can script failures and see what was
 * sent. Each request locks the mutex and passes through tick(), which counts it and may throw
 * before any data changes. Writes are merged into rows by key and stamped with an arrival time;
 * selectPage filters, sorts and pages those rows with the same compare(). The public fields are
 * not locked on their own, so a test sets them before the run and reads them after it.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>

#include <QDateTime>
#include <QHash>
#include <QMap>

#include "core/sync/SyncRemote.h"
#include "core/cloud/CloudError.h"
#include "core/utils/AppError.h"

// An in-memory cloud for the sync engine: tables of rows keyed as the
// service keys them, a bucket, and switches that make requests fail.
// Called from the sync thread; the test reads it once the run is over.
class FakeRemote : public SyncRemote {
public:
    std::optional<QString> user = QStringLiteral("u-principal");
    // Zero turns this off. With 3, requests 3, 6 and 9 fail, and since a retry counts as a new
    // request, the retry of number 3 is number 4 and goes through.
    int failEvery = 0;          // every n-th request fails
    int requests = 0;
    int selects = 0;
    std::function<bool(const QString &table, const QVariantMap &row)> rejectRow; // the service refuses such rows
    QString rejectMessage = QStringLiteral("row refused by the service");        // in these words
    std::function<void(const QString &table, const QList<QVariantMap> &rows)> onUpsert; // also each batch of a push
    std::function<void(const QList<CloudBatch> &batches)> onPushed;                     // after a push is stored
    int pushes = 0;
    std::function<bool(const QString &path)> failUpload;
    QHash<QString, QMap<QString, QVariantMap>> tables;
    QHash<QString, QByteArray> bucket;
    int pageSize = 1000;                                 // the service's row cap
    qint64 arrivalStepMs = 1;                            // the cloud clock's advance per write
    std::function<void(const QString &table)> onPage;   // after each page is read
    // Left empty, an injected failure is a plain AppError; set, it is a CloudError of this kind.
    std::optional<CloudError::Kind> failAs;              // how injected failures fail
    std::optional<qint64> serverAheadMs;                 // the cloud's clock against the real one; none: no Date given
    int rowsServed = 0;                                  // rows every select has answered

    // The values are joined in the order of keys, so a row with S1 and 2024 is stored under
    // "S1|2024". A column the row lacks adds an empty part.
    static QString keyOf(const QVariantMap &row, const QStringList &keys)
    {
        QStringList parts;
        for (const QString &k : keys)
            parts << row.value(k).toString();
        return parts.join(QLatin1Char('|'));
    }

    // Stored as the service stores it: stamped with the cloud's arrival time.
    void put(const QString &table, const QVariantMap &row, const QStringList &keys = {QStringLiteral("id")})
    {
        // Replaces the whole row, where upsert merges into it. No lock is taken, no request is
        // counted and no hook runs, so this can be called from onPage, which runs with the mutex
        // held.
        QVariantMap stored = row;
        stored[QStringLiteral("arrived_at")] = nextArrival();
        tables[table][keyOf(row, keys)] = stored;
    }

    std::optional<QString> sessionUserId() override { return user; }

    RemotePage selectPage(const QString &table, const QList<RemoteFilter> &filters, const QStringList &orderBy,
                          const QVariantList &after) override
    {
        std::lock_guard lock(m_mutex);
        // Comes before the select is counted, so an injected failure raises requests but not
        // selects.
        tick();
        ++selects;
        QList<QVariantMap> out;
        for (const QVariantMap &row : tables.value(table)) {
            bool keep = true;
            for (const RemoteFilter &f : filters) {
                // A greater-than filter compares both sides as points in time, whatever the
                // column; the other filters compare text.
                if (f.greaterThan)
                    keep = keep && utc(row.value(f.column).toString()) > utc(f.value.toString());
                else
                    keep = keep && row.value(f.column).toString() == f.value.toString();
            }
            // after holds the previous page's last values for the orderBy columns. Rows must come
            // strictly after them, so rows that tie on all these columns could be skipped at a
            // page boundary; the order needs a column that tells them apart.
            if (keep && !after.isEmpty())
                keep = compare(row, orderBy, after) > 0;
            if (keep)
                out << row;
        }
        // Uses the same compare() as the cursor above, so that sorting and continuing agree on the
        // order.
        std::sort(out.begin(), out.end(), [&](const QVariantMap &a, const QVariantMap &b) {
            QVariantList bValues;
            for (const QString &c : orderBy)
                bValues << b.value(c);
            return compare(a, orderBy, bValues) < 0;
        });
        RemotePage page;
        page.rows = out.mid(0, pageSize);
        // With 2,500 matching rows and a page size of 1,000 the pages hold 1,000, 1,000 and 500
        // rows, and more is true, true, false. Exactly 1,000 rows give false at once.
        page.more = out.size() > pageSize;
        rowsServed += int(page.rows.size());
        if (serverAheadMs)
            page.serverTime = QDateTime::currentDateTimeUtc().addMSecs(*serverAheadMs);
        // The page is already copied, so rows added by the hook can show up on a later page but
        // not on this one. The mutex is held and not recursive: a hook that sent a request from
        // here would block forever.
        if (onPage)
            onPage(table);
        return page;
    }

    void upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict, bool onlyNew) override
    {
        // Called before the lock and the failure check, so the hook also sees attempts that then
        // fail.
        if (onUpsert)
            onUpsert(table, rows);
        std::lock_guard lock(m_mutex);
        tick();
        // All rows are checked before the first is stored, so one refused row leaves the table as
        // it was.
        for (const QVariantMap &row : rows) {
            if (rejectRow && rejectRow(table, row))
                throw AppError(rejectMessage);
        }
        // One stamp for the whole call. Its rows tie on arrived_at, and a reader that pages by
        // that column needs a second one to separate them.
        const QString arrival = nextArrival();
        for (const QVariantMap &row : rows) {
            if (onlyNew && tables[table].contains(keyOf(row, onConflict)))
                continue;
            // Columns that were not sent keep their stored values: sending {id, name} over {id,
            // name, phone} leaves phone alone.
            QVariantMap &stored = tables[table][keyOf(row, onConflict)];
            for (auto it = row.begin(); it != row.end(); ++it)
                stored[it.key()] = it.value();
            stored[QStringLiteral("arrived_at")] = arrival;
        }
    }

    // One request: every batch checked before any is stored.
    void push(const QList<CloudBatch> &batches) override
    {
        for (const CloudBatch &b : batches) {
            if (onUpsert)
                onUpsert(b.table, b.rows);
        }
        std::lock_guard lock(m_mutex);
        tick();
        ++pushes;
        for (const CloudBatch &b : batches) {
            for (const QVariantMap &row : b.rows) {
                if (rejectRow && rejectRow(b.table, row))
                    throw AppError(rejectMessage);
            }
        }
        // Shared by all batches, so rows of different tables in one push arrive at the same
        // instant.
        const QString arrival = nextArrival();
        for (const CloudBatch &b : batches) {
            for (const QVariantMap &row : b.rows) {
                // Rows stored earlier in this same push count as existing too, so of two new rows
                // with one key the first is kept.
                if (b.onlyNew && tables[b.table].contains(keyOf(row, b.onConflict)))
                    continue;
                QVariantMap &stored = tables[b.table][keyOf(row, b.onConflict)];
                for (auto it = row.begin(); it != row.end(); ++it)
                    stored[it.key()] = it.value();
                stored[QStringLiteral("arrived_at")] = arrival;
            }
        }
        // Reached only when everything was stored. The mutex is still held, as for onPage.
        if (onPushed)
            onPushed(batches);
    }

    void upload(const QString &path, const QByteArray &bytes) override
    {
        std::lock_guard lock(m_mutex);
        tick();
        // A refused upload has been counted as a request but leaves the bucket unchanged.
        if (failUpload && failUpload(path))
            throw AppError(QStringLiteral("storage refused the object"));
        bucket[path] = bytes;
    }

private:
    // Expects the mutex to be held by the caller, since it changes the request counter.
    void tick()
    {
        ++requests;
        if (failEvery > 0 && requests % failEvery == 0) {
            if (failAs)
                throw CloudError(*failAs, QStringLiteral("Injected failure"));
            throw AppError(QStringLiteral("Injected failure"));
        }
    }
    // The cloud's own clock: a millisecond further at every write.
    QString nextArrival()
    {
        // Follows the real clock but does not fall behind the last stamp. After 5000 with a step
        // of 1, a real time of 4990 gives 5001 and one of 6000 gives 6000. A step of 0 lets two
        // writes within a millisecond share a stamp.
        m_arrivalMs = std::max(m_arrivalMs + arrivalStepMs, QDateTime::currentMSecsSinceEpoch());
        return QDateTime::fromMSecsSinceEpoch(m_arrivalMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz+00:00"));
    }
    // Negative, zero or positive as the row sorts before, with or after the values; the first
    // differing column decides. arrived_at is compared as a time because the same instant can be
    // written with Z or with +00:00, which differ as text.
    static int compare(const QVariantMap &row, const QStringList &columns, const QVariantList &values)
    {
        for (qsizetype i = 0; i < columns.size() && i < values.size(); ++i) {
            const QString a = row.value(columns[i]).toString();
            const QString b = values[i].toString();
            const int c = columns[i] == QStringLiteral("arrived_at") ? (utc(a) < utc(b) ? -1 : utc(b) < utc(a) ? 1 : 0)
                                                                     : QString::compare(a, b);
            if (c != 0)
                return c;
        }
        return 0;
    }
    // A text without a zone would otherwise count as local time, and results would depend on the
    // machine's time zone.
    static QDateTime utc(const QString &text)
    {
        QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!text.endsWith(QLatin1Char('Z')))
            t.setTimeSpec(Qt::UTC);
        return t;
    }
    std::mutex m_mutex;
    // The last stamp given, in milliseconds since 1970. Starting from 0, the first write takes the
    // real time.
    qint64 m_arrivalMs = 0;
};

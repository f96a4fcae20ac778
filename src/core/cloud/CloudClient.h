#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include "core/cloud/CloudBatch.h"
#include "core/cloud/CloudError.h"
#include "core/cloud/CloudSession.h"

class HttpTransport;
class SessionStore;

// Filters of a table select: every filter must hold (AND). Column names are
// plain identifiers; values are sent as text (booleans as true/false).
class CloudQuery {
public:
    struct Filter {
        QString column;
        QString op; // "eq" or "gt"
        QVariant value;
    };

    CloudQuery &eq(const QString &column, const QVariant &value);
    // For updated_at the service compares as timestamptz: a value without a
    // zone is read as UTC, one with a zone ("+05:45", "Z") is honoured.
    CloudQuery &gt(const QString &column, const QVariant &value);
    // The column the pages are ordered by; it must be unique within the
    // filtered rows (the default "id"; "doc_type" for document_settings).
    CloudQuery &orderBy(const QString &column);
    // Ordered by these columns in turn; together they must be unique.
    CloudQuery &orderBy(const QStringList &columns);
    // Only rows after these values of the order columns, in that order
    // (keyset paging: a row written meanwhile never shifts a page).
    CloudQuery &after(const QVariantList &values);
    // The select list, "*" by default.
    CloudQuery &columns(const QString &list);

    const QList<Filter> &filters() const { return m_filters; }
    const QStringList &order() const { return m_order; }
    const QVariantList &afterValues() const { return m_after; }
    const QString &columnList() const { return m_columns; }

private:
    QList<Filter> m_filters;
    QStringList m_order = {QStringLiteral("id")};
    QVariantList m_after;
    QString m_columns = QStringLiteral("*");
};

// One answer of a paged select: the rows, and whether more may match
// (false only once a page came back empty).
struct CloudPage {
    QList<QVariantMap> rows;
    bool more = false;
    // The service's clock when it answered (its Date header); invalid when it gave none.
    QDateTime serverTime;
};

// The client of the cloud service (auth, tables, storage) over its HTTP
// protocol: every request carries the `apikey` header, and the signed-in
// session's bearer token (the public key's when signed out).
//
// Every call is asynchronous and returns a QFuture that finishes on the UI
// thread; continue with `onUi(future).then(whileAlive(this, ...))` and the
// same for `.onFailed` (core/utils/UiFuture.h). A
// failure is a CloudError (an AppError) of one of three kinds: no
// connection, auth refusal (the service's own message), other.
//
//   // sign-in (AuthService)
//   onUi(cloud->signInWithPassword(email, password))
//       .then(whileAlive(this, [=](const CloudSession &s) {
//           return cloud->selectOne(u"profiles"_s, CloudQuery().eq(u"id"_s, s.user.id)); }))
//       .unwrap() ...
//   cloud->signOut();                      // local session gone at once
//
//   // first-run screen
//   cloud->selectOne(u"schools"_s, CloudQuery().eq(u"id"_s, schoolKey));
//   cloud->select(u"document_settings"_s,
//                 CloudQuery().eq(u"school_id"_s, schoolKey).orderBy(u"doc_type"_s));
//
//   // sync: rows that reached the cloud after the cursor, a page at a time
//   cloud->selectPage(table, CloudQuery().eq(u"school_id"_s, key).gt(u"arrived_at"_s, cursor)
//                                .orderBy({u"arrived_at"_s, u"id"_s}).after({lastArrival, lastId}));
//   cloud->upsert(table, rows);                        // key column "id"
//   cloud->upsert(u"document_settings"_s, rows, {u"doc_type"_s, u"school_id"_s});
//   cloud->pushRows({{u"fee_invoices"_s, invoices, {u"id"_s}}, {u"fee_transactions"_s, payment, {u"id"_s}}});
//   cloud->upload(key + u"/profiles/"_s + fileName, bytes);
//   cloud->download(key + u"/profiles/"_s + fileName);
//
// The access token is refreshed before it expires: by a timer while the
// program runs (Options::autoRefresh), and in any case before a call that
// would otherwise send an expired token; a call answered 401 is retried once
// after a refresh. A refresh the auth service refuses ends the session (the
// stored copy is removed and sessionChanged() fires).
//
// Lives on the UI thread. Another thread (the sync) may call in too: the
// request is started on the client's thread and the caller may block on
// the returned future (`future.result()`), as long as the UI thread is not
// itself waiting for that caller.
class CloudClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString url;     // SUPABASE_URL, e.g. "https://xyz.supabase.co"
        QString anonKey; // SUPABASE_ANON_KEY
        // A request with no answer for this long fails as "no connection".
        int timeoutMs = 30000;
        // Rows asked for per page; the service may answer fewer (its row cap),
        // the select then simply asks for more pages.
        int pageSize = 1000;
        // Refresh the access token by timer shortly before it expires.
        bool autoRefresh = true;
        QString bucket = QStringLiteral("student-media");
        // The clock a token's lifetime is measured on: one that never jumps,
        // whatever the office's wall clock does. Tests may script it.
        std::function<std::chrono::steady_clock::time_point()> steadyClock = &std::chrono::steady_clock::now;
    };

    // The store is not owned and must outlive the client; null keeps the
    // session in memory only.
    CloudClient(Options options, SessionStore *store, QObject *parent = nullptr);
    ~CloudClient() override;

    const Options &options() const { return m_options; }

    // Loads the stored session, if any, and finishes; an expired one is then
    // refreshed in the background. Never fails.
    QFuture<void> initialize();

    // ---- auth ----
    // POST /auth/v1/token?grant_type=password. The new session becomes the
    // current one and is stored. A wrong password or unknown user fails with
    // Kind::Auth and the service's message ("Invalid login credentials").
    QFuture<CloudSession> signInWithPassword(const QString &email, const QString &password);
    // POST /auth/v1/token?grant_type=refresh_token, now. Concurrent callers share one refresh.
    QFuture<CloudSession> refreshSession();
    // POST /auth/v1/logout. The local and the stored session are gone when
    // this returns; the future fails only to report that the service could
    // not be told (its refresh token then lapses on its own).
    QFuture<void> signOut();
    // The program is ending: every request waiting for its answer fails now
    // (Kind::NoConnection, "The program is closing."), as does every later
    // one, so a long job waiting on the cloud ends at once rather than at the
    // timeout. UI thread.
    void endRequests();

    // Both safe to read from any thread.
    std::optional<CloudSession> currentSession() const;
    std::optional<CloudUser> currentUser() const;

    // ---- tables (/rest/v1/<table>) ----
    // Every row matching the query, in query order, fetched page by page
    // until the service has none left.
    QFuture<QList<QVariantMap>> select(const QString &table, const CloudQuery &query = {});
    // One page of the matching rows in query order, as many as the service
    // gives at once; ask again with after() set to the last row's order values.
    QFuture<CloudPage> selectPage(const QString &table, const CloudQuery &query);
    // The first matching row, or none.
    QFuture<std::optional<QVariantMap>> selectOne(const QString &table, const CloudQuery &query);
    // Inserts the rows, or updates the columns they carry where a row with the
    // same key exists (Prefer: resolution=merge-duplicates). The key is the
    // table's primary key unless onConflict names other unique columns. One
    // request for all rows, applied whole or not at all; every row must carry
    // the same columns. An empty list sends nothing. With onlyNew, a row whose
    // key exists is left as stored (Prefer: resolution=ignore-duplicates).
    QFuture<void> upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict = {},
                         bool onlyNew = false);
    // The batches in one request (POST /rest/v1/rpc/push_rows), applied in
    // their order in one transaction under the same rules as upsert: all of
    // them or none. Batches without rows are left out; none left sends nothing.
    QFuture<void> pushRows(const QList<CloudBatch> &batches);

    // ---- storage (bucket Options::bucket) ----
    // Stores the bytes under the object path ("<school>/<folder>/<file>"),
    // replacing any object there (x-upsert: true), cache-control 3600 s.
    QFuture<void> upload(const QString &path, const QByteArray &bytes,
                         const QString &contentType = QStringLiteral("application/octet-stream"));
    // The object's bytes; a missing object fails with Kind::Other.
    QFuture<QByteArray> download(const QString &path);

signals:
    // Signed in, token refreshed, signed out (also when a refresh was refused).
    void sessionChanged();

private:
    enum class Service { Auth, Rest, Storage };
    struct Request {
        QByteArray method;
        QString path;  // already encoded, from the service root ("/rest/v1/...")
        QString query; // already encoded, without '?'
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        Service service = Service::Rest;
        bool useSession = true;  // bearer of the current session, refreshed as needed
        QString bearerOverride;  // sent instead when set
    };
    struct Response {
        int status = 0;
        QByteArray body;
        QByteArray contentRange;
        QByteArray date;
    };
    using Done = std::function<void(const Response &)>;
    using Failed = std::function<void(const CloudError &)>;
    using RefreshWaiter = std::function<void(const CloudError *error)>;

    void call(const Request &request, Done done, Failed failed, bool retried = false);
    void send(const Request &request, Done done, Failed failed, bool retried);
    void withFreshToken(RefreshWaiter waiter);
    void startRefresh();
    void finishRefresh(const CloudError *error);
    void setSession(const CloudSession &session);
    void clearSession();
    void scheduleRefresh();
    bool tokenNeedsRefresh() const;
    // When the session's token is due for a refresh, from `lifetime` seconds
    // of it left now.
    void measureExpiry(qint64 lifetime);
    static bool isValidQuery(const QString &table, const CloudQuery &query);
    // The query's parameters; after the page's last row, `level` is the
    // order column bounded from below (those before it held equal).
    static QStringList queryParts(const CloudQuery &query, qsizetype level);
    // One keyset page, from `level` down to the first column until a step has rows.
    void keysetPage(const QString &table, const CloudQuery &query, qsizetype level,
                    std::shared_ptr<QPromise<CloudPage>> promise);
    void selectPage(const QString &table, const CloudQuery &query, qint64 offset,
                    std::shared_ptr<QList<QVariantMap>> rows, std::shared_ptr<QPromise<QList<QVariantMap>>> promise);
    // The request for one object of the bucket; none when the name could leave it.
    std::optional<Request> storageRequest(const QByteArray &method, const QString &path) const;
    bool isOwnerThread() const;
    template<class R, class F>
    QFuture<R> onOwnerThread(F start);

    Options m_options;
    SessionStore *m_store;
    HttpTransport *m_transport = nullptr; // made at the first request
    mutable QMutex m_sessionMutex; // guards m_session against readers on other threads
    std::optional<CloudSession> m_session;
    std::chrono::steady_clock::time_point m_refreshDue;
    QTimer m_refreshTimer;
    bool m_refreshing = false;
    std::vector<RefreshWaiter> m_refreshWaiters;
    // Each sent request's failure, until its answer comes.
    QHash<quint64, Failed> m_waiting;
    quint64 m_lastRequest = 0;
    bool m_ended = false;
};

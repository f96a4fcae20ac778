/*
 * Talks to the cloud service over HTTP: sign-in and token refresh, table reads and writes, stored
 * objects. The request methods move to the client's own thread, check their names, build a Request
 * and return a future that the callbacks finish. Requests made with the session go through call(),
 * which waits for a new token when the present one is due, and then through send(), which builds
 * the headers, gives the exchange to the transport and sorts the answer into done or failed. One
 * refresh serves all requests waiting for it. The session is written under a mutex, so other
 * threads may read a copy.
 */
#include "core/cloud/CloudClient.h"

#include <algorithm>
#include <chrono>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include "core/cloud/HttpModule.h"
#include "core/cloud/SessionStore.h"
#include "core/utils/Clock.h"
#include "core/utils/WhileAlive.h"

namespace {

// The kind matters: startRefresh drops the session on Auth only, so a refresh cut short by closing
// fails as NoConnection and leaves the stored session in place.
CloudError closingError()
{
    return CloudError(CloudError::Kind::NoConnection, QStringLiteral("The program is closing."));
}

// An HTTP Date header ("Tue, 15 Dec 2026 04:05:00 GMT"), always UTC; invalid when absent or unreadable.
QDateTime httpDate(const QByteArray &header)
{
    // GMT is literal text in the pattern, so the time is first read as local. Changing the spec
    // keeps the digits and only marks them UTC: 04:05:00 stays 04:05:00, whatever the computer's
    // zone. The C locale is needed because the header's day and month names are English.
    QDateTime t = QLocale::c().toDateTime(QString::fromLatin1(header).trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (t.isValid())
        t.setTimeSpec(Qt::UTC);
    return t;
}


// Wall-clock seconds, for reading sessions and comparing with their expiresAt. The moment of the
// next refresh is kept on the steady clock instead, see measureExpiry.
qint64 nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count();
}

// Table and column names are put into paths and queries without encoding, so they must pass this
// first. "student_id" passes; "2nd", "a.b", "a b" and an empty name do not.
bool isIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// Encodes the UTF-8 bytes of everything but letters, digits and "-._~". Thus "A&B+1" becomes
// "A%26B%2B1": the "&" cannot start another query part and the "+" cannot be read as a space.
QString encode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The text of a filter value before percent-encoding. A date and time comes out in UTC with its
// mark, such as 2025-01-12T10:15:00.000Z.
QString filterText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs); // a zone-less local time would read as UTC
    return value.toString();
}

// Each segment encoded on its own, so a name cannot climb out of the bucket.
std::optional<QString> objectPath(const QString &path)
{
    // "photos/a b.png" becomes "photos/a%20b.png". An empty path, a leading, trailing or doubled
    // slash gives an empty segment, and so no path at all.
    QStringList parts;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
        parts << encode(segment);
    }
    return parts.join(QLatin1Char('/'));
}

CloudError invalidObjectName(const QString &path)
{
    return CloudError(CloudError::Kind::Other, QStringLiteral("Invalid storage object name: %1").arg(path));
}

// The readable part of a service error body: auth answers carry "msg" or
// "error_description", the table and storage services "message".
std::pair<QString, QString> serviceMessage(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        QString code = o.value(QStringLiteral("error_code")).toString();
        if (code.isEmpty()) {
            // "code" may also be a number, such as the HTTP status repeated; only a text is taken
            // as an error code.
            const QJsonValue c = o.value(QStringLiteral("code"));
            code = c.isString() ? c.toString() : QString();
        }
        // The order decides when several are present: "error_description" comes before "error",
        // which in OAuth answers is a short code and not a sentence.
        for (const char *key : {"msg", "message", "error_description", "error"}) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isString() && !v.toString().isEmpty())
                return {v.toString(), code};
        }
        return {QString(), code};
    }
    // Not a JSON object, for example an HTML page from a proxy: its first 300 bytes serve as the
    // message, which keeps a whole page out of the error text.
    return {QString::fromUtf8(body.left(300)).trimmed(), QString()};
}

// QJsonValue turns a JSON null into a valid QVariant holding nullptr. Here it becomes an invalid
// one, so a column without a value can be told by isValid().
QVariant toVariant(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return QVariant();
    return value.toVariant();
}

QVariantMap toRow(const QJsonObject &object)
{
    // A null column keeps its key in the row, with an invalid value, so it can be told from a
    // column that was not selected.
    QVariantMap row;
    for (auto it = object.begin(); it != object.end(); ++it)
        row.insert(it.key(), toVariant(it.value()));
    return row;
}

// "0-999/2500" gives 2500; "*" (count unknown) gives -1.
qint64 totalFromContentRange(const QByteArray &header)
{
    // A missing header has no slash and also gives -1, which selectPage takes as "total unknown"
    // and reads on until an empty page.
    const qsizetype slash = header.indexOf('/');
    if (slash < 0)
        return -1;
    bool ok = false;
    const qint64 total = header.mid(slash + 1).trimmed().toLongLong(&ok);
    return ok ? total : -1;
}

// QPromise can be moved but not copied, while the success and the failure callback both need it,
// so they share one. Each path through a request has to finish it, or whoever waits on the future
// is not told the result.
template<class T>
std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

// The exception is set before finish(), since a finished promise takes no more results or
// exceptions.
template<class T>
void fail(const std::shared_ptr<QPromise<T>> &promise, const CloudError &error)
{
    promise->setException(std::make_exception_ptr(error));
    promise->finish();
}

} // namespace

// ---- CloudQuery ----

CloudQuery &CloudQuery::eq(const QString &column, const QVariant &value)
{
    // Filters add up, and a row must meet all of them. An invalid or null value is allowed here:
    // queryParts writes it as "is null".
    m_filters.append({column, QStringLiteral("eq"), value});
    return *this;
}

CloudQuery &CloudQuery::gt(const QString &column, const QVariant &value)
{
    m_filters.append({column, QStringLiteral("gt"), value});
    return *this;
}

CloudQuery &CloudQuery::orderBy(const QString &column)
{
    // Replaces any order set earlier, unlike the filters, which accumulate. Reads need at least
    // one order column, see isValidQuery.
    m_order = {column};
    return *this;
}

CloudQuery &CloudQuery::orderBy(const QStringList &columns)
{
    m_order = columns;
    return *this;
}

CloudQuery &CloudQuery::after(const QVariantList &values)
{
    // The key of the last row already read, value by value in the order of the orderBy columns.
    // There may be fewer values than columns but not more.
    m_after = values;
    return *this;
}

CloudQuery &CloudQuery::columns(const QString &list)
{
    // Goes into the query encoded but is not checked as an identifier, since it is a list and not
    // one name.
    m_columns = list;
    return *this;
}

// ---- CloudClient ----

CloudClient::CloudClient(Options options, SessionStore *store, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_store(store)
{
    while (m_options.url.endsWith(QLatin1Char('/')))
        m_options.url.chop(1);
    m_refreshTimer.setSingleShot(true);
    // Single shot: each new session arms the timer again through scheduleRefresh. The session is
    // checked again on firing, as there is nothing to refresh after a sign-out.
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (!m_session)
            return;
        withFreshToken([this](const CloudError *error) {
            // Offline: keep the session and try again a little later.
            if (error && error->kind() == CloudError::Kind::NoConnection && m_session && m_options.autoRefresh)
                m_refreshTimer.start(30000);
        });
    });
}

CloudClient::~CloudClient() = default;

// Another thread (the sync) may call in: the request is started on the
// client's own thread, and the caller may block on the future it gets.
template<class R, class F>
QFuture<R> CloudClient::onOwnerThread(F start)
{
    // Blocks only until the request has been started and its future handed back, not until the
    // answer comes. That is why start may be captured by reference. The owner thread's event loop
    // must be running, or the caller waits on.
    QFuture<R> future;
    QMetaObject::invokeMethod(this, [&future, &start] { future = start(); }, Qt::BlockingQueuedConnection);
    return future;
}

// Every request method asks this before using onOwnerThread: a blocking queued call to one's own
// thread would wait for itself forever.
bool CloudClient::isOwnerThread() const
{
    return QThread::currentThread() == thread();
}

QFuture<void> CloudClient::initialize()
{
    if (!isOwnerThread())
        return onOwnerThread<void>([this] { return initialize(); });
    auto promise = startedPromise<void>();
    // Without a store there is nothing to restore, and the client starts signed out.
    if (!m_store) {
        promise->finish();
        return promise->future();
    }
    onUi(m_store->initialize())
        .then(whileAlive(this, [this] { return m_store->accessToken(); }))
        .unwrap()
        .then(whileAlive(this,
              [this, promise](const std::optional<QString> &stored) {
                  if (stored) {
                      const QJsonObject json = QJsonDocument::fromJson(stored->toUtf8()).object();
                      // The stored session is set here directly and not through setSession, which
                      // would write it back to the store and count its whole lifetime as still
                      // ahead. For a lifetime of 3600 s with 1000 s left, the refresh falls due in
                      // 940 s. A clock hours ahead gives a negative rest, bounded to 0, so the
                      // token is refreshed at once; a clock hours behind is bounded to 3600.
                      if (auto session = CloudSession::fromJson(json, nowSeconds())) {
                          {
                              QMutexLocker lock(&m_sessionMutex);
                              m_session = session;
                          }
                          // How long a stored token has left is known only
                          // by the wall clock; trusted no further than its
                          // lifetime, and a 401 still ends a wrong guess.
                          measureExpiry(qBound<qint64>(0, session->expiresAt - nowSeconds(), session->expiresIn));
                          emit sessionChanged();
                          if (tokenNeedsRefresh())
                              withFreshToken([](const CloudError *) {});
                          else
                              scheduleRefresh();
                      }
                  }
                  // The future finishes without waiting for a refresh begun above. It also
                  // finishes normally when nothing was stored or the store failed, so a caller
                  // learns the outcome from currentSession().
                  promise->finish();
              }))
        .onFailed(whileAlive(this, [promise] {
            qWarning().noquote() << QStringLiteral("❌ Could not read the stored cloud session.");
            promise->finish();
        }));
    return promise->future();
}

std::optional<CloudSession> CloudClient::currentSession() const
{
    // A copy taken under the lock, so the caller can keep using it while a refresh replaces the
    // session.
    QMutexLocker lock(&m_sessionMutex);
    return m_session;
}

std::optional<CloudUser> CloudClient::currentUser() const
{
    QMutexLocker lock(&m_sessionMutex);
    if (!m_session)
        return std::nullopt;
    return m_session->user;
}

// A little before the token expires: a tenth of its lifetime, at most a
// minute. Measured from what the service said (expires_in) on a clock that
// does not jump: the service's expires_at is its own clock's, and an office
// clock hours ahead would find every token expired.
void CloudClient::measureExpiry(qint64 lifetime)
{
    // A lifetime of 3600 s gives a margin of 60 s and a refresh after 3540 s; one of 300 s gives
    // 30 s and 270 s. m_session must be set already. If less than the margin is left, the due
    // moment lies in the past and the token counts as due at once.
    const qint64 margin = qMin<qint64>(60, m_session->expiresIn / 10);
    m_refreshDue = m_options.steadyClock() + std::chrono::seconds(lifetime - margin);
}

bool CloudClient::tokenNeedsRefresh() const
{
    // Being signed out is not a token to refresh; callers would otherwise start a refresh that can
    // only fail.
    if (!m_session)
        return false;
    return m_options.steadyClock() >= m_refreshDue;
}

void CloudClient::scheduleRefresh()
{
    m_refreshTimer.stop();
    if (!m_session || !m_options.autoRefresh)
        return;
    // An overdue refresh gives a negative wait, raised to 0 so that it runs on the next turn of
    // the event loop. Waits over a day are cut to 24 hours, so a very long-lived token is
    // refreshed early.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(m_refreshDue - m_options.steadyClock());
    m_refreshTimer.start(std::clamp<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0), std::chrono::hours(24)));
}

void CloudClient::setSession(const CloudSession &session)
{
    {
        // The lock covers the assignment alone. Code reacting to sessionChanged may call
        // currentSession(), which takes the same mutex and would deadlock if it were still held.
        // The assignment must also come before measureExpiry, which reads m_session.
        QMutexLocker lock(&m_sessionMutex);
        m_session = session;
    }
    // The service has just issued it.
    measureExpiry(session.expiresIn);
    if (m_store) {
        const QString text = QString::fromUtf8(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact));
        m_store->persistSession(text);
    }
    scheduleRefresh();
    emit sessionChanged();
}

void CloudClient::clearSession()
{
    m_refreshTimer.stop();
    // Remembered before the reset so that the signal is sent only on a real change. The stored
    // copy is removed in either case, even when no session is in memory.
    const bool had = m_session.has_value();
    {
        QMutexLocker lock(&m_sessionMutex);
        m_session.reset();
    }
    if (m_store)
        m_store->removePersistedSession();
    if (had)
        emit sessionChanged();
}

void CloudClient::withFreshToken(RefreshWaiter waiter)
{
    // The waiter is queued before the refresh starts, because startRefresh can finish at once and
    // call it before returning. Requests that come while a refresh is running just join the list,
    // so the refresh token is sent once and not once per request.
    m_refreshWaiters.push_back(std::move(waiter));
    if (!m_refreshing)
        startRefresh();
}

void CloudClient::startRefresh()
{
    // Fails the waiters here and now, without a request. The error is an object on the stack, so a
    // waiter must copy it if it needs it later.
    if (!m_session) {
        const CloudError error(CloudError::Kind::Auth, QStringLiteral("Not signed in to the cloud service."));
        finishRefresh(&error);
        return;
    }
    m_refreshing = true;
    Request request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/v1/token");
    request.query = QStringLiteral("grant_type=refresh_token");
    request.service = Service::Auth;
    // The access token may already have expired, so the refresh is sent with the anonymous key as
    // bearer and proves itself by the refresh token in the body.
    request.useSession = false;
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("refresh_token"), m_session->refreshToken}})
                       .toJson(QJsonDocument::Compact);
    send(
        request,
        [this](const Response &response) {
            const auto session =
                CloudSession::fromJson(QJsonDocument::fromJson(response.body).object(), nowSeconds());
            if (!session) {
                const CloudError error(CloudError::Kind::Other,
                                       QStringLiteral("The cloud service answered a refresh without a session."));
                finishRefresh(&error);
                return;
            }
            // The new session has to be in place before the waiters run: they send their requests
            // with m_session's token, and refreshSession returns it.
            setSession(*session);
            finishRefresh(nullptr);
        },
        [this](const CloudError &error) {
            // A refused refresh token will never work again: the session is over.
            if (error.kind() == CloudError::Kind::Auth) {
                qWarning().noquote() << QStringLiteral("🔑 Cloud session ended: ") + error.message();
                clearSession();
            }
            finishRefresh(&error);
        },
        true);
}

void CloudClient::finishRefresh(const CloudError *error)
{
    // Cleared, and the list swapped out, before any waiter runs. A waiter may send a request that
    // calls withFreshToken again; it then joins a new list and a new refresh instead of changing
    // the list being walked.
    m_refreshing = false;
    std::vector<RefreshWaiter> waiters;
    waiters.swap(m_refreshWaiters);
    for (auto &waiter : waiters)
        waiter(error);
}

void CloudClient::call(const Request &request, Done done, Failed failed, bool retried)
{
    // A request with its own bearer does not depend on the session token and is not held back.
    // After a good refresh it goes to send() and not back here, so a token so short-lived that it
    // is due again cannot make it circle.
    if (request.useSession && request.bearerOverride.isEmpty() && m_session && tokenNeedsRefresh()) {
        withFreshToken([this, request, done, failed, retried](const CloudError *error) {
            if (error)
                failed(*error);
            else
                send(request, done, failed, retried);
        });
        return;
    }
    send(request, std::move(done), std::move(failed), retried);
}

void CloudClient::endRequests()
{
    // Set first: a failure callback may try another request, which send() then refuses with the
    // same error.
    m_ended = true;
    m_refreshTimer.stop();
    // Taken out of the member before the callbacks run, so the loop is not disturbed, and an
    // answer arriving later no longer finds its id. If a refresh was under way, failing it also
    // fails the requests waiting for it.
    const QHash<quint64, Failed> waiting = std::exchange(m_waiting, {});
    for (const Failed &failed : waiting)
        failed(closingError());
}

void CloudClient::send(const Request &request, Done done, Failed failed, bool retried)
{
    if (m_ended) {
        failed(closingError());
        return;
    }
    if (m_options.url.isEmpty()) {
        failed(CloudError(CloudError::Kind::Other, QStringLiteral("The cloud service address is not configured.")));
        return;
    }
    QUrl url(m_options.url + request.path);
    // The query parts are percent-encoded already. Strict parsing does not try to repair them; a
    // malformed query makes the URL invalid, which the next check reports.
    if (!request.query.isEmpty())
        url.setQuery(request.query, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        failed(CloudError(CloudError::Kind::Other,
                          QStringLiteral("The cloud service address is not valid: %1").arg(m_options.url)));
        return;
    }

    // The network module is loaded by the first request that gets this far and its transport kept
    // for the rest. A failed load is not remembered, so the next request tries again.
    if (!m_transport) {
        QString why;
        HttpModule *module = HttpModule::load(&why);
        if (!module) {
            failed(CloudError(CloudError::Kind::Other,
                              QStringLiteral("The program's network module could not be loaded: %1").arg(why)));
            return;
        }
        m_transport = module->createTransport(this);
    }

    HttpExchange exchange;
    exchange.method = request.method;
    exchange.url = url;
    exchange.body = request.body;
    exchange.timeoutMs = m_options.timeoutMs;
    exchange.headers.append({"apikey", m_options.anonKey.toUtf8()});
    QString bearer = request.bearerOverride;
    // Three sources in order: the request's own bearer, as in signOut; the session's access token;
    // else the anonymous key, which also serves session requests while nobody is signed in.
    if (bearer.isEmpty())
        bearer = request.useSession && m_session ? m_session->accessToken : m_options.anonKey;
    exchange.headers.append({"Authorization", "Bearer " + bearer.toUtf8()});
    bool typed = false;
    for (const auto &[name, value] : request.headers) {
        exchange.headers.append(qMakePair(name, value));
        typed = typed || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    }
    // A content type given by the request wins, in whatever case it was written, so an upload
    // keeps its own. Otherwise anything with a body, and a POST even without one, is marked as
    // JSON.
    if (!typed && (!request.body.isEmpty() || request.method == "POST"))
        exchange.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));

    // The token actually sent is kept to compare on a 401, since another request may have
    // refreshed the session by then. The id is entered in m_waiting before the exchange is handed
    // over, so that an answer finds it however soon it comes.
    const QString sentBearer = bearer;
    const quint64 id = ++m_lastRequest;
    m_waiting.insert(id, failed);
    m_transport->send(exchange, [=, this](const HttpAnswer &answer) {
        // Failed already: the program is ending.
        if (!m_waiting.remove(id))
            return;
        // The kind guides the callers: NoConnection keeps the session and lets the refresh timer
        // try again in 30 seconds, while an outcome of Refused becomes Other and is not tried
        // again by the timer.
        if (answer.outcome == HttpAnswer::Outcome::TimedOut) {
            failed(CloudError(CloudError::Kind::NoConnection,
                              QStringLiteral("The cloud service did not answer in time.")));
            return;
        }
        if (answer.outcome != HttpAnswer::Outcome::Answered) {
            failed(CloudError(answer.outcome == HttpAnswer::Outcome::Refused ? CloudError::Kind::Other
                                                                               : CloudError::Kind::NoConnection,
                              QStringLiteral("Could not reach the cloud service: %1").arg(answer.errorText)));
            return;
        }
        Response response;
        response.status = answer.status;
        response.body = answer.body;
        response.contentRange = answer.header("Content-Range");
        response.date = answer.header("Date");
        if (response.status >= 200 && response.status < 300) {
            done(response);
            return;
        }
        // An access token the service no longer accepts: refresh once and retry.
        if (response.status == 401 && request.service != Service::Auth && request.useSession
            && request.bearerOverride.isEmpty() && m_session && !retried) {
            // The session has a newer token than the one refused, so a refresh happened in the
            // meantime. The request is repeated with that token instead of spending another
            // refresh.
            if (m_session->accessToken != sentBearer) {
                call(request, done, failed, true);
                return;
            }
            // The repeat passes true for retried, so a second 401 falls through to the ordinary
            // error below instead of refreshing over and over.
            withFreshToken([this, request, done, failed](const CloudError *error) {
                if (error)
                    failed(*error);
                else
                    call(request, done, failed, true);
            });
            return;
        }
        auto [message, code] = serviceMessage(response.body);
        // Only a 4xx from the auth service becomes Auth, the kind on which startRefresh ends the
        // session. A 503 during a refresh falls to Other below and leaves the user signed in.
        if (request.service == Service::Auth && response.status >= 400 && response.status < 500) {
            if (message.isEmpty())
                message = QStringLiteral("The cloud service refused the sign-in.");
            failed(CloudError(CloudError::Kind::Auth, message, response.status, code));
            return;
        }
        if (message.isEmpty())
            message = QStringLiteral("The cloud service answered with HTTP status %1.").arg(response.status);
        failed(CloudError(CloudError::Kind::Other, message, response.status, code));
    });
}

QFuture<CloudSession> CloudClient::signInWithPassword(const QString &email, const QString &password)
{
    if (!isOwnerThread())
        return onOwnerThread<CloudSession>([=, this] { return signInWithPassword(email, password); });
    auto promise = startedPromise<CloudSession>();
    Request request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/v1/token");
    request.query = QStringLiteral("grant_type=password");
    request.service = Service::Auth;
    // The sign-in must not carry the token of an earlier session, nor wait for that one to be
    // refreshed; it goes out with the anonymous key.
    request.useSession = false;
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
                       .toJson(QJsonDocument::Compact);
    send(
        request,
        [this, promise](const Response &response) {
            const auto session =
                CloudSession::fromJson(QJsonDocument::fromJson(response.body).object(), nowSeconds());
            if (!session) {
                fail(promise, CloudError(CloudError::Kind::Other,
                                         QStringLiteral("The cloud service answered the sign-in without a session.")));
                return;
            }
            // The session is installed before the future finishes, so whoever waits for the
            // sign-in can send requests with the new token straight away.
            setSession(*session);
            promise->addResult(*session);
            promise->finish();
        },
        [promise](const CloudError &error) { fail(promise, error); }, false);
    return promise->future();
}

QFuture<CloudSession> CloudClient::refreshSession()
{
    if (!isOwnerThread())
        return onOwnerThread<CloudSession>([this] { return refreshSession(); });
    auto promise = startedPromise<CloudSession>();
    // Joins a refresh already under way rather than starting a second. On success m_session is the
    // new one, as startRefresh sets it before it calls the waiters. Without a session the future
    // fails with an Auth error.
    withFreshToken([this, promise](const CloudError *error) {
        if (error) {
            fail(promise, *error);
        } else {
            promise->addResult(*m_session);
            promise->finish();
        }
    });
    return promise->future();
}

QFuture<void> CloudClient::signOut()
{
    if (!isOwnerThread())
        return onOwnerThread<void>([this] { return signOut(); });
    auto promise = startedPromise<void>();
    // Nothing to revoke at the service, but a copy may still lie in the store; clearSession
    // removes that too.
    if (!m_session) {
        clearSession();
        promise->finish();
        return promise->future();
    }
    // Copied before clearSession empties m_session. The program is thus signed out at once,
    // whether or not the service can be reached, and the logout request carries the token as its
    // own bearer.
    const QString token = m_session->accessToken;
    clearSession();
    Request request;
    request.method = "POST";
    request.path = QStringLiteral("/auth/v1/logout");
    request.query = QStringLiteral("scope=local");
    request.service = Service::Auth;
    request.bearerOverride = token;
    send(
        request, [promise](const Response &) { promise->finish(); },
        [promise](const CloudError &error) {
            // An expired or already revoked token: the session is over either way.
            if (error.kind() == CloudError::Kind::Auth)
                promise->finish();
            else
                fail(promise, error);
        },
        true);
    return promise->future();
}

bool CloudClient::isValidQuery(const QString &table, const CloudQuery &query)
{
    // An order is required because the rows arrive in pages: without a fixed one the service could
    // repeat or skip rows between two pages. More after values than order columns would read past
    // the end of the order in queryParts.
    bool valid = isIdentifier(table) && !query.order().isEmpty() && query.afterValues().size() <= query.order().size();
    for (const QString &column : query.order())
        valid = valid && isIdentifier(column);
    for (const auto &filter : query.filters())
        valid = valid && isIdentifier(filter.column);
    return valid;
}

QStringList CloudClient::queryParts(const CloudQuery &query, qsizetype level)
{
    QStringList parts;
    parts << QStringLiteral("select=") + encode(query.columnList());
    for (const auto &filter : query.filters()) {
        // Equal to nothing is the service's "is null"; "eq." would compare with an empty text.
        if (filter.op == QLatin1String("eq") && (!filter.value.isValid() || filter.value.isNull()))
            parts << filter.column + QStringLiteral("=is.null");
        else
            parts << filter.column + QLatin1Char('=') + filter.op + QLatin1Char('.') + encode(filterText(filter.value));
    }
    const QVariantList &after = query.afterValues();
    if (!after.isEmpty()) {
        // One step of (a, b) > (x, y): a = x and b > y, then a > x. Plain
        // equalities and one bound are what the service's index answers as a
        // range; an or() of the two is read as a filter over every row of x.
        const QStringList &order = query.order();
        // Any level outside the given values, such as the -1 of the offset reader, means the
        // deepest step. With order (class, id) and after (5, 20), level 1 gives "class=eq.5" and
        // "id=gt.20", and level 0 gives "class=gt.5" alone.
        if (level < 0 || level >= after.size())
            level = after.size() - 1;
        for (qsizetype i = 0; i < level; ++i)
            parts << order[i] + QStringLiteral("=eq.") + encode(filterText(after[i]));
        parts << order[level] + QStringLiteral("=gt.") + encode(filterText(after[level]));
    }
    // Ascending to match the "gt" bounds above: the next rows are those with greater keys.
    QStringList order;
    for (const QString &column : query.order())
        order << column + QStringLiteral(".asc");
    parts << QStringLiteral("order=") + order.join(QLatin1Char(','));
    return parts;
}

QFuture<CloudPage> CloudClient::selectPage(const QString &table, const CloudQuery &query)
{
    if (!isOwnerThread())
        return onOwnerThread<CloudPage>([=, this] { return selectPage(table, query); });
    auto promise = startedPromise<CloudPage>();
    if (!isValidQuery(table, query)) {
        fail(promise, CloudError(CloudError::Kind::Other,
                                 QStringLiteral("Invalid table or column name in a cloud query on %1.").arg(table)));
        return promise->future();
    }
    // Starts at the deepest step, the rows sharing all leading values with the last one read. With
    // no after values the level is -1 and the first page is read without a bound.
    keysetPage(table, query, query.afterValues().size() - 1, promise);
    return promise->future();
}

void CloudClient::keysetPage(const QString &table, const CloudQuery &query, qsizetype level,
                             std::shared_ptr<QPromise<CloudPage>> promise)
{
    QStringList parts = queryParts(query, level);
    parts << QStringLiteral("limit=%1").arg(m_options.pageSize);
    Request request;
    request.method = "GET";
    request.path = QStringLiteral("/rest/v1/") + table;
    request.query = parts.join(QLatin1Char('&'));
    // No count: counting what is left would cost the service a pass over
    // the rest at every page. The page after the last one is simply empty.
    request.headers = {{"Accept", "application/json"}};
    call(
        request,
        [=, this](const Response &response) {
            const QJsonArray rows = QJsonDocument::fromJson(response.body).array();
            // Nothing more with these leading values: the rows after them.
            if (rows.isEmpty() && level > 0) {
                // With after (5, 20) and class 5 used up, the same page is asked again as "class >
                // 5". The level falls by one each time, so this ends at 0 at the latest. The steps
                // are disjoint and in rising order, so no row is skipped or read twice.
                keysetPage(table, query, level - 1, promise);
                return;
            }
            CloudPage page;
            page.rows.reserve(rows.size());
            for (const QJsonValue &value : rows)
                page.rows.append(toRow(value.toObject()));
            // A page shorter than the limit still says there may be more, as it may only be the
            // end of one step. The end is an empty answer at the last step.
            page.more = !rows.isEmpty();
            page.serverTime = httpDate(response.date);
            promise->addResult(page);
            promise->finish();
        },
        [promise](const CloudError &error) { fail(promise, error); });
}

void CloudClient::selectPage(const QString &table, const CloudQuery &query, qint64 offset,
                             std::shared_ptr<QList<QVariantMap>> rows,
                             std::shared_ptr<QPromise<QList<QVariantMap>>> promise)
{
    QStringList parts = queryParts(query, -1);
    parts << QStringLiteral("offset=%1").arg(offset);
    parts << QStringLiteral("limit=%1").arg(m_options.pageSize);

    Request request;
    request.method = "GET";
    request.path = QStringLiteral("/rest/v1/") + table;
    request.query = parts.join(QLatin1Char('&'));
    // Asks for the exact total, which comes back in Content-Range and lets the last page be
    // recognised without one more empty request.
    request.headers = {{"Prefer", "count=exact"}, {"Accept", "application/json"}};
    call(
        request,
        [=, this](const Response &response) {
            const QJsonArray page = QJsonDocument::fromJson(response.body).array();
            for (const QJsonValue &value : page)
                rows->append(toRow(value.toObject()));
            // Advances by the rows received and not by the page size, so nothing is skipped if the
            // service gives fewer than asked. With 2500 rows in pages of 1000 the offsets are 0,
            // 1000 and 2000; then 2500 reaches the total and the list is delivered. An empty page
            // also ends it, or an unknown total would loop without end.
            const qint64 next = offset + page.size();
            const qint64 total = totalFromContentRange(response.contentRange);
            if (page.isEmpty() || (total >= 0 && next >= total)) {
                promise->addResult(*rows);
                promise->finish();
                return;
            }
            selectPage(table, query, next, rows, promise);
        },
        [=](const CloudError &error) {
            // Asked past the end (rows vanished between pages): what we have is all there is.
            if (error.httpStatus() == 416) {
                promise->addResult(*rows);
                promise->finish();
                return;
            }
            fail(promise, error);
        });
}

QFuture<QList<QVariantMap>> CloudClient::select(const QString &table, const CloudQuery &query)
{
    if (!isOwnerThread())
        return onOwnerThread<QList<QVariantMap>>([=, this] { return select(table, query); });
    auto promise = startedPromise<QList<QVariantMap>>();
    if (!isValidQuery(table, query)) {
        fail(promise, CloudError(CloudError::Kind::Other,
                                 QStringLiteral("Invalid table or column name in a cloud query on %1.").arg(table)));
        return promise->future();
    }
    // All pages gather in one shared list, and the promise finishes only after the last. A failure
    // on a later page fails the whole read and drops the rows already collected.
    selectPage(table, query, 0, std::make_shared<QList<QVariantMap>>(), promise);
    return promise->future();
}

QFuture<std::optional<QVariantMap>> CloudClient::selectOne(const QString &table, const CloudQuery &query)
{
    // Reads every matching row through select() and keeps the first in the query's order, so the
    // filters should be narrow. No row is an empty optional, not an error.
    return onUi(select(table, query)).then([](const QList<QVariantMap> &rows) -> std::optional<QVariantMap> {
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    });
}

QFuture<void> CloudClient::upsert(const QString &table, const QList<QVariantMap> &rows, const QStringList &onConflict,
                                  bool onlyNew)
{
    if (!isOwnerThread())
        return onOwnerThread<void>([=, this] { return upsert(table, rows, onConflict, onlyNew); });
    auto promise = startedPromise<void>();
    bool valid = isIdentifier(table);
    for (const QString &column : onConflict)
        valid = valid && isIdentifier(column);
    if (!valid) {
        fail(promise, CloudError(CloudError::Kind::Other,
                                 QStringLiteral("Invalid table or column name in a cloud upsert on %1.").arg(table)));
        return promise->future();
    }
    // Nothing to write counts as success and sends no request. The names are checked before this,
    // so a wrong one is reported even with no rows.
    if (rows.isEmpty()) {
        promise->finish();
        return promise->future();
    }
    QJsonArray body;
    for (const QVariantMap &row : rows)
        body.append(QJsonObject::fromVariantMap(row));

    Request request;
    request.method = "POST";
    request.path = QStringLiteral("/rest/v1/") + table;
    // Without these columns the service settles conflicts by the table's primary key.
    if (!onConflict.isEmpty())
        request.query = QStringLiteral("on_conflict=") + onConflict.join(QLatin1Char(','));
    // ignore-duplicates leaves a stored row as it is, merge-duplicates updates it with the columns
    // sent; return=minimal keeps the written rows out of the answer.
    request.headers = {{"Prefer", onlyNew ? "resolution=ignore-duplicates,return=minimal"
                                          : "resolution=merge-duplicates,return=minimal"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    call(
        request, [promise](const Response &) { promise->finish(); },
        [promise](const CloudError &error) { fail(promise, error); });
    return promise->future();
}

QFuture<void> CloudClient::pushRows(const QList<CloudBatch> &batches)
{
    if (!isOwnerThread())
        return onOwnerThread<void>([=, this] { return pushRows(batches); });
    auto promise = startedPromise<void>();
    QJsonArray list;
    for (const CloudBatch &batch : batches) {
        // Unlike upsert, a push needs the conflict columns named for each batch. One bad batch
        // fails the call before anything is sent, so the good ones beside it are not written
        // either.
        bool valid = isIdentifier(batch.table) && !batch.onConflict.isEmpty();
        for (const QString &column : batch.onConflict)
            valid = valid && isIdentifier(column);
        if (!valid) {
            fail(promise, CloudError(CloudError::Kind::Other,
                                     QStringLiteral("Invalid table or column name in a cloud push on %1.").arg(batch.table)));
            return promise->future();
        }
        // Batches without rows are left out, and if none remains the push succeeds without a
        // request.
        if (batch.rows.isEmpty())
            continue;
        list.append(batch.toJson());
    }
    if (list.isEmpty()) {
        promise->finish();
        return promise->future();
    }
    Request request;
    request.method = "POST";
    request.path = QStringLiteral("/rest/v1/rpc/push_rows");
    request.headers = {{"Prefer", "return=minimal"}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("batches"), list}}).toJson(QJsonDocument::Compact);
    call(
        request, [promise](const Response &) { promise->finish(); },
        [promise](const CloudError &error) { fail(promise, error); });
    return promise->future();
}

std::optional<CloudClient::Request> CloudClient::storageRequest(const QByteArray &method, const QString &path) const
{
    // The bucket is encoded like any segment. A name objectPath refuses gives no request, and the
    // callers turn that into a failed future without touching the network.
    const auto encoded = objectPath(path);
    if (!encoded)
        return std::nullopt;
    Request request;
    request.method = method;
    request.path = QStringLiteral("/storage/v1/object/%1/%2").arg(encode(m_options.bucket), *encoded);
    request.service = Service::Storage;
    return request;
}

QFuture<void> CloudClient::upload(const QString &path, const QByteArray &bytes, const QString &contentType)
{
    if (!isOwnerThread())
        return onOwnerThread<void>([=, this] { return upload(path, bytes, contentType); });
    auto promise = startedPromise<void>();
    auto request = storageRequest("POST", path);
    if (!request) {
        fail(promise, invalidObjectName(path));
        return promise->future();
    }
    // x-upsert asks the service to overwrite an object of the same name, so repeating an upload
    // after a lost answer does no harm. The content type given here keeps send() from marking the
    // bytes as JSON.
    request->headers = {{"Content-Type", contentType.toUtf8()}, {"cache-control", "max-age=3600"}, {"x-upsert", "true"}};
    request->body = bytes;
    call(
        *request, [promise](const Response &) { promise->finish(); },
        [promise](const CloudError &error) { fail(promise, error); });
    return promise->future();
}

QFuture<QByteArray> CloudClient::download(const QString &path)
{
    if (!isOwnerThread())
        return onOwnerThread<QByteArray>([=, this] { return download(path); });
    auto promise = startedPromise<QByteArray>();
    const auto request = storageRequest("GET", path);
    if (!request) {
        fail(promise, invalidObjectName(path));
        return promise->future();
    }
    // The whole object is held in memory and given out as received. An error status does not come
    // here: send() turns it into a failure, so an error body is never taken for the file.
    call(
        *request,
        [promise](const Response &response) {
            promise->addResult(response.body);
            promise->finish();
        },
        [promise](const CloudError &error) { fail(promise, error); });
    return promise->future();
}

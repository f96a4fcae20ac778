// The program's HTTP, in a module of its own (see core/cloud/HttpModule.h).
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <QtPlugin>

#include "core/cloud/HttpModule.h"

namespace {

// Turns each exchange into one network reply and reports it once, when the reply finishes. Replies
// belong to m_network, a child of the transport, so they go with it.
class QtHttpTransport final : public HttpTransport {
public:
    explicit QtHttpTransport(QObject *parent) : HttpTransport(parent), m_network(new QNetworkAccessManager(this)) {}

    void send(const HttpExchange &exchange, std::function<void(const HttpAnswer &)> answered) override
    {
        QNetworkRequest request(exchange.url);
        for (const auto &[name, value] : exchange.headers)
            request.setRawHeader(name, value);
        // Redirects are followed, but not from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // This limit runs only while no bytes move, so a slow but steady transfer survives it;
        // timeoutMs below limits the whole exchange. Zero or less sets neither.
        if (exchange.idleTimeoutMs > 0)
            request.setTransferTimeout(exchange.idleTimeoutMs);
        // The comparison is exact: a GET with a body, or any other method text, goes out as a
        // custom request under the name given.
        QNetworkReply *reply = exchange.method == "GET" && exchange.body.isEmpty()
                                   ? m_network->get(request)
                                   : m_network->sendCustomRequest(request, exchange.method, exchange.body);
        if (exchange.timeoutMs > 0) {
            // Dropped with the reply; a finished one is left as it is.
            QTimer::singleShot(exchange.timeoutMs, reply, [reply] {
                if (reply->isFinished())
                    return;
                // Marked before abort(), which emits finished() at once: answerOf runs inside that
                // call and has to find the mark.
                reply->setProperty("kolvaneTimedOut", true);
                reply->abort();
            });
        }
        connect(reply, &QNetworkReply::finished, this, [reply, answered = std::move(answered)] {
            // Deleted later because this runs inside the reply's own signal, and answerOf still
            // reads from it.
            reply->deleteLater();
            answered(answerOf(reply));
        });
    }

private:
    static HttpAnswer answerOf(QNetworkReply *reply)
    {
        HttpAnswer answer;
        // Tested first, since a reply cut off half-way may already have a status and would
        // otherwise pass as answered.
        if (reply->property("kolvaneTimedOut").toBool()) {
            answer.outcome = HttpAnswer::Outcome::TimedOut;
            answer.errorText = reply->errorString();
            return answer;
        }
        // A status shows that a server replied, even when Qt also reports an error: a 404 is
        // Answered with status 404, not a failure.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            const auto error = reply->error();
            // Refused covers a failed TLS handshake or an unusable protocol. A connection the
            // server refuses is not among these and gives NotReached.
            const bool refused = error == QNetworkReply::SslHandshakeFailedError
                                 || error == QNetworkReply::ProtocolUnknownError
                                 || error == QNetworkReply::ProtocolInvalidOperationError;
            answer.outcome = refused ? HttpAnswer::Outcome::Refused : HttpAnswer::Outcome::NotReached;
            answer.errorText = reply->errorString();
            return answer;
        }
        answer.outcome = HttpAnswer::Outcome::Answered;
        answer.status = status.toInt();
        answer.body = reply->readAll();
        answer.headers = reply->rawHeaderPairs();
        return answer;
    }

    QNetworkAccessManager *m_network;
};

class QtHttpModule final : public QObject, public HttpModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KOLVANE_HTTP_MODULE_IID)
    Q_INTERFACES(HttpModule)
public:
    HttpTransport *createTransport(QObject *parent) override { return new QtHttpTransport(parent); }

    bool isLoopbackHost(const QString &host) const override
    {
        return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
    }

    bool watchReachability(QObject *context, std::function<void()> changed) override
    {
        // The backend has to be loaded first, because instance() is null until then. On false
        // nothing is connected and `changed` is never called.
        const bool known = QNetworkInformation::loadDefaultBackend() && QNetworkInformation::instance()
                           && QNetworkInformation::instance()->supports(QNetworkInformation::Feature::Reachability);
        if (known)
            connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, context,
                    [changed = std::move(changed)] { changed(); });
        return known;
    }

    bool reportsDisconnected() const override
    {
        const QNetworkInformation *information = QNetworkInformation::instance();
        // Unknown, local and site reachability all give false, and so does the time before a
        // backend is loaded.
        return information && information->reachability() == QNetworkInformation::Reachability::Disconnected;
    }
};

} // namespace

#include "QtHttpModule.moc"

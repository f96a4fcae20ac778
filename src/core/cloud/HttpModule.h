#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

// The program speaks HTTP through a module of its own (kolvane_http, built
// beside the program) that is loaded the first time something goes to the
// network: Qt Network and the libraries it brings cost every start, while
// most starts never send a request before the first screen.

// One request.
struct HttpExchange {
    QByteArray method;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 0;      // the whole exchange; 0: none
    int idleTimeoutMs = 0;  // without a byte moving; 0: none
};

// What came back. Only an answered exchange has a status, a body and headers.
struct HttpAnswer {
    enum class Outcome {
        Answered,
        TimedOut,   // the whole-exchange timeout ran out
        NotReached, // no connection, refused, reset, idle timeout
        Refused,    // reached, but TLS or the protocol failed
    };
    Outcome outcome = Outcome::NotReached;
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString errorText; // why, when not answered

    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

// Sends exchanges and answers each on the thread it lives on; nothing is
// answered once it is destroyed. Redirects only to addresses as safe.
class HttpTransport : public QObject {
public:
    using QObject::QObject;
    virtual void send(const HttpExchange &exchange, std::function<void(const HttpAnswer &)> answered) = 0;
};

class HttpModule {
public:
    virtual ~HttpModule() = default;

    virtual HttpTransport *createTransport(QObject *parent) = 0;
    // An address of this machine (localhost, 127.0.0.0/8, ::1).
    virtual bool isLoopbackHost(const QString &host) const = 0;
    // Whether the platform can tell connection changes; `changed` runs on the
    // UI thread at each, until `context` is gone. UI thread only.
    virtual bool watchReachability(QObject *context, std::function<void()> changed) = 0;
    virtual bool reportsDisconnected() const = 0;

    // The loaded module, or nullptr with the reason in *error. Thread-safe;
    // looked for beside the program and in Qt's library paths.
    static HttpModule *load(QString *error = nullptr);
};

#define KOLVANE_HTTP_MODULE_IID "np.kolvane.HttpModule/1"
Q_DECLARE_INTERFACE(HttpModule, KOLVANE_HTTP_MODULE_IID)

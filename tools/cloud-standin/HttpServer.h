#pragma once

#include <functional>
#include <utility>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

struct HttpRequest {
    QByteArray method;
    QList<QString> pathSegments; // percent-decoded, without empty ones
    QString path;                // as sent, without the query
    QList<std::pair<QString, QString>> query; // decoded like a form: '+' is a blank
    QHash<QByteArray, QByteArray> headers;    // names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
    QString queryValue(const QString &name) const;
};

struct HttpResponse {
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// A small HTTP/1.1 server on the loopback interface: keep-alive, bodies by
// Content-Length, one request at a time per connection. It can be told to
// misbehave for the next N requests (answer 500, never answer, or drop the
// connection) so that clients' failure paths can be tested.
class HttpServer : public QObject {
    Q_OBJECT
public:
    enum class Fault { None, Error, Hang, Drop };
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);

    bool listen(quint16 port);
    quint16 port() const;
    QString errorString() const;

    // Paths under this prefix are never subject to faults (the admin endpoint).
    void setFaultExemptPrefix(const QString &prefix) { m_exemptPrefix = prefix; }
    // The next `count` requests misbehave, after `after` that go through;
    // with a path, only requests under it count.
    void injectFaults(Fault fault, int count, const QString &onlyUnder = {}, int after = 0);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    static void write(QTcpSocket *socket, const HttpResponse &response, bool close);

    Handler m_handler;
    QTcpServer *m_server;
    QString m_exemptPrefix;
    QString m_faultPrefix;
    Fault m_fault = Fault::None;
    int m_faultCount = 0;
    int m_faultAfter = 0;
};

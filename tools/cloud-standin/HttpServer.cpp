/*
 * Serves HTTP/1.1 on the loopback address, handing each complete request to one handler function
 * and writing back what it returns. A socket's bytes pile up in a property of that socket until a
 * whole request is there, then it is cut out, parsed and answered, and the loop goes on with what
 * is left. Between parsing and the handler, a request may use up one of the faults set by
 * injectFaults and be dropped, left hanging or answered with a 500 instead. The fault counters are
 * shared by the connections, so they count requests to the server, not to one socket.
 */
#include "HttpServer.h"

#include <algorithm>

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace {

// Bounds what is buffered while the blank line ending the head has not come.
constexpr qsizetype kMaxHead = 64 * 1024;
// Compared with the declared Content-Length, so an oversized body is refused before it is
// collected.
constexpr qsizetype kMaxBody = 64 * 1024 * 1024;

QString formDecode(QByteArray text)
{
    // Must come before the percent decoding, or an escaped plus would turn into a space: "a+b%2Bc"
    // gives "a b+c".
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// The first of repeated names wins. A missing name and a name sent without "=" both give a null
// string.
QString HttpRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : query) {
        if (key == name)
            return value;
    }
    return {};
}

HttpServer::HttpServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

bool HttpServer::listen(quint16 port)
{
    // Port 0 lets the system choose a free one, which port() then reports.
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 HttpServer::port() const
{
    return m_server->serverPort();
}

QString HttpServer::errorString() const
{
    return m_server->errorString();
}

// Lets the first "after" matching requests through, then fails the next "count". With count 2 and
// after 1, the first is answered normally, the second and third fail, the fourth is normal again.
// A count of zero or less switches the faults off.
void HttpServer::injectFaults(Fault fault, int count, const QString &onlyUnder, int after)
{
    m_fault = count > 0 ? fault : Fault::None;
    m_faultCount = count > 0 ? count : 0;
    m_faultPrefix = onlyUnder;
    m_faultAfter = std::max(after, 0);
}

void HttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, hence the loop.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Deferred deletion matters: abort() in onReadyRead can emit this signal while that
        // function still holds the socket.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void HttpServer::write(QTcpSocket *socket, const HttpResponse &response, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    bool hasType = false;
    for (const auto &[name, value] : response.headers) {
        out += name + ": " + value + "\r\n";
        hasType = hasType || name.compare("content-type", Qt::CaseInsensitive) == 0;
    }
    if (!hasType && !response.body.isEmpty())
        out += "Content-Type: application/json; charset=utf-8\r\n";
    // On a connection kept open, the client finds the end of the body by this length.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // The service's own clock, as every HTTP server gives it.
    out += "Date: " + QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1()
           + " GMT\r\n";
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    out += response.body;
    socket->write(out);
    if (close)
        socket->disconnectFromHost();
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    // A hung request keeps its connection silent until the client gives up.
    if (socket->property("hung").toBool()) {
        socket->readAll();
        return;
    }
    // A request may arrive in pieces, or several in one read. Nothing is removed until a request
    // is complete, so an unfinished one is parsed again from its start next time.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > kMaxHead) {
                write(socket, {431, {}, {}}, true);
                return;
            }
            break;
        }
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            write(socket, {400, {}, {}}, true);
            return;
        }
        HttpRequest request;
        request.method = requestLine[0];
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // Bodies are measured by Content-Length alone, so a chunked one is refused with 411.
        if (!request.header("transfer-encoding").isEmpty()) {
            write(socket, {411, {}, {}}, true);
            return;
        }
        // Without the header this is 0, a request with no body.
        const qsizetype length = request.header("content-length").toLongLong();
        if (length < 0 || length > kMaxBody) {
            write(socket, {413, {}, {}}, true);
            return;
        }
        // The 4 is the blank line's "\r\n\r\n": a head of 100 bytes and a body of 20 need 124.
        if (buffer.size() < headEnd + 4 + length)
            break;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);

        const QByteArray target = requestLine[1];
        const qsizetype q = target.indexOf('?');
        const QByteArray rawPath = q < 0 ? target : target.left(q);
        request.path = QString::fromUtf8(rawPath);
        // Split before decoding, so an escaped slash stays inside its segment: "/a/b%2Fc" gives
        // "a" and "b/c". The path itself keeps its escapes.
        for (const QByteArray &segment : rawPath.split('/')) {
            if (!segment.isEmpty())
                request.pathSegments << QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
        }
        if (q >= 0) {
            for (const QByteArray &pair : target.mid(q + 1).split('&')) {
                if (pair.isEmpty())
                    continue;
                const qsizetype eq = pair.indexOf('=');
                request.query.append({formDecode(eq < 0 ? pair : pair.left(eq)),
                                      eq < 0 ? QString() : formDecode(pair.mid(eq + 1))});
            }
        }
        const bool close = request.header("connection").toLower() == "close";

        // Exempt or non-matching requests use up neither counter.
        const bool faulted = m_faultCount > 0 && !(m_exemptPrefix.size() && request.path.startsWith(m_exemptPrefix))
                             && request.path.startsWith(m_faultPrefix);
        if (faulted && m_faultAfter > 0) {
            --m_faultAfter;
        } else if (faulted) {
            --m_faultCount;
            // Copied first, because the last fault resets m_fault just below.
            const Fault fault = m_fault;
            if (m_faultCount == 0)
                m_fault = Fault::None;
            if (fault == Fault::Drop) {
                socket->abort();
                return;
            }
            if (fault == Fault::Hang) {
                // From here on, whatever this socket sends is read and thrown away.
                socket->setProperty("hung", true);
                return;
            }
            write(socket,
                  {500, {},
                   R"({"code":"XX000","details":null,"hint":null,"message":"Injected server error"})"},
                  close);
            if (close)
                return;
            continue;
        }

        write(socket, m_handler(request), close);
        if (close)
            return;
    }
    // Keeps the unfinished rest for the next read.
    socket->setProperty("buffer", buffer);
}

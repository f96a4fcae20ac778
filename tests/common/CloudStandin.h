/*
 * Gives tests a real HTTP server to talk to and a way to wait on the futures its clients return. A
 * call to start() launches the server, learns its port from its standard output and keeps that
 * port with a freshly made key; url() and clientOptions() then hand both to a client, so they are
 * of use only after start() has returned true. Faults are switched on over HTTP in the running
 * server, while the seed's account details are read straight from the seed file and need no
 * server.
 */
#pragma once

// Starts tools/cloud-standin as its own process on a free loopback port, with
// a fresh data file and the seed, and stops it again. Header-only; link
// Qt6::Network (kolvane_core brings it).
//
//   CloudStandin standin;                 // or CloudStandin({.maxRows = 300})
//   QVERIFY2(standin.start(), qPrintable(standin.errorString()));
//   CloudClient cloud(standin.clientOptions(), nullptr);
//   waitFor(cloud.signInWithPassword(CloudStandin::seedEmail(), CloudStandin::seedPassword()));

#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFuture>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include "core/cloud/CloudClient.h"

// Runs the event loop until the future is finished or the time is up. It
// sleeps until something happens rather than polling: a sync sends hundreds
// of requests through this thread, and each would wait for the next poll.
template<class T>
bool waitFor(const QFuture<T> &future, int timeoutMs = 20000)
{
    // This timer also bounds the blocking wait below: its timeout is an event, so it wakes a loop
    // in which nothing else happens.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    QFutureWatcher<T> watcher; // wakes the loop when the future finishes
    watcher.setFuture(future);
    while (!future.isFinished() && deadline.isActive()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // processEvents() leaves deleteLater() objects alone when no outer event loop is running,
        // as in a plain test function, so they are deleted here; otherwise they would pile up over
        // a long wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Asks the future rather than the timer, so work that finishes just as the time runs out still
    // counts. A cancelled or failed future is finished too; the caller learns of that from its
    // result.
    return future.isFinished();
}

class CloudStandin {
public:
    struct Options {
        int maxRows = 1000;
        int tokenLifetime = 3600; // seconds
        QString seedFile;         // empty: tools/cloud-standin/seed.json
        QString manifestFile;     // empty: tools/cloud-standin/manifest.json
    };

    // Delegates instead of using a default argument, because the default values inside a nested
    // struct cannot be used in the enclosing class's own declarations until that class is
    // complete.
    CloudStandin() : CloudStandin(Options{}) {}
    explicit CloudStandin(Options options) : m_options(std::move(options)) {}
    ~CloudStandin() { stop(); }
    CloudStandin(const CloudStandin &) = delete;
    CloudStandin &operator=(const CloudStandin &) = delete;

    static QString sourceDir() { return qEnvironmentVariable("KOLVANE_SOURCE_DIR"); }
    static QString binaryPath()
    {
        return qEnvironmentVariable("KOLVANE_BINARY_DIR") + QStringLiteral("/tools/cloud-standin/cloud-standin");
    }
    static QString defaultSeed() { return sourceDir() + QStringLiteral("/tools/cloud-standin/seed.json"); }

    // The principal account of the default seed.
    static QString seedEmail() { return seedAccount().value(QStringLiteral("email")).toString(); }
    static QString seedPassword() { return seedAccount().value(QStringLiteral("password")).toString(); }
    static QString seedUserId() { return seedAccount().value(QStringLiteral("id")).toString(); }

    // Starts the server and waits until it listens; false with errorString() on failure.
    bool start()
    {
        // A server from an earlier start() must end before the next line replaces, and so deletes,
        // the folder its database lies in.
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        // Each start makes a new key, so client options taken before a restart no longer match the
        // server.
        m_anonKey = QStringLiteral("test-anon-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString seed = m_options.seedFile.isEmpty() ? defaultSeed() : m_options.seedFile;
        const QString manifest = m_options.manifestFile.isEmpty()
                                     ? sourceDir() + QStringLiteral("/tools/cloud-standin/manifest.json")
                                     : m_options.manifestFile;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 lets the system choose a free port, so tests can run side by side; the number is
        // read back from the output below.
        m_process->start(binaryPath(), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                                        m_dir->filePath(QStringLiteral("cloud.sqlite")), QStringLiteral("--seed"), seed,
                                        QStringLiteral("--manifest"), manifest, QStringLiteral("--anon-key"), m_anonKey,
                                        QStringLiteral("--max-rows"), QString::number(m_options.maxRows),
                                        QStringLiteral("--token-lifetime"), QString::number(m_options.tokenLifetime)});
        if (!m_process->waitForStarted(10000)) {
            m_error = QStringLiteral("cloud-standin did not start: ") + m_process->errorString();
            return false;
        }
        static const QRegularExpression ready(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray output;
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            m_process->waitForReadyRead(200);
            output += m_process->readAllStandardOutput();
            const auto m = ready.match(QString::fromUtf8(output));
            if (m.hasMatch()) {
                m_port = quint16(m.captured(1).toUInt());
                return true;
            }
            // Checked after the output is matched, so a server that exits early ends the wait at
            // once instead of using up the 20 seconds.
            if (m_process->state() == QProcess::NotRunning)
                break;
        }
        // The error text has to be taken before stop(), which destroys the process object and its
        // unread output.
        m_error = QStringLiteral("cloud-standin did not come up: ") + QString::fromUtf8(m_process->readAllStandardError());
        stop();
        return false;
    }

    void stop()
    {
        // Asks the process to end first and kills it only after 5 seconds, so this can block for
        // about 10 seconds at worst. With no process it does nothing, which lets start() and the
        // destructor call it freely.
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        // Only the process goes: the folder stays until the next start() or destruction, so a test
        // can still open dataFile() after the server has ended.
        m_process.reset();
    }

    bool isRunning() const { return m_process && m_process->state() == QProcess::Running; }
    QString errorString() const { return m_error; }
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    QString anonKey() const { return m_anonKey; }
    // Null until the first start() has made the folder.
    QString dataFile() const { return m_dir ? m_dir->filePath(QStringLiteral("cloud.sqlite")) : QString(); }

    // Copies the port and key as they stand now, so take the options after start() and again after
    // a restart.
    CloudClient::Options clientOptions(int timeoutMs = 10000) const
    {
        CloudClient::Options options;
        options.url = url();
        options.anonKey = m_anonKey;
        options.timeoutMs = timeoutMs;
        return options;
    }

    // The next `count` requests (only those under the path, when given),
    // after `after` of them go through, answer 500 ("error"), never answer
    // ("hang") or lose their connection ("drop"); "none" clears the switch.
    bool injectFaults(const QString &mode, int count, const QString &onlyUnder = {}, int after = 0)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(url() + QStringLiteral("/_standin/faults")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("mode"), mode},
                                                          {QStringLiteral("count"), count},
                                                          {QStringLiteral("path"), onlyUnder},
                                                          {QStringLiteral("after"), after}})
                                    .toJson(QJsonDocument::Compact);
        QNetworkReply *reply = network.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Tied to the loop, so the timer's call is dropped if the answer comes first and the loop
        // is already gone.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // A reply still pending at the 10 second limit reports NoError as well, so isFinished() is
        // what tells a timeout from success.
        const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    }

private:
    static QJsonObject seedAccount()
    {
        QFile file(defaultSeed());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // A file that is not valid JSON gives an empty object here instead of an error.
        const QJsonObject seed = QJsonDocument::fromJson(file.readAll()).object();
        return seed.value(QStringLiteral("accounts")).toArray().first().toObject();
    }

    Options m_options;
    // Declared before the process, so it is destroyed after it and the folder outlives its user.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_anonKey;
    QString m_error;
    quint16 m_port = 0;
};

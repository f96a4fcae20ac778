/*
 * Tests the update check from the HTTP answer up to what the user sees, and then the start of the
 * updater program. A small loopback server gives the answers, so no outside update server is
 * needed. The first tests call UpdaterService directly and read its result; whatTheUserSees() runs
 * the full flow with the address in the settings and reads the message bar or the offer dialog.
 * The program counts as version 1.0.4 in the comparisons. The last test replaces process start and
 * exit with its own handlers, so the test program keeps running.
 */
#include <QCoreApplication>
#include <QScopeGuard>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>

#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "features/secondary_dashboard/screens/update/UpdateHandler.h"
#include "features/secondary_dashboard/utils/UpdaterService.h"

namespace {
// Answers every request with one fixed HTTP response.
class FixedServer : public QTcpServer {
public:
    // No port is given, so the system picks a free one and url() is right only after listen(). The
    // server works in the test's own thread and answers only while that thread's event loop runs.
    FixedServer(int status, QByteArray body) : m_status(status), m_body(std::move(body))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = nextPendingConnection();
            // The socket is also the context object, so the handler goes away with it. The server
            // owns the socket as its parent.
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                // The request is thrown away unread: the reply is the same for every path and
                // header, and goes out on the first data that arrives.
                s->readAll();
                s->write("HTTP/1.1 " + QByteArray::number(m_status) + " X\r\nContent-Type: application/json\r\nContent-Length: "
                         + QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                // Closes only after the pending reply has been written, so the body is not cut
                // off.
                s->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/manifest.json").arg(serverPort())); }

private:
    int m_status;
    QByteArray m_body;
};

// Both values go into a single arg() call, which fills the two places in one pass; a "%2" inside
// the version would stay as it is. The two changelog entries let the tests see how they are
// joined.
QByteArray manifest(const QString &version, const QString &patch = QStringLiteral("https://dl.example.org/p.zip"))
{
    return QStringLiteral(R"({"latest_version":"%1","patch_url":"%2","changelog":["Faster sync","Fixes"]})")
        .arg(version, patch)
        .toUtf8();
}
} // namespace

class TestUpdate : public QObject {
    Q_OBJECT
private slots:
    // A version offers an update when its text differs from 1.0.4, whether higher or lower, so a
    // server can also lead users back to 1.0.3. A patch address without https, a status other than
    // 200 or an unusable manifest gives no update.
    void compare_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hasUpdate");
        QTest::newRow("equal") << 200 << manifest(QStringLiteral("1.0.4")) << false;
        QTest::newRow("older") << 200 << manifest(QStringLiteral("1.0.3")) << true;
        QTest::newRow("newer") << 200 << manifest(QStringLiteral("1.0.5")) << true;
        // As text "1.0.10" sorts before "1.0.4", so this row fails if versions are ever compared
        // by text order.
        QTest::newRow("newer by number not text") << 200 << manifest(QStringLiteral("1.0.10")) << true;
        QTest::newRow("other text") << 200 << manifest(QStringLiteral("1.0.5-beta")) << true;
        QTest::newRow("http patch refused") << 200 << manifest(QStringLiteral("2.0.0"), QStringLiteral("http://dl.example.org/p.zip")) << false;
        // The body is a valid manifest with a high version, so only the status can be what turns
        // it down.
        QTest::newRow("non-200") << 404 << manifest(QStringLiteral("9.9.9")) << false;
        QTest::newRow("bad JSON") << 200 << QByteArray("{latest_version:") << false;
        QTest::newRow("version not text") << 200 << QByteArray(R"({"latest_version":105})") << false;
    }
    void compare()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hasUpdate);
        FixedServer server(status, body);
        // Declared before the service that takes its address, so it is destroyed after it.
        QObject owner;
        UpdaterService service(&owner, server.url(), QStringLiteral("1.0.4"));
        auto future = service.checkForUpdate();
        // The wait has to process events, because the server answers from this same thread; a
        // blocking wait on the future would never let it reply.
        QTRY_VERIFY(future.isFinished());
        const UpdateResult result = future.result();
        QCOMPARE(result.hasUpdate, hasUpdate);
        if (hasUpdate) {
            QCOMPARE(result.patchUrl, QStringLiteral("https://dl.example.org/p.zip"));
            QCOMPARE(result.changelog, QStringLiteral("Faster sync\nFixes"));
        } else {
            // Without an update the version stays empty, even in the "equal" row, where the
            // manifest did name one.
            QVERIFY(result.version.isEmpty());
        }
    }

    void unreachable()
    {
        QObject owner;
        // Relies on nothing listening on port 1 of the local machine, so the connection is
        // refused. The future must still finish, with no update.
        UpdaterService service(&owner, QUrl(QStringLiteral("http://127.0.0.1:1/m.json")), QStringLiteral("1.0.4"));
        auto future = service.checkForUpdate();
        QTRY_VERIFY(future.isFinished());
        QVERIFY(!future.result().hasUpdate);
    }

    // Plain http is allowed for loopback addresses only. An address on the local network does not
    // count as loopback, and the host is judged as a whole, so "127.0.0.1.example.org" is refused.
    void manifestAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QStringLiteral("https://updates.example.org/manifest.json") << true;
        QTest::newRow("http loopback v4") << QStringLiteral("http://127.0.0.1:54321/updates/manifest.json") << true;
        QTest::newRow("http loopback v6") << QStringLiteral("http://[::1]:8080/m.json") << true;
        QTest::newRow("http localhost") << QStringLiteral("http://localhost/m.json") << true;
        QTest::newRow("http elsewhere") << QStringLiteral("http://updates.example.org/manifest.json") << false;
        QTest::newRow("http on the school network") << QStringLiteral("http://192.168.1.10/manifest.json") << false;
        QTest::newRow("http host that only starts like loopback") << QStringLiteral("http://127.0.0.1.example.org/m.json") << false;
        QTest::newRow("file") << QStringLiteral("file:///tmp/manifest.json") << false;
        QTest::newRow("empty") << QString() << false;
    }
    // refusedManifestUrl() returns the reason for a refusal, so an empty text means the address
    // may be used.
    void manifestAddress()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(UpdaterService::refusedManifestUrl(QUrl(url)).isEmpty(), allowed);
    }

    // The whole flow over a screen, as the "System Updates" tile runs it.
    void whatTheUserSees_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("address"); // empty: the local fixed server
        QTest::addColumn<QString>("shown");   // the bar's text, or the offer's title
        QTest::addColumn<int>("kind");
        const int error = int(MessageBar::Kind::Error);
        const int info = int(MessageBar::Kind::Info);
        // Lies outside the message kinds and marks the rows that expect the offer dialog instead
        // of a message.
        const int offer = -1;
        QTest::newRow("404") << 404 << manifest(QStringLiteral("9.9.9")) << QString()
                             << QStringLiteral("Update check failed: the update server answered HTTP 404") << error;
        QTest::newRow("bad JSON") << 200 << QByteArray("{latest_version:") << QString()
                                  << QStringLiteral("Update check failed: the manifest is not a JSON object") << error;
        // Status 0 and the empty body are fillers: this row names its own address, so the fixed
        // server is not asked.
        QTest::newRow("unreachable host") << 0 << QByteArray() << QStringLiteral("http://127.0.0.1:1/m.json")
                                          << QStringLiteral("Update check failed: the update server could not be reached") << error;
        QTest::newRow("http manifest elsewhere") << 0 << QByteArray() << QStringLiteral("http://updates.example.org/manifest.json")
                                                 << QStringLiteral("Update check failed: the manifest address http://updates.example.org/manifest.json is not an https address")
                                                 << error;
        QTest::newRow("refused patch address") << 200 << manifest(QStringLiteral("2.0.0"), QStringLiteral("http://dl.example.org/p.zip")) << QString()
                                               << QStringLiteral("Update check failed: the manifest's patch_url is not an https address") << error;
        QTest::newRow("older") << 200 << manifest(QStringLiteral("1.0.3")) << QString() << QStringLiteral("Update v1.0.3") << offer;
        QTest::newRow("equal") << 200 << manifest(QStringLiteral("1.0.4")) << QString() << QStringLiteral("You are on the latest version") << info;
        QTest::newRow("newer") << 200 << manifest(QStringLiteral("1.0.5")) << QString() << QStringLiteral("Update v1.0.5") << offer;
    }
    void whatTheUserSees()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QFETCH(int, kind);
        FixedServer server(status, body);
        // The flow takes no address as an argument and finds it under this settings key, so it
        // must be written before the flow starts.
        QSettings().setValue(QStringLiteral("updates/manifest_url"), address.isEmpty() ? server.url().toString() : address);
        const QString ownVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.0.4"));
        // Settings and version are shared by the whole program. A failing QVERIFY returns early,
        // and the guard still restores both, so the next row starts from the same state.
        auto restore = qScopeGuard([&] {
            QSettings().remove(QStringLiteral("updates/manifest_url"));
            QCoreApplication::setApplicationVersion(ownVersion);
        });

        QWidget screen;
        screen.resize(600, 400);
        screen.show();
        MessageBar *bar = MessageBar::forWidget(&screen);
        UpdateHandler::startUpdateFlow(&screen);
        // A hidden dialog would still be found as a child, so the wait ends only when the checking
        // dialog is really gone. After that the outcome is on the screen.
        QTRY_VERIFY(!screen.findChild<QDialog *>(QStringLiteral("updateCheckingDialog")));
        auto *offerDialog = screen.findChild<QDialog *>(QStringLiteral("updateOfferDialog"));
        if (kind < 0) {
            QVERIFY(offerDialog);
            QCOMPARE(offerDialog->findChild<QLabel *>(QStringLiteral("updateTitle"))->text(), shown);
            QVERIFY(bar->text().isEmpty());
        } else {
            QVERIFY(!offerDialog);
            // Compares only the start, because the bar may add detail after the expected text. The
            // full text is printed on failure.
            QVERIFY2(bar->text().startsWith(shown), qPrintable(bar->text()));
            QCOMPARE(int(bar->kind()), kind);
        }
    }

    // Follows a press on the upgrade button to the command that starts the updater, and then a
    // start that fails.
    void upgradeStartsUpdaterBesideProgram()
    {
        QString program;
        QStringList args;
        // A successful start exits with 0, so -1 means that the exit handler was not called.
        int exitCode = -1;
        UpdateHandler::setExitHandler([&](int code) { exitCode = code; });
        UpdateHandler::setProcessStarter([&](const QString &p, const QStringList &a) {
            program = p;
            args = a;
            return true;
        });
        QWidget screen;
        screen.resize(600, 400);
        screen.show();
        // The fields are given by position: update found, version, patch address and changelog,
        // with the last one left at its default.
        UpdateHandler::showNewVersionDialog(&screen, {true, QStringLiteral("1.0.5"), QStringLiteral("https://dl.example.org/p.zip"), QStringLiteral("Fixes"), {}});
        auto *dialog = screen.findChild<QDialog *>(QStringLiteral("updateOfferDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("updateTitle"))->text(), QStringLiteral("Update v1.0.5"));
        dialog->findChild<QPushButton *>(QStringLiteral("upgradeButton"))->click();
        // The updater is expected in the program's own folder. It receives the patch address first
        // and then the path of the running program.
        QCOMPARE(program, QCoreApplication::applicationDirPath() + QStringLiteral("/updater"));
        QCOMPARE(args, (QStringList{QStringLiteral("https://dl.example.org/p.zip"), QCoreApplication::applicationFilePath()}));
        QCOMPARE(exitCode, 0);

        // A start that fails keeps the program running and says so.
        exitCode = -1;
        // Returning false plays a failed start. The exit handler from above stays in place, so an
        // unwanted exit would change exitCode from -1.
        UpdateHandler::setProcessStarter([](const QString &, const QStringList &) { return false; });
        UpdateHandler::executeDownload(&screen, QStringLiteral("https://dl.example.org/p.zip"));
        QCOMPARE(exitCode, -1);
        QCOMPARE(MessageBar::forWidget(&screen)->text(), QStringLiteral("Updater failed to start"));
    }
};

KOLVANE_TEST_MAIN(TestUpdate)
#include "tst_update.moc"

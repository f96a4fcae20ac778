/*
 * Drives the network client, the updater and the print preview where no plug-in can be found, and
 * checks what each gives back. The library path is pointed at an unused folder before the first
 * check, and the checks that follow lean on that. Sign-in and printing throw, the updater puts its
 * error in its result, and the connection status goes on counting as online.
 */
#include <QtTest>

#include "common/TestMain.h"
#include "core/cloud/CloudClient.h"
#include "core/cloud/HttpModule.h"
#include "core/cloud/NetworkStatus.h"
#include "component/PdfPrintPreview.h"
#include "core/utils/AppError.h"
#include "features/secondary_dashboard/utils/UpdaterService.h"

// A program whose network or print module is missing or broken: every request
// or print fails with a text that says so, and nothing else changes.
class TestNetworkModule : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this before the other slots. A module asked for earlier could already be loaded,
    // and a changed path would then prove nothing.
    void initTestCase()
    {
        // Looked for only where this test cannot find it.
        QCoreApplication::setLibraryPaths({QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("none"))});
    }

    void missingModuleFailsEveryRequestClearly()
    {
        QString why;
        QVERIFY(!HttpModule::load(&why));
        QVERIFY(!why.isEmpty());

        CloudClient::Options options;
        options.url = QStringLiteral("http://127.0.0.1:1");
        options.anonKey = QStringLiteral("key");
        CloudClient client(options, nullptr);
        auto signIn = client.signInWithPassword(QStringLiteral("a@b.np"), QStringLiteral("secret"));
        // Spins the event loop until the answer is in, so a request that never ends fails here
        // instead of blocking below.
        QTRY_VERIFY(signIn.isFinished());
        try {
            // Rethrows the exception the future holds, which is how the refusal reaches the catch.
            signIn.waitForFinished();
            QFAIL("the sign-in did not fail");
        } catch (const CloudError &error) {
            QCOMPARE(error.kind(), CloudError::Kind::Other);
            QVERIFY2(error.message().startsWith(QStringLiteral("The program's network module could not be loaded: ")),
                     qPrintable(error.message()));
        }

        QObject owner;
        UpdaterService updater(&owner, QUrl(QStringLiteral("https://updates.example.org/m.json")), QStringLiteral("1.0.0"));
        auto check = updater.checkForUpdate();
        QTRY_VERIFY(check.isFinished());
        QVERIFY(!check.result().hasUpdate);
        QVERIFY2(check.result().error.startsWith(QStringLiteral("the network module could not be loaded")),
                 qPrintable(check.result().error));

        // Nothing can tell the connection is down: counted as connected.
        QVERIFY(!NetworkStatus::instance().hasBackend());
        QVERIFY(NetworkStatus::instance().isOnline());
    }

    void missingPrintModuleSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        bool drawn = false;
        const PdfDrawing drawing = [&drawn](PdfCanvas &) { drawn = true; };
        try {
            PdfPrintPreview::printToPdfFile(path, PdfPageSetup(), drawing);
            QFAIL("printing did not fail");
        } catch (const AppError &error) {
            QVERIFY2(error.message().startsWith(QStringLiteral("The program's print module could not be loaded: ")),
                     qPrintable(error.message()));
        }
        // The module is looked for before the drawing runs or the file is made, so a failed print
        // leaves nothing behind.
        QVERIFY(!drawn);
        QVERIFY(!QFile::exists(path));
    }
};

KOLVANE_TEST_MAIN(TestNetworkModule)
#include "tst_network_module.moc"

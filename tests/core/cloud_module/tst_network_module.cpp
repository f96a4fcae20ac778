#include <QtTest>

#include "common/TestMain.h"
#include "core/cloud/CloudClient.h"
#include "core/cloud/HttpModule.h"
#include "core/cloud/NetworkStatus.h"
#include "features/secondary_dashboard/utils/UpdaterService.h"

// A program whose network module is missing or broken: every request fails
// with a text that says so, and nothing else changes.
class TestNetworkModule : public QObject {
    Q_OBJECT
private slots:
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
        QTRY_VERIFY(signIn.isFinished());
        try {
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
};

KOLVANE_TEST_MAIN(TestNetworkModule)
#include "tst_network_module.moc"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "core/backup/BackupController.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/FakeRemote.h"
#include "core/sync/SyncController.h"
#include "core/sync/SyncLogger.h"
#include "core/utils/AppRoot.h"
#include "core/utils/DesktopServices.h"
#include "features/sync/screens/SyncManagementScreen.h"

class TestSyncScreen : public QObject {
    Q_OBJECT
private slots:
    void names()
    {
        QCOMPARE(SyncManagementScreen::formatName(QStringLiteral("feature_overrides")), QStringLiteral("Feature Overrides"));
        QCOMPARE(SyncManagementScreen::formatName(QStringLiteral("users")), QStringLiteral("System Accounts"));
    }

    // Idle, then a run whose pulls all fail: the failed tables replace the guide.
    void showsStateAndFailures()
    {
        QTemporaryDir dir;
        DatabaseHelper db(dir.filePath(QStringLiteral("k.db")));
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        AppRoot::instance().reset();
        auto remote = std::make_shared<FakeRemote>();
        remote->failEvery = 1;
        SyncController &sync = AppRoot::instance().syncController();
        sync.setDatabase(&db);
        sync.setRemote(remote);
        sync.setCurrentUserProvider([] {
            return QtFuture::makeReadyFuture(std::optional<QVariantMap>(QVariantMap{{QStringLiteral("role"), QStringLiteral("admin")}}));
        });

        SyncManagementScreen screen(QColor(0xFF2D6A4F), QColor(0xFF52B788));
        screen.resize(1100, 700);
        screen.show();
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("syncStatusText"))->text(), QStringLiteral("DATABASE SYNCHRONIZED"));
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("statusChip"))->text(), QStringLiteral("SYSTEM READY"));
        auto *views = screen.findChild<QStackedWidget *>();
        QCOMPARE(views->currentWidget()->objectName(), QStringLiteral("guideView"));

        auto *syncButton = screen.findChild<QPushButton *>(QStringLiteral("syncButton"));
        syncButton->click();
        QTRY_VERIFY(sync.isSyncing() || !sync.tableResults().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!sync.isSyncing() && !sync.tableResults().isEmpty(), 60000);
        QVERIFY(syncButton->isEnabled());
        QCOMPARE(views->currentWidget()->objectName(), QStringLiteral("failedTablesView"));
        QVERIFY(screen.findChild<QLabel *>(QStringLiteral("failedTable_schools")));
        screen.grab().save(QStringLiteral("/tmp/sync_screen.png"));

        // The log opens with the default program.
        DesktopServices::recordCalls();
        screen.findChild<QPushButton *>(QStringLiteral("openLogsButton"))->click();
        QCOMPARE(DesktopServices::recordedCalls().size(), QFile::exists(SyncLogger::logFilePath()) ? 1 : 0);
        DesktopServices::setHook({});
        AppRoot::instance().reset();
    }
};

KOLVANE_TEST_MAIN(TestSyncScreen)
#include "tst_sync_screen.moc"

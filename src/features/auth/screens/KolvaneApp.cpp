#include "features/auth/screens/KolvaneApp.h"

#include <algorithm>
#include <functional>
#include <memory>

#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPromise>
#include <QScreen>
#include <QVBoxLayout>

#include "core/cloud/CloudClient.h"
#include "core/database/DatabaseHelper.h"
#include "core/media/StudentMediaService.h"
#include "core/sync/SyncController.h"
#include "core/theme/AppTheme.h"
#include "core/utils/AppRoot.h"
#include "core/utils/Await.h"
#include "component/AfterFirstPaint.h"
#include "component/SettleLayouts.h"
#include "features/auth/screens/FirstRunScreen.h"
#include "features/auth/screens/LoginScreen.h"
#include "features/auth/screens/StartupErrorScreen.h"
#include "features/dashboard/screens/BusySpinner.h"
#include "features/dashboard/screens/DashboardScreen.h"

namespace {

QWidget *waitingPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("waitingPage"));
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(new BusySpinner(40, AppTheme::primary(), 4.0), 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

// `failed`, if given, also hears of a file that could not be opened.
void reportStaffTable(QFuture<bool> probe, QObject *context, std::function<void(const QString &)> failed = {})
{
    await(
        probe,
        [](bool found) {
            qInfo().noquote() << (found ? QStringLiteral("✅ DEBUG: The 'staff' table EXISTS.")
                                        : QStringLiteral("❌ DEBUG: The 'staff' table IS MISSING."));
        },
        [failed](std::exception_ptr error) {
            qInfo().noquote() << QStringLiteral("❌ DEBUG: Error checking tables: ") + errorText(error);
            if (failed)
                failed(errorText(error));
        },
        context);
}

} // namespace

KolvaneApp::KolvaneApp(DatabaseHelper &db, QWidget *parent)
    : QWidget(parent), m_db(db), m_cloudReady(QtFuture::makeReadyFuture())
{
    setObjectName(QStringLiteral("kolvaneApp"));
    setWindowTitle(QStringLiteral("KOLVANE - Nepal"));
    // The program draws its own title bar on every screen.
    setWindowFlag(Qt::FramelessWindowHint, true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A fixed minimum keeps a screen's own minimum from growing the window.
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kWidth, kHeight);
}

void KolvaneApp::showWhenReady()
{
    if (isFullScreen() || isMaximized() || isMinimized())
        showNormal();
    resize(kWidth, kHeight);

    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        if (area.isEmpty())
            area = screen->geometry();
        const QRect opening = openingGeometry(area);
        setMinimumSize(std::min(kMinWidth, opening.width()), std::min(kMinHeight, opening.height()));
        resize(opening.size());
        move(opening.topLeft());
    }
    show();
    raise();
    activateWindow();
    setFocus();
}

QRect KolvaneApp::openingGeometry(const QRect &area)
{
    QRect frame(0, 0, std::min(kWidth, area.width()), std::min(kHeight, area.height()));
    frame.moveCenter(area.center());
    // moveCenter rounds down; an odd size left over must not cross the top or left edge.
    frame.moveTopLeft(QPoint(std::max(frame.left(), area.left()), std::max(frame.top(), area.top())));
    return frame;
}

void KolvaneApp::start(CloudClient &cloud)
{
    if (!QFileInfo::exists(m_db.getDatabasePath())) {
        // Nothing to read before the first-run screen: making the file (with
        // its syncs to disk) and loading the keychain wait until it is shown.
        const int choice = ++m_choice;
        auto ready = std::make_shared<QPromise<void>>();
        ready->start();
        m_cloudReady = ready->future();
        showFirstRun();
        afterFirstPaint(m_screen, [this, &cloud, choice, ready] {
            openNewInstallation(choice);
            const auto done = [ready] { ready->finish(); };
            await(cloud.initialize(), done, [done](std::exception_ptr) { done(); }, this);
        });
        return;
    }
    m_cloudReady = cloud.initialize();
    reportStaffTable(m_db.run(&StartupRepository::hasStaffTable), this);
    chooseInitialScreen();
}

void KolvaneApp::openNewInstallation(int choice)
{
    // A file that cannot be made is said now, not after the school's download.
    reportStaffTable(m_db.run(&StartupRepository::hasStaffTable), this, [this, choice](const QString &error) {
        if (choice == m_choice)
            showChoiceError(error);
    });
    // The sync controller takes the cloud client as it is set up.
    await(m_cloudReady, [this] { queueMaintenance(); }, [](std::exception_ptr) {}, this);
}

void KolvaneApp::chooseInitialScreen()
{
    const int choice = ++m_choice;
    setScreen(waitingPage());
    // Read while the cloud session is: the screens after the first run use that session.
    const QFuture<StartupRepository::InitialScreenChoice> read =
        m_db.run([](SqlConnection &c) { return StartupRepository::chooseInitialScreen(c); });
    await(
        onUi(m_cloudReady).then([read] { return read; }).unwrap().future(),
        [this, choice](const StartupRepository::InitialScreenChoice &result) {
            if (choice != m_choice)
                return;
            applyChoice(result);
            // Once the first screen is up, behind its own reads; once per run.
            // The main window paints a spinner while it loads: its screen is the one after.
            auto *dashboard = qobject_cast<DashboardScreen *>(m_screen);
            if (dashboard && dashboard->isLoading())
                connect(
                    dashboard, &DashboardScreen::loaded, this,
                    [this, dashboard] { afterFirstPaint(dashboard, [this] { queueMaintenance(); }); },
                    Qt::SingleShotConnection);
            else
                afterFirstPaint(m_screen, [this] { queueMaintenance(); });
        },
        [this, choice](std::exception_ptr error) {
            if (choice == m_choice)
                showChoiceError(errorText(error));
        },
        this);
}

void KolvaneApp::showChoiceError(const QString &text)
{
    qWarning().noquote() << QStringLiteral("❌ Choosing the first screen failed: ") + text;
    showStartupError(text);
}

void KolvaneApp::queueMaintenance()
{
    if (m_maintenanceQueued)
        return;
    m_maintenanceQueued = true;
    m_db.performMaintenance();
    // A settling that a sync stopped short of (the program closed between a
    // pull and its end) is done now, not at the next sync.
    onUi(AppRoot::instance().syncController().settleOwed(m_db))
        .onFailed(whileAlive(this, [](const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Owed settling failed: ") + QString::fromUtf8(e.what());
        }));
}

void KolvaneApp::applyChoice(const StartupRepository::InitialScreenChoice &choice)
{
    // An empty path leaves the media store on its default folder.
    if (choice.screen != StartupRepository::InitialScreen::FirstRun)
        StudentMediaService::setBaseFolder(choice.mediaRootPath);
    switch (choice.screen) {
    case StartupRepository::InitialScreen::FirstRun:
        showFirstRun();
        break;
    case StartupRepository::InitialScreen::Login:
        showLogin();
        break;
    case StartupRepository::InitialScreen::Dashboard:
        showDashboard();
        break;
    }
}

void KolvaneApp::showFirstRun()
{
    auto *screen = new FirstRunScreen(m_db, m_cloudReady, this);
    connect(screen, &FirstRunScreen::completed, this, [this] { showLogin(); });
    setScreen(screen);
}

void KolvaneApp::showLogin(const QString &initialMessage)
{
    auto *screen = new LoginScreen(m_db, initialMessage, this);
    connect(screen, &LoginScreen::signedIn, this, &KolvaneApp::showDashboard);
    setScreen(screen);
}

void KolvaneApp::showDashboard()
{
    auto *screen = new DashboardScreen(this);
    connect(screen, &DashboardScreen::logoutCompleted, this, [this] { showLogin(); });
    connect(screen, &DashboardScreen::newMainWindowRequested, this, &KolvaneApp::showDashboard);
    setScreen(screen);
}

void KolvaneApp::showStartupError(const QString &error)
{
    auto *screen = new StartupErrorScreen(error, this);
    connect(screen, &StartupErrorScreen::retryRequested, this, &KolvaneApp::chooseInitialScreen);
    setScreen(screen);
}

void KolvaneApp::setScreen(QWidget *screen)
{
    if (m_screen) {
        layout()->removeWidget(m_screen);
        m_screen->hide();
        // Later: the old screen may be inside the handler that asked for this.
        m_screen->deleteLater();
    }
    m_screen = screen;
    layout()->addWidget(screen);
    screen->show();
    // A screen built before it was shown (its reads had come already) lays
    // out at the window's size now, before the frame that first shows it.
    layout()->activate();
    settleLayouts();
    emit screenChanged(screen);
}

#pragma once

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "features/auth/data/StartupRepository.h"

class CloudClient;
class DatabaseHelper;

// The program's one frameless window. It chooses the first screen (first
// run, login or main window) and then swaps screens as the user signs in and
// out: login -> main window -> login. UI thread only.
class KolvaneApp : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 800;
    // The smallest window every screen fits; below a 1366 x 768 laptop's
    // work area, so the window never outgrows such a display.
    static constexpr int kMinWidth = 1024;
    static constexpr int kMinHeight = 640;

    explicit KolvaneApp(DatabaseHelper &db, QWidget *parent = nullptr);

    // The program's start: reads the stored cloud session and chooses the
    // first screen. A new installation (no database file yet) opens on the
    // first-run screen at once; the file, its default rows and the keychain
    // wait until that screen is painted, and its sign-in waits for the
    // session's reading. `cloud` outlives the window.
    void start(CloudClient &cloud);

    // Starts a new choice of the first screen; a waiting page shows meanwhile.
    // The choice is applied once the cloud session is read.
    void chooseInitialScreen();

    // Sizes the window (1280 x 800, less on a smaller display), centres it on the display under the mouse cursor,
    // shows it and gives it the keyboard focus.
    void showWhenReady();
    // Where the window opens on a display whose free area (less its taskbars)
    // is `area`: its usual size where that fits, else no bigger than the area,
    // and always inside it, so the title bar can be reached. On a display
    // smaller than the smallest window, the pages scroll inside the window.
    static QRect openingGeometry(const QRect &area);

    QWidget *currentScreen() const { return m_screen; }

    void showFirstRun();
    void showLogin(const QString &initialMessage = {});
    void showDashboard();
    void showStartupError(const QString &error);

signals:
    void screenChanged(QWidget *screen);

private:
    void setScreen(QWidget *screen);
    void applyChoice(const StartupRepository::InitialScreenChoice &choice);
    // A new installation's first opening, once its first-run screen is shown.
    void openNewInstallation(int choice);
    void showChoiceError(const QString &text);
    // The run's maintenance and any settling a sync left owed.
    void queueMaintenance();

    DatabaseHelper &m_db;
    QPointer<QWidget> m_screen;
    // Each choice has a number, so that a late answer of an older one is ignored.
    int m_choice = 0;
    bool m_maintenanceQueued = false;
    // Finished once the cloud client has read its stored session.
    QFuture<void> m_cloudReady;
};

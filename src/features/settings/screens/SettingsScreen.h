#pragma once

#include <functional>

#include <QWidget>

#include "features/settings/controllers/SettingsController.h"

class QStackedWidget;
class QTabWidget;
class QLabel;
class MessageBar;
class DatabaseHelper;

// The "school_settings" page: the general, access and (for developers)
// developer tabs over one working set, and the bar that saves it all or
// throws it away. UI thread only.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // onCancel replaces the main window with a new one. Without a current-user
    // source the signed-in user is read from the local users table.
    SettingsScreen(DatabaseHelper &db, std::function<void()> onCancel,
                   UserAccessController::CurrentUser currentUser = {}, QWidget *parent = nullptr);

    SettingsController &controller() { return *m_controller; }
    QTabWidget *tabs() const { return m_tabs; }
    MessageBar *messageBar() const { return m_messageBar; }

signals:
    // The first load ended (successfully or not), and each save; tests wait for them.
    void initialised();
    void saveFinished();

private:
    void initialise();
    void refresh();
    void buildTabs();
    void save();

    SettingsController *m_controller;
    std::function<void()> m_onCancel;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_failed = nullptr;
    QLabel *m_failedText = nullptr;
    QWidget *m_main = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_saveBar = nullptr;
    MessageBar *m_messageBar = nullptr;
    QString m_tabsRole;
    bool m_initFailed = false;
};

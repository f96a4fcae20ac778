#pragma once

#include <QWidget>

// The main window's content for a signed-in user. UI thread only.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);

signals:
    // The local logout finished; the application shows the login screen.
    void logoutCompleted();
};

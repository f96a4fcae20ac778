#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "features/dashboard/screens/PageRouter.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class AppSidebar;
class MessageBar;

// The main window's content for a signed-in user: title bar, sidebar and the
// page area with its breadcrumb. It loads the user, the school row and the
// permissions once, then routes page ids to pages. UI thread only.
class DashboardScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    explicit DashboardScreen(QWidget *parent = nullptr);

    // PageHost
    const ShellState &state() const override { return m_state; }
    const ShellSession &session() const override { return m_session; }
    void changeState(const std::function<void(ShellState &)> &change) override;
    void requestNewMainWindow() override { emit newMainWindowRequested(); }

    // The loading view stays until the user, school and permissions are in.
    bool isLoading() const { return m_loadingView != nullptr; }
    QString currentPageId() const { return m_state.currentPageId; }
    QStringList breadcrumbTexts() const { return m_breadcrumb; }
    QWidget *currentPage() const { return m_page; }
    AppSidebar *sidebar() const { return m_sidebar; }
    MessageBar *messageBar() const { return m_messageBar; }

protected:
    void paintEvent(QPaintEvent *event) override;

signals:
    // Finished loading (successfully or not); tests wait for it.
    void loaded();
    // The local logout finished; the application shows the login screen.
    void logoutCompleted();
    // A page asked for a fresh main window; the application makes one.
    void newMainWindowRequested();

private:
    void loadUserAndPermissions();
    void loadSchool();
    void finishLoading(const QString &error);
    void buildMain();
    void buildPage();
    void refreshAfterSync();
    void setBreadcrumb(const QStringList &trail);

    ShellState m_state;
    ShellSession m_session;
    QStringList m_breadcrumb;

    QVBoxLayout *m_body = nullptr;
    QWidget *m_loadingView = nullptr;
    AppSidebar *m_sidebar = nullptr;
    QWidget *m_breadcrumbBar = nullptr;
    QPushButton *m_extendedView = nullptr;
    MessageBar *m_messageBar = nullptr;
    QScrollArea *m_pageSlot = nullptr;
    QPointer<QWidget> m_page;
};

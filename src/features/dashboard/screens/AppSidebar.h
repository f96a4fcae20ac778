#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include "features/dashboard/screens/PageRouter.h"
#include "features/dashboard/utils/SidebarMenu.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class BusySpinner;

// What the sync tile shows; read from the long-lived sync controller.
struct SyncTileView {
    bool syncing = false;
    QString step;      // the controller's current step text
    QString stepLabel; // its display label, empty when there is none
    std::optional<QString> errorMessage; // none: the last run went well
    QString lastSync = QStringLiteral("Never");
    bool hasSynced = false; // a pull was ever recorded on this database
};

// The navigation column: school header, menu search, the sections the user
// may see, the sync tile and the user tile with logout. UI thread only.
class AppSidebar : public QWidget {
    Q_OBJECT
public:
    using Navigate = std::function<void(const QString &pageId)>;

    AppSidebar(const ShellSession &session, const QString &currentPageId, Navigate onNavigate, QWidget *parent = nullptr);

    void setCurrentPageId(const QString &pageId);
    void showSync(const SyncTileView &view);

    // Runs the automatic sync check now (the timer and the first frame call it).
    void checkSync();

    bool isSectionOpen(const QString &title) const;
    void setSectionOpen(const QString &title, bool open);

signals:
    void logoutCompleted();

private:
    struct SectionWidgets {
        QWidget *box = nullptr;
        QPushButton *header = nullptr;
        QWidget *entries = nullptr;
        QLabel *chevron = nullptr;
        bool open = false;
        // Built when the section first opens: a closed section's entries
        // would cost the first frame their styles and memory unseen.
        QList<SidebarMenu::Entry> unbuilt;
    };

    QWidget *buildHeader();
    QWidget *buildMenu();
    QWidget *buildSyncTile();
    QWidget *buildUserTile();
    QPushButton *makeEntry(const SidebarMenu::Entry &entry, bool topLevel, QWidget *parent);
    void buildEntries(SectionWidgets &section);
    void applySearch();
    void applyActive();
    void logDiagnostics() const;
    void showLogoutConfirmation();
    void refreshSyncFromController();

    ShellSession m_session;
    QString m_currentPageId;
    Navigate m_onNavigate;

    QLineEdit *m_searchField = nullptr;
    QPushButton *m_dashboardEntry = nullptr;
    QPushButton *m_settingsEntry = nullptr;
    QHash<QString, SectionWidgets> m_sections; // by section title
    QList<QPair<QPushButton *, SidebarMenu::Entry>> m_entryButtons;

    BusySpinner *m_syncSpinner = nullptr;
    QLabel *m_syncDot = nullptr;
    QLabel *m_syncStatus = nullptr;
    QLabel *m_lastSync = nullptr;
    QPushButton *m_syncNow = nullptr;
};

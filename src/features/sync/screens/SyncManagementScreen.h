#pragma once

#include <functional>

#include <QColor>
#include <QHash>
#include <QWidget>

#include "core/sync/SetAsideRows.h"
#include "core/sync/models/TableSyncResult.h"

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;

// The cloud sync console (page "sync"): the state of the sync and backup
// controllers, the manual sync and backup, the tables that failed in the last
// run, the cloud's rows that wait aside, and the sync log. It keeps no state
// of its own. UI thread only.
class SyncManagementScreen : public QWidget {
    Q_OBJECT
public:
    // By local table, what opens a record's form given its key; a record of
    // another table is listed without a button.
    using FormOpeners = QHash<QString, std::function<void(const QString &key)>>;

    SyncManagementScreen(QColor primary, QColor accent, QWidget *parent = nullptr, FormOpeners openers = {});

    // The display name of a table: the sync's own, or the name's words capitalised.
    static QString formatName(const QString &table);

private:
    QWidget *buildLeftPanel();
    QWidget *buildRightPanel();
    QWidget *buildGuide();
    void refresh();
    void showToCorrect(const QList<RecordToCorrect> &records);
    // The rows that wait aside, read again when a run has ended.
    void loadSetAside();
    void showSetAside(const SetAsideRows::Listing &listing);
    void openLogs();
    void animateArrows();

    QColor m_primary;
    QColor m_accent;
    QLabel *m_arrows = nullptr;
    QLabel *m_doneIcon = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_syncButton = nullptr;
    QPushButton *m_backupButton = nullptr;
    QLabel *m_chip = nullptr;
    QLabel *m_notices = nullptr;
    QWidget *m_toCorrect = nullptr; // the office's records the cloud's rules refuse, each with its form
    FormOpeners m_openers;
    QWidget *m_setAside = nullptr;
    QLabel *m_setAsideHeading = nullptr;
    QWidget *m_setAsideList = nullptr; // the entries, one label each
    QLabel *m_setAsideMore = nullptr;
    bool m_wasSyncing = false;
    QStackedWidget *m_views = nullptr;
    QWidget *m_failures = nullptr;
    QLabel *m_failureHeading = nullptr;
    QGridLayout *m_failureGrid = nullptr;
    QTimer *m_arrowTimer = nullptr;
    int m_arrowStep = 0;
};

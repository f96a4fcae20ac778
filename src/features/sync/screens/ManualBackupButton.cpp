/*
 * Turns one push button into a view of the shared sync and backup controllers. A click starts the
 * backup; the change signals of either controller lead to refresh, which reads both states anew,
 * and the finish signal leads to a message. The button stores no running state of its own, so
 * several of them stay in step.
 */
#include "features/sync/screens/ManualBackupButton.h"

#include "component/MessageBar.h"
#include "core/backup/BackupController.h"
#include "core/sync/SyncController.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppRoot.h"

namespace {
constexpr auto kRefresh = static_cast<IconFont::Icon>(0xf021);
}

ManualBackupButton::ManualBackupButton(const QColor &iconColor, QWidget *parent)
    : QPushButton(parent), m_iconColor(iconColor)
{
    setObjectName(QStringLiteral("backupButton"));
    setMinimumHeight(48);
    setCursor(Qt::PointingHandCursor);
    SyncController &sync = AppRoot::instance().syncController();
    BackupController &backup = AppRoot::instance().backupController();
    connect(this, &QPushButton::clicked, this, [] { AppRoot::instance().backupController().runManualBackup(); });
    connect(&sync, &SyncController::changed, this, &ManualBackupButton::refresh);
    connect(&backup, &BackupController::changed, this, &ManualBackupButton::refresh);
    // The button is the context object, so the connection ends with it and a page already closed
    // shows no message.
    connect(&backup, &BackupController::backupFinished, this, [this, &backup](bool ok) {
        MessageBar *bar = MessageBar::forWidget(this);
        if (ok)
            bar->showSuccess(BackupController::successText(), 2000);
        else
            bar->showError(backup.failureMessage());
    });
    // A sync or backup may already be running when the button is built.
    refresh();
}

void ManualBackupButton::refresh()
{
    const bool syncing = AppRoot::instance().syncController().isSyncing();
    const bool backingUp = AppRoot::instance().backupController().isBackingUp();
    setEnabled(!syncing && !backingUp);
    setText(backingUp ? QStringLiteral("PROCESSING...") : QStringLiteral("GENERATE MANUAL BACKUP"));
    setIcon(IconFont::icon(backingUp ? kRefresh : IconFont::Icon::Database, 16, m_iconColor));
}

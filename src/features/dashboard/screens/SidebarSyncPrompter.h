#pragma once

#include <QPointer>
#include <QWidget>

#include "core/sync/SyncPrompter.h"

// What a manual sync started from the sidebar asks of the screen: the
// password in a small dialog and a short message in the window's message bar.
// UI thread only.
class SidebarSyncPrompter : public SyncPrompter {
public:
    explicit SidebarSyncPrompter(QWidget *context) : m_context(context) {}

    QFuture<std::optional<QString>> askPassword() override;
    void showMessage(const QString &text, int milliseconds) override;

private:
    QPointer<QWidget> m_context;
};

/*
 * Runs the sidebar's password question without blocking and delivers the answer through a future:
 * the text if accepted, nullopt if dismissed or if the context widget is already gone.
 */
#include "features/dashboard/screens/SidebarSyncPrompter.h"

#include <memory>

#include <QPromise>

#include "component/MessageBar.h"
#include "features/dashboard/screens/SyncPasswordDialog.h"

QFuture<std::optional<QString>> SidebarSyncPrompter::askPassword()
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    if (!m_context) {
        promise->addResult(std::nullopt);
        promise->finish();
        return future;
    }
    auto *dialog = new SyncPasswordDialog(m_context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The lambda keeps the promise alive after return, and reads the password before
    // WA_DeleteOnClose destroys the dialog. Accepting an empty field still differs from
    // cancelling.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
        if (result == QDialog::Accepted)
            promise->addResult(std::optional<QString>(dialog->password()));
        else
            promise->addResult(std::nullopt);
        promise->finish();
    });
    dialog->open();
    return future;
}

void SidebarSyncPrompter::showMessage(const QString &text, int milliseconds)
{
    if (m_context)
        MessageBar::forWidget(m_context)->showInfo(text, milliseconds);
}

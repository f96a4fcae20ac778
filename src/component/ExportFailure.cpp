/*
 * Logs a failed export, then shows the same text on the page's message bar if it has one.
 */
#include "component/ExportFailure.h"

#include <QtDebug>

#include "component/MessageBar.h"

void reportExportFailure(QWidget *page, const QString &error)
{
    const QString text = QStringLiteral("Export Error: ") + error;
    qWarning().noquote() << text;
    if (page)
        if (MessageBar *bar = MessageBar::forWidget(page))
            bar->showError(text, MessageBar::kUntilClosed);
}

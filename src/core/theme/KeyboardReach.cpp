#include "core/theme/KeyboardReach.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

void KeyboardReach::install(QApplication &app)
{
    if (app.findChild<KeyboardReach *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new KeyboardReach(&app));
}

bool KeyboardReach::eventFilter(QObject *watched, QEvent *event)
{
    // Before the view is first shown, whoever made it and wherever.
    if (event->type() == QEvent::Polish) {
        if (auto *view = qobject_cast<QAbstractItemView *>(watched))
            view->setTabKeyNavigation(false);
        else if (auto *box = qobject_cast<QPlainTextEdit *>(watched))
            box->setTabChangesFocus(true);
        else if (auto *text = qobject_cast<QTextEdit *>(watched))
            text->setTabChangesFocus(true);
    }
    return false;
}

#pragma once

#include <functional>

#include <QEvent>
#include <QObject>
#include <QTimer>

// Calls `painted` once, from the event loop, after the first paint of the
// widget it watches (the paint is flushed to the window before then). The
// start-up benchmark's two children end their timing there: a repaint forced
// instead would paint a second time inside it.
struct FirstPaint : QObject {
    std::function<void()> painted;
    bool seen = false;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QTimer::singleShot(0, this, painted);
        }
        return QObject::eventFilter(watched, event);
    }
};

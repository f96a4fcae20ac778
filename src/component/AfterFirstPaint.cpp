/*
 * Hangs an event filter, owned by the widget, that waits for its first paint event, queues the
 * callback on the event loop and then removes itself.
 */
#include "component/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class PaintWatch : public QObject {
public:
    PaintWatch(QWidget *widget, std::function<void()> then) : QObject(widget), m_then(std::move(then))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            // The window is flushed once this paint is done: go on from the loop.
            QTimer::singleShot(0, watched, std::move(m_then));
            // A moved-from std::function may still hold something; clearing it makes the test
            // above fail for a later paint.
            m_then = nullptr;
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

void afterFirstPaint(QWidget *widget, std::function<void()> then)
{
    new PaintWatch(widget, std::move(then));
}

// Preloaded into both children of the start-up benchmark (the program and the
// bare window) so that both are timed alike: each runs its own unchanged
// main(), and this library ends its run after the first paint of the widget
// named by KOLVANE_BENCH_PAINTED (a class name, or "window" for any
// top-level window) or of anything inside it. It then writes
// "ready <class> <width>x<height> cpu <ms>" (the process's CPU time so far,
// every thread) and quits the event loop.
#include <cstdio>
#include <ctime>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class PaintWatch : public QObject {
public:
    explicit PaintWatch(QByteArray painted) : m_painted(std::move(painted)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || m_seen || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // A screen whose opaque children cover it all gets no paint of its
        // own in a frame that draws them: a paint inside it is its paint.
        QWidget *screen = widget;
        if (m_painted != "window") {
            while (screen && !screen->inherits(m_painted.constData()))
                screen = screen->parentWidget();
        }
        const bool wanted = m_painted == "window" ? widget->isWindow() : screen != nullptr;
        if (!wanted)
            return false;
        m_seen = true;
        m_window = widget->window();
        m_name = screen->metaObject()->className();
        // The paint reaches the window once the window's whole paint is done:
        // report from the loop, first thing after it. A zero timer would run
        // after whatever the program queued while it painted (work it does
        // after its first paint) and charge that to the paint.
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        return false;
    }

protected:
    void customEvent(QEvent *) override
    {
        timespec cpu{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
        std::printf("ready %s %dx%d cpu %.3f\n", m_name.constData(), m_window ? m_window->width() : 0, m_window ? m_window->height() : 0,
                    double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

private:
    QByteArray m_painted;
    bool m_seen = false;
    QPointer<QWidget> m_window;
    QByteArray m_name;
};

void watchPaints()
{
    const QByteArray painted = qgetenv("KOLVANE_BENCH_PAINTED");
    if (painted.isEmpty())
        return;
    auto *watch = new PaintWatch(painted);
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

// Runs when the library is loaded, before main(): the routine runs in the
// application object's constructor.
[[gnu::constructor]] void registerWatch()
{
    qAddPreRoutine(watchPaints);
}

} // namespace

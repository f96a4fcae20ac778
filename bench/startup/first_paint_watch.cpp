// Preloaded into both children of the start-up benchmark (the program and the
// bare window) so that both are timed alike: each runs its own unchanged
// main(), and this library notes the first paint of the widget named by
// KOLVANE_BENCH_PAINTED (a class name, or "window" for any top-level window)
// or of anything inside it, then waits until the process is idle: the last
// moment it was busy (at least 1 ms of CPU in 20 ms, every thread) once
// 200 ms have gone by without such a moment. It then writes
// "ready <class> <width>x<height> cpu <ms> wall <ms> idle-cpu <ms> idle-wall <ms>"
// (the process's CPU time at each, every thread, and the wall time since
// KOLVANE_BENCH_LAUNCHED, the launcher's monotonic clock in ms when it
// started the process) and quits the event loop. The work a program puts off
// until its first screen is shown counts to idle. With KOLVANE_BENCH_GRAB
// set, the window as painted is saved as <that>-<class>-<pid>.png.
#include <cstdio>
#include <ctime>
#include <deque>

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

struct Moment {
    double wall = 0;
    double cpu = 0;
};

double clockMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

Moment now()
{
    static const double launched = qEnvironmentVariable("KOLVANE_BENCH_LAUNCHED").toDouble();
    return {clockMs(CLOCK_MONOTONIC) - launched, clockMs(CLOCK_PROCESS_CPUTIME_ID)};
}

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
        m_paint = now();
        m_busy = m_paint;
        m_samples.push_back(m_paint);
        const QString grab = qEnvironmentVariable("KOLVANE_BENCH_GRAB");
        if (!grab.isEmpty() && m_window)
            m_window->grab().save(grab + QStringLiteral("-%1-%2.png").arg(QString::fromLatin1(m_name)).arg(QCoreApplication::applicationPid()));
        m_timer = startTimer(5, Qt::PreciseTimer);
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer)
            return;
        const Moment sample = now();
        // 20 ms back: four samples of 5 ms.
        if (m_samples.size() >= 4) {
            if (sample.cpu - m_samples.front().cpu >= 1.0)
                m_busy = sample;
            m_samples.pop_front();
        }
        m_samples.push_back(sample);
        if (sample.wall - m_busy.wall < 200)
            return;
        std::printf("ready %s %dx%d cpu %.3f wall %.3f idle-cpu %.3f idle-wall %.3f\n", m_name.constData(),
                    m_window ? m_window->width() : 0, m_window ? m_window->height() : 0, m_paint.cpu, m_paint.wall,
                    m_busy.cpu, m_busy.wall);
        std::fflush(stdout);
        killTimer(m_timer);
        m_timer = 0;
        QCoreApplication::quit();
    }

private:
    int m_timer = 0;
    Moment m_paint, m_busy;
    std::deque<Moment> m_samples;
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

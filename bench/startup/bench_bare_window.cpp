// The anchor of the cold start: a process that shows a 1280 x 800 Qt window,
// waits for its first paint, writes "ready" with its CPU time so far and ends.
#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

struct PaintCount : QObject {
    int count = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    PaintCount paints;
    window.installEventFilter(&paints);
    window.resize(1280, 800);
    window.show();
    // A window paints only once the platform has exposed it (the exposure
    // paints it); before that a repaint does nothing, and "ready" would come
    // before any painting.
    while (!window.windowHandle()->isExposed() || paints.count == 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("ready cpu %.3f\n", double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6);
    std::fflush(stdout);
    QApplication::processEvents();
    return 0;
}

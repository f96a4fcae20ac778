// The anchor of the cold start: a process that shows a 1280 x 800 Qt window,
// paints it once, writes "ready" and ends.
#include <cstdio>

#include <QApplication>
#include <QWidget>
#include <QWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    // A window paints only once the platform has exposed it; before that a
    // repaint does nothing, and "ready" would come before any painting.
    while (!window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.repaint();
    std::printf("ready\n");
    std::fflush(stdout);
    QApplication::processEvents();
    return 0;
}

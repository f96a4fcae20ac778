// The anchor of the cold start: a process that shows a 1280 x 800 Qt window,
// paints it once, writes "ready" and ends.
#include <cstdio>

#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    window.repaint();
    std::printf("ready\n");
    std::fflush(stdout);
    QApplication::processEvents();
    return 0;
}

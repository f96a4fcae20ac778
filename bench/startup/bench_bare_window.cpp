// The anchor of the cold start: a process that shows a 1280 x 800 Qt window,
// waits for its first paint, writes "ready" with its CPU time so far and ends.
#include <cstdio>
#include <ctime>

#include <QApplication>
#include <QWidget>

#include "common/FirstPaint.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    bool painted = false;
    FirstPaint firstPaint;
    firstPaint.painted = [&painted] { painted = true; };
    window.installEventFilter(&firstPaint);
    window.resize(1280, 800);
    window.show();
    // The window paints once the platform has exposed it.
    while (!painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("ready cpu %.3f\n", double(cpu.tv_sec) * 1000.0 + double(cpu.tv_nsec) / 1e6);
    std::fflush(stdout);
    QApplication::processEvents();
    return 0;
}

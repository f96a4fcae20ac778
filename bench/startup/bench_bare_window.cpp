// The anchor of the cold start: a process that shows a 1280 x 800 Qt window
// and nothing else. The start-up benchmark ends it at its first paint, as it
// ends the program's.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}

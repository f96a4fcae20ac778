/*
 * Opens a 1280 by 800 window showing only the program's name and runs until it is closed.
 */
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    QApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    QLabel label(QStringLiteral("Kolvane"));
    label.resize(1280, 800);
    label.show();
    return app.exec();
}

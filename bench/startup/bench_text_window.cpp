// The cold start's reference for text: the bare window with one line of text
// in each size and weight the main window's first screen draws, in the
// program's font. It does what the program cannot skip to show any text (the
// system's font configuration read, each font set up once) and nothing else.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QFont family(QStringLiteral("Noto Sans"));
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    const struct {
        int pixelSize;
        QFont::Weight weight;
    } fonts[] = {{11, QFont::Normal},   {11, QFont::Bold},     {13, QFont::Normal}, {14, QFont::Normal}, {14, QFont::Medium},
                 {14, QFont::Bold},     {17, QFont::DemiBold}, {19, QFont::Bold},   {24, QFont::Bold},   {32, QFont::Black}};
    for (const auto &f : fonts) {
        auto *line = new QLabel(QStringLiteral("Students present today: 1,234"), &window);
        QFont font = family;
        font.setPixelSize(f.pixelSize);
        font.setWeight(f.weight);
        line->setFont(font);
        column->addWidget(line);
    }
    window.resize(1280, 800);
    window.show();
    return QApplication::exec();
}

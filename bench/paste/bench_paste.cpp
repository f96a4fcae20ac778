// A long paste into the remarks box as the income dialog sizes it (a narrow
// box two lines high) and into a one-line field: the bare Qt editor beside
// the same editor under the shared text limits, in the same run. The bare
// box is timed on pastes far below a megabyte: its time grows much faster
// than the text, and a megabyte took most of a minute. There is no SQLite
// side: nothing is stored. Prints each time and the ratio.
#include <cstdio>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"

namespace {

QString words(qsizetype size)
{
    const QString word = QStringLiteral("remarks ");
    QString text;
    text.reserve(size);
    while (text.size() < size)
        text += word;
    text.truncate(size);
    return text;
}

// The time of one Ctrl+V and the layout that follows, in milliseconds.
double pasteMs(QWidget *edit, const QString &text)
{
    QApplication::clipboard()->setText(text);
    QElapsedTimer timer;
    timer.start();
    QTest::keySequence(edit, QKeySequence::Paste);
    QApplication::processEvents();
    edit->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

qsizetype held(QLineEdit *e)
{
    return e->text().size();
}

qsizetype held(QPlainTextEdit *e)
{
    return e->toPlainText().size();
}

template<class Edit, class Limit>
void row(const char *what, qsizetype size, Limit limit)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bare = new Edit;
    auto *limited = new Edit;
    layout->addWidget(bare);
    layout->addWidget(limited);
    layout->addWidget(new MessageBar);
    for (Edit *e : {bare, limited})
        if constexpr (std::is_same_v<Edit, QPlainTextEdit>)
            e->setFixedHeight(e->fontMetrics().lineSpacing() * 2 + 18);
    limit(limited);
    window.resize(460, 300);
    window.show();
    QApplication::processEvents();
    const QString text = words(size);
    const double bareMs = pasteMs(bare, text);
    const double limitedMs = pasteMs(limited, text);
    std::printf("%-34s %10lld chars  bare %10.1f ms (held %lld)  limited %8.2f ms (held %lld)  ratio %8.1f\n", what,
                static_cast<long long>(size), bareMs, static_cast<long long>(held(bare)), limitedMs,
                static_cast<long long>(held(limited)), bareMs / qMax(limitedMs, 0.001));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (const qsizetype size : {25'000, 50'000, 100'000})
        row<QPlainTextEdit>("remarks box (bare: whole paste)", size,
                            [](QPlainTextEdit *e) { TextLimits::limitLines(e, QStringLiteral("Remarks")); });
    for (const qsizetype size : {32'767, 1'000'000})
        row<QLineEdit>("one-line field (bare: cut at 32,767)", size,
                       [](QLineEdit *e) { TextLimits::limitLine(e, QStringLiteral("Reference")); });

    // The limited box alone on the sizes that froze the bare one.
    for (const qsizetype size : {1'000'000, 10'000'000}) {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *limited = new QPlainTextEdit;
        limited->setFixedHeight(limited->fontMetrics().lineSpacing() * 2 + 18);
        layout->addWidget(limited);
        layout->addWidget(new MessageBar);
        TextLimits::limitLines(limited, QStringLiteral("Remarks"));
        window.resize(460, 300);
        window.show();
        QApplication::processEvents();
        std::printf("%-34s %10lld chars  limited %8.2f ms (held %lld)\n", "remarks box, limited only",
                    static_cast<long long>(size), pasteMs(limited, words(size)),
                    static_cast<long long>(limited->toPlainText().size()));
    }
    // The real dialog's shape: no spaces (one unbroken word).
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *bare = new QPlainTextEdit;
        bare->setFixedHeight(bare->fontMetrics().lineSpacing() * 2 + 18);
        layout->addWidget(bare);
        window.resize(460, 300);
        window.show();
        QApplication::processEvents();
        for (const qsizetype size : {10'000, 20'000, 40'000}) {
            bare->clear();
            std::printf("bare, one word %lld: %.1f ms\n", static_cast<long long>(size), pasteMs(bare, QString(size, QLatin1Char('x'))));
        }
    }
    return 0;
}

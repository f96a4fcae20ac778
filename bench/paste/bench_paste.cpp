// A long paste into the remarks box as the income dialog sizes it (a narrow
// box two lines high) and into a one-line field: the bare Qt editor beside
// the same editor under the shared text limits, in the same run. The pasted
// text is one unbroken word, as a pasted key, hash or garbled file is: Qt
// wraps such a paragraph by searching the rest of the word for a break on
// every line, so the bare box's time grows with the square of the paste (a
// megabyte took most of a minute) and it is timed on small pastes only.
// Nothing is stored, so there is no SQLite side. Prints each time and the ratio.
#include <cstdio>
#include <type_traits>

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

qsizetype held(QLineEdit *e)
{
    return e->text().size();
}

qsizetype held(QPlainTextEdit *e)
{
    return e->toPlainText().size();
}

// One Ctrl+V and the paint that follows, in milliseconds.
double pasteMs(QWidget *edit, qsizetype size)
{
    QApplication::clipboard()->setText(QString(size, QLatin1Char('x')));
    QElapsedTimer timer;
    timer.start();
    QTest::keySequence(edit, QKeySequence::Paste);
    QApplication::processEvents();
    edit->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

template<class Edit>
Edit *addEdit(QVBoxLayout *layout)
{
    auto *edit = new Edit;
    if constexpr (std::is_same_v<Edit, QPlainTextEdit>)
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 2 + 18);
    layout->addWidget(edit);
    return edit;
}

void limit(QPlainTextEdit *e)
{
    TextLimits::limitLines(e, QStringLiteral("Remarks"));
}

void limit(QLineEdit *e)
{
    TextLimits::limitLine(e, QStringLiteral("Reference No"));
}

// bareSize 0: the limited editor alone.
template<class Edit>
void row(const char *what, qsizetype bareSize, qsizetype limitedSize)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    Edit *bare = addEdit<Edit>(layout);
    Edit *limited = addEdit<Edit>(layout);
    layout->addWidget(new MessageBar);
    limit(limited);
    window.resize(460, 300);
    window.show();
    QApplication::processEvents();
    const double limitedMs = pasteMs(limited, limitedSize);
    if (bareSize == 0) {
        std::printf("%-24s limited %9lld chars %8.2f ms (holds %lld)\n", what, static_cast<long long>(limitedSize),
                    limitedMs, static_cast<long long>(held(limited)));
        return;
    }
    const double bareMs = pasteMs(bare, bareSize);
    std::printf("%-24s bare %9lld chars %9.1f ms (holds %lld)   limited %9lld chars %6.2f ms (holds %lld)   "
                "ratio %7.1f\n",
                what, static_cast<long long>(bareSize), bareMs, static_cast<long long>(held(bare)),
                static_cast<long long>(limitedSize), limitedMs, static_cast<long long>(held(limited)),
                bareMs / qMax(limitedMs, 0.001));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    for (const qsizetype size : {10'000, 20'000, 40'000, 80'000})
        row<QPlainTextEdit>("remarks box", size, size);
    for (const qsizetype size : {1'000'000, 10'000'000})
        row<QPlainTextEdit>("remarks box", 0, size);
    for (const qsizetype size : {40'000, 1'000'000, 10'000'000})
        row<QLineEdit>("one-line field", size, size);
    return 0;
}

#pragma once

#include <QColor>
#include <QImage>
#include <QStringList>

class PdfCanvas;

// Drawing pieces the expense and income vouchers share. Each piece draws at
// the given place only when `draw` is set and always returns the height it
// takes, so a voucher is measured with the very code that draws it.
// Thread of the canvas's painter.
namespace VoucherPdfParts {

inline const QColor kGrey{0xBD, 0xBD, 0xBD};

struct Line {
    QString text;
    qreal points = 9;
    bool bold = false;
    QColor color = Qt::black;
};

// A stack of one-line texts, left or right aligned within [x, x + width].
qreal lines(PdfCanvas &canvas, const QList<Line> &lines, qreal x, qreal top, qreal width, Qt::Alignment align,
            bool draw);

// Two halves pushed to the edges and centred on each other vertically; the
// left one may start with a square picture and a gap.
qreal header(PdfCanvas &canvas, const QList<Line> &left, const QList<Line> &right, qreal x, qreal top, qreal width,
             bool draw, const QImage *logo = nullptr, qreal logoSide = 0, qreal logoGap = 0);

// "Caption: value" groups at the left and the right edge.
qreal captionRow(PdfCanvas &canvas, const QString &leftCaption, const QString &leftValue,
                 const QString &rightCaption, const QString &rightValue, qreal points, qreal x, qreal top,
                 qreal width, bool draw);

// A grid of equal columns with a banded bold header; the last column is
// right-aligned.
qreal table(PdfCanvas &canvas, const QStringList &headers, const QStringList &cells, qreal points, qreal x,
            qreal top, qreal width, bool draw);

// A horizontal rule `thickness` thick.
void rule(PdfCanvas &canvas, qreal x, qreal y, qreal width, qreal thickness);

} // namespace VoucherPdfParts

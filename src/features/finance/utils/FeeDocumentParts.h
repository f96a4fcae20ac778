#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QVariantMap>
#include <QList>
#include <QMarginsF>
#include <QString>

class PdfCanvas;

// Small drawing parts the fee documents share: a table whose rows carry
// their own weight and band, and text that is only measured on a dry run,
// so a block can be sized before it is placed. Thread of the canvas's painter.
namespace FeeDocumentParts {

struct Cell {
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;
    QColor color = Qt::black;
};

struct Row {
    QList<Cell> cells;
    QColor background; // invalid: no band
};

struct TableStyle {
    qreal fontSize = 9;
    QMarginsF padding{8, 8, 8, 8};
    qreal gridWidth = 0.5;
    QColor gridColor = QColor(0xBD, 0xBD, 0xBD);
};

// A table's header row in the documents' one header look; its cells bold.
Row headerRow(QList<Cell> cells);

// Column widths in points from relative weights.
QList<qreal> widths(const QList<qreal> &weights, qreal total);

qreal rowHeight(PdfCanvas &canvas, const QList<qreal> &widths, const Row &row, const TableStyle &style);
// Draws the row's band, texts and cell lines with its top-left corner at
// (left, top) when `paint`; returns its height either way.
qreal drawRow(PdfCanvas &canvas, qreal left, qreal top, const QList<qreal> &widths, const Row &row,
              const TableStyle &style, bool paint = true);

// A text block of `width` at (left, top): its height; painted only when `paint`.
qreal text(PdfCanvas &canvas, qreal left, qreal top, qreal width, const QString &text, const QFont &font,
           const QColor &color = Qt::black, Qt::Alignment align = Qt::AlignLeft, bool paint = true);

void hLine(PdfCanvas &canvas, qreal left, qreal right, qreal y, qreal width, const QColor &color);

// The school logo of a header map (`logo_path`, a stored name), or a null
// image when there is none or the store returns nothing.
QImage logoOf(const QVariantMap &header);
// Draws an image scaled to fit a box, centred in it.
void drawImageFitted(PdfCanvas &canvas, const QImage &image, const QRectF &box);

} // namespace FeeDocumentParts

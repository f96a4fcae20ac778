/*
 * Draws table rows, wrapped text, rules and scaled images on a PdfCanvas, and finds their heights
 * with the same code that paints them. A layout is run once with painting off to learn its size
 * and again with it on, so drawRow and text return the same height in both runs. Nothing is
 * remembered between calls: the caller moves its own top coordinate down by the height returned.
 */
#include "features/finance/utils/FeeDocumentParts.h"

#include <QPainter>
#include <QPen>

#include "core/media/StudentMediaService.h"
#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfTable.h"

namespace FeeDocumentParts {

Row headerRow(QList<Cell> cells)
{
    for (Cell &cell : cells) {
        cell.bold = true;
        cell.color = PdfHeaderLook::text();
    }
    return Row{cells, PdfHeaderLook::band()};
}

QList<qreal> widths(const QList<qreal> &weights, qreal total)
{
    qreal sum = 0;
    for (qreal w : weights)
        sum += w;
    // Weights 3, 1, 2 and 1.5 sum to 7.5, so a total of 450 splits into 180, 60, 120 and 90.
    // Weights with no positive sum give zero widths.
    QList<qreal> out;
    for (qreal w : weights)
        out << (sum > 0 ? total * w / sum : 0);
    return out;
}

// The tallest cell sets the height. Font and inner width must match those drawRow uses, or wrapped
// text would overrun its cell.
qreal rowHeight(PdfCanvas &canvas, const QList<qreal> &widths, const Row &row, const TableStyle &style)
{
    qreal tallest = 0;
    for (qsizetype c = 0; c < widths.size(); ++c) {
        // A row with fewer cells than columns is filled up with empty ones; cells beyond the
        // columns are ignored.
        const Cell cell = c < row.cells.size() ? row.cells.at(c) : Cell{};
        const QFont font = canvas.font(style.fontSize, cell.bold);
        const qreal inner = widths.at(c) - style.padding.left() - style.padding.right();
        // One line height is the minimum, so a row of empty cells still keeps its place.
        tallest = qMax(tallest, qMax(canvas.lineHeight(font), canvas.textHeight(cell.text, font, inner)));
    }
    return tallest + style.padding.top() + style.padding.bottom();
}

qreal drawRow(PdfCanvas &canvas, qreal left, qreal top, const QList<qreal> &widths, const Row &row,
              const TableStyle &style, bool paint)
{
    const qreal height = rowHeight(canvas, widths, row, style);
    if (!paint)
        return height;
    QPainter &p = canvas.painter();
    qreal total = 0;
    for (qreal w : widths)
        total += w;
    if (row.background.isValid())
        p.fillRect(QRectF(left, top, total, height), row.background);
    qreal x = left;
    p.save();
    p.setPen(QPen(style.gridColor, style.gridWidth));
    // The cell rectangle is drawn after its text, so a filling brush would hide the text.
    p.setBrush(Qt::NoBrush);
    for (qsizetype c = 0; c < widths.size(); ++c) {
        const Cell cell = c < row.cells.size() ? row.cells.at(c) : Cell{};
        const QRectF inner(x + style.padding.left(), top + style.padding.top(),
                           widths.at(c) - style.padding.left() - style.padding.right(),
                           height - style.padding.top() - style.padding.bottom());
        if (!cell.text.isEmpty())
            canvas.drawText(inner, cell.text, canvas.font(style.fontSize, cell.bold), cell.color,
                            cell.align | Qt::AlignVCenter);
        if (style.gridWidth > 0)
            p.drawRect(QRectF(x, top, widths.at(c), height));
        x += widths.at(c);
    }
    p.restore();
    return height;
}

qreal text(PdfCanvas &canvas, qreal left, qreal top, qreal width, const QString &text, const QFont &font,
           const QColor &color, Qt::Alignment align, bool paint)
{
    // Empty text still takes one line, so blocks stacked below it do not shift up.
    const qreal height = qMax(canvas.lineHeight(font), canvas.textHeight(text, font, width));
    if (paint && !text.isEmpty())
        canvas.drawText(QRectF(left, top, width, height), text, font, color, align | Qt::AlignTop);
    return height;
}

void hLine(PdfCanvas &canvas, qreal left, qreal right, qreal y, qreal width, const QColor &color)
{
    QPainter &p = canvas.painter();
    p.save();
    p.setPen(QPen(color, width));
    p.drawLine(QPointF(left, y), QPointF(right, y));
    p.restore();
}

QImage logoOf(const QVariantMap &header)
{
    const QString name = header.value(QStringLiteral("logo_path")).toString();
    if (name.isEmpty())
        return {};
    const auto bytes = StudentMediaService::decryptImageNow(name);
    // Bytes that do not decode also give a null image, which drawImageFitted skips.
    return bytes ? QImage::fromData(*bytes) : QImage();
}

void drawImageFitted(PdfCanvas &canvas, const QImage &image, const QRectF &box)
{
    if (image.isNull())
        return;
    QSizeF size = image.size();
    // A 200 by 100 image in a 50 by 50 box becomes 50 by 25, placed 12.5 below the top.
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                        size.width(), size.height());
    canvas.painter().drawImage(target, image);
}


} // namespace FeeDocumentParts

/*
 * Measures and draws a signature line with its caption, using one set of constants for both so
 * that the space a caller reserves through height and width matches what draw fills. draw leaves
 * the canvas cursor alone, so several blocks can stand side by side; the caller advances by the
 * returned height.
 */
#include "core/pdf/PdfSignatureBlock.h"

#include <QPainter>
#include <QPen>

#include "core/pdf/PdfCanvas.h"

namespace {
constexpr qreal kLineWidth = 0.5;
constexpr qreal kGap = 2;
constexpr qreal kCaptionPoints = 8;
} // namespace

namespace PdfSignatureBlock {

qreal height(const PdfCanvas &canvas)
{
    return kLineWidth + kGap + canvas.lineHeight(canvas.font(kCaptionPoints));
}

qreal width(const PdfCanvas &canvas, const QString &caption, qreal lineLength)
{
    return qMax(lineLength, canvas.textWidth(caption, canvas.font(kCaptionPoints)));
}

qreal draw(PdfCanvas &canvas, qreal centreX, qreal top, const QString &caption, qreal lineLength)
{
    QPainter &painter = canvas.painter();
    painter.save();
    painter.setPen(QPen(Qt::black, kLineWidth));
    painter.drawLine(QPointF(centreX - lineLength / 2, top), QPointF(centreX + lineLength / 2, top));
    painter.restore();

    const QFont font = canvas.font(kCaptionPoints);
    // At least as wide as the caption measures, so a caption longer than the line stays on one
    // row, centred under it.
    const qreal captionWidth = width(canvas, caption, lineLength);
    const qreal captionTop = top + kLineWidth + kGap;
    canvas.drawText(QRectF(centreX - captionWidth / 2, captionTop, captionWidth, canvas.lineHeight(font)), caption,
                    font, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    return height(canvas);
}

} // namespace PdfSignatureBlock

/*
 * Lays out the parts of a voucher from text sizes measured on the canvas. The function for stacked
 * lines serves as ruler and pen: the header calls it with drawing off to learn its heights, then
 * with drawing on at the centred positions. The caption row and the table compute their heights
 * first and return before painting when drawing is off. Callers add the returned height to their
 * own y to reach the next piece.
 */
#include "features/finance/utils/VoucherPdfParts.h"

#include <QPainter>
#include <QPen>

#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfTable.h"

namespace VoucherPdfParts {

namespace {
QFont fontOf(PdfCanvas &canvas, const Line &line) { return canvas.font(line.points, line.bold); }

// Each line is measured in its own font, so a short bold title can be wider than a longer small
// line. An empty list gives 0.
qreal linesWidth(PdfCanvas &canvas, const QList<Line> &lines)
{
    qreal widest = 0;
    for (const Line &line : lines)
        widest = qMax(widest, canvas.textWidth(line.text, fontOf(canvas, line)));
    return widest;
}
} // namespace

// Each line advances by the height of its own font, so mixed sizes stack without a common line
// pitch. Nothing is wrapped, and an empty list takes no height.
qreal lines(PdfCanvas &canvas, const QList<Line> &list, qreal x, qreal top, qreal width, Qt::Alignment align,
            bool draw)
{
    qreal y = top;
    for (const Line &line : list) {
        const QFont font = fontOf(canvas, line);
        const qreal height = canvas.lineHeight(font);
        if (draw)
            canvas.drawText(QRectF(x, y, width, height), line.text, font, line.color, align | Qt::AlignTop);
        y += height;
    }
    return y - top;
}

qreal header(PdfCanvas &canvas, const QList<Line> &left, const QList<Line> &right, qreal x, qreal top, qreal width,
             bool draw, const QImage *logo, qreal logoSide, qreal logoGap)
{
    // The right half takes only the width its text needs plus one spare unit, but at most half of
    // the row. In a row 500 wide with right text of 120, a 45 logo and a gap of 10, the right gets
    // 121 and the left 500 - 121 - 55 = 324.
    const qreal rightWidth = qMin(width / 2, linesWidth(canvas, right) + 1);
    const qreal leftStart = x + (logo ? logoSide : 0) + logoGap;
    const qreal leftWidth = x + width - rightWidth - leftStart;
    const qreal leftHeight = qMax(lines(canvas, left, leftStart, top, leftWidth, Qt::AlignLeft, false),
                                  logo ? logoSide : 0);
    // The full width does no harm here: the stack's height depends only on its fonts, and nothing
    // is drawn.
    const qreal rightHeight = lines(canvas, right, x, top, width, Qt::AlignRight, false);
    const qreal height = qMax(leftHeight, rightHeight);
    if (draw) {
        if (logo) {
            // The picture keeps its proportions inside the square: 200 by 100 pixels in a side of
            // 45 becomes 45 by 22.5, then is centred across the square and down the header.
            const QSizeF fitted = QSizeF(logo->size()).scaled(logoSide, logoSide, Qt::KeepAspectRatio);
            const QRectF box(x + (logoSide - fitted.width()) / 2, top + (height - fitted.height()) / 2,
                             fitted.width(), fitted.height());
            canvas.painter().drawImage(box, *logo);
        }
        // The text is measured again because leftHeight may be the logo's side. Centring by that
        // would leave a short text at the top of the header and not beside the middle of the logo.
        const qreal textHeight = lines(canvas, left, leftStart, top, leftWidth, Qt::AlignLeft, false);
        lines(canvas, left, leftStart, top + (height - textHeight) / 2, leftWidth, Qt::AlignLeft, true);
        lines(canvas, right, x + width - rightWidth, top + (height - rightHeight) / 2, rightWidth, Qt::AlignRight,
              true);
    }
    return height;
}

qreal captionRow(PdfCanvas &canvas, const QString &leftCaption, const QString &leftValue,
                 const QString &rightCaption, const QString &rightValue, qreal points, qreal x, qreal top,
                 qreal width, bool draw)
{
    const QFont bold = canvas.font(points, true);
    const QFont plain = canvas.font(points);
    const qreal height = qMax(canvas.lineHeight(bold), canvas.lineHeight(plain));
    if (!draw)
        return height;
    // The value starts where the caption's measured width ends. The extra unit only widens the
    // boxes and does not shift the value.
    auto pair = [&](qreal left, const QString &caption, const QString &value) {
        const qreal captionWidth = canvas.textWidth(caption, bold);
        canvas.drawText(QRectF(left, top, captionWidth + 1, height), caption, bold, Qt::black, Qt::AlignLeft);
        canvas.drawText(QRectF(left + captionWidth, top, canvas.textWidth(value, plain) + 1, height), value, plain,
                        Qt::black, Qt::AlignLeft);
    };
    // Caption, value and the value box's spare unit are added up, so the right group's box ends
    // exactly on the right edge.
    const qreal rightWidth = canvas.textWidth(rightCaption, bold) + canvas.textWidth(rightValue, plain) + 1;
    pair(x, leftCaption, leftValue);
    pair(x + width - rightWidth, rightCaption, rightValue);
    return height;
}

qreal table(PdfCanvas &canvas, const QStringList &headers, const QStringList &cells, qreal points, qreal x,
            qreal top, qreal width, bool draw)
{
    constexpr qreal kPad = 8;
    const qsizetype n = headers.size();
    // The titles decide the number of columns and must not be empty, since their count is the
    // divisor. Three titles in a width of 600 give columns of 200, with 184 left for text after
    // the padding.
    const qreal column = width / qreal(n);
    const QFont headFont = canvas.font(points, true);
    const QFont bodyFont = canvas.font(points);
    // The tallest wrapped text sets the height of the whole row. Starting from one line height
    // keeps a row open even when its texts are empty.
    auto rowHeight = [&](const QStringList &texts, const QFont &font) {
        qreal tallest = canvas.lineHeight(font);
        for (const QString &text : texts)
            tallest = qMax(tallest, canvas.textHeight(text, font, column - 2 * kPad));
        return tallest + 2 * kPad;
    };
    const qreal headHeight = rowHeight(headers, headFont);
    const qreal bodyHeight = rowHeight(cells, bodyFont);
    if (!draw)
        return headHeight + bodyHeight;
    QPainter &p = canvas.painter();
    // The band goes first because later painting covers earlier: text and grid lines must land on
    // top of it.
    p.fillRect(QRectF(x, top, width, headHeight), PdfHeaderLook::band());
    auto drawCells = [&](const QStringList &texts, const QFont &font, qreal rowTop, qreal height,
                         const QColor &color) {
        // Cells beyond the titles are not drawn, and missing cells leave their column blank.
        for (qsizetype c = 0; c < n && c < texts.size(); ++c) {
            const Qt::Alignment align = c == n - 1 ? Qt::AlignRight : Qt::AlignLeft;
            canvas.drawText(QRectF(x + c * column + kPad, rowTop + kPad, column - 2 * kPad, height - 2 * kPad),
                            texts.at(c), font, color, align | Qt::AlignVCenter);
        }
    };
    drawCells(headers, headFont, top, headHeight, PdfHeaderLook::text());
    drawCells(cells, bodyFont, top + headHeight, bodyHeight, Qt::black);
    p.save();
    p.setPen(QPen(kGrey, 0.5));
    p.setBrush(Qt::NoBrush);
    const qreal bottom = top + headHeight + bodyHeight;
    p.drawRect(QRectF(x, top, width, bottom - top));
    p.drawLine(QPointF(x, top + headHeight), QPointF(x + width, top + headHeight));
    // Starts at 1 because the outer edges already come from the rectangle, so three columns need
    // two inner lines.
    for (qsizetype c = 1; c < n; ++c)
        p.drawLine(QPointF(x + c * column, top), QPointF(x + c * column, bottom));
    p.restore();
    return bottom - top;
}

void rule(PdfCanvas &canvas, qreal x, qreal y, qreal width, qreal thickness)
{
    // A filled rectangle hangs wholly below y, whereas a pen stroke would straddle it, so a caller
    // clears the rule by adding its thickness.
    canvas.painter().fillRect(QRectF(x, y, width, thickness), kGrey);
}

} // namespace VoucherPdfParts

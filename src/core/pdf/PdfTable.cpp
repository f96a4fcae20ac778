/*
 * Lays out a table of strings and draws it across as many pages as it needs. The row feed runs
 * twice, first to measure the columns and then to draw, so it must deliver the same rows both
 * times. While drawing, the y positions of the row edges on the current page are collected, and
 * the rules are drawn from them when that page's segment closes. The overloads taking lists wrap
 * them in a feed and follow the same path.
 */
#include "core/pdf/PdfTable.h"

#include <QPainter>
#include <QRegularExpression>

#include "core/pdf/PdfCanvas.h"
#include "core/utils/LongJobs.h"

PdfTableBorder PdfTableBorder::all(qreal width, const QColor &color)
{
    const PdfBorderSide side{width, color};
    return {side, side, side, side, side, side};
}

PdfTableBorder thinTableBorder(const QColor &color) { return PdfTableBorder::all(0.5, color); }

namespace {
// The width a column needs so that no word of the text is broken; 0 for blank text.
qreal longestWord(PdfCanvas &canvas, const QString &text, const QFont &font)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    qreal widest = 0;
    for (const QString &word : text.split(space, Qt::SkipEmptyParts))
        widest = qMax(widest, canvas.textWidth(word, font));
    return widest;
}
} // namespace

PdfTableRows pdfTableRowsOf(const QList<QStringList> &rows)
{
    // Holds its own copy of the rows, since the feed is run once for measuring and once for
    // drawing.
    return [rows](const PdfTableRowSink &sink) {
        for (const QStringList &row : rows)
            sink(row);
    };
}

QList<qreal> PdfTable::columnWidths(PdfCanvas &canvas, const QStringList &headers,
                                    const QList<QStringList> &rows, const PdfTableStyle &style)
{
    return columnWidths(canvas, headers, pdfTableRowsOf(rows), style);
}

void PdfTable::draw(PdfCanvas &canvas, const QStringList &headers, const QList<QStringList> &rows,
                    const PdfTableStyle &style)
{
    draw(canvas, headers, pdfTableRowsOf(rows), style);
}

QList<qreal> PdfTable::columnWidths(PdfCanvas &canvas, const QStringList &headers, const PdfTableRows &rows,
                                    const PdfTableStyle &style)
{
    const qsizetype n = headers.size();
    const QFont headFont = canvas.font(style.headerFontSize, style.headerBold);
    const QFont bodyFont = canvas.font(style.bodyFontSize);
    const qreal pad = style.padding.left() + style.padding.right();
    // `natural` is the width at which no line of a cell wraps, `minimum` the width at which no
    // word breaks. Both include the padding.
    QList<qreal> natural(n, 0), minimum(n, 0);
    auto measure = [&](const QStringList &cells, const QFont &font) {
        // Cells beyond the headers are ignored, and a row with fewer cells leaves the remaining
        // columns as they are.
        for (qsizetype c = 0; c < n && c < cells.size(); ++c) {
            const QString &text = cells.at(c);
            static const QRegularExpression lineBreak(QStringLiteral("[\n\u2028]"));
            for (const QString &line : text.split(lineBreak))
                natural[c] = qMax(natural[c], canvas.textWidth(line, font) + pad);
            minimum[c] = qMax(minimum[c], longestWord(canvas, text, font) + pad);
        }
    };
    measure(headers, headFont);
    if (rows)
        rows([&](const QStringList &row) {
            // Every document's rows pass here twice: the program's end waits for one row.
            stopIfEnding();
            measure(row, bodyFont);
        });

    const qreal available = canvas.contentRect().width();
    QList<qreal> widths(n, 0);
    qreal fixedTotal = 0;
    QList<qsizetype> flexible;
    for (qsizetype c = 0; c < n; ++c) {
        const PdfColumnWidth rule = style.columnWidths.value(int(c));
        if (rule.kind == PdfColumnWidth::Kind::Fixed)
            widths[c] = rule.points;
        else if (rule.kind == PdfColumnWidth::Kind::Intrinsic)
            widths[c] = natural[c];
        else {
            flexible << c;
            continue;
        }
        fixedTotal += widths[c];
    }
    // With no flexible column nothing is fitted to the page: the table may end short of the right
    // margin or run past it.
    if (flexible.isEmpty())
        return widths;

    const qreal room = qMax<qreal>(0, available - fixedTotal);
    qreal naturalSum = 0, minimumSum = 0;
    for (qsizetype c : flexible) {
        // At least 1 per column, so the sum used as a divisor below cannot be zero.
        naturalSum += qMax<qreal>(natural[c], 1);
        // Capped at the natural width so that the slack shared out below is not negative.
        minimumSum += qMin(minimum[c], natural[c]);
    }
    for (qsizetype c : flexible) {
        const qreal nat = qMax<qreal>(natural[c], 1);
        const qreal min = qMin(minimum[c], natural[c]);
        if (naturalSum <= room) {
            // Stretch to fill the page, in proportion to content.
            widths[c] = nat * room / naturalSum;
        } else if (minimumSum <= room) {
            // Shrink the wide columns first; no word is broken.
            const qreal slack = naturalSum - minimumSum;
            // Each column gets its minimum plus a share of what is left. Natural 100 and 300,
            // minimum 80 and 120, room 300: the factor is (300 - 200) / 200 = 0.5, giving 90 and
            // 210.
            widths[c] = min + (nat - min) * (room - minimumSum) / (slack > 0 ? slack : 1);
        } else {
            // Not even the longest words fit side by side, so the room is split by content and
            // words may break. Natural 100 and 300 in a room of 100 become 25 and 75.
            widths[c] = nat * room / naturalSum;
        }
    }
    return widths;
}

void PdfTable::draw(PdfCanvas &canvas, const QStringList &headers, const PdfTableRows &rows,
                    const PdfTableStyle &style)
{
    const qsizetype n = headers.size();
    // Without headers there are no columns, and the feed is not run.
    if (n == 0)
        return;
    const QList<qreal> widths = columnWidths(canvas, headers, rows, style);
    const QFont headFont = canvas.font(style.headerFontSize, style.headerBold);
    const QFont bodyFont = canvas.font(style.bodyFontSize);
    const QMarginsF &pad = style.padding;
    const qreal left = canvas.contentRect().left();
    qreal tableWidth = 0;
    for (qreal w : widths)
        tableWidth += w;

    // The tallest cell, wrapped at the same inner width drawRow gives it, plus padding. It starts
    // from one line's height, so an empty row still takes up space.
    auto rowHeight = [&](const QStringList &cells, const QFont &font) {
        qreal tallest = canvas.lineHeight(font);
        for (qsizetype c = 0; c < n && c < cells.size(); ++c)
            tallest = qMax(tallest, canvas.textHeight(cells.at(c), font, widths[c] - pad.left() - pad.right()));
        return tallest + pad.top() + pad.bottom();
    };
    const qreal headerHeight = rowHeight(headers, headFont);

    QPainter &p = canvas.painter();
    QList<qreal> boundaries; // y of each row line of the current page segment

    // Body rows marked as headers keep the body size and turn bold; the table's own header uses
    // headFont.
    QFont innerHeadFont = bodyFont;
    innerHeadFont.setBold(true);
    // Draws one row at the cursor, moves the cursor below it and records that edge. The background
    // goes first so that it lies under the text. `header` marks the table's own header, while
    // `kind` can give a body row the header look.
    auto drawRow = [&](const QStringList &cells, bool header, qreal height, PdfRowKind kind = PdfRowKind::Body) {
        const qreal top = canvas.y();
        const bool headerLook = header || kind == PdfRowKind::Header;
        if (headerLook && style.headerBackground.isValid())
            p.fillRect(QRectF(left, top, tableWidth, height), style.headerBackground);
        const QFont &font = header ? headFont : kind == PdfRowKind::Header ? innerHeadFont : bodyFont;
        qreal x = left;
        for (qsizetype c = 0; c < n; ++c) {
            const QRectF cell(x + pad.left(), top + pad.top(), widths[c] - pad.left() - pad.right(),
                              height - pad.top() - pad.bottom());
            // Missing cells stay blank. A spacer's text is skipped, but the row still takes its
            // height and gets its rules.
            if (c < cells.size() && kind != PdfRowKind::Spacer)
                canvas.drawText(cell, cells.at(c), font, headerLook ? style.headerTextColor : style.bodyTextColor,
                                headerLook ? style.headerAlignment.value_or(style.alignment) : style.alignment);
            x += widths[c];
        }
        canvas.advance(height);
        boundaries << canvas.y();
    };

    auto line = [&](const PdfBorderSide &side, QPointF a, QPointF b) {
        if (side.width <= 0)
            return;
        // Square caps extend a line by half its width at both ends, which closes the corners where
        // borders meet.
        p.setPen(QPen(side.color, side.width, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(a, b);
    };

    // Draws the rules once the segment's bottom is known, over backgrounds already painted. Three
    // rows leave four edges; the first and last get the outer borders, those between them the
    // inside rule. Fewer than two edges mean no row was drawn.
    auto closeSegment = [&] {
        if (boundaries.size() < 2)
            return;
        const qreal top = boundaries.first();
        const qreal bottom = boundaries.last();
        for (qsizetype i = 1; i + 1 < boundaries.size(); ++i)
            line(style.border.horizontalInside, {left, boundaries[i]}, {left + tableWidth, boundaries[i]});
        qreal x = left;
        for (qsizetype c = 0; c + 1 < n; ++c) {
            x += widths[c];
            line(style.border.verticalInside, {x, top}, {x, bottom});
        }
        line(style.border.top, {left, top}, {left + tableWidth, top});
        line(style.border.bottom, {left, bottom}, {left + tableWidth, bottom});
        line(style.border.left, {left, top}, {left, bottom});
        line(style.border.right, {left + tableWidth, top}, {left + tableWidth, bottom});
        boundaries.clear();
    };

    auto startSegment = [&](bool withHeader) {
        boundaries = {canvas.y()};
        if (withHeader)
            drawRow(headers, true, headerHeight);
    };

    // Moves a header that does not fit to the next page, except when the cursor is already at the
    // top, where a new page would offer no more room.
    if (canvas.remaining() < headerHeight && canvas.y() > canvas.contentRect().top())
        canvas.newPage();
    startSegment(true);
    const PdfTableRowSink drawBody = [&](const QStringList &row) {
        stopIfEnding();
        const PdfRowKind kind = style.rowKind ? style.rowKind(row) : PdfRowKind::Body;
        const qreal height = kind == PdfRowKind::Spacer ? style.spacerHeight
                             : kind == PdfRowKind::Header ? rowHeight(row, innerHeadFont)
                                                          : rowHeight(row, bodyFont);
        // The edge count tells whether the page holds a row besides a repeated header: top and
        // header make 2, a body row makes 3. A row too tall for a whole page is therefore drawn on
        // the fresh page, rather than leaving one with nothing but the header.
        if (height > canvas.remaining() && boundaries.size() > (style.repeatHeader ? 2 : 1)) {
            // The order matters: the rules belong on the page being left, and the new segment
            // starts from the cursor that newPage has reset.
            closeSegment();
            canvas.newPage();
            startSegment(style.repeatHeader);
        }
        drawRow(row, false, height, kind);
    };
    // An empty feed is allowed and leaves a table with just its header.
    if (rows)
        rows(drawBody);
    // The last segment has no page break to close it; without this call its rows would have no
    // rules.
    closeSegment();
}

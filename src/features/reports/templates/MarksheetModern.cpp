/*
 * Lays out a progress report from a school map, a result map and the list of marks, moving down
 * the page with the canvas's cursor. Boxes that depend on their text are measured first with
 * `draw` false and then drawn by the same code, so both passes agree. The subject table may run
 * over several pages; the blocks after it are measured as one group and start a new page when they
 * do not fit. The date and signatures are placed from the bottom edge up. One column list, chosen
 * by the display format, feeds both the table's headers and its cells.
 */
#include "features/reports/templates/MarksheetModern.h"

#include <QPainter>

#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfSignatureBlock.h"
#include "core/pdf/PdfTable.h"
#include "features/reports/templates/DocumentText.h"

using namespace Qt::StringLiterals;
using DocumentText::printed;

namespace {
const QColor kLightGrey(0xE0, 0xE0, 0xE0);
const QColor kBoxFill(0xF5, 0xF5, 0xF5);
const QColor kBoxBorder(0x9E, 0x9E, 0x9E);
const QColor kLabelGrey(0x75, 0x75, 0x75);
// Given to both width() and draw() of the signature block, so that a block is placed by the width
// it is drawn with.
constexpr qreal kSignatureLine = 100;

// Ties a table heading to the key its cells are read from and the text used when that key is
// missing or null. `upper` is applied to the fallback as well.
struct Column {
    QString header;
    QString key;
    QString fallback;
    bool upper = false;
};

// The order here is the order on the page. "both" gives 7 columns, "marks_only" and "gpa_only" 5
// each, and another format just the 3 common ones.
QList<Column> columnsOf(const QString &format)
{
    QList<Column> out{{u"Subject"_s, u"snapshot_subject_name"_s, u"N/A"_s},
                      {u"Type"_s, u"snapshot_subject_type"_s, u"T"_s, true},
                      {u"Cr."_s, u"snapshot_credit"_s, u"0"_s}};
    const bool both = format == u"both";
    if (both || format == u"marks_only")
        out << Column{u"Full Marks"_s, u"snapshot_fm"_s, u"100"_s} << Column{u"Obtained"_s, u"marks_obtained"_s, u"0"_s};
    if (both || format == u"gpa_only")
        out << Column{u"GP"_s, u"snapshot_gp"_s, u"0.00"_s} << Column{u"Grade"_s, u"snapshot_grade"_s, u"F"_s};
    return out;
}

// The default colour is invalid and means no fill. The fill is painted before the border, which
// would otherwise lose its inner half.
void box(QPainter &painter, const QRectF &rect, const QColor &border, qreal width, const QColor &fill = {})
{
    painter.save();
    if (fill.isValid())
        painter.fillRect(rect, fill);
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.restore();
}

// `y` is the middle of the stroke, and the flat cap makes it end exactly at `left` and `right`.
void rule(QPainter &painter, qreal left, qreal right, qreal y, const QColor &color, qreal width)
{
    painter.save();
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(left, y), QPointF(right, y));
    painter.restore();
}
} // namespace

// Takes its headings from the list tableRows() uses, so for the same format they match the cells
// in number and order.
QStringList MarksheetModern::columns(const QString &displayFormat)
{
    QStringList out;
    for (const Column &c : columnsOf(displayFormat))
        out << c.header;
    return out;
}

// One row for each mark, in the order given; an empty list gives no rows. A subject type stored as
// "th" is printed as "TH".
QList<QStringList> MarksheetModern::tableRows(const QString &displayFormat, const QList<QVariantMap> &marks)
{
    const QList<Column> cols = columnsOf(displayFormat);
    QList<QStringList> rows;
    rows.reserve(marks.size());
    for (const QVariantMap &m : marks) {
        QStringList cells;
        for (const Column &c : cols) {
            const QString text = printed(m, c.key, c.fallback);
            cells << (c.upper ? text.toUpper() : text);
        }
        rows << cells;
    }
    return rows;
}

// Stacks a small label over a bold value and returns the height of both. The cell's height is not
// read, so callers pass 0 and use the result; the value is measured for the cell's width, so the
// result can differ between cells.
qreal MarksheetModern::infoBox(PdfCanvas &canvas, const QString &label, const QString &value, const QRectF &cell,
                               bool draw)
{
    const QFont labelFont = canvas.font(7);
    const QFont valueFont = canvas.font(10, true);
    const qreal labelHeight = canvas.lineHeight(labelFont);
    const qreal valueHeight = canvas.textHeight(value, valueFont, cell.width());
    if (draw) {
        canvas.drawText(QRectF(cell.left(), cell.top(), cell.width(), labelHeight), label, labelFont, kLabelGrey,
                        Qt::AlignLeft | Qt::AlignTop);
        canvas.drawText(QRectF(cell.left(), cell.top() + labelHeight, cell.width(), valueHeight), value, valueFont,
                        Qt::black, Qt::AlignLeft | Qt::AlignTop);
    }
    return labelHeight + valueHeight;
}

// Unlike infoBox(), the value takes one line's height whatever its text, so the result depends on
// the fonts alone and can be asked for with empty strings.
qreal MarksheetModern::summaryStat(PdfCanvas &canvas, const QString &label, const QString &value, const QRectF &cell,
                                   bool draw)
{
    const QFont labelFont = canvas.font(7);
    const QFont valueFont = canvas.font(11, true);
    const qreal labelHeight = canvas.lineHeight(labelFont);
    const qreal valueHeight = canvas.lineHeight(valueFont);
    if (draw) {
        canvas.drawText(QRectF(cell.left(), cell.top(), cell.width(), labelHeight), label, labelFont, Qt::black,
                        Qt::AlignHCenter | Qt::AlignTop);
        canvas.drawText(QRectF(cell.left(), cell.top() + labelHeight, cell.width(), valueHeight), value, valueFont,
                        Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    }
    return labelHeight + valueHeight;
}

void MarksheetModern::buildPageContent(PdfCanvas &canvas, const QColor &color, const QString &displayFormat,
                                       const QVariantMap &school, const QVariantMap &result,
                                       const QList<QVariantMap> &marks)
{
    QPainter &painter = canvas.painter();
    // Read once and used for the whole document: the blocks after a page break take their left
    // edge, width and bottom from it too, so the pages must share one content area.
    const QRectF area = canvas.contentRect();
    const qreal left = area.left();
    const qreal width = area.width();

    // 1. Header: school particulars on the left, the logo box on the right.
    {
        constexpr qreal logoSize = 60;
        // The logo's 60 points and a gap of 10 are kept free even without a logo, so the school's
        // text has the same width either way.
        const qreal textWidth = width - logoSize - 10;
        const QFont nameFont = canvas.font(20, true);
        const QFont smallFont = canvas.font(10);
        const QString name = printed(school, u"name"_s, u"SCHOOL NAME"_s).toUpper();
        const QString address = printed(school, u"address"_s);
        const QString phone = u"Phone: "_s + printed(school, u"phone"_s);
        const qreal nameHeight = canvas.textHeight(name, nameFont, textWidth);
        const qreal addressHeight = canvas.lineHeight(smallFont);
        // The name may take more than one line's height; the address and phone get one line each,
        // with 2 points under the name.
        const qreal textHeight = nameHeight + 2 + addressHeight * 2;
        const qreal height = qMax(textHeight, logoSize);
        const qreal top = canvas.y();
        // The taller of text and logo sets the header's height and the other is centred in it.
        // Text of 50 beside the 60 point logo starts 5 lower; text of 80 makes the logo start 10
        // lower.
        qreal y = top + (height - textHeight) / 2;
        canvas.drawText(QRectF(left, y, textWidth, nameHeight), name, nameFont, color, Qt::AlignLeft | Qt::AlignTop);
        y += nameHeight + 2;
        canvas.drawText(QRectF(left, y, textWidth, addressHeight), address, smallFont, Qt::black, Qt::AlignLeft);
        y += addressHeight;
        canvas.drawText(QRectF(left, y, textWidth, addressHeight), phone, smallFont, Qt::black, Qt::AlignLeft);
        const QRectF logoBox(area.right() - logoSize, top + (height - logoSize) / 2, logoSize, logoSize);
        // Without a logo the corner stays blank: a placeholder would be printed.
        const QImage logo = DocumentText::logoOf(school);
        if (!logo.isNull())
            DocumentText::drawFitted(canvas, logo, logoBox);
        canvas.advance(height);
    }

    // 2. The rule under the header, 3. the title.
    canvas.advance(10);
    // The 2 point rule lies in the middle of a 16 point band, which the next step passes along
    // with 10 points of space.
    rule(painter, left, left + width, canvas.y() + 8, color, 2);
    canvas.advance(16 + 10);
    // The text is drawn at the current cursor first, and its height then becomes the advance.
    canvas.advance(DocumentText::centredLine(canvas, u"PROGRESS REPORT"_s, 14, true, Qt::black, left, width,
                                             canvas.y(), true));
    // Without an exam name the 4 point gap is left out too, so the title is not followed by a
    // blank line.
    if (const QString exam = printed(result, u"exam_name"_s); !exam.isEmpty()) {
        canvas.advance(4);
        canvas.advance(DocumentText::centredLine(canvas, exam, 11, true, color, left, width, canvas.y(), false));
    }
    canvas.advance(15);

    // 4. The student's particulars.
    {
        constexpr qreal pad = 10;
        const qreal inner = width - 2 * pad;
        const QStringList first{printed(result, u"student_name"_s, u"N/A"_s), printed(result, u"roll_no"_s, u"N/A"_s)};
        const QStringList second{printed(result, u"grade_level"_s, u"N/A"_s),
                                 printed(result, u"section_name"_s, u"-"_s), printed(result, u"batch"_s, u"2080"_s)};
        const QStringList firstLabels{u"Student Name"_s, u"Roll No"_s};
        const QStringList secondLabels{u"Grade / Class"_s, u"Section"_s, u"Academic Year"_s};
        // Splits the inner width evenly and returns the tallest cell, which sets the row's height.
        // Each cell is 4 narrower than its share, so neighbouring values do not touch: with a
        // width of 500, two cells get 240 each and hold 236 of text, three get 160 and hold 156.
        auto line = [&](const QStringList &labels, const QStringList &values, qreal top, bool draw) {
            const qreal cellWidth = inner / values.size();
            qreal tallest = 0;
            for (qsizetype i = 0; i < values.size(); ++i) {
                const QRectF cell(left + pad + i * cellWidth, top, cellWidth - 4, 0);
                tallest = qMax(tallest, infoBox(canvas, labels.at(i), values.at(i), cell, draw));
            }
            return tallest;
        };
        const qreal top = canvas.y();
        // The first pass just measures. The second row's place and the frame's height depend on
        // these results, so both rows are measured before the frame is drawn and the text follows
        // in a second pass.
        const qreal firstHeight = line(firstLabels, first, top + pad, false);
        const qreal secondHeight = line(secondLabels, second, top + pad + firstHeight + 8, false);
        // Padding, first row, a gap of 8, second row, padding; the drawing calls below use the
        // same offsets and must change with it.
        const qreal height = pad + firstHeight + 8 + secondHeight + pad;
        box(painter, QRectF(left, top, width, height), kLightGrey, 1);
        line(firstLabels, first, top + pad, true);
        line(secondLabels, second, top + pad + firstHeight + 8, true);
        canvas.advance(height);
    }

    // 5. The subject table, continuing on the next page when it must.
    canvas.advance(20);
    PdfTableStyle style;
    style.headerFontSize = 9;
    style.headerBackground = color;
    style.headerTextColor = Qt::white;
    style.bodyFontSize = 9;
    style.alignment = Qt::AlignLeft | Qt::AlignTop;
    style.headerAlignment = Qt::AlignCenter;
    style.border = PdfTableBorder::all(1, Qt::black);
    style.padding = QMarginsF(5, 5, 5, 5);
    // Headers and rows are built from the same format, which keeps each row as long as the header.
    PdfTable::draw(canvas, columns(displayFormat), tableRows(displayFormat, marks), style);

    // 6. to 9.: the summary, the remarks and the footer stay together.
    const QFont remarksFont = [&] {
        // Italic is set before the font is used, so the remarks are measured in the style they are
        // printed in.
        QFont f = canvas.font(9);
        f.setItalic(true);
        return f;
    }();
    const QString remarks = u"Remarks: "_s + printed(result, u"final_remarks"_s, u"Good luck."_s);
    // Two thirds for the summary, the rest less a gap of 10 for attendance: a width of 510 gives
    // 340 and 160.
    const qreal summaryWidth = width * 2 / 3;
    const qreal attendanceWidth = width - summaryWidth - 10;
    // Empty texts and a dummy cell will do, since the height comes from the fonts.
    const qreal statHeight = summaryStat(canvas, QString(), QString(), QRectF(0, 0, 10, 0), false);
    const qreal summaryHeight = 8 + statHeight + 8;
    const QFont attendanceCaption = canvas.font(8, true);
    const QFont attendanceValue = canvas.font(10);
    // Padding of 8, the caption, a 16 point band for the rule, the value and padding of 8. The y
    // steps that draw this box follow the same sum.
    const qreal attendanceHeight = 8 + canvas.lineHeight(attendanceCaption) + 16 + canvas.lineHeight(attendanceValue) + 8;
    const qreal remarksHeight = canvas.textHeight(remarks, remarksFont, width);
    const QFont dateFont = canvas.font(8);
    const qreal signatureHeight = PdfSignatureBlock::height(canvas);
    // The date line, 20 points of space, then the signatures: the stack that is placed from the
    // bottom of the page below.
    const qreal footerHeight = canvas.lineHeight(dateFont) + 20 + signatureHeight;
    // Adds up the gaps and heights used from here to the bottom edge. As the footer does not
    // follow the cursor, this sum is what keeps the remarks from running into the date line; a gap
    // changed below must be changed here too.
    const qreal needed = 20 + qMax(summaryHeight, attendanceHeight) + 15 + remarksHeight + footerHeight;
    if (canvas.remaining() < needed)
        canvas.newPage();

    // Added after a page break as well, as it is part of the sum above.
    canvas.advance(20);
    {
        const qreal top = canvas.y();
        box(painter, QRectF(left, top, summaryWidth, summaryHeight), color, 0.5);
        // The 16 are the box's side paddings of 8. A box of 340 leaves 108 for each figure, so
        // they start 8, 116 and 224 from its left edge.
        const qreal statWidth = (summaryWidth - 16) / 3;
        const QStringList labels{u"GPA"_s, u"Final Grade"_s, u"Percentage"_s};
        const QStringList values{printed(result, u"gpa"_s, u"0.00"_s), printed(result, u"grade_symbol"_s, u"N/A"_s),
                                 printed(result, u"percentage"_s, u"0"_s) + u'%'};
        for (int i = 0; i < 3; ++i)
            summaryStat(canvas, labels.at(i), values.at(i), QRectF(left + 8 + i * statWidth, top + 8, statWidth, 0),
                        true);

        // Starts level with the summary but keeps its own height, so the two boxes may end at
        // different places.
        const QRectF attendance(left + summaryWidth + 10, top, attendanceWidth, attendanceHeight);
        box(painter, attendance, kBoxBorder, 1, kBoxFill);
        qreal y = top + 8;
        const qreal innerLeft = attendance.left() + 8;
        const qreal innerWidth = attendance.width() - 16;
        canvas.drawText(QRectF(innerLeft, y, innerWidth, canvas.lineHeight(attendanceCaption)), u"Attendance"_s,
                        attendanceCaption, Qt::black, Qt::AlignHCenter | Qt::AlignTop);
        y += canvas.lineHeight(attendanceCaption);
        // Drawn 8 points into the 16 point band, halfway between caption and value.
        rule(painter, innerLeft, innerLeft + innerWidth, y + 8, Qt::black, 0.5);
        y += 16;
        // "0 / 0" would read as a student absent every day.
        const QString days = result.value(u"working_days"_s).toInt() > 0
                                 ? printed(result, u"present_days"_s, u"0"_s) + u" / "_s
                                       + printed(result, u"working_days"_s, u"0"_s)
                                 : u"None marked"_s;
        canvas.drawText(QRectF(innerLeft, y, innerWidth, canvas.lineHeight(attendanceValue)), days, attendanceValue,
                        Qt::black, Qt::AlignHCenter | Qt::AlignTop);
        // Both boxes were drawn from the same top, so the cursor passes the taller one.
        canvas.advance(qMax(summaryHeight, attendanceHeight));
    }

    canvas.advance(15);
    canvas.drawText(QRectF(left, canvas.y(), width, remarksHeight), remarks, remarksFont, Qt::black,
                    Qt::AlignLeft | Qt::AlignTop);
    canvas.advance(remarksHeight);

    // The footer sits at the bottom of the page.
    const qreal bottom = area.bottom();
    // From here positions are counted upwards from the page's bottom edge, not from the cursor, so
    // the signatures stay in place however short the table is.
    const qreal signatureTop = bottom - signatureHeight;
    const QString issued = u"Date of Issue: "_s + printed(result, u"date_of_issue"_s);
    // The date line ends 20 points above the signatures, which matches the footer height reserved
    // earlier.
    canvas.drawText(QRectF(left, signatureTop - 20 - canvas.lineHeight(dateFont), width / 3, canvas.lineHeight(dateFont)),
                    issued, dateFont, Qt::black, Qt::AlignLeft | Qt::AlignTop);
    const QString teacher = u"Class Teacher"_s;
    // The position passed is the block's middle, so half its width is added to bring its edge to
    // the left margin: a block 100 wide is centred at left + 50. The principal's block does the
    // same from the right.
    PdfSignatureBlock::draw(canvas, left + PdfSignatureBlock::width(canvas, teacher, kSignatureLine) / 2, signatureTop,
                            teacher, kSignatureLine);
    PdfSignatureBlock::draw(canvas, left + width / 2, signatureTop, u"Exam Controller"_s, kSignatureLine);
    const QString principal = u"Principal"_s;
    PdfSignatureBlock::draw(canvas, area.right() - PdfSignatureBlock::width(canvas, principal, kSignatureLine) / 2,
                            signatureTop, principal, kSignatureLine);
    // The footer was drawn without moving the cursor, so it is taken to the bottom here and the
    // page counts as used up.
    canvas.advance(bottom - canvas.y());
}

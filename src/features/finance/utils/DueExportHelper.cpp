/*
 * Lays out the due notices as framed vouchers and writes them as a PDF. One Voucher serves the
 * whole document: it fixes the column widths once, then for each student builds the table rows,
 * adds up the height the voucher will need and picks one of two ways to draw it. The measuring
 * methods and the drawing methods use the same gaps and font sizes, so a change to one side has to
 * be made on the other. Both public writers end in the same drawing code.
 */
#include "features/finance/utils/DueExportHelper.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfTable.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace DueExportHelper {

QString formatBillingMonth(const QVariant &key)
{
    if (key.isNull() || !key.isValid())
        return u"N/A"_s;
    const QString text = key.toString();
    if (!text.contains(u'-'))
        return text;
    // Only the first two parts are read, and both must be numbers: "-5" splits into an empty year
    // and "5", so it comes back as it was.
    const QStringList parts = text.split(u'-');
    bool yearOk = false;
    bool monthOk = false;
    const int year = parts.value(0).toInt(&yearOk);
    const int month = parts.value(1).toInt(&monthOk);
    if (parts.size() < 2 || !yearOk || !monthOk || month < 1 || month > 12)
        return text;
    static const BillingMonth::MonthNames names{u"Baisakh"_s, u"Jestha"_s, u"Asar"_s,    u"Shrawan"_s,
                                                u"Bhadra"_s,  u"Ashwin"_s, u"Kartik"_s,  u"Mangsir"_s,
                                                u"Poush"_s,   u"Magh"_s,   u"Falgun"_s,  u"Chaitra"_s};
    // Pads the key before the lookup, so "2081-4" is looked up as "2081-04". If the lookup gives
    // no label, the text is returned as it came.
    const QString normalised = u"%1-%2"_s.arg(year, 4, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0'));
    return BillingMonth::label(normalised, names).value_or(text);
}

namespace {

const QColor kFrame(0xE0, 0xE0, 0xE0);
const QColor kGrid(0xEE, 0xEE, 0xEE);
const QColor kTotalBand(0xFA, 0xFA, 0xFA);
const QColor kTitle(0xF4, 0x43, 0x36);
const QColor kLabel(0x75, 0x75, 0x75);
// The space between the frame and its contents on all four sides; it is counted twice in the inner
// width and twice in the voucher's height.
constexpr qreal kInset = 12;
constexpr qreal kGapBelow = 20;
// The side of the square the logo is fitted into, and also the least header height when there is a
// logo.
constexpr qreal kLogo = 30;
constexpr qreal kGradeColumn = 40;

QString text(const QVariantMap &row, const QString &key, const QString &missing = {})
{
    // The fallback stands in only for an absent or null value; a stored empty string is returned
    // as it is.
    const QVariant v = row.value(key);
    return v.isNull() || !v.isValid() ? missing : v.toString();
}

QString money(const QVariant &v)
{
    // A value that is absent or not a number converts to 0 and is printed as an amount of zero.
    return MoneyText::grouped(v.toDouble(), 2);
}

struct Cell {
    QString text;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
};
using TableRow = QList<Cell>;

// The voucher's measurements and drawing, on one canvas.
class Voucher {
public:
    // The school, logo and date are kept as references, not copies, so they must outlive the
    // voucher.
    Voucher(PdfCanvas &canvas, const QVariantMap &school, const QImage &logo, const QString &today)
        : m_canvas(canvas), m_school(school), m_logo(logo), m_today(today)
    {
        const QRectF area = canvas.contentRect();
        m_left = area.left();
        m_width = area.width();
        m_inner = m_width - 2 * kInset;
        // The grade column has a fixed width and the other three share the rest 3 : 1.5 : 1.5.
        // With an inner width of 520, 480 is shared and the columns are 240, 40, 120 and 120,
        // which add up to 520 again.
        const qreal parts = m_inner - kGradeColumn;
        m_columns = {parts * 3 / 6, kGradeColumn, parts * 1.5 / 6, parts * 1.5 / 6};
    }

    void draw(const QVariantMap &student)
    {
        const QList<TableRow> rows = tableRows(student);
        // The sum follows the drawing order from top to bottom. The 8 is the gap drawHead leaves
        // under the student line and the 25 is the gap before the footer; if either differs from
        // the drawing, the frame no longer fits its contents.
        const qreal total = kInset + headerHeight() + ruleHeight() + studentLineHeight() + 8 + tableHeight(rows)
                            + 25 + footerHeight() + kInset;
        const qreal pageHeight = m_canvas.contentRect().height();
        // A voucher is never split while it fits on a page; a taller one
        // starts on a fresh page and its bills run on.
        if (total > m_canvas.remaining() && m_canvas.y() > m_canvas.contentRect().top())
            m_canvas.newPage();
        // At this point the voucher either fits in the room left or stands at the top of a page,
        // so any height up to a full page can be drawn in one piece.
        if (total <= pageHeight) {
            drawWhole(student, rows, total);
            return;
        }
        drawRunning(student, rows);
    }

private:
    qreal line(qreal points, bool bold = false) const { return m_canvas.lineHeight(m_canvas.font(points, bold)); }
    qreal headerHeight() const
    {
        // The taller of the two text lines and the logo box; drawHead centres both within this
        // height.
        const qreal block = line(10, true) + line(7);
        return std::max(block, m_logo.isNull() ? 0.0 : kLogo);
    }
    static qreal ruleHeight() { return 12.5; }
    qreal studentLineHeight() const { return line(8, true); }
    // Twice the vertical inset drawTable uses, 4 for the total row and 3 for the others, plus one
    // line. Bills are measured in the bold font like the head, so these rows share one height.
    qreal rowHeight(bool total) const { return total ? line(8, true) + 8 : line(7.5, true) + 6; }
    qreal tableHeight(const QList<TableRow> &rows) const
    {
        qreal h = 0;
        // Only the last row counts as the total, the same test drawTable makes.
        for (int i = 0; i < rows.size(); ++i)
            h += rowHeight(i == rows.size() - 1);
        return h;
    }
    // The note takes three lines and the signature one line under a gap of 4; the taller side sets
    // the height.
    qreal footerHeight() const { return std::max(line(7, true) + 2 * line(6), 4 + line(7, true)); }

    QList<TableRow> tableRows(const QVariantMap &student) const
    {
        // The result has at least two rows, the head first and the total last, even for a student
        // without bills. The height and drawing code recognise both by position, so nothing may be
        // put before or after them.
        QList<TableRow> rows;
        rows.append({{u"Particulars"_s, true}, {u"Grd"_s, true, Qt::AlignHCenter},
                     {u"Month"_s, true}, {u"Amount"_s, true, Qt::AlignRight}});
        for (const QVariant &item : student.value(u"due_items"_s).toList()) {
            const QVariantMap bill = item.toMap();
            rows.append({{text(bill, u"fee_name"_s, u"Fee"_s)},
                         {text(bill, u"student_grade"_s, u"-"_s), false, Qt::AlignHCenter},
                         {formatBillingMonth(bill.value(u"billing_month"_s))},
                         {money(bill.value(u"remaining_balance"_s)), false, Qt::AlignRight}});
        }
        // The total is the student's own "total_outstanding" value, not a sum of the bills above.
        // The two empty cells keep the amount in the fourth column.
        rows.append({{u"TOTAL OUTSTANDING"_s, true}, {}, {},
                     {u"Npr. "_s + money(student.value(u"total_outstanding"_s)), true, Qt::AlignRight}});
        return rows;
    }

    void frame(qreal top, qreal height)
    {
        QPainter &p = m_canvas.painter();
        p.save();
        p.setPen(QPen(kFrame, 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(m_left, top, m_width, height), 4, 4);
        p.restore();
    }

    void drawWhole(const QVariantMap &student, const QList<TableRow> &rows, qreal total)
    {
        // The height is known beforehand, so the frame can be drawn first and the parts placed
        // inside it by their own y. The canvas position moves once, at the end, past the frame and
        // the gap to the next voucher.
        const qreal top = m_canvas.y();
        frame(top, total);
        qreal y = top + kInset;
        y = drawHead(student, y);
        y = drawTable(rows, 0, static_cast<int>(rows.size()), y);
        drawFooter(y + 25);
        m_canvas.advance(total + kGapBelow);
    }

    // A voucher taller than a page: the bills continue page after page, the
    // table head repeated, each page's part framed.
    void drawRunning(const QVariantMap &student, const QList<TableRow> &rows)
    {
        qreal top = m_canvas.y();
        qreal y = drawHead(student, top + kInset);
        // Leaves room for the frame's lower padding on every page.
        const qreal bottom = m_canvas.contentRect().bottom() - kInset;
        // Row 0, the head, is drawn separately, so the loop starts with the first row after it.
        int next = 1;
        y = drawTable(rows, 0, 1, y);
        while (next < rows.size()) {
            const bool last = next == rows.size() - 1;
            // Tested before the row is drawn, with the total row's own height, so no row is cut by
            // the page end.
            if (y + rowHeight(last) > bottom) {
                // The part's height is known only now, and its frame has to be drawn before
                // newPage, while the painter is still on the page it belongs to.
                frame(top, y + kInset - top);
                m_canvas.newPage();
                top = m_canvas.y();
                // Only the table head is repeated; the school header and student line stay on the
                // first page.
                y = drawTable(rows, 0, 1, top + kInset);
            }
            y = drawTable(rows, next, next + 1, y);
            ++next;
        }
        // The footer moves to a new page as a whole when it doesn't fit, which may leave it alone
        // there in its own frame.
        if (y + 25 + footerHeight() > bottom) {
            frame(top, y + kInset - top);
            m_canvas.newPage();
            top = m_canvas.y();
            // Takes off the 25 that is added below, because no table stands above the footer here.
            // With top at 100, y becomes 87 and the footer starts at 112, one inset below the
            // frame.
            y = top + kInset - 25;
        }
        drawFooter(y + 25);
        const qreal end = y + 25 + footerHeight() + kInset;
        frame(top, end - top);
        // The end is a position on the page but advance takes a distance, so the canvas's current
        // y is subtracted.
        m_canvas.advance(end - m_canvas.y() + kGapBelow);
    }

    qreal drawHead(const QVariantMap &student, qreal y)
    {
        const qreal left = m_left + kInset;
        const qreal right = left + m_inner;
        const qreal header = headerHeight();
        qreal blockLeft = left;
        if (!m_logo.isNull()) {
            // Fits the logo into the square without distortion and centres it: an image of 200 x
            // 100 becomes 30 x 15.
            const QSizeF size = QSizeF(m_logo.size()).scaled(kLogo, kLogo, Qt::KeepAspectRatio);
            const QRectF box(left + (kLogo - size.width()) / 2, y + (header - size.height()) / 2, size.width(),
                             size.height());
            m_canvas.painter().drawImage(box, m_logo);
            blockLeft = left + kLogo + 8;
        }
        const qreal blockTop = y + (header - line(10, true) - line(7)) / 2;
        QString name = text(m_school, u"name"_s).toUpper();
        if (name.isEmpty())
            name = u"SCHOOL NAME"_s;
        // The wider of the two right-hand lines sets their common width; the school's name and
        // address get what is left, less a gap of 8.
        const qreal titleWidth = std::max(m_canvas.textWidth(u"DUE NOTICE"_s, m_canvas.font(10, true)),
                                          m_canvas.textWidth(u"Date: "_s + m_today, m_canvas.font(7)));
        const qreal blockWidth = right - titleWidth - 8 - blockLeft;
        m_canvas.drawText(QRectF(blockLeft, blockTop, blockWidth, line(10, true)), name, m_canvas.font(10, true),
                          Qt::black, Qt::AlignLeft | Qt::AlignTop);
        m_canvas.drawText(QRectF(blockLeft, blockTop + line(10, true), blockWidth, line(7)),
                          text(m_school, u"address"_s) + u" | "_s + text(m_school, u"phone"_s), m_canvas.font(7),
                          Qt::black, Qt::AlignLeft | Qt::AlignTop);
        m_canvas.drawText(QRectF(right - titleWidth, blockTop, titleWidth, line(10, true)), u"DUE NOTICE"_s,
                          m_canvas.font(10, true), kTitle, Qt::AlignRight | Qt::AlignTop);
        m_canvas.drawText(QRectF(right - titleWidth, blockTop + line(10, true), titleWidth, line(7)),
                          u"Date: "_s + m_today, m_canvas.font(7), Qt::black, Qt::AlignRight | Qt::AlignTop);
        // This 6 and the 6.5 after the line make up the 12.5 of ruleHeight.
        y += header + 6;

        QPainter &p = m_canvas.painter();
        p.save();
        p.setPen(QPen(kFrame, 0.5));
        p.drawLine(QPointF(left, y), QPointF(right, y));
        p.restore();
        y += 6.5;

        // Trimming removes the space that remains when one of the names is missing.
        const QString studentName =
            (text(student, u"first_name"_s) + u' ' + text(student, u"last_name"_s)).trimmed().toUpper();
        const QList<std::pair<QString, QString>> items{
            {u"STUDENT"_s, studentName},
            {u"ROLL"_s, text(student, u"roll_no"_s, u"-"_s)},
            {u"CLASS"_s, text(student, u"current_grade"_s) + u'-' + text(student, u"current_section"_s)}};
        QList<qreal> widths;
        qreal used = 0;
        for (const auto &[label, value] : items) {
            widths << m_canvas.textWidth(label + u": "_s, m_canvas.font(7))
                          + m_canvas.textWidth(value, m_canvas.font(8, true));
            used += widths.last();
        }
        // Three items have two gaps between them, so the free width is halved: 520 inside with 300
        // used gives 110 each. The floor of zero stops a negative gap from pulling long items over
        // one another.
        const qreal spread = std::max<qreal>(0, (m_inner - used) / 2);
        qreal x = left;
        const qreal lineTop = y;
        // Label and value get boxes of equal height and are aligned to the bottom, so the two font
        // sizes sit on a common lower edge.
        const qreal base = line(8, true);
        for (int i = 0; i < items.size(); ++i) {
            const qreal labelWidth = m_canvas.textWidth(items[i].first + u": "_s, m_canvas.font(7));
            m_canvas.drawText(QRectF(x, lineTop, labelWidth + 1, base), items[i].first + u": "_s, m_canvas.font(7),
                              kLabel, Qt::AlignLeft | Qt::AlignBottom);
            m_canvas.drawText(QRectF(x + labelWidth, lineTop, widths[i] - labelWidth + 1, base), items[i].second,
                              m_canvas.font(8, true), Qt::black, Qt::AlignLeft | Qt::AlignBottom);
            x += widths[i] + spread;
        }
        return y + studentLineHeight() + 8;
    }

    // Rows [from, to) of the bills table from `y`; returns the y below them.
    qreal drawTable(const QList<TableRow> &rows, int from, int to, qreal y)
    {
        QPainter &p = m_canvas.painter();
        const qreal left = m_left + kInset;
        for (int r = from; r < to; ++r) {
            // Head and total are found by the index in the whole list, not in the range, so a row
            // looks the same whether drawn with the others or alone.
            const bool head = r == 0;
            const bool total = r == rows.size() - 1;
            const qreal h = rowHeight(total);
            // The band is painted before the grid and the text, which it would otherwise cover.
            if (head || total) {
                p.fillRect(QRectF(left, y, m_inner, h), head ? PdfHeaderLook::band() : kTotalBand);
            }
            p.save();
            p.setPen(QPen(kGrid, 0.5));
            if (r > 0)
                p.drawLine(QPointF(left, y), QPointF(left + m_inner, y));
            qreal x = left;
            // Four columns need three separators; the outer sides get no line.
            for (int c = 0; c < 3; ++c) {
                x += m_columns[c];
                p.drawLine(QPointF(x, y), QPointF(x, y + h));
            }
            p.restore();
            x = left;
            const qreal inset = total ? 4 : 3;
            for (int c = 0; c < 4; ++c) {
                const Cell &cell = rows[r].value(c);
                const qreal points = total && (c == 0) ? 8 : 7.5;
                m_canvas.drawText(QRectF(x + 4, y + inset, m_columns[c] - 8, h - 2 * inset), cell.text,
                                  m_canvas.font(points, cell.bold || r == 0), r == 0 ? PdfHeaderLook::text() : Qt::black,
                                  cell.align | Qt::AlignVCenter);
                x += m_columns[c];
            }
            y += h;
        }
        return y;
    }

    void drawFooter(qreal y)
    {
        const qreal left = m_left + kInset;
        const qreal right = left + m_inner;
        const qreal h = footerHeight();
        // Both halves are placed from the bottom of the footer upwards, so the shorter one ends
        // level with the taller.
        const qreal noteTop = y + h - line(7, true) - 2 * line(6);
        m_canvas.drawText(QRectF(left, noteTop, m_inner / 2, line(7, true)), u"Note:"_s, m_canvas.font(7, true),
                          Qt::black, Qt::AlignLeft | Qt::AlignTop);
        m_canvas.drawText(QRectF(left, noteTop + line(7, true), m_inner / 2, line(6)),
                          u"• Please clear the dues as soon as possible."_s, m_canvas.font(6), Qt::black,
                          Qt::AlignLeft | Qt::AlignTop);
        m_canvas.drawText(QRectF(left, noteTop + line(7, true) + line(6), m_inner / 2, line(6)),
                          u"• Ignore if already paid."_s, m_canvas.font(6), Qt::black, Qt::AlignLeft | Qt::AlignTop);

        const qreal boxTop = y + h - 4 - line(7, true);
        QPainter &p = m_canvas.painter();
        p.save();
        p.setPen(QPen(Qt::black, 0.5));
        p.drawLine(QPointF(right - 100, boxTop), QPointF(right, boxTop));
        p.restore();
        m_canvas.drawText(QRectF(right - 100, boxTop + 4, 100, line(7, true)), u"Accountant / Principal"_s,
                          m_canvas.font(7, true), Qt::black, Qt::AlignHCenter | Qt::AlignTop);
    }

    PdfCanvas &m_canvas;
    const QVariantMap &m_school;
    const QImage &m_logo;
    const QString &m_today;
    qreal m_left = 0;
    qreal m_width = 0;
    qreal m_inner = 0;
    QList<qreal> m_columns;
};

} // namespace

QByteArray generateDueReportBytes(const QByteArray &logo, const QVariantMap &school,
                                  const QList<QVariantMap> &students, const QString &today)
{
    // Goes through writeDueReport, so the bytes and the streamed file come from one layout.
    return PdfRenderer::bytesOf(
        [&](QIODevice &out) { writeDueReport(out, logo, school, pdfRowsOf(students), today); });
}

void writeDueReport(QIODevice &out, const QByteArray &logo, const QVariantMap &school, const PdfRowFeed &students,
                    const QString &today)
{
    // Empty or unreadable logo bytes both give a null image, and the header is then laid out
    // without a logo.
    const QImage image = logo.isEmpty() ? QImage() : QImage::fromData(logo);
    const PdfPageSetup setup{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(25, 25, 25, 25)};
    PdfRenderer::write(
        out, setup,
        [&](PdfCanvas &canvas) {
            Voucher voucher(canvas, school, image, today);
            students([&](const QVariantMap &student) { voucher.draw(student); });
        },
        u"Due Notice"_s);
}

} // namespace DueExportHelper

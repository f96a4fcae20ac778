/*
 * Draws each wallet statement as a heading, a student line, a ruled table and a signature block,
 * and returns the whole as PDF bytes. The drawing helpers share one canvas whose y position is the
 * running cursor: each starts at the current y and advances it past what it drew, so their call
 * order is the order on the page. The table's rows are collected before the first one is drawn,
 * because the column widths are measured over the full set. Room for the signatures is held back
 * on each page while rows are placed.
 */
#include "features/finance/utils/WalletPdfExportService.h"

#include <QPainter>

#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfSignatureBlock.h"
#include "core/utils/AppError.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/MoneyText.h"
#include "features/finance/utils/FeeDates.h"
#include "features/finance/utils/FeeDocumentParts.h"

using namespace Qt::StringLiterals;
namespace Parts = FeeDocumentParts;

namespace {

const QColor kGrid(0xE0, 0xE0, 0xE0);

// A NULL value becomes empty text, so callers need to test for emptiness only.
QString str(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
// The fallback stands in for NULL and for stored empty text alike, so a blank name in the school's
// row also prints as the placeholder.
QString strOr(const QVariant &v, const QString &fallback)
{
    const QString s = str(v);
    return s.isEmpty() ? fallback : s;
}
// NULL counts as zero, so a movement without an amount still gets a row.
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// Grade "10" and section "A" give "10-A". Each half falls back on its own, so a missing section
// gives "10-N/A".
QString classOf(const QVariantMap &m)
{
    return strOr(m.value(u"student_grade"_s), u"N/A"_s) + u"-"_s + strOr(m.value(u"student_section"_s), u"N/A"_s);
}

// Lays out two blocks side by side from the same top, the school at the left and the title with
// today's date at the right, then moves the cursor below the taller one. Positions are worked out
// from a local y, and the canvas cursor stays put until the single advance at the end.
void header(PdfCanvas &c, const QVariantMap &school, const QImage &logo)
{
    const QRectF area = c.contentRect();
    qreal y = c.y();
    qreal x = area.left();
    if (!logo.isNull()) {
        Parts::drawImageFitted(c, logo, QRectF(x, y, 60, 60));
        // The 60-wide logo box plus a gap of 12. Without a logo the school's text starts at the
        // margin.
        x += 72;
    }
    const QFont title = c.font(11, true);
    const qreal rightWidth = c.textWidth(u"WALLET STATEMENT"_s, title) + 16;
    // What remains between the logo and the title band, less a gap of 10, so long school names
    // wrap or stop before the band.
    const qreal leftWidth = area.right() - rightWidth - 10 - x;
    const QString phone = str(school.value(u"phone"_s));
    // lh adds up the heights the text calls return, so each line starts below the one before even
    // when that one took more room.
    qreal lh = Parts::text(c, x, y, leftWidth, strOr(school.value(u"name"_s), u"SCHOOL NAME"_s), c.font(18, true));
    lh += Parts::text(c, x, y + lh, leftWidth, strOr(school.value(u"address"_s), u"Address not set"_s), c.font(10));
    lh += Parts::text(c, x, y + lh, leftWidth, u"Phone: "_s + (phone.isEmpty() ? u"-"_s : phone), c.font(10));

    const qreal rx = area.right() - rightWidth;
    const qreal band = c.lineHeight(title) + 8;
    c.painter().fillRect(QRectF(rx, y, rightWidth, band), QColor(0xEE, 0xEE, 0xEE));
    Parts::text(c, rx, y + 4, rightWidth, u"WALLET STATEMENT"_s, title, Qt::black, Qt::AlignHCenter);
    const QString today = FeeDates::bsDate(NepaliDateTime::now().toGregorianDate());
    // The box starts 40 further left than the band but ends at the same right edge, which gives
    // the date more room than the title's width.
    const qreal rh = band + 4 + Parts::text(c, rx - 40, y + band + 4, rightWidth + 40, u"Date: "_s + today + u" BS"_s,
                                            c.font(9), Qt::black, Qt::AlignRight);
    // The rule goes below the tallest of school text, title block and logo. With text 48 high, a
    // title block 40 high and a logo, the logo's 60 decides and y moves down by 70.
    y += qMax(qMax(lh, rh), logo.isNull() ? 0.0 : 60.0) + 10;
    Parts::hLine(c, area.left(), area.right(), y, 1, QColor(0xBD, 0xBD, 0xBD));
    // The local y is a position while advance takes a distance, hence the subtraction. The 1 is
    // the rule's thickness and the 10 the gap below it.
    c.advance(y + 1 + 10 - c.y());
}

// Prints the student's details from one movement's row, in three equal columns. Labels and values
// are matched by index, so both lists must keep the same order and length.
void studentLine(PdfCanvas &c, const QVariantMap &oldest)
{
    const QRectF area = c.contentRect();
    const qreal part = area.width() / 3;
    const QStringList labels{u"STUDENT NAME"_s, u"CLASS / SECTION"_s, u"ROLL NO"_s};
    const QStringList values{str(oldest.value(u"student_name"_s)).toUpper(),
                             strOr(oldest.value(u"student_grade"_s), u"N/A"_s) + u" - "_s +
                                 strOr(oldest.value(u"student_section"_s), u"N/A"_s),
                             strOr(oldest.value(u"roll_no"_s), u"-"_s)};
    qreal tallest = 0;
    for (int i = 0; i < 3; ++i) {
        const qreal x = area.left() + i * part;
        qreal h = Parts::text(c, x, c.y(), part - 6, labels.at(i), c.font(7), QColor(0x61, 0x61, 0x61));
        h += Parts::text(c, x, c.y() + h, part - 6, values.at(i), c.font(10, true));
        // A long name may need more height than its neighbours, so the cursor moves by the tallest
        // column.
        tallest = qMax(tallest, h);
    }
    c.advance(tallest + 20);
}

// Columns as wide as their content; the remarks give way when the page is narrow.
QList<qreal> columnWidths(PdfCanvas &c, const QList<Parts::Row> &rows, const Parts::TableStyle &style)
{
    // Six widths for the six columns of the table; index 1 is the remarks. A cell is measured in
    // its own weight, since bold text is wider, and the padding on both sides is added.
    QList<qreal> widths(6, 0);
    for (const Parts::Row &row : rows)
        for (int i = 0; i < 6 && i < row.cells.size(); ++i)
            widths[i] = qMax(widths[i], c.textWidth(row.cells.at(i).text, c.font(style.fontSize, row.cells.at(i).bold)) +
                                            style.padding.left() + style.padding.right() + 1);
    qreal total = 0;
    for (qreal w : widths)
        total += w;
    const qreal room = c.contentRect().width();
    // Only the remarks shrink, by the whole excess, but not below 60. With a total of 600 in a
    // room of 530, remarks of 250 become 180.
    if (total > room)
        widths[1] = qMax<qreal>(60, widths[1] - (total - room));
    return widths;
}

// Draws both signature blocks against the bottom margin and starts a new page first when the
// cursor already stands too low for them.
void signatures(PdfCanvas &c)
{
    const QRectF area = c.contentRect();
    const qreal h = PdfSignatureBlock::height(c);
    if (c.y() + h > area.bottom())
        c.newPage();
    // The signatures stand at the foot of the page whatever the table's length.
    const qreal top = area.bottom() - h;
    // Half of each block's width is the distance from the margin to the x handed to draw, so a
    // wider caption moves its block further inwards.
    const qreal left = PdfSignatureBlock::width(c, u"Student/Guardian Signature"_s, 120) / 2;
    const qreal right = PdfSignatureBlock::width(c, u"Authorized Accountant"_s, 120) / 2;
    PdfSignatureBlock::draw(c, area.left() + left, top, u"Student/Guardian Signature"_s, 120);
    PdfSignatureBlock::draw(c, area.right() - right, top, u"Authorized Accountant"_s, 120);
}

} // namespace

// Checks every statement first, then draws them one after another into a single document. One
// statement without movements refuses the whole report.
QByteArray WalletPdfExportService::generateWalletReport(const QVariantMap &schoolHeader,
                                                       const QList<WalletStory::Statement> &statements)
{
    // Done before any drawing, since the student line takes its details from the first movement
    // and first() needs a non-empty list.
    for (const WalletStory::Statement &statement : statements)
        if (statement.moves.isEmpty())
            throw AppError(u"A wallet statement needs at least one movement."_s);
    // Read once here and reused for the heading of each statement.
    const QImage logo = Parts::logoOf(schoolHeader);
    PdfPageSetup setup;
    setup.margins = QMarginsF(32, 32, 32, 32);
    return PdfRenderer::toPdf(
        setup,
        [&](PdfCanvas &c) {
            bool first = true;
            for (const WalletStory::Statement &statement : statements) {
                // The break goes before each statement except the first, so no blank page opens or
                // ends the document.
                if (!first)
                    c.newPage();
                first = false;
                const QVariantMap &oldest = statement.moves.first().row;

                header(c, schoolHeader, logo);
                studentLine(c, oldest);

                const Parts::TableStyle style{9, QMarginsF(6, 6, 6, 6), 0.5, kGrid};
                QList<Parts::Row> rows;
                rows << Parts::headerRow({{u"DATE (BS)"_s, Qt::AlignLeft},
                                          {u"PARTICULARS / REMARKS"_s, Qt::AlignLeft},
                                          {u"CLASS"_s, Qt::AlignLeft},
                                          {u"DEPOSIT (IN)"_s, Qt::AlignRight},
                                          {u"PAYMENT (OUT)"_s, Qt::AlignRight},
                                          {u"BALANCE"_s, Qt::AlignRight}});
                // The opening balance has no movement behind it, so its date, class and amounts
                // are dashes.
                rows << Parts::Row{{{u"-"_s},
                                    {u"OPENING BALANCE"_s, Qt::AlignLeft, true},
                                    {u"-"_s},
                                    {u"-"_s, Qt::AlignRight},
                                    {u"-"_s, Qt::AlignRight},
                                    {MoneyText::fixed(statement.opening, 2), Qt::AlignRight, true}},
                                   {}};
                for (const WalletStory::Move &move : statement.moves) {
                    const QVariantMap &m = move.row;
                    // Any type other than exactly "DEPOSIT" is printed as a payment out. The same
                    // test picks the text used when the remarks are missing.
                    const bool deposit = str(m.value(u"type"_s)) == u"DEPOSIT"_s;
                    const QString amount = MoneyText::fixed(num(m.value(u"amount"_s)), 2);
                    rows << Parts::Row{
                        {{FeeDates::bsDate(str(m.value(u"updated_at"_s)))},
                         {strOr(m.value(u"remarks"_s), deposit ? u"Advance Deposit"_s : u"Fee Payment"_s)},
                         {classOf(m)},
                         {deposit ? amount : u"-"_s, Qt::AlignRight},
                         {deposit ? u"-"_s : amount, Qt::AlignRight},
                         {MoneyText::fixed(move.balance, 2), Qt::AlignRight}},
                        {}};
                }
                rows << Parts::Row{{{},
                                    {u"CLOSING BALANCE"_s, Qt::AlignRight, true},
                                    {},
                                    {},
                                    {},
                                    {MoneyText::fixed(statement.closing, 2), Qt::AlignRight, true}},
                                   QColor(0xFA, 0xFA, 0xFA)};

                // Measured once over all rows, so the columns keep their widths when the table
                // goes on over further pages.
                const QList<qreal> widths = columnWidths(c, rows, style);
                // The height of the signature block plus a gap of 10, taken off the usable page
                // below so the signatures fit under the last row.
                const qreal signature = PdfSignatureBlock::height(c) + 10;
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    const qreal h = Parts::rowHeight(c, widths, rows.at(i), style);
                    // A long statement goes on over the next page, under the column names again.
                    if (i > 0 && c.y() + h > c.contentRect().bottom() - signature) {
                        c.newPage();
                        // rows.first() is the row of column names. The loop's i > 0 test keeps it
                        // from being drawn twice at the start of the table.
                        c.advance(Parts::drawRow(c, c.contentRect().left(), c.y(), widths, rows.first(), style));
                    }
                    c.advance(Parts::drawRow(c, c.contentRect().left(), c.y(), widths, rows.at(i), style));
                }
                signatures(c);
            }
        },
        u"Wallet Statement"_s);
}

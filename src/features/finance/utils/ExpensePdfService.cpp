/*
 * Draws expense vouchers as framed blocks, one under another, into a PDF. The rows are fed one at
 * a time, and each goes through the same layout function twice: first to measure it, then, after a
 * page break if it needs one, to paint it. Both runs must step down by the same amounts, or the
 * frame and the next voucher would land in the wrong place. The in-memory variant wraps the
 * streaming one, so both give the same layout.
 */
#include "features/finance/utils/ExpensePdfService.h"

#include <QPainter>
#include <QPen>

#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfSignatureBlock.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/utils/VoucherPdfParts.h"
#include "features/finance/utils/VoucherText.h"

using namespace Qt::StringLiterals;
using VoucherPdfParts::Line;

namespace {
constexpr qreal kMargin = 30;
constexpr qreal kBorder = 1;
constexpr qreal kPadding = 20;
constexpr qreal kGapAfter = 40;
const QColor kRed(0xC6, 0x28, 0x28);

// Lays out one voucher with its top at `top`; draws it when `draw` is set.
// Returns the frame's height (the gap after it not included).
qreal voucher(PdfCanvas &canvas, const QVariantMap &row, const VoucherText::SchoolHeader &school, qreal top,
              bool draw)
{
    const QRectF content = canvas.contentRect();
    const qreal x = content.left() + kBorder + kPadding;
    // Border and padding come off both sides: 2 * (1 + 20) = 42 less than the content width.
    const qreal width = content.width() - 2 * (kBorder + kPadding);
    qreal y = top + kBorder + kPadding;

    const QList<Line> left{{school.name, 14, true}, {school.address, 9}, {u"Ph: "_s + school.phone, 9}};
    // Not const, since a void row gets one more line under the title, put in before the header is
    // measured or drawn.
    QList<Line> right{
        {u"EXPENSE VOUCHER"_s, 14, true, kRed},
        {u"Voucher No: "_s + ExpenseRepository::voucherNumber(row.value(u"id"_s).toString()), 9},
        {u"Date (BS): "_s + VoucherText::bsDate(row.value(u"expense_date"_s), u"yyyy-MM-dd"_s), 9}};
    // A voided voucher must never pass for one to pay out.
    if (ExpenseRepository::isVoid(row))
        right.insert(1, {u"VOID"_s, 14, true, kRed});
    // y moves on by what each helper returns, in a measuring run too, so a helper's height must
    // not depend on `draw`.
    y += VoucherPdfParts::header(canvas, left, right, x, y, width, draw);
    y += 10;
    if (draw)
        VoucherPdfParts::rule(canvas, x, y, width, 1);
    y += 1 + 10;
    y += VoucherPdfParts::captionRow(canvas, u"Paid To: "_s, VoucherText::orText(row.value(u"paid_to"_s), u"N/A"_s),
                                     u"Ref No: "_s, VoucherText::orText(row.value(u"reference_no"_s), u"N/A"_s), 10,
                                     x, y, width, draw);
    y += 15;
    y += VoucherPdfParts::table(
        canvas, {u"Description / Category"_s, u"Payment Method"_s, u"Amount"_s},
        {VoucherText::orText(row.value(u"category_name"_s), u"General Expense"_s),
         VoucherText::orText(row.value(u"payment_method"_s), u"CASH"_s).toUpper(),
         u"Rs "_s + MoneyText::thousands(row.value(u"amount"_s).toDouble())},
        9, x, y, width, draw);
    const QString remarks = ExpenseRepository::shownRemarks(row.value(u"remarks"_s));
    // The gap and the caption belong to the remarks, so without remarks this part takes up no
    // height at all.
    if (!remarks.isEmpty()) {
        y += 15;
        const QFont caption = canvas.font(9, true);
        if (draw)
            canvas.drawText(QRectF(x, y, width, canvas.lineHeight(caption)), u"Remarks:"_s, caption, Qt::black,
                            Qt::AlignLeft);
        y += canvas.lineHeight(caption);
        QFont italic = canvas.font(9);
        italic.setItalic(true);
        const qreal height = canvas.textHeight(remarks, italic, width);
        if (draw)
            canvas.drawText(QRectF(x, y, width, height), remarks, italic, Qt::black, Qt::AlignLeft);
        y += height;
    }
    y += 40;
    // Three signatures: left edge, centre, right edge.
    const QStringList captions{u"Receiver's Signature"_s, u"Accountant"_s, u"Principal / Authorized"_s};
    if (draw) {
        // The outer signatures are placed by their centre, so half their width is the inset that
        // lines them up with the text edges.
        const qreal firstHalf = PdfSignatureBlock::width(canvas, captions[0], ExpensePdfService::kSignatureLine) / 2;
        const qreal lastHalf = PdfSignatureBlock::width(canvas, captions[2], ExpensePdfService::kSignatureLine) / 2;
        PdfSignatureBlock::draw(canvas, x + firstHalf, y, captions[0], ExpensePdfService::kSignatureLine);
        PdfSignatureBlock::draw(canvas, x + width / 2, y, captions[1], ExpensePdfService::kSignatureLine);
        PdfSignatureBlock::draw(canvas, x + width - lastHalf, y, captions[2], ExpensePdfService::kSignatureLine);
    }
    y += PdfSignatureBlock::height(canvas);
    y += kPadding + kBorder;
    // Taken relative to `top`, so a height measured at one position still holds when the voucher
    // moves to another page.
    const qreal height = y - top;
    if (draw) {
        QPainter &p = canvas.painter();
        p.save();
        p.setPen(QPen(VoucherPdfParts::kGrey, kBorder));
        p.setBrush(Qt::NoBrush);
        // A pen paints half its width on either side of the line; moving the rectangle in by 0.5
        // keeps the 1-wide border inside the content area and the measured height.
        p.drawRect(QRectF(content.left() + kBorder / 2, top + kBorder / 2, content.width() - kBorder,
                          height - kBorder));
        p.restore();
    }
    return height;
}
} // namespace

QByteArray ExpensePdfService::generateExpensePdfBytes(const QList<QVariantMap> &rows, const QVariantMap &school)
{
    return PdfRenderer::bytesOf([&](QIODevice &out) { writeExpenses(out, pdfRowsOf(rows), school); });
}

void ExpensePdfService::writeExpenses(QIODevice &out, const PdfRowFeed &rows, const QVariantMap &school)
{
    const VoucherText::SchoolHeader header = VoucherText::schoolHeader(school);
    PdfPageSetup setup;
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    PdfRenderer::write(
        out, setup,
        [&](PdfCanvas &canvas) {
            rows([&](const QVariantMap &row) {
                const qreal height = voucher(canvas, row, header, canvas.y(), false);
                // A voucher that does not fit the rest of the page starts the next.
                if (height > canvas.remaining() && canvas.y() > canvas.contentRect().top())
                    canvas.newPage();
                // canvas.y() is read again because newPage() may have moved it. The test for the
                // page top above keeps a tall voucher from leaving an empty page before it.
                voucher(canvas, row, header, canvas.y(), true);
                canvas.advance(height + kGapAfter);
            });
        },
        u"Expense Vouchers"_s);
}

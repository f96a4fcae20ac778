/*
 * Draws income vouchers, filling each page from the top margin down and placing its total and
 * signatures up from the bottom margin. A single voucher is treated as a list of one, and a list
 * as a row feed, so every route ends in writeIncomes. That function prepares the school header and
 * the logo, then calls voucherPage for each row it is fed. Within a page, y carries the position
 * from one piece to the next, so the pieces must be drawn in reading order.
 */
#include "features/finance/utils/OtherIncomePdfService.h"

#include <optional>

#include <QImage>
#include <QPainter>
#include <QPen>

#include "core/media/StudentMediaService.h"
#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfSignatureBlock.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/utils/VoucherPdfParts.h"
#include "features/finance/utils/VoucherText.h"

using namespace Qt::StringLiterals;
using VoucherPdfParts::Line;

namespace {
constexpr qreal kMargin = 32;
constexpr qreal kLogoSide = 45;
constexpr qreal kLogoGap = 10;
const QColor kGreen(0x2E, 0x7D, 0x32);

// An empty path, no bytes from the store and bytes that QImage cannot decode all give nullopt,
// which the page takes as "no logo" and not as an error.
std::optional<QImage> readLogo(const QString &logoPath)
{
    if (logoPath.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> bytes = StudentMediaService::decryptImageNow(logoPath);
    if (!bytes)
        return std::nullopt;
    QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return std::nullopt;
    return image;
}

void voucherPage(PdfCanvas &canvas, const QVariantMap &row, const VoucherText::SchoolHeader &school,
                 const std::optional<QImage> &logo)
{
    const QRectF content = canvas.contentRect();
    const qreal x = content.left();
    const qreal width = content.width();
    qreal y = content.top();

    const QString phone = school.phone.isEmpty() ? u"-"_s : school.phone;
    const QList<Line> left{{school.name, 14, true}, {school.address, 9}, {u"Ph: "_s + phone, 9}};
    const QList<Line> right{
        {u"INCOME VOUCHER"_s, 14, true, kGreen},
        {u"Voucher No: "_s + OtherIncomeRepository::voucherNumber(row.value(u"id"_s).toString()), 9},
        {u"Date (BS): "_s + VoucherText::bsDate(row.value(u"income_date"_s), u"yyyy-MM-dd"_s), 9}};
    // With a logo the school lines start 45 + 10 = 55 points from the left margin; without one the
    // gap still applies and they start 10 points in.
    y += VoucherPdfParts::header(canvas, left, right, x, y, width, true, logo ? &*logo : nullptr,
                                 logo ? kLogoSide : 0, kLogoGap);
    y += 10;
    VoucherPdfParts::rule(canvas, x, y, width, 1);
    // The rule returns no height, so its thickness of 1 is added by hand together with the space
    // below it. Change both places if the rule gets thicker.
    y += 1 + 10;
    y += VoucherPdfParts::captionRow(canvas, u"Received From: "_s,
                                     VoucherText::orText(row.value(u"received_from"_s), u"N/A"_s).toUpper(),
                                     u"Ref No: "_s, VoucherText::orText(row.value(u"reference_no"_s), u"-"_s), 11, x,
                                     y, width, true);
    y += 15;
    // The table cell and the total frame share this one text, so the two figures on a voucher
    // cannot differ.
    const QString amount = VoucherText::plainAmount(row.value(u"amount"_s));
    y += VoucherPdfParts::table(canvas, {u"Description / Category"_s, u"Payment Method"_s, u"Amount"_s},
                                {VoucherText::orText(row.value(u"category"_s), u"General Income"_s),
                                 VoucherText::orText(row.value(u"payment_method"_s), u"CASH"_s).toUpper(), amount},
                                10, x, y, width, true);
    y += 15;
    const QFont caption = canvas.font(9, true);
    canvas.drawText(QRectF(x, y, width, canvas.lineHeight(caption)), u"Amount in Words:"_s, caption, Qt::black,
                    Qt::AlignLeft);
    y += canvas.lineHeight(caption);
    QFont italic = canvas.font(10);
    italic.setItalic(true);
    // The raw number is passed because the wording rounds to the paisa itself, as the figure does:
    // 1250.5 reads "One Thousand Two Hundred Fifty and 50/100 Rupees Only". The height is measured
    // for the full width, so long wording may wrap. Nothing below is placed from y, so y is not
    // moved on.
    const QString words = VoucherText::amountInWords(row.value(u"amount"_s).toDouble());
    canvas.drawText(QRectF(x, y, width, canvas.textHeight(words, italic, width)), words, italic, Qt::black,
                    Qt::AlignLeft);

    // The bottom row sits on the bottom margin however short the content.
    const QFont totalFont = canvas.font(14, true);
    const QString total = u"TOTAL: Npr. "_s + amount;
    // The frame grows with its text: 12 points of padding on the left and right, 8 above and
    // below, and one spare point of width. A total 150 points wide gets a frame of 175.
    const QSizeF frame(canvas.textWidth(total, totalFont) + 2 * 12 + 1, canvas.lineHeight(totalFont) + 2 * 8);
    const qreal signature = PdfSignatureBlock::height(canvas);
    // The taller of frame and signature block sets the row's height, and both are centred in it,
    // so they stay level with each other whichever is taller.
    const qreal rowHeight = qMax(frame.height(), signature);
    const qreal rowTop = content.bottom() - rowHeight;
    const qreal signatureTop = rowTop + (rowHeight - signature) / 2;
    const QString payer = u"Payer Signature"_s;
    const QString receiver = u"Authorized Receiver"_s;
    const qreal line = OtherIncomePdfService::kSignatureLine;
    // Each x lies half of that block's own width in from its margin, so the two captions are
    // measured separately and a wider block moves its x further inward.
    PdfSignatureBlock::draw(canvas, x + PdfSignatureBlock::width(canvas, payer, line) / 2, signatureTop, payer, line);
    PdfSignatureBlock::draw(canvas, x + width - PdfSignatureBlock::width(canvas, receiver, line) / 2, signatureTop,
                            receiver, line);
    const QRectF box(x + (width - frame.width()) / 2, rowTop + (rowHeight - frame.height()) / 2, frame.width(),
                     frame.height());
    QPainter &p = canvas.painter();
    p.save();
    p.setPen(QPen(kGreen, 1.5));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on the path it follows, so insetting by half of its 1.5 width keeps the
    // whole stroke inside the box that was measured.
    p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 2, 2);
    p.restore();
    canvas.drawText(box, total, totalFont, Qt::black, Qt::AlignCenter);
}

} // namespace

QByteArray OtherIncomePdfService::generateIncomeVoucher(const QVariantMap &row, const QVariantMap &school)
{
    return generateBulkIncomes({row}, school);
}

QByteArray OtherIncomePdfService::generateBulkIncomes(const QList<QVariantMap> &rows, const QVariantMap &school)
{
    return PdfRenderer::bytesOf([&](QIODevice &out) { writeIncomes(out, pdfRowsOf(rows), school); });
}

void OtherIncomePdfService::writeIncomes(QIODevice &out, const PdfRowFeed &rows, const QVariantMap &school)
{
    const VoucherText::SchoolHeader header = VoucherText::schoolHeader(school);
    // The page callback captures the header and the logo by reference, so both must stay alive
    // until PdfRenderer::write returns.
    const std::optional<QImage> logo = readLogo(header.logoPath);
    PdfPageSetup setup;
    setup.pageSize = QPageSize(QPageSize::A5);
    setup.orientation = QPageLayout::Landscape;
    setup.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    PdfRenderer::write(
        out, setup,
        [&](PdfCanvas &canvas) {
            // Breaking before each row but the first leaves no blank page at the end: three rows
            // make two newPage calls. An empty feed draws no voucher at all.
            bool first = true;
            rows([&](const QVariantMap &row) {
                if (!first)
                    canvas.newPage();
                first = false;
                voucherPage(canvas, row, header, logo);
            });
        },
        u"Income Vouchers"_s);
}

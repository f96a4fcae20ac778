/*
 * Lays out fee receipts on PDF pages, as large vouchers or compact slips, and writes them to a
 * device or a byte array. Transactions arrive one at a time from a feed; each is measured by a dry
 * run of its layout function, moved to a new page if it does not fit, then painted by the same
 * function. Both layouts move a running y downwards and return the height used plus the gap to the
 * next receipt. For that to work, anything that changes y must happen in both runs, and only
 * drawing may depend on the paint flag.
 */
#include "features/finance/utils/FeePdfExportService.h"

#include <QPainter>
#include <QPen>

#include "core/pdf/PdfCanvas.h"
#include "core/utils/AppError.h"
#include "core/utils/BillingMonth.h"
#include "core/utils/MoneyText.h"
#include "features/finance/utils/FeeDates.h"
#include "features/finance/utils/FeeDocumentParts.h"

using namespace Qt::StringLiterals;
namespace Parts = FeeDocumentParts;

namespace {

// Looked up by position, so the names must stay in the order of the Bikram Sambat year, Baisakh
// first.
const BillingMonth::MonthNames kReceiptMonths{u"Baisakh"_s, u"Jestha"_s, u"Asar"_s,   u"Shrawan"_s,
                                               u"Bhadra"_s,  u"Ashwin"_s, u"Kartik"_s, u"Mangsir"_s,
                                               u"Poush"_s,   u"Magh"_s,   u"Falgun"_s, u"Chaitra"_s};

const QColor kGrey(0xBD, 0xBD, 0xBD);

QString str(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
QString strOr(const QVariant &v, const QString &fallback)
{
    const QString s = str(v);
    // An empty text takes the fallback just as a null does.
    return s.isEmpty() ? fallback : s;
}
// Null or text that is no number counts as 0, which makes the optional lines of a receipt drop
// out. Figures that must not vanish silently go through required instead.
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A value the receipt must have as a number; a voucher cannot be drawn without it.
double required(const QVariantMap &map, const QString &key, const QString &what)
{
    const QVariant v = map.value(key);
    bool ok = false;
    // A null value leaves ok false, so it is refused in the same way as text that is no number; a
    // real 0 passes.
    const double d = v.isNull() ? 0.0 : v.toDouble(&ok);
    if (!ok)
        throw AppError(u"The receipt cannot be drawn: %1 is missing or not a number."_s.arg(what));
    return d;
}

struct School {
    QString name, address, phone;
};

School schoolOf(const QVariantMap &header)
{
    return {strOr(header.value(u"name"_s), u"SCHOOL NAME"_s).toUpper(), str(header.value(u"address"_s)),
            str(header.value(u"phone"_s))};
}

QString nepaliDate(const QVariantMap &tx)
{
    const QVariant stamp = tx.value(u"payment_date"_s);
    // Only a missing date is refused. Text that is present but is no date passes through bsDate
    // unchanged and is printed as it stands.
    if (stamp.isNull() || str(stamp).isEmpty())
        throw AppError(u"The receipt cannot be drawn: the payment has no date."_s);
    return FeeDates::bsDate(str(stamp));
}

// An id shorter than n is shown whole. The full voucher asks for 10 characters, the compact one
// for 8.
QString idPrefix(const QVariantMap &tx, int n) { return str(tx.value(u"id"_s)).left(n).toUpper(); }

// Notes at the left, the signature at the right, both resting on one line.
qreal footer(PdfCanvas &c, qreal left, qreal top, qreal width, bool fullWidth, bool paint)
{
    const QFont notesHead = c.font(8, true);
    const QFont notes = c.font(7);
    const QFont sign = c.font(7, true);
    const qreal notesHeight = c.lineHeight(notesHead) + 2 * c.lineHeight(notes);
    const qreal lineLength = fullWidth ? 120 : 80;
    // Half a point for the rule, two points of space and one line of text; the text below is
    // placed at lineY + 2.5 to match.
    const qreal signHeight = 0.5 + 2 + c.lineHeight(sign);
    const qreal height = qMax(notesHeight, signHeight);
    if (!paint)
        return height;
    // Both halves are pushed down to share the bottom edge, so the shorter one starts lower. With
    // heights of 28 and 11, the notes start at top and the signature at top + 17.
    qreal y = top + height - notesHeight;
    y += Parts::text(c, left, y, width / 2, u"Notes:"_s, notesHead);
    y += Parts::text(c, left, y, width / 2, u"1. Fees once paid are non-refundable."_s, notes);
    Parts::text(c, left, y, width / 2, u"2. This is a computer-generated document."_s, notes);
    // The block is as wide as the longer of rule and caption, so centring one over the other never
    // crosses the right edge.
    const qreal signWidth = qMax(lineLength, c.textWidth(u"Authorized Sign"_s, sign));
    const qreal centre = left + width - signWidth / 2;
    const qreal lineY = top + height - signHeight;
    Parts::hLine(c, centre - lineLength / 2, centre + lineLength / 2, lineY, 0.5, Qt::black);
    Parts::text(c, centre - signWidth / 2, lineY + 2.5, signWidth, u"Authorized Sign"_s, sign, Qt::black,
                Qt::AlignHCenter);
    return height;
}

// Returns the height from top including the gap below the box. The result does not depend on top
// itself, so a height measured on one page holds on the next.
qreal fullVoucher(PdfCanvas &c, qreal top, const QVariantMap &tx, const School &school, bool paint)
{
    const QRectF area = c.contentRect();
    const qreal pad = 15;
    const qreal left = area.left() + pad;
    const qreal width = area.width() - 2 * pad;
    qreal y = top + pad;

    // Header: school at the left, the receipt's title and id at the right.
    const QFont title = c.font(14, true);
    // The right column is at least 120 points wide, which leaves room for the id line under the
    // title; the school's name and address wrap in what is left.
    const qreal rightWidth = qMax(c.textWidth(u"FEE RECEIPT"_s, title), 120.0);
    const qreal leftWidth = width - rightWidth - 10;
    auto leftBlock = [&](qreal at, bool p) {
        qreal h = Parts::text(c, left, at, leftWidth, school.name, title, Qt::black, Qt::AlignLeft, p);
        h += Parts::text(c, left, at + h, leftWidth, school.address, c.font(9), Qt::black, Qt::AlignLeft, p);
        h += Parts::text(c, left, at + h, leftWidth, u"Contact: "_s + school.phone, c.font(9, true), Qt::black,
                         Qt::AlignLeft, p);
        return h;
    };
    auto rightBlock = [&](qreal at, bool p) {
        const qreal x = left + width - rightWidth;
        qreal h = Parts::text(c, x, at, rightWidth, u"FEE RECEIPT"_s, title, QColor(0x0D, 0x47, 0xA1), Qt::AlignRight, p);
        h += Parts::text(c, x, at + h, rightWidth, u"ID: "_s + idPrefix(tx, 10), c.font(8), Qt::black,
                         Qt::AlignRight, p);
        return h;
    };
    // Both blocks are measured before either is painted, because the shorter one is centred
    // against the taller: heights of 50 and 30 put the second 10 points lower.
    const qreal lh = leftBlock(y, false);
    const qreal rh = rightBlock(y, false);
    const qreal headerHeight = qMax(lh, rh);
    if (paint) {
        leftBlock(y + (headerHeight - lh) / 2, true);
        rightBlock(y + (headerHeight - rh) / 2, true);
    }
    y += headerHeight + 10;
    // hLine has no paint switch of its own, so the dry run has to skip it here.
    if (paint)
        Parts::hLine(c, left, left + width, y + 8, 1, Qt::black);
    // The rule sits in the middle of a 16 point strip, with 10 points more before the student row.
    y += 16 + 10;

    // Student row: four labelled boxes across the width.
    const QStringList labels{u"STUDENT NAME"_s, u"ROLL NO"_s, u"CLASS/SECTION"_s, u"DATE (BS)"_s};
    // Values pair with the labels by index, and the loop below counts to 4; a new box needs a
    // change in both lists, the loop and the box width.
    const QStringList values{strOr(tx.value(u"student_name"_s), u"N/A"_s), strOr(tx.value(u"roll_no"_s), u"-"_s),
                             strOr(tx.value(u"student_grade"_s), u"N/A"_s) + u" - "_s +
                                 strOr(tx.value(u"student_section"_s), u"N/A"_s),
                             nepaliDate(tx)};
    const qreal boxWidth = width / 4;
    qreal boxHeight = 0;
    for (int i = 0; i < 4; ++i) {
        const qreal x = left + i * boxWidth;
        const Qt::Alignment align = i == 0 ? Qt::AlignLeft : (i == 3 ? Qt::AlignRight : Qt::AlignHCenter);
        qreal h = Parts::text(c, x, y, boxWidth - 4, labels.at(i), c.font(7), QColor(0x75, 0x75, 0x75), align, paint);
        h += Parts::text(c, x, y + h, boxWidth - 4, values.at(i), c.font(9, true), Qt::black, align, paint);
        // A long name may wrap, so the tallest box decides where the fee table starts.
        boxHeight = qMax(boxHeight, h);
    }
    y += boxHeight + 15;

    // Fee table.
    const QList<qreal> cols = Parts::widths({3, 1, 2, 1.5}, width);
    const Parts::TableStyle style{9, QMarginsF(8, 8, 8, 8), 0.5, kGrey};
    QList<Parts::Row> rows;
    rows << Parts::headerRow({{u"Description"_s, Qt::AlignLeft},
                              {u"Class"_s, Qt::AlignLeft},
                              {u"Month"_s, Qt::AlignLeft},
                              {u"Amount"_s, Qt::AlignRight}});
    // One row per invoice line. A line without a usable amount_due stops the whole export, as a
    // row with a made-up amount would misstate the receipt.
    for (const QVariant &item : tx.value(u"items"_s).toList()) {
        const QVariantMap line = item.toMap();
        rows << Parts::Row{{{strOr(line.value(u"fee_name"_s), u"Fee"_s)},
                            {str(line.value(u"student_grade"_s)) + u"-"_s + str(line.value(u"student_section"_s))},
                            {FeePdfExportService::formatBillingMonth(line.value(u"billing_month"_s))},
                            {MoneyText::fixed(required(line, u"amount_due"_s, u"a bill's amount"_s), 2),
                             Qt::AlignRight}},
                           {}};
    }
    const double discount = num(tx.value(u"discount_amount"_s));
    const double wallet = num(tx.value(u"advance_amount"_s));
    // Discount and wallet rows appear only for positive amounts. The empty cells keep the amount
    // in the fourth column.
    if (discount > 0)
        rows << Parts::Row{{{u"Discount / Scholarship"_s}, {}, {}, {u"- "_s + MoneyText::fixed(discount, 2), Qt::AlignRight}}, {}};
    if (wallet > 0)
        rows << Parts::Row{{{u"Wallet Balance Used"_s}, {}, {}, {u"- "_s + MoneyText::fixed(wallet, 2), Qt::AlignRight}}, {}};
    // The net is the money recorded as received, not the bills less the deductions. With bills of
    // 1500, a discount of 200, 300 from the wallet and 1000 in cash, it shows 1000.00.
    const double net = num(tx.value(u"cash_amount"_s)) + num(tx.value(u"bank_amount"_s));
    rows << Parts::Row{{{u"NET CASH/BANK PAID"_s, Qt::AlignLeft, true},
                        {},
                        {},
                        {u"NPR "_s + MoneyText::fixed(net, 2), Qt::AlignRight, true}},
                       QColor(0xE3, 0xF2, 0xFD)};
    for (const Parts::Row &row : rows)
        y += Parts::drawRow(c, left, y, cols, row, style, paint);

    y += 40;
    y += footer(c, left, y, width, true, paint);
    y += pad;
    // The frame comes last because its height is known only once y has passed everything; with no
    // brush it leaves the content visible.
    if (paint) {
        c.painter().save();
        c.painter().setPen(QPen(kGrey, 1));
        c.painter().setBrush(Qt::NoBrush);
        c.painter().drawRect(QRectF(area.left(), top, area.width(), y - top));
        c.painter().restore();
    }
    // These 30 points are the gap to the next receipt. writeReceipts takes the same number off
    // when it tests the page, so the two must change together.
    return y - top + 30;
}

qreal compactReceipt(PdfCanvas &c, qreal top, const QVariantMap &tx, const School &school, bool paint)
{
    const QRectF area = c.contentRect();
    const qreal pad = 10;
    const qreal left = area.left() + pad;
    const qreal width = area.width() - 2 * pad;
    qreal y = top + pad;

    // Read before anything is laid out, so a payment without a usable total is refused at once.
    const double total = required(tx, u"total_amount"_s, u"the bill's total"_s);

    const QFont title = c.font(9, true);
    const qreal rightWidth = qMax(c.textWidth(u"FEE RECEIPT"_s, title), 90.0);
    const qreal leftWidth = width - rightWidth - 10;
    auto leftBlock = [&](qreal at, bool p) {
        qreal h = Parts::text(c, left, at, leftWidth, school.name, c.font(11, true), Qt::black, Qt::AlignLeft, p);
        h += Parts::text(c, left, at + h, leftWidth, u"Ph: "_s + school.phone + u" | "_s + school.address, c.font(7),
                         Qt::black, Qt::AlignLeft, p);
        return h;
    };
    auto rightBlock = [&](qreal at, bool p) {
        const qreal x = left + width - rightWidth;
        qreal h = Parts::text(c, x, at, rightWidth, u"FEE RECEIPT"_s, title, QColor(0x15, 0x65, 0xC0), Qt::AlignRight, p);
        h += Parts::text(c, x, at + h, rightWidth, u"No: "_s + idPrefix(tx, 8), c.font(7), Qt::black, Qt::AlignRight, p);
        return h;
    };
    const qreal lh = leftBlock(y, false);
    const qreal rh = rightBlock(y, false);
    const qreal headerHeight = qMax(lh, rh);
    if (paint) {
        leftBlock(y + (headerHeight - lh) / 2, true);
        rightBlock(y + (headerHeight - rh) / 2, true);
    }
    y += headerHeight + 5;
    if (paint)
        Parts::hLine(c, left, left + width, y + 8, 0.5, kGrey);
    y += 16;

    const QString student = u"Student: "_s + strOr(tx.value(u"student_name"_s), u"N/A"_s) + u" (Roll: "_s +
                            strOr(tx.value(u"roll_no"_s), u"-"_s) + u")"_s;
    const qreal sh = Parts::text(c, left, y, width * 0.65, student, c.font(8, true), Qt::black, Qt::AlignLeft, paint);
    const qreal dh = Parts::text(c, left + width * 0.65, y, width * 0.35, u"Date (BS): "_s + nepaliDate(tx), c.font(8),
                                 Qt::black, Qt::AlignRight, paint);
    // Name and date share one line at 65 and 35 percent of the width; whichever wraps further sets
    // the height.
    y += qMax(sh, dh) + 4;

    QStringList items;
    for (const QVariant &item : tx.value(u"items"_s).toList()) {
        const QVariantMap line = item.toMap();
        items << str(line.value(u"fee_name"_s)) + u" ("_s +
                     FeePdfExportService::formatBillingMonth(line.value(u"billing_month"_s)) + u") ["_s +
                     str(line.value(u"student_grade"_s)) + u"-"_s + str(line.value(u"student_section"_s)) + u"]"_s;
    }
    QFont italic = c.font(7);
    italic.setItalic(true);
    const QString itemsText = u"Items: "_s + (items.isEmpty() ? u"Educational Fees"_s : items.join(u", "_s));
    // Measured at the width it is painted with, which is 3 points in from each side; the 6 added
    // points are the same inset above and below.
    const qreal ih = c.textHeight(itemsText, italic, width - 6) + 6;
    if (paint) {
        c.painter().fillRect(QRectF(left, y, width, ih), QColor(0xF5, 0xF5, 0xF5));
        Parts::text(c, left + 3, y + 3, width - 6, itemsText, italic);
    }
    y += ih + 4;

    const QList<qreal> cols = Parts::widths({3, 1}, width);
    const Parts::TableStyle style{7, QMarginsF(4, 4, 4, 4), 0.5, QColor(0xE0, 0xE0, 0xE0)};
    QList<Parts::Row> rows;
    rows << Parts::headerRow({{u"Particulars"_s, Qt::AlignLeft}, {u"Amount"_s, Qt::AlignRight}});
    auto add = [&](const QString &label, const QString &value) {
        rows << Parts::Row{{{label}, {value, Qt::AlignRight}}, {}};
    };
    const double cash = num(tx.value(u"cash_amount"_s));
    const double bank = num(tx.value(u"bank_amount"_s));
    const double wallet = num(tx.value(u"advance_amount"_s));
    const double discount = num(tx.value(u"discount_amount"_s));
    // Each means of payment gets a row only when it is above zero, so a payment wholly in cash
    // shows one row above the total.
    if (cash > 0)
        add(u"Cash Paid"_s, MoneyText::fixed(cash, 0));
    if (bank > 0)
        add(u"Online/Bank"_s, MoneyText::fixed(bank, 0));
    if (wallet > 0)
        add(u"Wallet Applied"_s, MoneyText::fixed(wallet, 0));
    if (discount > 0)
        add(u"Scholarship"_s, u"-"_s + MoneyText::fixed(discount, 0));
    // The total is the stored total_amount, not a sum of the rows above it.
    rows << Parts::Row{{{u"TOTAL BILL"_s, Qt::AlignLeft, true}, {MoneyText::fixed(total, 0), Qt::AlignRight, true}},
                       QColor(0xFA, 0xFA, 0xFA)};
    for (const Parts::Row &row : rows)
        y += Parts::drawRow(c, left, y, cols, row, style, paint);

    y += 12;
    y += footer(c, left, y, width, false, paint);
    y += pad;
    if (paint) {
        c.painter().save();
        c.painter().setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 0.7));
        c.painter().setBrush(Qt::NoBrush);
        c.painter().drawRoundedRect(QRectF(area.left(), top, area.width(), y - top), 4, 4);
        c.painter().restore();
    }
    // The gap here is 15 points, the figure writeReceipts subtracts for compact receipts.
    return y - top + 15;
}

} // namespace

// Only the first two parts of the key count, so "2024-7" and "2024-07-15" are both looked up as
// "2024-07". Whatever cannot be placed, such as month 13 or plain words, is handed back as it
// came, so the receipt can still be drawn.
QString FeePdfExportService::formatBillingMonth(const QVariant &key)
{
    if (key.isNull() || str(key).isEmpty())
        return u"N/A"_s;
    const QString text = str(key);
    if (!text.contains(u'-'))
        return text;
    const QStringList parts = text.split(u'-');
    bool yearOk = false, monthOk = false;
    const int year = parts.value(0).toInt(&yearOk);
    const int month = parts.value(1).toInt(&monthOk);
    if (!yearOk || !monthOk || month < 1 || month > 12)
        return text;
    try {
        // The number is padded back to four and two digits to give the label lookup one form of
        // key.
        const auto label = BillingMonth::label(u"%1-%2"_s.arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')),
                                               kReceiptMonths);
        return label ? *label : text;
    } catch (const std::exception &) {
        return text;
    }
}

QByteArray FeePdfExportService::generateReceiptPdfBytes(const QList<QVariantMap> &transactions,
                                                        const QVariantMap &schoolHeader, ReceiptType type)
{
    return generateReceiptPdfBytes(pdfRowsOf(transactions), schoolHeader, type);
}

QByteArray FeePdfExportService::generateReceiptPdfBytes(const Feed &feed, const QVariantMap &schoolHeader,
                                                        ReceiptType type)
{
    // The feed is run inside this call, so whatever it reads from must stay alive until the bytes
    // are returned.
    return PdfRenderer::bytesOf([&](QIODevice &out) { writeReceipts(out, feed, schoolHeader, type); });
}

void FeePdfExportService::writeReceipts(QIODevice &out, const Feed &feed, const QVariantMap &schoolHeader,
                                        ReceiptType type, const std::function<void(qsizetype drawn)> &progress)
{
    // The school is worked out once and shared by all receipts of the batch.
    const School school = schoolOf(schoolHeader);
    PdfPageSetup setup;
    setup.margins = QMarginsF(25, 25, 25, 25);
    qsizetype drawn = 0;
    PdfRenderer::write(
        out, setup,
        [&](PdfCanvas &c) {
            // The transaction is used only while the sink runs, for both the dry run and the
            // painting, so the feed may drop it afterwards.
            feed([&](const QVariantMap &tx) {
                auto draw = [&](qreal top, bool paint) {
                    return type == ReceiptType::compact ? compactReceipt(c, top, tx, school, paint)
                                                        : fullVoucher(c, top, tx, school, paint);
                };
                // The dry run also raises the errors for a missing date or amount, before anything
                // of that receipt is painted. The page test that follows leaves out the trailing
                // gap: at y 500 with a height of 340 and a bottom of 815, a full voucher ends at
                // 810 and stays. A receipt already at the top is painted there even if too tall,
                // since a new page would give it no more room.
                const qreal height = draw(c.y(), false);
                // A receipt is never cut in two: it moves to the next page whole.
                if (c.y() + height - (type == ReceiptType::compact ? 15 : 30) > c.contentRect().bottom() &&
                    c.y() > c.contentRect().top())
                    c.newPage();
                // The position is read again because newPage may have changed it since the dry
                // run.
                c.advance(draw(c.y(), true));
                // The count goes up after the receipt is painted, so the first call reports 1.
                if (progress)
                    progress(++drawn);
            });
        },
        u"Fee Receipts"_s);
}

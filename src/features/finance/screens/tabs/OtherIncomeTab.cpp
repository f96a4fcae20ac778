/*
 * Fills in the voucher list for income rows. The constructor hands VoucherListWidget the texts,
 * the weighted columns, the database reads and the PDF writer; the base does the reading, ticking
 * and exporting, and calls back here for each row's cell text, details and amount colour. Opening
 * a row shows a voucher dialog, and its PRINT goes through the same export as the ticked rows.
 */
#include "features/finance/screens/tabs/OtherIncomeTab.h"

#include "core/database/SqlConnection.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/data/ReceiptListReads.h"
#include "features/finance/utils/OtherIncomePdfService.h"
#include "features/finance/utils/VoucherText.h"

using namespace Qt::StringLiterals;

namespace {
// Entry i of the constructor's column list is table column i + 1, because the tick box takes
// column 0. AMOUNT is the fifth entry, so it is column 5; reordering that list means changing
// these too.
enum { MethodColumn = 3, RefColumn = 4, AmountColumn = 5 };

const VoucherListWidget::Reads kReads{&IncomeVoucherReads::window, &IncomeVoucherReads::count, &IncomeVoucherReads::ids, &IncomeVoucherReads::byIds};

QString bsDate(const QVariantMap &row)
{
    return VoucherText::bsDate(row.value(u"income_date"_s), u"yyyy-MM-dd"_s);
}
} // namespace

OtherIncomeTab::OtherIncomeTab(DatabaseHelper &db, QWidget *parent)
    : VoucherListWidget(db,
                        {u"Income Records"_s, u"No records found"_s, u"Preparing Income Voucher..."_s,
                         u"Save Voucher"_s, u"Income_Voucher_"_s},
                        {{u"DATE (BS)"_s, 2}, {u"CATEGORY / SOURCE / ID"_s, 6}, {u"METHOD"_s, 2}, {u"REF NO"_s, 2},
                         {u"AMOUNT"_s, 2, Qt::AlignRight}},
                        kReads, &OtherIncomePdfService::writeIncomes, parent)
{
    setObjectName(u"otherIncomeTab"_s);
}

QString OtherIncomeTab::cellText(const QVariantMap &row, int column) const
{
    switch (column) {
    case DateColumn:
        return bsDate(row);
    case MethodColumn:
        return VoucherText::orText(row.value(u"payment_method"_s), u"CASH"_s).toUpper();
    case RefColumn:
        return VoucherText::orText(row.value(u"reference_no"_s), u"-"_s);
    case AmountColumn:
        return VoucherText::plainAmount(row.value(u"amount"_s));
    // The details column gets no text here; the base paints it from details().
    default:
        return {};
    }
}

VoucherListWidget::Details OtherIncomeTab::details(const QVariantMap &row) const
{
    return {VoucherText::orText(row.value(u"category"_s), u"General"_s),
            u"From: "_s + VoucherText::orText(row.value(u"received_from"_s), u"N/A"_s),
            OtherIncomeRepository::voucherNumber(row.value(u"id"_s).toString()), QColor(0x42, 0xA5, 0xF5)};
}

QColor OtherIncomeTab::amountColor() const { return QColor(0x2E, 0x7D, 0x32); }

void OtherIncomeTab::showDetails(const QVariantMap &row)
{
    auto value = [&row](const char *column) { return VoucherText::orText(row.value(QLatin1StringView(column)), u"-"_s); };
    const QList<std::pair<QString, QString>> items{{u"Category"_s, value("category")},
                                                   {u"Received From"_s, value("received_from")},
                                                   {u"Date (BS)"_s, bsDate(row)},
                                                   {u"Payment Method"_s, value("payment_method")},
                                                   {u"Ref No"_s, value("reference_no")}};
    // True only for PRINT, which exports this one row whatever is ticked.
    if (voucherDialog(u"INCOME VOUCHER"_s, row.value(u"id"_s).toString(), items, row.value(u"amount"_s).toDouble()))
        exportRows({row});
}

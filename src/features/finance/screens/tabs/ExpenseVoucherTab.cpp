/*
 * Supplies the expense side of a voucher list whose loading, paging and dialogs live in
 * VoucherListWidget. The constructor hands the base class the titles, the column weights, the
 * database reads and the PDF writer. The base then asks the overrides for the text, details and
 * colour of a row. Rows are plain maps keyed by database column names, so the keys used here must
 * match what the reads return.
 */
#include "features/finance/screens/tabs/ExpenseVoucherTab.h"

#include "core/database/SqlConnection.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/ReceiptListReads.h"
#include "features/finance/utils/ExpensePdfService.h"
#include "features/finance/utils/VoucherText.h"

using namespace Qt::StringLiterals;

namespace {
// Must follow the title list in the constructor, counted from 1: REF NO is the third title and so
// column 3.
enum { RefColumn = 3, MethodColumn = 4, AmountColumn = 5 };

const VoucherListWidget::Reads kReads{&ExpenseVoucherReads::window, &ExpenseVoucherReads::count, &ExpenseVoucherReads::ids, &ExpenseVoucherReads::byIds};

// Shared by the list and the details dialog, so both show a date in the same form.
QString bsDate(const QVariantMap &row)
{
    return VoucherText::bsDate(row.value(u"expense_date"_s), u"yyyy-MM-dd"_s);
}
} // namespace

ExpenseVoucherTab::ExpenseVoucherTab(DatabaseHelper &db, QWidget *parent)
    : VoucherListWidget(db,
                        {u"Expense Records"_s, u"No expense records found."_s, u"Preparing Expense Voucher..."_s,
                         u"Save Expense Voucher"_s, u"Expense_"_s},
                        {{u"DATE (BS)"_s, 2}, {u"CATEGORY / PAYEE"_s, 4}, {u"REF NO"_s, 2}, {u"METHOD"_s, 2},
                         {u"AMOUNT"_s, 2, Qt::AlignRight}},
                        kReads, &ExpensePdfService::writeExpenses, parent)
{
    setObjectName(u"expenseVoucherTab"_s);
}

// The category and payee column falls to the default and stays empty here, because its two-part
// text comes from details().
QString ExpenseVoucherTab::cellText(const QVariantMap &row, int column) const
{
    switch (column) {
    case DateColumn:
        return bsDate(row);
    case RefColumn:
        return VoucherText::orText(row.value(u"reference_no"_s), u"-"_s);
    case MethodColumn:
        return VoucherText::orText(row.value(u"payment_method"_s), u"CASH"_s).toUpper();
    case AmountColumn:
        // A void voucher keeps its amount on show, marked by the word in front.
        return ExpenseRepository::isVoid(row) ? u"VOID "_s + VoucherText::plainAmount(row.value(u"amount"_s))
                                               : VoucherText::plainAmount(row.value(u"amount"_s));
    default:
        return {};
    }
}

VoucherListWidget::Details ExpenseVoucherTab::details(const QVariantMap &row) const
{
    const QString category = VoucherText::orText(row.value(u"category_name"_s), u"General"_s);
    return {ExpenseRepository::isVoid(row) ? category + u" (VOID)"_s : category,
            u"To: "_s + VoucherText::orText(row.value(u"paid_to"_s), u"N/A"_s),
            ExpenseRepository::voucherNumber(row.value(u"id"_s).toString()), QColor(0xEF, 0x53, 0x50)};
}

QColor ExpenseVoucherTab::amountColor() const { return QColor(0xC6, 0x28, 0x28); }

void ExpenseVoucherTab::showDetails(const QVariantMap &row)
{
    // A missing value becomes a dash here, the method included, while the list shows a missing
    // method as CASH.
    auto value = [&row](const char *column) { return VoucherText::orText(row.value(QLatin1StringView(column)), u"-"_s); };
    QList<std::pair<QString, QString>> items{{u"Category"_s, value("category_name")},
                                             {u"Paid To"_s, value("paid_to")},
                                             {u"Date (BS)"_s, bsDate(row)},
                                             {u"Reference"_s, value("reference_no")},
                                             {u"Method"_s, value("payment_method")}};
    if (ExpenseRepository::isVoid(row))
        items.append({u"Status"_s, u"VOID"_s});
    // Remarks show whenever they are stored, even empty.
    if (!row.value(u"remarks"_s).isNull())
        items.append({u"Remarks"_s, ExpenseRepository::shownRemarks(row.value(u"remarks"_s))});
    // A true answer means the voucher is to be saved, and it goes through the list's export as a
    // list of one.
    if (voucherDialog(u"EXPENSE VOUCHER"_s, row.value(u"id"_s).toString(), items, row.value(u"amount"_s).toDouble()))
        exportRows({row});
}

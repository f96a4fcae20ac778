/*
 * Turns the summary map of a finance report into three-column rows for export, then into plain
 * text. flattenReportData keeps amounts as doubles, and toTextRows relies on that type to tell
 * money from labels. The order of rows is fixed in the code, and totals are partly taken from the
 * summary and partly computed here.
 */
#include "features/finance/utils/FinanceReportExportHelper.h"

#include "core/utils/Decimal.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace FinanceReportExportHelper {

QStringList getHeaders()
{
    return {u"Section"_s, u"Account/Metric"_s, u"Balance (Rs)"_s};
}

QList<QVariantList> flattenReportData(const QVariantMap &summary)
{
    // A missing key or a value that is no number reads as 0, so the report keeps its full set of
    // rows.
    auto v = [&](const char *key) { return summary.value(QString::fromLatin1(key), 0.0).toDouble(); };
    // Sums and differences worked exactly, then handed on as numbers.
    auto x = [&](const char *key) { return Decimal::fromDouble(v(key)).value_or(Decimal()); };
    auto d = [](const Decimal &value) { return value.toDouble(); };
    // Three empty cells rather than an empty list, so separator rows have as many columns as the
    // headers.
    const QVariantList blank{QString(), QString(), QString()};
    // Cash 1000, bank 500, assets 2000 and dues 300 give 3800; with liabilities of 800 the net
    // position is 3000. Adding as Decimal avoids binary rounding, where 0.1 + 0.2 is not quite
    // 0.3.
    const Decimal grossAssets = x("net_cash") + x("net_bank") + x("asset_inventory_value") + x("total_outstanding");
    // A section's name stands only in its first row. Closing balances and total liabilities come
    // from the summary as given and are not recomputed from the rows above them.
    return {
        {u"OPERATING SUMMARY"_s, u"Fee Revenue"_s, v("fee_income")},
        {QString(), u"Other Income"_s, v("other_income")},
        {QString(), u"Total Expenses"_s, v("total_expense")},
        blank,
        {u"CASH LEDGER"_s, u"Opening Cash"_s, v("opening_cash")},
        {QString(), u"Cash Net Movement"_s, d(x("cash_received") - x("cash_paid"))},
        {QString(), u"Closing Cash in Hand"_s, v("net_cash")},
        blank,
        {u"BANK LEDGER"_s, u"Opening Bank Balance"_s, v("opening_bank")},
        {QString(), u"Bank Net Movement"_s, d(x("bank_received") - x("bank_paid"))},
        {QString(), u"Closing Bank Balance"_s, v("net_bank")},
        blank,
        {u"LIABILITIES"_s, u"Staff Salary Payable"_s, v("salary_payable")},
        {QString(), u"Student Advance Wallets"_s, v("student_credits")},
        {QString(), u"Total Liabilities"_s, v("total_liabilities")},
        blank,
        {u"FIXED ASSETS"_s, u"Asset Valuation"_s, v("asset_inventory_value")},
        {u"STUDENT DUES"_s, u"Arrears (B/F)"_s, v("arrears_dues")},
        {QString(), u"Period Dues"_s, v("period_dues")},
        {QString(), u"Total Outstanding Dues"_s, v("total_outstanding")},
        blank,
        {u"SUMMARY"_s, u"TOTAL GROSS ASSETS"_s, d(grossAssets)},
        {QString(), u"TOTAL LIABILITIES"_s, v("total_liabilities")},
        {QString(), u"NET FINANCIAL POSITION"_s, d(grossAssets - x("total_liabilities"))},
    };
}

QList<QStringList> toTextRows(const QList<QVariantList> &rows)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const QVariantList &row : rows) {
        QStringList cells;
        // Only a double gets two decimals; an amount added as an integer would be printed without
        // them.
        for (const QVariant &cell : row)
            cells.append(cell.typeId() == QMetaType::Double ? MoneyText::fixed(cell.toDouble(), 2) : cell.toString());
        out.append(cells);
    }
    return out;
}

} // namespace FinanceReportExportHelper

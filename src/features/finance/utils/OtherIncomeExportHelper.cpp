/*
 * Turns stored income maps into text cells, one output row per map in the same order; titles and
 * cells are tied by position alone, so a column has to change in both lists together.
 */
#include "features/finance/utils/OtherIncomeExportHelper.h"

#include "core/utils/NepaliDateTime.h"
#include "features/finance/utils/VoucherText.h"

using namespace Qt::StringLiterals;

namespace OtherIncomeExportHelper {

QStringList getOtherIncomeHeaders()
{
    return {u"Date"_s,           u"Category"_s,     u"Amount (Rs)"_s, u"Received From"_s,
            u"Payment Method"_s, u"Reference No"_s, u"Remarks"_s};
}

QList<QStringList> flattenOtherIncomeData(const QList<QVariantMap> &rows)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        const QVariant date = row.value(u"income_date"_s);
        // Only what precedes the first 'T' is kept, so "2024-05-01T10:00:00" becomes "2024-05-01"
        // and a bare date passes whole. The test is for null, so an empty stored text stays an
        // empty cell.
        out.append({date.isNull() ? u"-"_s : date.toString().section(u'T', 0, 0),
                    VoucherText::orText(row.value(u"category"_s), u"-"_s),
                    VoucherText::plainAmount(row.value(u"amount"_s)),
                    VoucherText::orText(row.value(u"received_from"_s), u"-"_s),
                    VoucherText::orText(row.value(u"payment_method"_s), u"-"_s),
                    VoucherText::orText(row.value(u"reference_no"_s), u"-"_s),
                    VoucherText::orText(row.value(u"remarks"_s), u"-"_s)});
    }
    return out;
}

QString titleStem(const NepaliDateTime &from)
{
    return u"Income_Report_"_s + from.format(u"yyyyMMdd"_s);
}

} // namespace OtherIncomeExportHelper

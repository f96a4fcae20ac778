/*
 * Builds the text table for an asset list: a fixed list of titles, and one row of nine cells per
 * asset in the same column order.
 */
#include "features/finance/utils/AssetExportHelper.h"

#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace AssetExportHelper {

const QStringList &headers()
{
    static const QStringList titles{u"Name"_s,      u"Category"_s, u"Qty"_s,           u"Unit Price (Rs)"_s,
                                    u"Total Value (Rs)"_s, u"Condition"_s, u"Status"_s, u"Purchase Date"_s,
                                    u"Location"_s};
    return titles;
}

QList<QStringList> mapAssetsToData(const QList<AssetModel> &assets)
{
    QList<QStringList> rows;
    rows.reserve(assets.size());
    for (const AssetModel &a : assets) {
        const qsizetype t = a.purchaseDate.indexOf(u'T');
        // The multiplication runs in double, so 3 pieces at 250.5 give 751.5. A purchase date
        // without a "T" is kept whole, while "2024-05-01T00:00:00" becomes "2024-05-01".
        rows.append({a.name, a.category, QString::number(a.quantity), MoneyText::shortest(a.purchasePrice),
                     MoneyText::shortest(a.purchasePrice * double(a.quantity)), a.condition, a.status,
                     t < 0 ? a.purchaseDate : a.purchaseDate.left(t), a.location.value_or(u"N/A"_s)});
    }
    return rows;
}

} // namespace AssetExportHelper

/*
 * Flattens category maps into text cells for an export, each row in the same column order as the
 * headings.
 */
#include "features/finance/utils/ExpenseCategoryExportHelper.h"

#include "features/finance/controllers/ExpenseCategoryController.h"

using namespace Qt::StringLiterals;

QStringList ExpenseCategoryExportHelper::headers()
{
    return {u"Category Name"_s, u"Description"_s, u"Type"_s, u"Last Updated"_s};
}

QList<QStringList> ExpenseCategoryExportHelper::mapDataToRows(const QList<QVariantMap> &rows)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const QVariantMap &row : rows) {
        const QString name = row.value(u"name"_s).toString();
        const QVariant description = row.value(u"description"_s);
        const QString updated = row.value(u"updated_at"_s).toString();
        // The date is what stands before the T, so 2024-03-05T10:20:00 gives 2024-03-05; a stamp
        // without a T, empty text included, gives a dash.
        out.append({name, description.isNull() ? u"-"_s : description.toString(),
                    ExpenseCategoryController::isProtected(name) ? u"System"_s : u"User"_s,
                    updated.contains(u'T') ? updated.section(u'T', 0, 0) : u"-"_s});
    }
    return out;
}

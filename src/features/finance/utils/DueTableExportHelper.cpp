/*
 * Turns the outstanding rows into text cells for a table export, five per student in the order of
 * the headers.
 */
#include "features/finance/utils/DueTableExportHelper.h"

#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace DueTableExportHelper {

namespace {
QString orDash(const QVariant &v)
{
    // Covers an absent key as well as a null value; a stored empty string stays empty.
    return v.isNull() || !v.isValid() ? u"-"_s : v.toString();
}
} // namespace

QStringList adminHeaders()
{
    return {u"Roll No"_s, u"Student Name"_s, u"Grade"_s, u"Section"_s, u"Total Outstanding"_s};
}

QStringList mapStudentToRow(const QVariantMap &row)
{
    // Trimming drops the space left by a missing first or last name; with both missing the cell is
    // empty, not a dash.
    const QString name =
        (row.value(u"first_name"_s).toString() + u' ' + row.value(u"last_name"_s).toString()).trimmed();
    return {orDash(row.value(u"roll_no"_s)), name, orDash(row.value(u"current_grade"_s)),
            orDash(row.value(u"current_section"_s)),
            MoneyText::grouped(row.value(u"total_outstanding"_s).toDouble(), 2)};
}

QList<QStringList> mapAllToRows(const QList<QVariantMap> &rows)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const QVariantMap &row : rows)
        out.append(mapStudentToRow(row));
    return out;
}

} // namespace DueTableExportHelper

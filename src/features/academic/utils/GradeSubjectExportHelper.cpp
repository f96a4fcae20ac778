/*
 * Turns grade and subject links into export texts, one heading list and one row of cells per link,
 * in the links' order.
 */
#include "features/academic/utils/GradeSubjectExportHelper.h"

using namespace Qt::StringLiterals;

QStringList GradeSubjectExportHelper::headers()
{
    return {u"Grade"_s, u"Subject Name"_s, u"Category"_s, u"Type"_s, u"Evaluation"_s};
}

QList<QStringList> GradeSubjectExportHelper::mapData(const QList<QVariantMap> &links)
{
    // These keys must stay in the order of headers(), as cells and headings pair up by position
    // only.
    static const QStringList columns{u"grade_level"_s, u"subject_name"_s, u"base_category"_s, u"subject_type"_s,
                                     u"evaluation_type"_s};
    QList<QStringList> rows;
    rows.reserve(links.size());
    for (const QVariantMap &link : links) {
        QStringList row;
        for (const QString &column : columns) {
            const QVariant v = link.value(column);
            // A missing key becomes an empty cell, so later cells keep their columns.
            row << (v.isNull() ? u""_s : v.toString());
        }
        rows << row;
    }
    return rows;
}

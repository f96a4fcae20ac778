/*
 * Builds the ten column titles and the ten cells of one student's discount; only position links
 * them, so a column must be added or moved in both lists.
 */
#include "features/finance/utils/ScholarshipExportHelper.h"

using namespace Qt::StringLiterals;

namespace ScholarshipExportHelper {

QStringList fullHeaders()
{
    return {u"Roll No"_s,   u"Student Name"_s, u"Class"_s,       u"Section"_s,        u"Fee Type"_s,
            u"Base Amount"_s, u"Disc. Type"_s,   u"Disc. Value"_s, u"Effective Date"_s, u"Status"_s};
}

QStringList mapStudentToRow(const StudentModel &student, const QString &feeType, const QString &baseAmount,
                            const QString &discountType, const QString &discountValue, const QDateTime &effectiveDate,
                            bool active)
{
    // Fee type, amounts and discount texts go in as given, so the caller formats them. An invalid
    // date gives an empty cell, not "-".
    return {orText(student.rollNo, u"-"_s),
            student.firstName + u' ' + student.lastName,
            orText(student.grade, u"-"_s),
            orText(student.section, u"-"_s),
            feeType,
            baseAmount,
            discountType,
            discountValue,
            effectiveDate.toString(u"dd-MM-yyyy"_s),
            active ? u"Active"_s : u"Inactive"_s};
}

} // namespace ScholarshipExportHelper

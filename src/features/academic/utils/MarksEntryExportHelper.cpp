/*
 * Flattens the marks sheet into headings and rows of text for export. The subjects are filtered
 * first, and that one list then drives both the headings and the cells, which keeps them aligned.
 * Each row ends with a total worked out here.
 */
#include "features/academic/utils/MarksEntryExportHelper.h"

#include "core/utils/MoneyText.h"
#include "features/academic/utils/MarkValue.h"

using namespace Qt::StringLiterals;

MarksEntryExportHelper::Result MarksEntryExportHelper::prepareExportData(const std::optional<QString> &grade,
                                                                         const QString &section,
                                                                         const std::optional<QString> &subjectId,
                                                                         const MarksSheet &sheet,
                                                                         const QList<SheetSubject> &subjects)
{
    QList<SheetSubject> exported;
    for (const SheetSubject &s : subjects) {
        if (!subjectId || s.id == *subjectId)
            exported << s;
    }
    Result out;
    out.headers << u"Roll"_s << u"Student Name"_s << u"Class"_s << u"Section"_s;
    for (const SheetSubject &s : exported)
        out.headers << s.name.value_or(u"Subject"_s);
    out.headers << u"Total"_s;

    out.rows.reserve(sheet.size());
    for (const MarksSheetRow &row : sheet) {
        QStringList cells;
        cells << row.rollNo.value_or(u"-"_s) << row.studentName.value_or(QString()).trimmed()
              << grade.value_or(u"-"_s) << row.sectionName.value_or(section);
        Decimal sum;
        for (const SheetSubject &s : exported) {
            const auto found = row.marks.constFind(s.id);
            const QVariant value = found == row.marks.cend() ? QVariant() : found->value;
            // A student without a mark for the subject gets "0", so no cell is left out.
            cells << (value.isValid() && !value.isNull() ? MarkValue::text(value) : u"0"_s);
            // Letter grades stay out of the total, and unreadable text adds 0. Adding exact
            // decimals avoids the drift of doubles: 0.1 and 0.2 make exactly 0.3.
            if (!s.gradeEvaluated())
                sum += MarkValue::exact(value).value_or(Decimal());
        }
        // Absence replaces the total alone; the subject cells keep what was stored.
        cells << (row.isAbsent == 1 ? u"ABS"_s : MoneyText::fixed(sum, 1));
        out.rows << cells;
    }
    return out;
}

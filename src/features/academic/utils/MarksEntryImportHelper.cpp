/*
 * Merges workbook rows into a copy of a marks sheet. The heading row is resolved to column
 * positions first, then each data row is matched to a student, its marks are checked, and they are
 * written only if all of them pass. Refused rows are recorded with their reason, while rows that
 * match no student are passed over silently.
 */
#include "features/academic/utils/MarksEntryImportHelper.h"

#include <cmath>

#include <QLocale>

#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "features/academic/utils/MarkValue.h"

using namespace Qt::StringLiterals;

QString MarksEntryImportHelper::cellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::Double) {
        const double v = value.toDouble();
        // A roll stored as 5.0 has to read "5" to match the sheet's text. The 1e15 limit keeps the
        // cast within qint64; larger or fractional values take the shortest form instead.
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
            return QString::number(qint64(v));
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? u"true"_s : u"false"_s;
    return value.toString();
}

MarksEntryImportHelper::Result MarksEntryImportHelper::mapExcelToData(const MarksSheet &sheet,
                                                                      const QList<QVariantList> &workbookRows,
                                                                      const QList<SheetSubject> &subjects,
                                                                      const QHash<QString, double> &fullMarks)
{
    Result result;
    result.updatedList = sheet;
    if (workbookRows.isEmpty())
        return result;

    QStringList headings;
    for (const QVariant &cell : workbookRows.first())
        headings << cellText(cell).trimmed().toLower();
    // The first heading holding the word wins, so "Roll No" and "Student Name" are both found; -1
    // means none.
    auto firstContaining = [&headings](const QString &word) {
        for (int i = 0; i < headings.size(); ++i) {
            if (headings[i].contains(word))
                return i;
        }
        return -1;
    };
    const int rollColumn = firstContaining(u"roll"_s);
    const int nameColumn = firstContaining(u"name"_s);
    // Without rolls no row can be matched, so the sheet is returned unchanged with a count of 0.
    if (rollColumn < 0)
        return result;

    QList<int> subjectColumns;
    for (const SheetSubject &s : subjects) {
        const QString heading = s.name.value_or(QString()).trimmed().toLower();
        // Subjects need the whole heading to match, unlike roll and name. A nameless subject gets
        // -1, as it would otherwise match a blank heading.
        subjectColumns << (heading.isEmpty() ? -1 : int(headings.indexOf(heading)));
    }

    // Each student's roll and name as the match compares them, made once.
    QList<QString> rolls;
    QList<QString> names;
    for (const MarksSheetRow &r : std::as_const(result.updatedList)) {
        rolls << r.rollNo.value_or(QString()).trimmed();
        names << r.studentName.value_or(QString()).trimmed().toLower();
    }

    for (qsizetype line = 1; line < workbookRows.size(); ++line) {
        const QVariantList &cells = workbookRows[line];
        // A row that ends before the roll column cannot name a student.
        if (cells.isEmpty() || cells.size() <= rollColumn)
            continue;
        const QString roll = cellText(cells[rollColumn]).trimmed();
        const QString name = nameColumn >= 0 ? cellText(cells.value(nameColumn)).trimmed().toLower() : QString();
        qsizetype student = -1;
        for (qsizetype i = 0; i < rolls.size(); ++i) {
            // The first matching student takes the row. When there is a name column, roll and name
            // must both agree.
            if (rolls[i] == roll && (nameColumn < 0 || names[i] == name)) {
                student = i;
                break;
            }
        }
        if (student < 0)
            continue;
        // The row's values are all checked before any is taken.
        QList<std::pair<QString, QString>> taken;
        try {
            for (qsizetype s = 0; s < subjects.size(); ++s) {
                const int column = subjectColumns[s];
                if (column < 0 || column >= cells.size())
                    continue;
                const QVariant &value = cells[column];
                // An empty cell leaves the student's present mark as it was.
                if (!value.isValid() || value.isNull())
                    continue;
                const QString text = cellText(value).trimmed();
                const SheetSubject &subject = subjects[s];
                const QString field = subject.name.value_or(QString()).trimmed();
                InputRules::checkText(field, text);
                // Letter grades skip the number and limit checks and are taken as text.
                if (!subject.gradeEvaluated()) {
                    const std::optional<double> mark = MarkValue::number(text);
                    if (!mark)
                        throw AppError(u"%1: \"%2\" is not a number"_s.arg(field, text));
                    // As in the grid: a mark above the paper's full marks is never taken.
                    const double full = fullMarks.value(subject.id, 100.0);
                    // A mark equal to the limit is accepted: with 50 full marks, 50 passes and
                    // 50.5 refuses the whole row.
                    if (*mark > full)
                        throw AppError(u"%1: %2 is more than the full marks %3"_s.arg(field, text, QString::number(full)));
                }
                taken.append({subject.id, text});
            }
        } catch (const AppError &e) {
            // Counts data rows from 0, so the row just under the headings is recorded as 0.
            result.refused.skip(line - 1, e.message());
            continue;
        }
        MarksSheetRow &row = result.updatedList[student];
        // Only the value changes; whatever else an existing entry holds stays, and a missing entry
        // is created.
        for (const auto &[subjectId, text] : taken)
            row.marks[subjectId].value = text;
        ++result.count;
    }
    return result;
}

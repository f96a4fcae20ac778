#include "features/academic/data/TabulationMarksSource.h"

#include "features/academic/data/MarksRepository.h"

namespace TabulationMarksSource {

TabulationSubject fromSheetSubject(const SheetSubject &subject)
{
    TabulationSubject out;
    out.id = subject.id;
    out.name = subject.name.value_or(QString());
    out.code = subject.code.value_or(QString());
    out.evaluationType = subject.evaluationType.value_or(QString());
    out.subjectType = subject.subjectType.value_or(QString());
    out.creditHours = subject.creditHours;
    out.fullMarks = subject.fullMarks;
    out.passMarks = subject.passMarks;
    return out;
}

TabulationStudent fromSheetRow(const MarksSheetRow &row)
{
    TabulationStudent out;
    out.id = row.studentId;
    // The marks sheet already joins the name, the first name alone when
    // there is no last name.
    out.firstName = row.studentName.value_or(QString());
    out.roll = row.rollNo.value_or(QString());
    out.batch = row.batch.value_or(QString());
    out.section = row.sectionName.value_or(QString());
    out.marks = row.marks;
    return out;
}

QList<TabulationSubject> subjects(SqlConnection &connection, const QString &examId, const QString &grade)
{
    QList<TabulationSubject> out;
    for (const SheetSubject &subject : MarksRepository(connection).getSubjectsForMarksEntry(examId, grade))
        out << fromSheetSubject(subject);
    return out;
}

QList<TabulationStudent> students(SqlConnection &connection, const QString &examId, const QString &grade,
                                  const QString &section)
{
    // The stored marks only, whatever the lock: a student without a mark of
    // this exam is not on the sheet.
    const MarksSheet sheet = MarksRepository(connection).getMarksEntryData(
        examId, grade, section.isEmpty() ? std::nullopt : std::optional<QString>(section), true);
    QList<TabulationStudent> out;
    out.reserve(sheet.size());
    for (const MarksSheetRow &row : sheet)
        out << fromSheetRow(row);
    return out;
}

} // namespace TabulationMarksSource

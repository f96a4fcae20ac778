#include "features/students/utils/StudentExportHelper.h"

#include "core/utils/CsvCodec.h"
#include "core/utils/ImportTemplates.h"

using namespace Qt::StringLiterals;

const QStringList &StudentExportHelper::fullHeaders()
{
    static const QStringList headers = {
        u"ID"_s, u"First Name"_s, u"Last Name"_s, u"Gender"_s, u"Grade"_s, u"Section"_s, u"Roll No"_s,
        u"DOB (BS)"_s, u"Bus Stop"_s, u"Reg No"_s, u"Symbol No"_s, u"Batch"_s, u"House"_s,
        u"Perm. Address"_s, u"Temp. Address"_s, u"Height"_s, u"Weight"_s, u"Blood Group"_s,
        u"Religion"_s, u"Ethnicity"_s, u"Nationality"_s, u"Guardian Name"_s, u"Guardian Phone"_s};
    return headers;
}

QList<QStringList> StudentExportHelper::mapStudentData(const QList<StudentModel> &students)
{
    const QString dash = u"-"_s;
    QList<QStringList> rows;
    rows.reserve(students.size());
    for (const StudentModel &s : students) {
        rows << QStringList{s.id, s.firstName, s.lastName, s.gender, orText(s.grade, dash), orText(s.section, dash),
                            orText(s.rollNo, dash), s.dobBs, orText(s.busStop, dash), orText(s.regNo, dash),
                            orText(s.symbolNo, dash), orText(s.batch, dash), orText(s.house, dash),
                            orText(s.permanentAddress, dash), orText(s.temporaryAddress, dash),
                            orText(s.height, dash), orText(s.weight, dash), orText(s.bloodGroup, dash),
                            orText(s.religion, dash), orText(s.ethnicity, dash), orText(s.nationality, dash),
                            orText(s.guardianName, u"N/A"_s), s.guardianPhone};
    }
    return rows;
}

QString StudentExportHelper::snapshotText(const QList<StudentModel> &students)
{
    QList<QStringList> rows{fullHeaders()};
    rows += mapStudentData(students);
    return CsvCodec::registryText(rows);
}

void StudentExportHelper::saveAndOpenSheet(const QString &csvText)
{
    ImportTemplates::saveAndOpen(u"Student_Import_Template.csv"_s, csvText);
}

/*
 * Produces the student table as rows, as CSV text or as CSV bytes read straight from the database,
 * and opens the import template. The three forms share the headers and their order: snapshotText()
 * puts fullHeaders() above the rows of mapStudentData(), while snapshotCsv() lists the same
 * columns by their stored names. A new, moved or removed column must be changed in all three
 * places, or values end up under the wrong header.
 */
#include "features/students/utils/StudentExportHelper.h"

#include "core/database/RegistrySnapshot.h"
#include "core/database/SqlConnection.h"
#include "core/utils/CsvCodec.h"
#include "core/utils/ImportTemplates.h"
#include "features/students/data/StudentRepository.h"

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

// Cells follow fullHeaders() by position. Optional fields get a dash and the guardian's name N/A,
// while id, names, gender, birth date and guardian phone go out as they are.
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

// Avoids building a list of StudentModel: each row the query visits is added to the snapshot at
// once. The 23 column entries must stay in header order, and their fallbacks must agree with
// mapStudentData() for both texts to match.
QByteArray StudentExportHelper::snapshotCsv(SqlConnection &connection, const QString &schoolId)
{
    // mapStudentData's cells by stored column, each with what a missing
    // value shows (a record's default, or the dash).
    RegistrySnapshot snapshot(
        fullHeaders(),
        {{u"id"_s, ""}, {u"first_name"_s, "Unknown"}, {u"last_name"_s, ""}, {u"gender"_s, "Other"},
         {u"grade"_s, "-"}, {u"section"_s, "-"}, {u"roll_no"_s, "-"}, {u"dob_bs"_s, ""}, {u"bus_stop"_s, "-"},
         {u"reg_no"_s, "-"}, {u"symbol_no"_s, "-"}, {u"batch"_s, "-"}, {u"house"_s, "-"},
         {u"permanent_address"_s, "-"}, {u"temporary_address"_s, "-"}, {u"height"_s, "-"}, {u"weight"_s, "-"},
         {u"blood_group"_s, "-"}, {u"religion"_s, "-"}, {u"ethnicity"_s, "-"}, {u"nationality"_s, "-"},
         {u"guardian_name"_s, "N/A"}, {u"guardian_phone"_s, ""}},
        &StudentModel::textOf);
    StudentRepository(connection, schoolId).visitAllStudents([&snapshot](const SqlStatement &row) {
        snapshot.addRow(row);
    });
    // Taken only after the visit has ended, when every row has been added.
    return snapshot.take();
}

// The file name is fixed, whatever text is passed in.
void StudentExportHelper::saveAndOpenSheet(const QString &csvText)
{
    ImportTemplates::saveAndOpen(u"Student_Import_Template.csv"_s, csvText);
}

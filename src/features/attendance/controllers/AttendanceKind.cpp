/*
 * Fills in the two attendance kinds, students and staff, as tables of texts, statuses, switches
 * and function pointers. For each kind, one function gives the selection choices, one reads a day
 * and one saves a submission and returns a record id. A day is read in two steps: the people of
 * the selection, then the statuses saved for them, which are joined by person id later. Each kind
 * is built once, on first use, and shared from then on.
 */
#include "features/attendance/controllers/AttendanceKind.h"

#include "core/database/RecordConventions.h"
#include "core/utils/NepaliDateTime.h"
#include "features/attendance/data/AttendanceRepository.h"
#include "features/attendance/data/StaffAttendanceRepository.h"
#include "features/attendance/utils/AttendanceRules.h"

using namespace Qt::StringLiterals;

namespace {

using namespace AttendanceRules;

// A null string counts as empty too; a text of spaces only is kept.
QString orText(const QString &value, const QString &otherwise)
{
    return value.isEmpty() ? otherwise : value;
}

// Students: one record per class and section, dated by the Gregorian day.

AttendanceChoices studentChoices(SqlConnection &c)
{
    AttendanceRepository repo(c);
    return {repo.getAvailableClasses(), repo.getAvailableSections()};
}

// People and statuses come from separate queries, so a listed student may have no entry in the
// status map; readers must expect an empty status for them.
AttendanceDay studentDay(SqlConnection &c, const QString &grade, const QString &section, const QString &date)
{
    AttendanceRepository repo(c);
    AttendanceDay day;
    repo.forEachListedStudent(grade, section, [&day](AttendanceRepository::ListedStudent &&s) {
        const QString roll = orText(s.rollNo, u"-"_s);
        const QString ofClass = orText(s.grade, u"-"_s);
        const QString ofSection = orText(s.section, u"-"_s);
        // The search key is the raw roll number, not the dash shown in its place, so a missing
        // roll adds no "-" to search for. Gender and phone are used once and can be moved out of
        // the row; the roll, name, class and section go into both cell lists and are copied. Each
        // cell list must match its header list without the final STATUS: four cells for
        // markHeaders, six for listHeaders.
        day.people.append({s.id,
                           s.name,
                           {s.rollNo},
                           {roll, s.name, ofClass, ofSection},
                           {roll, s.name, ofClass, ofSection, std::move(s.gender), std::move(s.guardianPhone)}});
    });
    AttendanceRepository::DayStatuses saved = repo.statusesOf(grade, section, date);
    day.found = saved.found;
    day.statuses = std::move(saved.statuses);
    day.updatedAt = saved.updatedAt;
    // An id is made only for one class and one section. With "All" in either box the statuses may
    // come from several records, so no single id would fit.
    if (saved.found && grade != AttendanceRules::kAll && section != AttendanceRules::kAll)
        day.recordId = StudentAttendanceModel::generateId(date, grade, section);
    return day;
}

QString saveStudents(SqlConnection &c, const AttendanceSubmission &s)
{
    const QStringList written = AttendanceRepository(c).submitDay(s.first, s.second, s.date, s.statuses);
    // value(0) gives an empty string, not an out-of-range access, when no record was written.
    return written.value(0);
}

// Staff: one record per type, shift and BS day, with its own id and remarks.

QString staffDate(const NepaliDateTime &day)
{
    return day.format(u"yyyy-MM-dd"_s);
}

// The choices are fixed and need no query; the unnamed connection is there to fit the readChoices
// pointer.
AttendanceChoices staffChoices(SqlConnection &)
{
    return {{u"Teaching"_s, u"Non-Teaching"_s}, {u"Morning"_s, u"Day"_s, u"Evening"_s}};
}

AttendanceDay staffDay(SqlConnection &c, const QString &type, const QString &shift, const QString &date)
{
    StaffAttendanceRepository repo(c);
    AttendanceDay day;
    const QList<StaffModel> staff = repo.getStaffByTypeAndShift(type, shift);
    day.people.reserve(staff.size());
    for (const StaffModel &s : staff) {
        const QString name = s.firstName + u' ' + s.lastName;
        day.people.append({s.id,
                           name,
                           {s.staffNo, s.id},
                           {orText(s.staffNo, u"-"_s), name, orText(s.designation, u"Staff"_s)},
                           {orText(s.staffNo, u"-"_s), name, orText(s.staffType, u"-"_s), orText(s.shift, u"-"_s),
                            orText(s.designation, u"N/A"_s), orText(s.phone, u"No Contact"_s)}});
    }
    // Without a record the maps stay empty and recordId unset, and a submission that carries no id
    // makes saveStaff take a new one.
    if (const auto record = repo.getAttendance(type, shift, date)) {
        day.found = true;
        day.statuses = record->attendanceData;
        day.remarks = record->remarks;
        day.recordId = record->id;
        day.updatedAt = record->updatedAt;
    }
    return day;
}

QString saveStaff(SqlConnection &c, const AttendanceSubmission &s)
{
    StaffAttendanceModel model;
    // A day that was already saved keeps its record id. The new id is made on every call, even
    // when it is then dropped, because value_or evaluates its argument first.
    model.id = s.recordId.value_or(RecordConventions::newUuid());
    model.schoolId = RecordConventions::kSchoolKey;
    model.staffType = s.first;
    model.shift = s.second;
    model.date = s.date;
    model.attendanceData = s.statuses;
    model.remarks = s.remarks;
    model.updatedAt = RecordConventions::nowTimestamp();
    StaffAttendanceRepository(c).saveAttendance(model);
    return model.id;
}

AttendanceKind makeStudents()
{
    AttendanceKind k;
    k.dateText = AttendanceRules::recordDate;
    k.readChoices = studentChoices;
    k.readDay = studentDay;
    k.save = saveStudents;
    // The fields follow Selection's order: object name, caption, the text for "All", then the
    // format whose %1 takes the chosen value. A class "5" becomes "Grade 5".
    k.firstSelection = {u"classFilter"_s, u"Class"_s, u"All Grade"_s, u"Grade %1"_s};
    k.secondSelection = {u"sectionFilter"_s, u"Section"_s, u"All Section"_s, u"Section %1"_s};
    k.sortListChoices = true;
    k.withLate = true;
    k.hasBulkDialog = true;
    k.listTitle = u"Attendance Management"_s;
    k.headerLine = u"Class: %1  •  Section: %2  •  Updated: %3"_s;
    k.markButton = u"MARK ATTENDANCE"_s;
    k.markTitle = u"Mark Attendance"_s;
    k.searchHint = u"Search by name or roll number..."_s;
    k.emptyText = u"No students found matching your filters."_s;
    k.listHeaders = {u"ROLL"_s, u"STUDENT NAME"_s, u"CLASS"_s, u"SEC"_s, u"GENDER"_s, u"PARENT CONTACT"_s, u"STATUS"_s};
    k.markHeaders = {u"ROLL"_s, u"STUDENT NAME"_s, u"CLASS"_s, u"SEC"_s, u"STATUS"_s};
    k.markRowsCaption = u"Rows per page: "_s;
    k.markLoadError = u"Initialization Error: "_s;
    k.listLoadError = u"Error loading attendance: "_s;
    // Each entry is label, stored value, colour. Here the stored values are capitalised like the
    // labels, and the actions and counts below must spell them the same way to refer to the same
    // status.
    k.statuses = {{u"Present"_s, u"Present"_s, kGreen},
                  {u"Absent"_s, u"Absent"_s, kRed},
                  {u"Late"_s, u"Late"_s, kLateOrange},
                  {u"Holiday"_s, u"Holiday"_s, kBlueGrey}};
    k.actions = {{u"markAllPresentButton"_s, u"MARK ALL PRESENT"_s, u"Present"_s, kGreen},
                 {u"markHolidayButton"_s, u"MARK HOLIDAY"_s, u"Holiday"_s, kLateOrange}};
    k.counts = {{u"Total Students"_s, {}, kBlueGrey},
                {u"Present"_s, u"Present"_s, kGreen},
                {u"Absent"_s, u"Absent"_s, kRed},
                {u"Holiday"_s, u"Holiday"_s, kLateOrange}};
    return k;
}

AttendanceKind makeStaff()
{
    AttendanceKind k;
    k.dateText = staffDate;
    k.readChoices = staffChoices;
    k.readDay = staffDay;
    k.save = saveStaff;
    k.firstSelection = {u"typeFilter"_s, u"Staff Type"_s, u"Type: All"_s, u"Type: %1"_s};
    k.secondSelection = {u"shiftFilter"_s, u"Shift"_s, u"Shift: All"_s, u"Shift: %1"_s};
    // Goes with the lower-case values in the statuses, actions and counts below; a value added
    // there with a capital would not equal a folded one.
    k.foldStatusCase = true;
    k.fillNewcomers = true;
    k.clearOnLoad = true;
    k.keepPageOnNewDay = true;
    // Columns 2 and 3 are TYPE and SHIFT in listHeaders, so moving those headers would make this
    // switch act on other columns.
    k.groupColumnsOnAllOnly = true;
    k.withLate = false;
    k.listTitle = u"Staff Attendance Management"_s;
    k.headerLine = u"Type: %1  •  Shift: %2  •  Updated: %3"_s;
    k.markButton = u"MARK STAFF ATTENDANCE"_s;
    k.markTitle = u"Mark Staff Attendance"_s;
    k.searchHint = u"Search by name or staff number..."_s;
    k.emptyText = u"No staff found matching your filters."_s;
    k.listHeaders = {u"STAFF NO"_s, u"STAFF NAME"_s, u"TYPE"_s, u"SHIFT"_s, u"DESIGNATION"_s, u"CONTACT"_s, u"STATUS"_s};
    k.markHeaders = {u"ID"_s, u"STAFF NAME"_s, u"DESIGNATION"_s, u"STATUS"_s};
    k.markRowsCaption = u"Rows: "_s;
    k.markLoadError = u"Error: "_s;
    k.listLoadError = u"Error loading staff attendance: "_s;
    // Staff have "leave" where students have "Late", which is why withLate is off. Label and
    // stored value differ in case here, so code must compare the value, not the label.
    k.statuses = {{u"Present"_s, u"present"_s, kGreen},
                  {u"Absent"_s, u"absent"_s, kRed},
                  {u"Leave"_s, u"leave"_s, kOrange},
                  {u"Holiday"_s, u"holiday"_s, kBlue}};
    k.actions = {{u"markHolidayButton"_s, u"MARK HOLIDAY"_s, u"holiday"_s, kBlue},
                 {u"markAllPresentButton"_s, u"MARK ALL PRESENT"_s, u"present"_s, kGreen}};
    k.counts = {{u"Total"_s, {}, kBlueGrey},
                {u"Present"_s, u"present"_s, kGreen},
                {u"Absent"_s, u"absent"_s, kRed},
                {u"Leave"_s, u"leave"_s, kOrange},
                {u"Holiday"_s, u"holiday"_s, kBlue}};
    return k;
}

} // namespace

// The local static is built on the first call, and the language makes that safe when several
// threads call at once. The object stays at one address until the program ends, so callers may
// keep the reference.
const AttendanceKind &AttendanceKind::students()
{
    static const AttendanceKind kind = makeStudents();
    return kind;
}

const AttendanceKind &AttendanceKind::staff()
{
    static const AttendanceKind kind = makeStaff();
    return kind;
}

/*
 * Holds the editable attendance of one selection and day, from reading it to saving it. load()
 * fetches choices, students and saved statuses in one worker job, and the setters for grade,
 * section and day go through it again. setStatus() and bulkMark() edit m_statuses in memory and
 * keep m_counts in step, and submit() sends a copy of that map to the worker. The loading, loaded
 * and saving flags gate submit(), so a load has to succeed first.
 */
#include "features/attendance/controllers/StudentAttendanceMarkController.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/attendance/data/AttendanceRepository.h"
#include "features/attendance/utils/AttendanceRules.h"

using namespace Qt::StringLiterals;

namespace {

struct Loaded {
    QStringList classes;
    QStringList sections;
    QList<StudentModel> students;
    AttendanceRepository::DayStatuses saved;
};

QStringList withAll(QStringList list)
{
    if (!list.contains(AttendanceRules::kAll))
        list.prepend(AttendanceRules::kAll);
    return list;
}

} // namespace

StudentAttendanceMarkController::StudentAttendanceMarkController(DatabaseHelper &db, QString grade, QString section,
                                                                 NepaliDateTime day, QObject *parent)
    : QObject(parent), m_db(db), m_grade(std::move(grade)), m_section(std::move(section)), m_day(day)
{
}

void StudentAttendanceMarkController::load()
{
    const quint64 generation = ++m_generation;
    m_loading = true;
    // Closes canSubmit() until this load succeeds. The failure paths leave it false, so rows still
    // held from an earlier selection can't be saved under the new one.
    m_loaded = false;
    m_pageIndex = 0;
    emit changed();

    QString recordDate;
    try {
        recordDate = AttendanceRules::recordDate(m_day);
    } catch (...) {
        m_loading = false;
        emit changed();
        emit loadFailed(u"Initialization Error: "_s + errorText(std::current_exception()));
        return;
    }
    const QString grade = m_grade;
    const QString section = m_section;
    await(
        m_db.run([grade, section, recordDate](SqlConnection &c) {
            AttendanceRepository repo(c);
            Loaded out;
            out.classes = repo.getAvailableClasses();
            out.sections = repo.getAvailableSections();
            out.students = repo.getStudentsByClass(grade, section);
            out.saved = repo.statusesOf(grade, section, recordDate);
            return out;
        }),
        [this, generation](const Loaded &loaded) {
            if (generation != m_generation)
                return;
            m_classes = withAll(loaded.classes);
            m_sections = withAll(loaded.sections);
            m_students = loaded.students;
            // A saved day is taken as stored, so a student added since has no entry and isn't
            // counted. A day with no record starts with everyone present: 30 students give 30
            // present and 0 absent.
            if (loaded.saved.found) {
                m_statuses = loaded.saved.statuses;
            } else {
                m_statuses.clear();
                for (const StudentModel &s : m_students)
                    m_statuses.insert(s.id, u"Present"_s);
            }
            m_loading = false;
            m_loaded = true;
            recount();
            emit changed();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            m_loading = false;
            emit changed();
            emit loadFailed(u"Initialization Error: "_s + errorText(error));
        },
        this);
}

void StudentAttendanceMarkController::setGrade(const QString &grade)
{
    m_grade = grade.isEmpty() ? AttendanceRules::kAll : grade;
    load();
}

void StudentAttendanceMarkController::setSection(const QString &section)
{
    m_section = section.isEmpty() ? AttendanceRules::kAll : section;
    load();
}

void StudentAttendanceMarkController::setDay(const NepaliDateTime &day)
{
    m_day = day;
    load();
}

void StudentAttendanceMarkController::setStatus(const QString &studentId, const QString &status)
{
    // A copy keeps the text valid if the caller passed a reference into m_statuses, which insert()
    // modifies.
    const QString value = status;
    // The old status is taken off before the new one is added: with 20 present and 5 absent,
    // changing one student from Present to Absent gives 19 and 6. A student with no entry yields
    // an empty text, which count() ignores.
    count(m_statuses.value(studentId), -1);
    m_statuses.insert(studentId, value);
    count(value, 1);
    emit statusChanged(studentId);
}

void StudentAttendanceMarkController::bulkMark(const QString &status)
{
    for (const StudentModel &s : m_students)
        m_statuses.insert(s.id, status);
    // The inserts above bypass count(), so the tallies are rebuilt from the whole map.
    recount();
    emit changed();
}

bool StudentAttendanceMarkController::submit()
{
    if (!canSubmit())
        return false;
    m_saving = true;
    emit changed();
    QString recordDate;
    try {
        recordDate = AttendanceRules::recordDate(m_day);
    } catch (...) {
        // The result is still true on this path: the attempt was accepted, and its failure is
        // reported through saveFailed().
        m_saving = false;
        emit changed();
        emit saveFailed(u"Save Failed: "_s + errorText(std::current_exception()));
        return true;
    }
    // The job gets copies, so taps made while it runs don't reach the save. On success m_saving
    // stays true, which blocks a second submit; the failure callback clears it so that another try
    // is possible.
    await(
        m_db.run([grade = m_grade, section = m_section, recordDate, statuses = m_statuses](SqlConnection &c) {
            AttendanceRepository(c).submitDay(grade, section, recordDate, statuses);
        }),
        [this] { emit submitted(); },
        [this](const std::exception_ptr &error) {
            m_saving = false;
            emit changed();
            emit saveFailed(u"Save Failed: "_s + errorText(error));
        },
        this);
    return true;
}

StudentAttendanceMarkController::Counts StudentAttendanceMarkController::counts() const
{
    Counts c = m_counts;
    // total comes from the listed students and the other three from m_statuses, which may also
    // hold entries for students no longer listed, so the three needn't add up to total.
    c.total = static_cast<int>(m_students.size());
    return c;
}

void StudentAttendanceMarkController::count(const QString &status, int delta)
{
    Counts &c = m_counts;
    if (status == u"Present"_s)
        c.present += delta;
    else if (status == u"Absent"_s)
        c.absent += delta;
    else if (status == u"Holiday"_s)
        c.holiday += delta;
}

void StudentAttendanceMarkController::recount()
{
    m_counts = {};
    for (const QString &status : m_statuses)
        count(status, 1);
}

int StudentAttendanceMarkController::pageCount() const
{
    return AttendanceRules::Paging{static_cast<int>(m_students.size()), m_rowsPerPage, m_pageIndex}.pageCount();
}

QList<StudentModel> StudentAttendanceMarkController::pageRows() const
{
    const auto [start, count] =
        AttendanceRules::Paging{static_cast<int>(m_students.size()), m_rowsPerPage, m_pageIndex}.slice();
    return m_students.mid(start, count);
}

void StudentAttendanceMarkController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    // With longer pages there are fewer of them, and the old index could lie past the last one.
    m_pageIndex = 0;
    emit changed();
}

void StudentAttendanceMarkController::setPageIndex(int index)
{
    m_pageIndex = std::clamp(index, 0, pageCount() - 1);
    emit changed();
}

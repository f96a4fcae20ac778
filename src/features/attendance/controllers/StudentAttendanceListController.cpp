/*
 * Reads one day's student attendance for a class and section on the database worker and holds the
 * result for a paged table. start() fetches the class and section choices and then calls load(),
 * while a change of class, section or day calls load() directly. The worker returns plain values,
 * which the callbacks copy into the members before changed() is emitted. Paging, search and chips
 * work on the rows already held and don't touch the database.
 */
#include "features/attendance/controllers/StudentAttendanceListController.h"

#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/attendance/data/AttendanceRepository.h"
#include "features/attendance/utils/AttendanceRules.h"

using namespace Qt::StringLiterals;

namespace {

struct Choices {
    QStringList classes;
    QStringList sections;
};

AttendanceRules::Paging paging(int total, int rows, int page)
{
    return AttendanceRules::Paging{total, rows, page};
}

} // namespace

StudentAttendanceListController::Day StudentAttendanceListController::readDay(SqlConnection &connection,
                                                                              const QString &grade,
                                                                              const QString &section,
                                                                              const QString &recordDate)
{
    AttendanceRepository repo(connection);
    Day day;
    day.students = repo.getStudentsByClass(grade, section);
    AttendanceRepository::DayStatuses saved = repo.statusesOf(grade, section, recordDate);
    // found keeps a day with no record apart from a record with no statuses; load() needs it to
    // decide whether there is an update time to show.
    day.found = saved.found;
    day.statuses = std::move(saved.statuses);
    day.updatedAt = saved.updatedAt;
    return day;
}

StudentAttendanceListController::StudentAttendanceListController(DatabaseHelper &db, NepaliDateTime day,
                                                                 QObject *parent)
    : QObject(parent), m_db(db), m_day(day)
{
}

void StudentAttendanceListController::start()
{
    m_filterLoading = true;
    emit changed();
    await(
        m_db.run([](SqlConnection &c) {
            AttendanceRepository repo(c);
            Choices out{AttendanceRules::sortedClasses(repo.getAvailableClasses()), repo.getAvailableSections()};
            std::sort(out.sections.begin(), out.sections.end());
            return out;
        }),
        [this](const Choices &choices) {
            m_classes = QStringList{AttendanceRules::kAll} + choices.classes;
            m_sections = QStringList{AttendanceRules::kAll} + choices.sections;
            // A selection made before the choices arrived may name a class that isn't offered, so
            // it falls back before load() reads with it.
            if (!m_classes.contains(m_class))
                m_class = AttendanceRules::kAll;
            if (!m_sections.contains(m_section))
                m_section = AttendanceRules::kAll;
            m_filterLoading = false;
            load();
        },
        [this](const std::exception_ptr &error) {
            m_classes = m_sections = QStringList{AttendanceRules::kAll};
            m_filterLoading = false;
            emit changed();
            emit loadFailed(u"Error loading classes: "_s + errorText(error));
        },
        this);
}

void StudentAttendanceListController::load()
{
    // Each load takes the next number. If class 5 is load 1 and class 6 is load 2, the reply to 1
    // finds m_generation at 2 and returns without touching the rows, whichever arrives first.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_pageIndex = 0;
    emit changed();
    QString recordDate;
    // recordDate() can throw, and await() isn't reached then, so the loading flag has to be
    // cleared here. The number is already taken, so replies to earlier loads are still dropped.
    try {
        recordDate = AttendanceRules::recordDate(m_day);
    } catch (...) {
        m_loading = false;
        emit changed();
        emit loadFailed(u"Error loading attendance: "_s + errorText(std::current_exception()));
        return;
    }
    await(
        m_db.run([grade = m_class, section = m_section, recordDate](SqlConnection &c) {
            return readDay(c, grade, section, recordDate);
        }),
        [this, generation](const Day &day) {
            if (generation != m_generation)
                return;
            m_students = day.students;
            m_statuses = day.statuses;
            m_updatedLabel = AttendanceRules::updatedLabel(day.found ? day.updatedAt : std::nullopt);
            m_loading = false;
            emit changed();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            // Nothing of another day stays on screen under this one.
            m_students.clear();
            m_statuses.clear();
            m_updatedLabel = u"---"_s;
            m_loading = false;
            emit changed();
            emit loadFailed(u"Error loading attendance: "_s + errorText(error));
        },
        this);
}

void StudentAttendanceListController::setSelectedClass(const QString &grade)
{
    m_class = grade.isEmpty() ? AttendanceRules::kAll : grade;
    load();
}

void StudentAttendanceListController::setSelectedSection(const QString &section)
{
    m_section = section.isEmpty() ? AttendanceRules::kAll : section;
    load();
}

void StudentAttendanceListController::setDay(const NepaliDateTime &day)
{
    m_day = day;
    load();
}

int StudentAttendanceListController::pageCount() const
{
    return paging(static_cast<int>(m_students.size()), m_rowsPerPage, m_pageIndex).pageCount();
}

int StudentAttendanceListController::firstShown() const
{
    return paging(static_cast<int>(m_students.size()), m_rowsPerPage, m_pageIndex).firstShown();
}

int StudentAttendanceListController::lastShown() const
{
    return paging(static_cast<int>(m_students.size()), m_rowsPerPage, m_pageIndex).lastShown();
}

void StudentAttendanceListController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    m_pageIndex = 0;
    emit changed();
}

void StudentAttendanceListController::setPageIndex(int index)
{
    // With 3 pages, index 5 becomes 2 and -1 becomes 0. std::clamp needs an upper bound that isn't
    // below the lower one, so this relies on pageCount() being at least 1, for an empty list too.
    m_pageIndex = std::clamp(index, 0, pageCount() - 1);
    emit changed();
}

void StudentAttendanceListController::setSearch(const QString &text)
{
    m_search = text;
    emit changed();
}

void StudentAttendanceListController::toggleChip(const QString &key)
{
    // remove() reports whether the key was there, so one call switches a chip off or shows that it
    // has to be switched on.
    if (!m_chips.remove(key))
        m_chips.insert(key);
    emit changed();
}

bool StudentAttendanceListController::matches(const StudentModel &student, const QString &status,
                                              const QString &search, const QSet<QString> &chips)
{
    // Names are compared without regard to case, roll numbers exactly as typed. An empty search is
    // contained in any text and so lets every student through.
    const bool found = student.fullName().toLower().contains(search.toLower())
        || orText(student.rollNo).contains(search);
    // Chips are alternatives: with two set, a status matching either one passes.
    return found && (chips.isEmpty() || chips.contains(AttendanceRules::chipKey(status)));
}

QList<StudentModel> StudentAttendanceListController::visibleRows() const
{
    // The page is cut first and filtered afterwards, so a page of 15 with 4 matches shows 4 rows,
    // and matches on other pages aren't pulled in. The slice has to lie within m_students, as at()
    // doesn't accept an index past the end.
    const auto [start, count] = paging(static_cast<int>(m_students.size()), m_rowsPerPage, m_pageIndex).slice();
    QList<StudentModel> out;
    for (int i = start; i < start + count; ++i) {
        const StudentModel &s = m_students.at(i);
        if (matches(s, m_statuses.value(s.id), m_search, m_chips))
            out << s;
    }
    return out;
}

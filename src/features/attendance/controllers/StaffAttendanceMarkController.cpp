/*
 * Reads the staff and the saved record of one type, shift and day on the database worker, keeps
 * the statuses editable in memory and saves them as one record. A successful load fills in missing
 * statuses and enables submit(); starting a load disables it again. Taps adjust the running counts
 * by one, while loading and bulk marking rebuild them from the status map. The record's id is kept
 * from the load or the last successful save, so that saving replaces the record instead of adding
 * another.
 */
#include "features/attendance/controllers/StaffAttendanceMarkController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Await.h"
#include "features/attendance/data/StaffAttendanceRepository.h"
#include "features/attendance/utils/AttendanceRules.h"

using namespace Qt::StringLiterals;

namespace {

struct Loaded {
    QList<StaffModel> staff;
    std::optional<StaffAttendanceModel> record;
};

// Shared by load() and submit(): a record is looked up by this text, so one saved in another
// format would not be found again.
const QString kDateFormat = u"yyyy-MM-dd"_s;

} // namespace

StaffAttendanceMarkController::StaffAttendanceMarkController(DatabaseHelper &db, QString staffType, QString shift,
                                                             NepaliDateTime day, QObject *parent)
    : QObject(parent), m_db(db), m_type(std::move(staffType)), m_shift(std::move(shift)), m_day(day)
{
}

void StaffAttendanceMarkController::load()
{
    // Ties the callbacks to this load. After two quick changes m_generation is 2, say, and the
    // result numbered 1 is thrown away even if it arrives last.
    const quint64 generation = ++m_generation;
    m_loading = true;
    // Submitting goes off and the old id is dropped before the read starts, so neither carries
    // over to the newly chosen selection or day.
    m_loaded = false;
    m_loadedId.reset();
    m_statuses.clear();
    m_remarks.clear();
    m_counts = {};
    emit changed();

    await(
        m_db.run([type = m_type, shift = m_shift, date = m_day.format(kDateFormat)](SqlConnection &c) {
            StaffAttendanceRepository repo(c);
            return Loaded{repo.getStaffByTypeAndShift(type, shift), repo.getAttendance(type, shift, date)};
        }),
        [this, generation](const Loaded &loaded) {
            if (generation != m_generation)
                return;
            if (loaded.record) {
                m_loadedId = loaded.record->id;
                m_statuses = loaded.record->attendanceData;
                m_remarks = loaded.record->remarks;
            }
            // Runs after the saved statuses are in place and only fills gaps. If 5 staff are
            // listed and the record covers 3, the other 2 become "present"; with no record, all 5
            // do.
            for (const StaffModel &s : loaded.staff) {
                if (!m_statuses.contains(s.id))
                    m_statuses.insert(s.id, u"present"_s);
            }
            m_staff = loaded.staff;
            m_loading = false;
            m_loaded = true;
            recount();
            emit changed();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            qWarning().noquote() << u"Error: "_s + errorText(error);
            // m_loaded is left false, so submit() keeps returning false until another load
            // succeeds.
            m_loading = false;
            emit changed();
            emit loadFailed(u"Error: "_s + errorText(error));
        },
        this);
}

void StaffAttendanceMarkController::setStaffType(const QString &type)
{
    if (type.isEmpty())
        return;
    // A different type brings a different staff list, so paging starts at the first page; setDay()
    // leaves the page as it is.
    m_pageIndex = 0;
    m_type = type;
    load();
}

void StaffAttendanceMarkController::setShift(const QString &shift)
{
    if (shift.isEmpty())
        return;
    m_pageIndex = 0;
    m_shift = shift;
    load();
}

void StaffAttendanceMarkController::setDay(const NepaliDateTime &day)
{
    m_day = day;
    load();
}

void StaffAttendanceMarkController::setStatus(const QString &staffId, const QString &status)
{
    const QString value = status.toLower();
    // Takes the old status out before the insert replaces it. For an id without an entry, value()
    // gives an empty string, which count() ignores, so only the new status is added.
    count(m_statuses.value(staffId), -1);
    m_statuses.insert(staffId, value);
    count(value, 1);
    emit statusChanged(staffId);
}

void StaffAttendanceMarkController::bulkMark(const QString &status)
{
    for (const StaffModel &s : m_staff)
        m_statuses.insert(s.id, status.toLower());
    // Rebuilds the counts from the map, because it can also hold staff who are not listed and were
    // not changed by the loop.
    recount();
    emit changed();
}

bool StaffAttendanceMarkController::submit()
{
    if (!canSubmit())
        return false;
    m_saving = true;
    emit changed();
    StaffAttendanceModel model;
    // The id is fixed before the job starts, so the success callback can keep the very id that was
    // written. A fresh one is made only if no record was loaded or saved before.
    model.id = m_loadedId.value_or(RecordConventions::newUuid());
    model.schoolId = RecordConventions::kSchoolKey;
    model.staffType = m_type;
    model.shift = m_shift;
    model.date = m_day.format(kDateFormat);
    // The model takes the statuses as they stand now; taps made while the save runs are not part
    // of it.
    model.attendanceData = m_statuses;
    model.remarks = m_remarks;
    model.updatedAt = RecordConventions::nowTimestamp();
    await(
        m_db.run([model](SqlConnection &c) { StaffAttendanceRepository(c).saveAttendance(model); }),
        [this, id = model.id] {
            // A later save of this page replaces the same record.
            m_loadedId = id;
            emit submitted();
        },
        [this](const std::exception_ptr &error) {
            // Reopens submitting after a failure only. A success leaves m_saving set, so
            // canSubmit() stays false.
            m_saving = false;
            emit changed();
            emit saveFailed(u"Save Failed: "_s + errorText(error));
        },
        this);
    return true;
}

// Sets the total from the staff list, while the other numbers come from the status map. With 5
// staff listed and a sixth person in the saved record, the total is 5 but the statuses can add up
// to 6.
StaffAttendanceMarkController::Counts StaffAttendanceMarkController::counts() const
{
    Counts c = m_counts;
    c.total = static_cast<int>(m_staff.size());
    return c;
}

// Adds delta to the matching counter. The comparison is exact and in lower case, which is why the
// setters lower the text first; any other status changes no counter.
void StaffAttendanceMarkController::count(const QString &status, int delta)
{
    Counts &c = m_counts;
    if (status == u"present"_s)
        c.present += delta;
    else if (status == u"absent"_s)
        c.absent += delta;
    else if (status == u"leave"_s)
        c.leave += delta;
    else if (status == u"holiday"_s)
        c.holiday += delta;
}

void StaffAttendanceMarkController::recount()
{
    // Starts from zero, since adding to the running counts would count every entry twice.
    m_counts = {};
    for (const QString &status : m_statuses)
        count(status, 1);
}

int StaffAttendanceMarkController::pageCount() const
{
    return AttendanceRules::Paging{static_cast<int>(m_staff.size()), m_rowsPerPage, m_pageIndex}.pageCount();
}

QList<StaffModel> StaffAttendanceMarkController::pageRows() const
{
    // Slices the same list and numbers that pageCount() uses, so both always agree on the pages.
    const auto [start, count] =
        AttendanceRules::Paging{static_cast<int>(m_staff.size()), m_rowsPerPage, m_pageIndex}.slice();
    return m_staff.mid(start, count);
}

void StaffAttendanceMarkController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    // Goes back to the first page, as the old index would stand for other rows or none at the new
    // size.
    m_pageIndex = 0;
    emit changed();
}

void StaffAttendanceMarkController::setPageIndex(int index)
{
    // Pulls an index outside the pages to the nearest one: with 2 pages, 7 becomes 1. This relies
    // on pageCount() being at least 1.
    m_pageIndex = std::clamp(index, 0, pageCount() - 1);
    emit changed();
}

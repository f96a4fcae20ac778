/*
 * Shows the staff of a type and shift next to the statuses recorded for one day. A change of type,
 * shift or day runs load(), which reads on the database worker and replaces list, statuses and
 * label together. Paging, search and chips then work on that list in memory and only emit
 * changed(). The page is cut first and filtered second, so a search covers the current page alone.
 */
#include "features/attendance/controllers/StaffAttendanceListController.h"

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/attendance/data/StaffAttendanceRepository.h"
#include "features/attendance/utils/AttendanceRules.h"

using namespace Qt::StringLiterals;

namespace {

// The record is optional because staff can be listed for a day on which nothing was saved.
struct Loaded {
    QList<StaffModel> staff;
    std::optional<StaffAttendanceModel> record;
};

// Builds the paging value from the current numbers on every call, so no page figures are stored
// that could go stale. The cast is explicit because braces refuse an implicit narrowing to int.
AttendanceRules::Paging paging(qsizetype total, int rows, int page)
{
    return AttendanceRules::Paging{static_cast<int>(total), rows, page};
}

} // namespace

StaffAttendanceListController::StaffAttendanceListController(DatabaseHelper &db, NepaliDateTime day, QObject *parent)
    : QObject(parent), m_db(db), m_day(day)
{
}

// The list is built once on first use and lives until the program ends, so callers may hold the
// reference. The same goes for shiftChoices().
const QStringList &StaffAttendanceListController::typeChoices()
{
    static const QStringList choices{u"All"_s, u"Teaching"_s, u"Non-Teaching"_s};
    return choices;
}

const QStringList &StaffAttendanceListController::shiftChoices()
{
    static const QStringList choices{u"All"_s, u"Morning"_s, u"Day"_s, u"Evening"_s};
    return choices;
}

bool StaffAttendanceListController::showsTypeAndShift() const
{
    return m_type == AttendanceRules::kAll || m_shift == AttendanceRules::kAll;
}

void StaffAttendanceListController::load()
{
    // Marks this load as the newest. If the type and then the shift change quickly, two loads run,
    // and only the second may fill the table.
    const quint64 generation = ++m_generation;
    m_loading = true;
    // The new list may be shorter, so the old page index might point past its end.
    m_pageIndex = 0;
    emit changed();
    await(
        m_db.run([type = m_type, shift = m_shift, date = m_day.format(u"yyyy-MM-dd"_s)](SqlConnection &c) {
            StaffAttendanceRepository repo(c);
            Loaded out;
            out.staff = repo.getStaffByTypeAndShift(type, shift);
            out.record = repo.getAttendance(type, shift, date);
            return out;
        }),
        [this, generation](const Loaded &loaded) {
            if (generation != m_generation)
                return;
            m_staff = loaded.staff;
            // Without a record the map is emptied, so the previous day's statuses do not linger
            // beside the new list.
            m_statuses = loaded.record ? loaded.record->attendanceData : QMap<QString, QString>();
            m_updatedLabel = AttendanceRules::updatedLabel(loaded.record ? std::optional(loaded.record->updatedAt)
                                                                         : std::nullopt);
            m_loading = false;
            emit changed();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            qWarning().noquote() << u"Error loading staff attendance: "_s + errorText(error);
            // The selection has already changed by now; keeping the old rows would show them under
            // a type, shift or day they do not belong to.
            m_staff.clear();
            m_statuses.clear();
            m_updatedLabel = u"---"_s;
            m_loading = false;
            emit changed();
            emit loadFailed(u"Error loading staff attendance: "_s + errorText(error));
        },
        this);
}

void StaffAttendanceListController::setStaffType(const QString &type)
{
    // An empty value is turned into "All" before loading, as the query and showsTypeAndShift()
    // both work with that word.
    m_type = type.isEmpty() ? AttendanceRules::kAll : type;
    load();
}

void StaffAttendanceListController::setShift(const QString &shift)
{
    m_shift = shift.isEmpty() ? AttendanceRules::kAll : shift;
    load();
}

void StaffAttendanceListController::setDay(const NepaliDateTime &day)
{
    m_day = day;
    load();
}

int StaffAttendanceListController::pageCount() const
{
    return paging(m_staff.size(), m_rowsPerPage, m_pageIndex).pageCount();
}

int StaffAttendanceListController::firstShown() const
{
    return paging(m_staff.size(), m_rowsPerPage, m_pageIndex).firstShown();
}

int StaffAttendanceListController::lastShown() const
{
    return paging(m_staff.size(), m_rowsPerPage, m_pageIndex).lastShown();
}

void StaffAttendanceListController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    // The same index would cover other rows at the new page size, so paging starts over.
    m_pageIndex = 0;
    emit changed();
}

void StaffAttendanceListController::setPageIndex(int index)
{
    // Keeps the index within the existing pages: with 4 pages, 9 becomes 3. The upper bound must
    // not fall below 0, so pageCount() has to be at least 1.
    m_pageIndex = std::clamp(index, 0, pageCount() - 1);
    emit changed();
}

void StaffAttendanceListController::setSearch(const QString &text)
{
    m_search = text;
    emit changed();
}

void StaffAttendanceListController::toggleChip(const QString &key)
{
    // remove() returns false when the key was not in the set, and only then is it added; one call
    // thus switches a chip on or off.
    if (!m_chips.remove(key))
        m_chips.insert(key);
    emit changed();
}

// Requires both the search and the chips to agree. An empty search fits everyone, and so does an
// empty chip set.
bool StaffAttendanceListController::matches(const StaffModel &staff, const QString &status, const QString &search,
                                            const QSet<QString> &chips)
{
    const QString name = (staff.firstName + u' ' + staff.lastName).toLower();
    // Names are compared without regard to case, number and id exactly as typed: "ab" finds the
    // name "Abel" but not the number "AB7". First and last name are joined by a space, so a search
    // may run across both.
    const bool found = name.contains(search.toLower()) || staff.staffNo.contains(search) || staff.id.contains(search);
    const QString key = AttendanceRules::chipKey(status);
    return found && (chips.isEmpty() || chips.contains(key));
}

QList<StaffModel> StaffAttendanceListController::visibleRows() const
{
    // Slices before filtering, so the result can be shorter than a page: if 4 of 15 rows match, 4
    // are returned and none are drawn from other pages.
    const auto [start, count] = paging(m_staff.size(), m_rowsPerPage, m_pageIndex).slice();
    QList<StaffModel> out;
    for (int i = start; i < start + count; ++i) {
        const StaffModel &s = m_staff.at(i);
        // Someone without a recorded status is matched with an empty one, which value() returns
        // for a missing id.
        if (matches(s, m_statuses.value(s.id), m_search, m_chips))
            out << s;
    }
    return out;
}

/*
 * Keeps the state of the attendance list page: the two selections, the day, the people loaded for
 * them, and the page, search and status chips laid over that list. start() reads the choices and
 * then loads; changing a selection or the day loads again. Paging, search and chips read nothing
 * from the database: they change what visibleRows() picks and emit changed(). Loads are numbered,
 * so that only the latest one may touch the state.
 */
#include "features/attendance/controllers/AttendanceListController.h"

#include <tuple>
#include <utility>

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/attendance/utils/AttendanceRules.h"

using namespace Qt::StringLiterals;

namespace {

AttendanceRules::Paging paging(qsizetype total, int rows, int page)
{
    return AttendanceRules::Paging{static_cast<int>(total), rows, page};
}

} // namespace

AttendanceListController::AttendanceListController(DatabaseHelper &db, const AttendanceKind &kind,
                                                   NepaliDateTime day, QObject *parent)
    : QObject(parent), m_db(db), m_kind(kind), m_day(day)
{
}

void AttendanceListController::start()
{
    m_filterLoading = true;
    emit changed();
    await(
        m_db.run([kind = &m_kind](SqlConnection &c) {
            AttendanceChoices choices = kind->readChoices(c);
            // Kinds without this switch keep their given order; sorting would turn the staff
            // shifts Morning, Day, Evening into Day, Evening, Morning.
            if (kind->sortListChoices) {
                choices.first = AttendanceRules::sortedClasses(choices.first);
                std::sort(choices.second.begin(), choices.second.end());
            }
            return choices;
        }),
        [this](const AttendanceChoices &choices) {
            m_firstChoices = QStringList{AttendanceRules::kAll} + choices.first;
            m_secondChoices = QStringList{AttendanceRules::kAll} + choices.second;
            // A selection that is no longer offered falls back to "All" before the load, so the
            // boxes and the list agree.
            if (!m_firstChoices.contains(m_first))
                m_first = AttendanceRules::kAll;
            if (!m_secondChoices.contains(m_second))
                m_second = AttendanceRules::kAll;
            // No changed() is needed here, since load() emits it before it starts reading.
            m_filterLoading = false;
            load();
        },
        [this](const std::exception_ptr &error) {
            m_firstChoices = m_secondChoices = QStringList{AttendanceRules::kAll};
            m_filterLoading = false;
            emit changed();
            emit loadFailed(u"Error loading classes: "_s + errorText(error));
        },
        this);
}

void AttendanceListController::load()
{
    // Say load 4 is still running when a filter change starts load 5: the answer to 4 finds
    // m_generation at 5 and is dropped. The failure handler checks as well, or a late error of
    // load 4 would clear the list of load 5.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_pageIndex = 0;
    emit changed();
    await(
        m_db.run([kind = &m_kind, first = m_first, second = m_second, day = m_day](SqlConnection &c) {
            return kind->readDay(c, first, second, kind->dateText(day));
        }),
        [this, generation](const AttendanceDay &day) {
            if (generation != m_generation)
                return;
            // The day shown before goes back to the worker that read it.
            static_cast<void>(m_db.release(std::pair(std::exchange(m_people, day.people),
                                                     std::exchange(m_statuses, day.statuses))));
            m_updatedLabel = AttendanceRules::updatedLabel(day.found ? day.updatedAt : std::nullopt);
            m_loading = false;
            emit changed();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            qWarning().noquote() << m_kind.listLoadError + errorText(error);
            // Nothing of another day stays on screen under this one.
            m_people.clear();
            m_statuses.clear();
            m_updatedLabel = u"---"_s;
            m_loading = false;
            // The emptied list is announced before the error, so a listener to loadFailed already
            // finds the state settled.
            emit changed();
            emit loadFailed(m_kind.listLoadError + errorText(error));
        },
        this);
}

void AttendanceListController::setFirst(const QString &value)
{
    // An empty value is stored as kAll, the one spelling that showsGroupColumns() and the day
    // readers compare with.
    m_first = value.isEmpty() ? AttendanceRules::kAll : value;
    load();
}

void AttendanceListController::setSecond(const QString &value)
{
    m_second = value.isEmpty() ? AttendanceRules::kAll : value;
    load();
}

void AttendanceListController::setDay(const NepaliDateTime &day)
{
    m_day = day;
    load();
}

bool AttendanceListController::showsGroupColumns() const
{
    return !m_kind.groupColumnsOnAllOnly || m_first == AttendanceRules::kAll || m_second == AttendanceRules::kAll;
}

int AttendanceListController::pageCount() const
{
    return paging(m_people.size(), m_rowsPerPage, m_pageIndex).pageCount();
}

int AttendanceListController::firstShown() const
{
    return paging(m_people.size(), m_rowsPerPage, m_pageIndex).firstShown();
}

int AttendanceListController::lastShown() const
{
    return paging(m_people.size(), m_rowsPerPage, m_pageIndex).lastShown();
}

void AttendanceListController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    m_pageIndex = 0;
    emit changed();
}

void AttendanceListController::setPageIndex(int index)
{
    // pageCount() must be at least 1 even for an empty list, because std::clamp is undefined when
    // its upper bound is below its lower one.
    m_pageIndex = std::clamp(index, 0, pageCount() - 1);
    emit changed();
}

void AttendanceListController::setSearch(const QString &text)
{
    m_search = text;
    emit changed();
}

void AttendanceListController::toggleChip(const QString &key)
{
    // remove() returns true when the key was in the set, so one call both tests and switches off;
    // otherwise the chip is switched on.
    if (!m_chips.remove(key))
        m_chips.insert(key);
    emit changed();
}

// The name is matched without regard to case, the search keys exactly as typed. An empty search
// matches everybody, as every string contains the empty one, and an empty chip set lets every
// status through. Search and chips must both agree.
bool AttendanceListController::matches(const AttendancePerson &person, const QString &status, const QString &search,
                                       const QSet<QString> &chips)
{
    bool found = person.name.toLower().contains(search.toLower());
    for (const QString &key : person.searchKeys)
        found = found || key.contains(search);
    return found && (chips.isEmpty() || chips.contains(AttendanceRules::chipKey(status)));
}

QList<AttendancePerson> AttendanceListController::visibleRows() const
{
    // The page is cut first and filtered afterwards. With 10 rows a page and 3 matches among them,
    // 3 rows are returned, and pageCount(), firstShown() and lastShown() still count the whole
    // list.
    const auto [start, count] = paging(m_people.size(), m_rowsPerPage, m_pageIndex).slice();
    QList<AttendancePerson> out;
    for (int i = start; i < start + count; ++i) {
        const AttendancePerson &p = m_people.at(i);
        // A person without a saved status is matched with an empty one.
        if (matches(p, m_statuses.value(p.id), m_search, m_chips))
            out << p;
    }
    return out;
}

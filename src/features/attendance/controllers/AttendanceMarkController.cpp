/*
 * Loads the people, statuses and remarks of one selection and day on the database worker, lets the
 * page change statuses in memory, and writes the result back through the kind's own read and save
 * functions. Changing the selection or the day starts a fresh load, and submit() refuses until a
 * load has succeeded. The status map is the source of truth: m_counts is derived from it and has
 * to be updated with it. Paging slices the list in memory and never reads the database.
 */
#include "features/attendance/controllers/AttendanceMarkController.h"

#include <tuple>
#include <utility>

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "features/attendance/utils/AttendanceRules.h"

using namespace Qt::StringLiterals;

namespace {

// Carries both reads of one worker job, so the choices and the day reach the UI thread in a single
// step.
struct Loaded {
    AttendanceChoices choices;
    AttendanceDay day;
};

// Puts "All" at the front only when the list lacks it; a list that already holds it keeps its
// order, so the entry never appears twice.
QStringList withAll(QStringList list)
{
    if (!list.contains(AttendanceRules::kAll))
        list.prepend(AttendanceRules::kAll);
    return list;
}

} // namespace

AttendanceMarkController::AttendanceMarkController(DatabaseHelper &db, const AttendanceKind &kind, QString first,
                                                   QString second, NepaliDateTime day, QObject *parent)
    : QObject(parent), m_db(db), m_kind(kind), m_first(std::move(first)), m_second(std::move(second)), m_day(day)
{
}

void AttendanceMarkController::load()
{
    // Numbers this load so its callbacks can tell whether they are still wanted. If loads 4 and 5
    // overlap, m_generation is 5, and whatever load 4 brings is ignored, whichever finishes first.
    const quint64 generation = ++m_generation;
    m_loading = true;
    // Turns canSubmit() off until this load succeeds, also for kinds that keep the old statuses on
    // show in the meantime.
    m_loaded = false;
    if (m_kind.clearOnLoad) {
        m_recordId.reset();
        m_statuses.clear();
        m_remarks.clear();
        m_counts.clear();
    }
    emit changed();
    await(
        m_db.run([kind = &m_kind, first = m_first, second = m_second, day = m_day](SqlConnection &c) {
            // Runs on the worker with copies of the selection and day, so later changes to the
            // members cannot reach it. The kind is captured by address and has to outlive the job.
            return Loaded{kind->readChoices(c), kind->readDay(c, first, second, kind->dateText(day))};
        }),
        [this, generation](const Loaded &loaded) {
            if (generation != m_generation)
                return;
            m_firstChoices = withAll(loaded.choices.first);
            m_secondChoices = withAll(loaded.choices.second);
            // The day shown before goes back to the worker that read it.
            static_cast<void>(m_db.release(std::tuple(std::exchange(m_people, loaded.day.people),
                                                      std::exchange(m_statuses, loaded.day.statuses),
                                                      std::exchange(m_remarks, loaded.day.remarks))));
            m_recordId = loaded.day.recordId;
            // A new day opens with everybody at the first status; a saved one
            // as it was saved (with newcomers too, where the kind says so).
            if (!loaded.day.found || m_kind.fillNewcomers) {
                // Only people without an entry get the default. With 30 people listed and 28 saved
                // statuses, a kind that fills newcomers adds 2 and leaves the 28 alone.
                const QString first = m_kind.statuses.value(0).value;
                for (const AttendancePerson &p : m_people) {
                    if (!m_statuses.contains(p.id))
                        m_statuses.insert(p.id, first);
                }
            }
            m_loading = false;
            m_loaded = true;
            // Has to follow the filling above, or the defaults would be missing from the counts.
            recount();
            emit changed();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_generation)
                return;
            // m_loaded stays false here, so submitting remains off until a later load succeeds.
            qWarning().noquote() << m_kind.markLoadError + errorText(error);
            m_loading = false;
            emit changed();
            emit loadFailed(m_kind.markLoadError + errorText(error));
        },
        this);
}

void AttendanceMarkController::setFirst(const QString &value)
{
    if (value.isEmpty())
        return;
    m_first = value;
    m_pageIndex = 0;
    load();
}

void AttendanceMarkController::setSecond(const QString &value)
{
    if (value.isEmpty())
        return;
    m_second = value;
    m_pageIndex = 0;
    load();
}

void AttendanceMarkController::setDay(const NepaliDateTime &day)
{
    m_day = day;
    if (!m_kind.keepPageOnNewDay)
        m_pageIndex = 0;
    load();
}

// Gives the form in which a status enters the map. Both setStatus() and bulkMark() go through it,
// because counts match the text exactly and two spellings would be counted apart.
QString AttendanceMarkController::stored(const QString &status) const
{
    return m_kind.foldStatusCase ? status.toLower() : status;
}

void AttendanceMarkController::setStatus(const QString &id, const QString &status)
{
    const QString value = stored(status);
    // The old status is uncounted before the insert overwrites it. Moving someone from a status
    // counted 10 to one counted 2 gives 9 and 3; choosing the same status again changes nothing.
    const auto old = m_statuses.constFind(id);
    if (old != m_statuses.cend())
        --m_counts[*old];
    m_statuses.insert(id, value);
    ++m_counts[value];
    emit statusChanged(id);
}

void AttendanceMarkController::bulkMark(const QString &status)
{
    const QString value = stored(status);
    for (const AttendancePerson &p : m_people)
        m_statuses.insert(p.id, value);
    // Counts the whole map anew, since entries of people not listed keep their own status and
    // still count.
    recount();
    emit changed();
}

bool AttendanceMarkController::submit()
{
    if (!canSubmit())
        return false;
    m_saving = true;
    emit changed();
    // A snapshot of the page's state; the date is left empty here and filled in on the worker,
    // which is why the lambda is mutable.
    AttendanceSubmission submission{m_first, m_second, {}, m_statuses, m_remarks, m_recordId};
    await(
        m_db.run([kind = &m_kind, day = m_day, submission = std::move(submission)](SqlConnection &c) mutable {
            submission.date = kind->dateText(day);
            return kind->save(c, submission);
        }),
        [this](const QString &id) {
            // A later save of this page replaces the same record.
            if (!id.isEmpty())
                m_recordId = id;
            emit submitted();
        },
        [this](const std::exception_ptr &error) {
            // Only a failure clears the flag and allows another try; after a success it stays set
            // and canSubmit() remains false.
            m_saving = false;
            emit changed();
            emit saveFailed(u"Save Failed: "_s + errorText(error));
        },
        this);
    return true;
}

void AttendanceMarkController::recount()
{
    m_counts.clear();
    // std::as_const keeps the loop from detaching a map whose data is shared with a copy.
    for (const QString &status : std::as_const(m_statuses))
        ++m_counts[status];
}

int AttendanceMarkController::pageCount() const
{
    return AttendanceRules::Paging{total(), m_rowsPerPage, m_pageIndex}.pageCount();
}

QList<AttendancePerson> AttendanceMarkController::pageRows() const
{
    const auto [start, count] = AttendanceRules::Paging{total(), m_rowsPerPage, m_pageIndex}.slice();
    return m_people.mid(start, count);
}

void AttendanceMarkController::setRowsPerPage(int rows)
{
    m_rowsPerPage = rows;
    m_pageIndex = 0;
    emit changed();
}

void AttendanceMarkController::setPageIndex(int index)
{
    // Limits the index to existing pages: with 3 pages, 5 becomes 2 and -1 becomes 0. std::clamp
    // needs pageCount() to be at least 1.
    m_pageIndex = std::clamp(index, 0, pageCount() - 1);
    emit changed();
}

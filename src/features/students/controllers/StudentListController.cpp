/*
 * Keeps the student list in step with the database: a worker reads and filters the rows, and the
 * UI side shows them as positions into one loaded list. Each filter setter stores its value in
 * m_filter and calls refilter(), while a load passes through withOptions() and takeLoad().
 * m_filter is what was asked for and m_shownFilter what the positions were made with, so comparing
 * the two tells whether another run is due. A delete or a status change writes first and then
 * loads everything again; an import merges its students into the rows already held.
 */
#include "features/students/controllers/StudentListController.h"

#include <QSettings>

#include "core/backup/UnifiedBackupHelper.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "core/utils/AppError.h"
#include "core/utils/LongJobs.h"
#include "core/utils/WhileAlive.h"
#include "features/parents/data/ParentRepository.h"
#include "features/parents/utils/ParentImportHelper.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/utils/StudentExportHelper.h"

using namespace Qt::StringLiterals;

namespace {

// Read and written under the same key; under a new key a saved choice is no longer found and
// photos are shown again.
const QString kPhotoPreference = u"show_student_photos"_s;

bool passes(const std::optional<QString> &filter, const StudentModel::Text &value)
{
    // An unset filter lets every student through. A set one needs an exact match, so "10" refuses
    // a student with no grade as well as one with "10 ".
    return !filter || (value && *value == *filter);
}

} // namespace

bool StudentListController::Filter::matches(const StudentModel &s) const
{
    // Names ignore case and are tested one by one; the roll number as typed.
    const bool found = search.isEmpty() || s.firstName.contains(search, Qt::CaseInsensitive)
        || s.lastName.contains(search, Qt::CaseInsensitive) || orText(s.rollNo).contains(search);
    return found && passes(grade, s.grade) && passes(section, s.section) && passes(batch, s.batch)
        && (!status || s.status == *status);
}

// Typing on from "ra" to "ram" narrows, while going back to "ra" or changing a box does not. The
// search test minds case, so "ra" to "RAM" counts as not narrowing, which only costs a run over
// all the rows.
bool StudentListController::Filter::narrows(const Filter &earlier) const
{
    // A text holding the earlier one is found only where the earlier one is,
    // in either case mode.
    return grade == earlier.grade && section == earlier.section && batch == earlier.batch
        && status == earlier.status && search.contains(earlier.search);
}

bool StudentListController::Filter::isActive() const
{
    return grade || section || batch || status || !search.isEmpty();
}

StudentListController::StudentListController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db), m_schoolId(RecordConventions::kSchoolKey)
{
    m_list.releaseTo(db);
    // Captures nothing of the controller, because processBulkImport() runs a copy of it on another
    // thread.
    m_snapshotWriter = [](const QString &module, const QByteArray &csvUtf8) {
        UnifiedBackupHelper::createAutomaticBackup(module, csvUtf8, StudentMediaService::baseDataFolder());
    };
}

// The filter is set before loadData() copies it, so the first rows arrive already filtered. Batch
// and status keep their values.
void StudentListController::init(const std::optional<QString> &grade, const std::optional<QString> &search,
                                 const std::optional<QString> &section)
{
    m_filter.search = search.value_or(QString());
    m_filter.grade = grade;
    m_filter.section = section;
    emit searchTextReset(m_filter.search);
    loadPreferences();
    loadData();
}

void StudentListController::loadPreferences()
{
    // Photos are shown until a choice has been saved.
    m_showPhotos = QSettings().value(kPhotoPreference, true).toBool();
    emit changed();
}

// A null among means that all rows are tested, as on a load. It reads only its arguments, so it
// can run while the UI thread changes m_filter.
QList<qsizetype> StudentListController::keep(const QList<StudentModel> &rows, const Filter &filter,
                                            const QList<qsizetype> *among, const FilterProbe &probe)
{
    if (probe)
        probe(filter);
    const auto passes = [&filter](const StudentModel &s) { return filter.matches(s); };
    using Rows = IndexedRows<StudentModel>;
    return among ? Rows::matching(rows, *among, passes) : Rows::matching(rows, passes);
}

StudentListController::Loaded StudentListController::withOptions(QList<StudentModel> students, const Filter &filter,
                                                                 const FilterProbe &probe)
{
    using Rows = IndexedRows<StudentModel>;
    Loaded load;
    load.grades = Rows::distinct(students, [](const StudentModel &s) { return orText(s.grade); });
    load.sections = Rows::distinct(students, [](const StudentModel &s) { return orText(s.section); });
    load.batches = Rows::distinct(students, [](const StudentModel &s) { return orText(s.batch); });
    load.filter = filter;
    load.positions = keep(students, filter, nullptr, probe);
    // Moved last, since the options and positions are worked out from students; the positions are
    // indexes and stay right for the moved list.
    load.students = std::move(students);
    return load;
}

QFuture<void> StudentListController::takeLoad(const Loaded &load)
{
    m_list.setRows(load.students, load.positions);
    // The filter the load started with, not m_filter, which may have changed since; the check at
    // the end relies on the difference.
    m_shownFilter = load.filter;
    m_list.setPage(0);
    m_grades = load.grades;
    m_sections = load.sections;
    m_batches = load.batches;
    // Raised before changed(), so that a view asking for loadGeneration() then sees the new
    // number. processBulkImport() reads it too: above 0 means that rows have been loaded.
    ++m_loadGeneration;
    m_isLoading = false;
    emit changed();
    // Typed or chosen while the load ran.
    if (m_filter != m_shownFilter)
        return refilter();
    return QtFuture::makeReadyFuture();
}

// A failed load is handled here and reported through loadFailed, so the returned future still
// finishes normally. A caller that chains on it, such as deleteStudent(), therefore does not fail
// when only the reload did.
QFuture<void> StudentListController::loadData()
{
    m_isLoading = true;
    emit changed();
    const QString schoolId = m_schoolId;
    return onUi(m_db
        .run([schoolId, filter = m_filter, probe = m_probe](SqlConnection &c) {
            return withOptions(StudentRepository(c, schoolId).getAllStudents(), filter, probe);
        }))
        .then(whileAlive(this, [this](const Loaded &load) { return takeLoad(load); }))
        .unwrap()
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            // The rows of the last good load stay on screen.
            m_isLoading = false;
            emit changed();
            emit loadFailed(u"Could not load the students: "_s + QString::fromUtf8(e.what()));
        }));
}

QFuture<void> StudentListController::refilter()
{
    const Filter filter = m_filter;
    // Narrowing tests only the rows shown, which hold every row the new
    // filter keeps. The rows are shared with the pool thread, not copied.
    return m_list.filterElsewhere(
        this, filter.narrows(m_shownFilter),
        [filter, probe = m_probe](const QList<StudentModel> &rows, const QList<qsizetype> *among) {
            return keep(rows, filter, among, probe);
        },
        [this, filter] {
            // Set together with the new positions, and from the copy this run used: m_filter may
            // be further on by now, and narrows() must compare with what is really shown.
            m_shownFilter = filter;
            emit changed();
        });
}

void StudentListController::togglePhotoVisibility()
{
    m_showPhotos = !m_showPhotos;
    QSettings().setValue(kPhotoPreference, m_showPhotos);
    emit changed();
}

QFuture<void> StudentListController::resetFilters()
{
    // A default Filter has an empty search and all four boxes unset, which matches every student.
    m_filter = Filter();
    emit searchTextReset(m_filter.search);
    return refilter();
}

QFuture<void> StudentListController::deleteStudent(const QString &id)
{
    const QString schoolId = m_schoolId;
    return onUi(m_db.run([schoolId, id](SqlConnection &c) { return StudentRepository(c, schoolId).deleteStudent(id); }))
        .then(whileAlive(this, [this](int changed) {
            // Only a negative count is a failure; 0, where no row was changed, goes on to the
            // reload, which shows the list as stored.
            if (changed < 0)
                throw AppError(u"The student could not be deleted."_s);
            return loadData();
        }))
        .unwrap();
}

QFuture<void> StudentListController::updateStatus(const QString &id, const QString &status,
                                                  const std::optional<QString> &remarks,
                                                  const std::optional<QString> &exitDate)
{
    const QString schoolId = m_schoolId;
    return onUi(m_db
        .run([=](SqlConnection &c) {
            return StudentRepository(c, schoolId).updateStudentStatus(id, status, remarks, exitDate);
        }))
        .then(whileAlive(this, [this](int changed) {
            if (changed < 0)
                throw AppError(u"The status could not be changed."_s);
            // Unlike in a delete, 0 is an error here, because the status asked for was stored
            // nowhere.
            if (changed == 0)
                throw AppError(u"This student no longer exists; the status was not changed."_s);
            return loadData();
        }))
        .unwrap();
}

// Runs in steps that each wait for the one before: snapshot texts on the worker, their files on a
// pool thread, import and merge on the worker, and takeLoad() at the end. An exception in the
// snapshot steps skips the import and goes straight to the final handler.
QFuture<StudentImportHelper::Result> StudentListController::processBulkImport(const QList<CsvRecord> &rows)
{
    m_isLoading = true;
    emit changed();
    const SnapshotWriter writer = m_snapshotWriter;
    const QString schoolId = m_schoolId;
    struct Snapshots {
        QByteArray students;
        QByteArray families;
    };
    // A failed import travels as text instead of an exception, because the rows taken out of
    // m_list must come back with it.
    struct Imported {
        StudentImportHelper::Result result;
        Loaded load;
        QString error; // the import failed; load holds the rows as they were
    };
    // Both snapshots are made on the worker straight from the tables (the
    // live students with their family fields, as a load reads them, and every
    // family) and written out on a pool thread, before the import starts.
    return onUi(onUi(m_db.run([schoolId](SqlConnection &c) {
            return Snapshots{StudentExportHelper::snapshotCsv(c, schoolId), ParentExportHelper::snapshotCsv(c)};
        }))
        .then(longJobThreads(),
              [writer](const Snapshots &snapshots) {
                  writer(u"students"_s, snapshots.students);
                  writer(u"parents"_s, snapshots.families);
              }))
        .then(whileAlive(this, [this, rows, schoolId] {
            // The loaded rows go to the worker, which then holds the only
            // reference: the students the import stored are put in place
            // there without copying the school's records. The busy page shows
            // none meanwhile. Only those students are read back.
            const bool haveRows = m_loadGeneration > 0;
            // Held through a shared pointer because the job's captures are const: the list can
            // still be moved out there, where a captured list could only be copied.
            auto loaded = std::make_shared<QList<StudentModel>>(m_list.takeRows());
            return m_db.run([rows, loaded, haveRows, schoolId, filter = m_filter, probe = m_probe](SqlConnection &c) {
                StudentImportHelper::Changed changed;
                Imported out;
                QList<StudentModel> merged = std::move(*loaded);
                try {
                    out.result = StudentImportHelper::processImport(c, rows, &changed);
                } catch (const std::exception &e) {
                    out.error = QString::fromUtf8(e.what());
                    out.load = withOptions(std::move(merged), filter, probe);
                    return out;
                }
                StudentRepository students(c, schoolId);
                // With no load so far there is nothing to merge into, and the list would show only
                // the imported students, so everything is read.
                if (!haveRows) {
                    out.load = withOptions(students.getAllStudents(), filter, probe);
                    return out;
                }
                const QList<StudentModel> updated = students.getStudentsByIds(changed.updated);
                if (!updated.isEmpty()) {
                    // One pass maps ids to positions, so 200 updated students among 1,000 take
                    // 1,000 inserts and 200 lookups instead of up to 200,000 comparisons.
                    QHash<QString, qsizetype> position;
                    position.reserve(merged.size());
                    for (qsizetype i = 0; i < merged.size(); ++i)
                        position.insert(merged.at(i).id, i);
                    for (const StudentModel &s : updated) {
                        // An updated student that the loaded rows lack is appended, which leaves
                        // the mapped positions valid.
                        const auto it = position.constFind(s.id);
                        if (it != position.constEnd())
                            merged[*it] = s;
                        else
                            merged.append(s);
                    }
                }
                merged += students.getStudentsByIds(changed.added);
                out.load = withOptions(std::move(merged), filter, probe);
                return out;
            });
        }))
        .unwrap()
        .then(whileAlive(this, [this](const Imported &imported) {
            // Comes before the error checks, since takeRows() took the rows away and the list must
            // be filled again even when the import failed. The result does not wait for a refilter
            // that this may start.
            static_cast<void>(takeLoad(imported.load));
            if (!imported.error.isEmpty())
                throw AppError(imported.error);
            const StudentImportHelper::Result &result = imported.result;
            // With 0 added, 0 updated and 4 skipped the import fails with the reasons; with 1
            // added and 4 skipped it succeeds, and the caller finds the skips in the result.
            if (result.added + result.updated == 0 && result.skipped > 0)
                throw AppError(u"No student was imported: "_s + result.skippedSummary());
            if (result.added + result.updated == 0)
                throw AppError(u"No student was imported: no row has First Name*, Grade* and Parent Phone* "
                               "filled in, or every row failed."_s);
            return result;
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) -> StudentImportHelper::Result {
            // Errors thrown just above land here as well as those from the snapshots. The error is
            // thrown again so that the caller's future fails with its text.
            m_isLoading = false;
            emit changed();
            throw AppError(QString::fromUtf8(e.what()));
        }));
}

QFuture<void> StudentListController::setSearchQuery(const QString &text)
{
    // Taken as typed, without trimming: a single space is an active search and keeps only students
    // with a space in a name or roll number.
    m_filter.search = text;
    return refilter();
}

QFuture<void> StudentListController::setGradeFilter(const std::optional<QString> &value)
{
    // An unset value lifts the filter. Any change of a box makes narrows() false, so refilter()
    // goes over all the loaded rows.
    m_filter.grade = value;
    return refilter();
}

QFuture<void> StudentListController::setSectionFilter(const std::optional<QString> &value)
{
    m_filter.section = value;
    return refilter();
}

QFuture<void> StudentListController::setBatchFilter(const std::optional<QString> &value)
{
    m_filter.batch = value;
    return refilter();
}

QFuture<void> StudentListController::setStatusFilter(const std::optional<QString> &value)
{
    m_filter.status = value;
    return refilter();
}

void StudentListController::setCurrentPage(int page)
{
    // Moves over positions already worked out, so no filter run is started.
    m_list.setPage(page);
    emit changed();
}

#include "features/students/controllers/StudentListController.h"

#include <QSettings>

#include "core/backup/UnifiedBackupHelper.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "core/utils/AppError.h"
#include "features/parents/data/ParentRepository.h"
#include "features/parents/utils/ParentImportHelper.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/utils/StudentExportHelper.h"

using namespace Qt::StringLiterals;

namespace {

const QString kPhotoPreference = u"show_student_photos"_s;

QString familySnapshotText(const QList<ParentModel> &families)
{
    QList<QStringList> rows{ParentExportHelper::fullHeaders()};
    rows += ParentExportHelper::mapParentData(families);
    return CsvCodec::registryText(rows);
}

bool matches(const std::optional<QString> &filter, const StudentModel::Text &value)
{
    return !filter || (value && *value == *filter);
}

} // namespace

StudentListController::StudentListController(DatabaseHelper &db, QObject *parent)
    : QObject(parent), m_db(db), m_schoolId(RecordConventions::kSchoolKey)
{
    m_snapshotWriter = [](const QString &module, const QString &text) {
        UnifiedBackupHelper::createAutomaticBackup(module, text, StudentMediaService::baseDataFolder());
    };
}

void StudentListController::init(const std::optional<QString> &grade, const std::optional<QString> &search,
                                 const std::optional<QString> &section)
{
    m_searchQuery = search.value_or(QString());
    m_gradeFilter = grade;
    m_sectionFilter = section;
    emit searchTextReset(m_searchQuery);
    loadPreferences();
    loadData();
}

void StudentListController::loadPreferences()
{
    m_showPhotos = QSettings().value(kPhotoPreference, true).toBool();
    emit changed();
}

StudentListController::Loaded StudentListController::withOptions(QList<StudentModel> students)
{
    using Rows = IndexedRows<StudentModel>;
    Loaded load;
    load.grades = Rows::distinct(students, [](const StudentModel &s) { return orText(s.grade); });
    load.sections = Rows::distinct(students, [](const StudentModel &s) { return orText(s.section); });
    load.batches = Rows::distinct(students, [](const StudentModel &s) { return orText(s.batch); });
    load.students = std::move(students);
    return load;
}

void StudentListController::takeLoad(const Loaded &load)
{
    m_list.setRows(load.students);
    m_grades = load.grades;
    m_sections = load.sections;
    m_batches = load.batches;
    ++m_loadGeneration;
    m_isLoading = false;
    applyFilters();
}

QFuture<void> StudentListController::loadData()
{
    m_isLoading = true;
    emit changed();
    const QString schoolId = m_schoolId;
    return m_db
        .run([schoolId](SqlConnection &c) { return withOptions(StudentRepository(c, schoolId).getAllStudents()); })
        .then(this, [this](const Loaded &load) { takeLoad(load); })
        .onFailed(this, [this](const std::exception &e) {
            // The rows of the last good load stay on screen.
            m_isLoading = false;
            emit changed();
            emit loadFailed(u"Could not load the students: "_s + QString::fromUtf8(e.what()));
        });
}

void StudentListController::applyFilters()
{
    refilter(false);
}

void StudentListController::refilter(bool narrowing)
{
    const QString query = m_searchQuery;
    const QList<StudentModel> &rows = m_list.rows();
    m_list.filter(
        [&](qsizetype p) {
            const StudentModel &s = rows.at(p);
            const bool found = query.isEmpty() || s.firstName.contains(query, Qt::CaseInsensitive)
                || s.lastName.contains(query, Qt::CaseInsensitive) || orText(s.rollNo).contains(query);
            return found && matches(m_gradeFilter, s.grade) && matches(m_sectionFilter, s.section)
                && matches(m_batchFilter, s.batch) && (!m_statusFilter || s.status == *m_statusFilter);
        },
        narrowing);
    m_list.setPage(0);
    emit changed();
}

void StudentListController::togglePhotoVisibility()
{
    m_showPhotos = !m_showPhotos;
    QSettings().setValue(kPhotoPreference, m_showPhotos);
    emit changed();
}

void StudentListController::resetFilters()
{
    m_gradeFilter.reset();
    m_sectionFilter.reset();
    m_batchFilter.reset();
    m_statusFilter.reset();
    m_searchQuery.clear();
    emit searchTextReset(m_searchQuery);
    applyFilters();
}

QFuture<void> StudentListController::deleteStudent(const QString &id)
{
    const QString schoolId = m_schoolId;
    return m_db.run([schoolId, id](SqlConnection &c) { return StudentRepository(c, schoolId).deleteStudent(id); })
        .then(this, [this](int changed) {
            if (changed < 0)
                throw AppError(u"The student could not be deleted."_s);
            return loadData();
        })
        .unwrap();
}

QFuture<void> StudentListController::updateStatus(const QString &id, const QString &status,
                                                  const std::optional<QString> &remarks,
                                                  const std::optional<QString> &exitDate)
{
    const QString schoolId = m_schoolId;
    return m_db
        .run([=](SqlConnection &c) {
            return StudentRepository(c, schoolId).updateStudentStatus(id, status, remarks, exitDate);
        })
        .then(this, [this](int changed) {
            if (changed < 0)
                throw AppError(u"The status could not be changed."_s);
            if (changed == 0)
                throw AppError(u"This student no longer exists; the status was not changed."_s);
            return loadData();
        })
        .unwrap();
}

QFuture<StudentImportHelper::Result> StudentListController::processBulkImport(const QList<CsvRecord> &rows)
{
    m_isLoading = true;
    emit changed();
    const SnapshotWriter writer = m_snapshotWriter;
    const QString schoolId = m_schoolId;
    struct Snapshots {
        QString students;
        QString families;
    };
    struct Imported {
        StudentImportHelper::Result result;
        Loaded load;
    };
    // The students as last loaded (a shared list, not a copy) and the
    // families read now are turned into text on the worker, and written out on
    // a pool thread: none of it grows the UI thread's work.
    const QList<StudentModel> loaded = m_list.rows();
    return m_db
        .run([loaded](SqlConnection &c) {
            return Snapshots{StudentExportHelper::snapshotText(loaded),
                             familySnapshotText(ParentRepository(c).getAllParents())};
        })
        .then(QtFuture::Launch::Async,
              [writer](const Snapshots &snapshots) {
                  writer(u"students"_s, snapshots.students);
                  writer(u"parents"_s, snapshots.families);
              })
        .then(this, [this, rows, schoolId] {
            // The import, then only the students it stored read back and put
            // in place among the loaded ones; the rest are not read again.
            // The rows go to the worker, never held here, so that the last
            // hold on a replaced list of the whole school is not this thread's.
            const bool haveRows = m_loadGeneration > 0;
            return m_db.run([rows, loaded = m_list.rows(), haveRows, schoolId](SqlConnection &c) {
                StudentImportHelper::Changed changed;
                Imported out;
                out.result = StudentImportHelper::processImport(c, rows, &changed);
                StudentRepository students(c, schoolId);
                if (!haveRows) {
                    out.load = withOptions(students.getAllStudents());
                    return out;
                }
                QList<StudentModel> merged = loaded;
                const QList<StudentModel> updated = students.getStudentsByIds(changed.updated);
                if (!updated.isEmpty()) {
                    QHash<QString, qsizetype> position;
                    position.reserve(merged.size());
                    for (qsizetype i = 0; i < merged.size(); ++i)
                        position.insert(merged.at(i).id, i);
                    for (const StudentModel &s : updated) {
                        const auto it = position.constFind(s.id);
                        if (it != position.constEnd())
                            merged[*it] = s;
                        else
                            merged.append(s);
                    }
                }
                merged += students.getStudentsByIds(changed.added);
                out.load = withOptions(std::move(merged));
                return out;
            });
        })
        .unwrap()
        .then(this, [this](const Imported &imported) {
            takeLoad(imported.load);
            const StudentImportHelper::Result &result = imported.result;
            if (result.added + result.updated == 0 && result.skipped > 0)
                throw AppError(u"No student was imported: "_s + result.skippedSummary());
            if (result.added + result.updated == 0)
                throw AppError(u"No student was imported: no row has First Name*, Grade* and Parent Phone* "
                               "filled in, or every row failed."_s);
            return result;
        })
        .onFailed(this, [this](const std::exception &e) -> StudentImportHelper::Result {
            m_isLoading = false;
            emit changed();
            throw AppError(QString::fromUtf8(e.what()));
        });
}

void StudentListController::setSearchQuery(const QString &text)
{
    // A search that only grew keeps a subset of what matched: only those are tested again.
    const bool narrowing = !m_searchQuery.isEmpty() && text.contains(m_searchQuery);
    m_searchQuery = text;
    refilter(narrowing);
}

void StudentListController::setGradeFilter(const std::optional<QString> &value)
{
    m_gradeFilter = value;
    applyFilters();
}

void StudentListController::setSectionFilter(const std::optional<QString> &value)
{
    m_sectionFilter = value;
    applyFilters();
}

void StudentListController::setBatchFilter(const std::optional<QString> &value)
{
    m_batchFilter = value;
    applyFilters();
}

void StudentListController::setStatusFilter(const std::optional<QString> &value)
{
    m_statusFilter = value;
    applyFilters();
}

void StudentListController::setCurrentPage(int page)
{
    m_list.setPage(page);
    emit changed();
}

bool StudentListController::hasActiveFilter() const
{
    return m_gradeFilter || m_sectionFilter || m_batchFilter || m_statusFilter || !m_searchQuery.isEmpty();
}

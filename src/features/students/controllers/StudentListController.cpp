#include "features/students/controllers/StudentListController.h"

#include <algorithm>

#include <QSet>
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

QFuture<void> StudentListController::loadData()
{
    m_isLoading = true;
    emit changed();
    const QString schoolId = m_schoolId;
    return m_db.run([schoolId](SqlConnection &c) { return StudentRepository(c, schoolId).getAllStudents(); })
        .then(this, [this](const QList<StudentModel> &students) {
            m_allStudents = students;
            m_isLoading = false;
            applyFilters();
        })
        .onFailed(this, [this](const std::exception &e) {
            // The rows of the last good load stay on screen.
            m_isLoading = false;
            emit changed();
            emit loadFailed(u"Could not load the students: "_s + QString::fromUtf8(e.what()));
        });
}

void StudentListController::applyFilters()
{
    const QString query = m_searchQuery.toLower();
    m_filteredStudents.clear();
    for (const StudentModel &s : std::as_const(m_allStudents)) {
        const bool found = m_searchQuery.isEmpty() || s.firstName.toLower().contains(query)
            || s.lastName.toLower().contains(query) || orText(s.rollNo).contains(m_searchQuery);
        if (found && matches(m_gradeFilter, s.grade) && matches(m_sectionFilter, s.section)
            && matches(m_batchFilter, s.batch) && (!m_statusFilter || s.status == *m_statusFilter))
            m_filteredStudents << s;
    }
    m_currentPage = 0;
    ++m_filterGeneration;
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
    m_snapshotWriter(u"students"_s, StudentExportHelper::snapshotText(m_allStudents));
    const QString schoolId = m_schoolId;
    auto result = std::make_shared<StudentImportHelper::Result>();
    return m_db.run([](SqlConnection &c) { return ParentRepository(c).getAllParents(); })
        .then(this, [this, rows](const QList<ParentModel> &families) {
            m_snapshotWriter(u"parents"_s, familySnapshotText(families));
            return StudentImportHelper::processImport(m_db, rows);
        })
        .unwrap()
        .then(this, [this, result](const StudentImportHelper::Result &r) {
            *result = r;
            return loadData();
        })
        .unwrap()
        .then(this, [this, result] {
            m_isLoading = false;
            emit changed();
            if (result->added + result->updated == 0 && result->skipped > 0)
                throw AppError(u"No student was imported: "_s + result->skippedSummary());
            if (result->added + result->updated == 0)
                throw AppError(u"No student was imported: no row has First Name*, Grade* and Parent Phone* "
                               "filled in, or every row failed."_s);
            return *result;
        })
        .onFailed(this, [this](const std::exception &e) -> StudentImportHelper::Result {
            m_isLoading = false;
            emit changed();
            throw AppError(QString::fromUtf8(e.what()));
        });
}

void StudentListController::setSearchQuery(const QString &text)
{
    m_searchQuery = text;
    applyFilters();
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
    m_currentPage = page;
    clampPage();
    emit changed();
}

void StudentListController::clampPage()
{
    m_currentPage = std::clamp(m_currentPage, 0, std::max(0, pageCount() - 1));
}

bool StudentListController::hasActiveFilter() const
{
    return m_gradeFilter || m_sectionFilter || m_batchFilter || m_statusFilter || !m_searchQuery.isEmpty();
}

int StudentListController::pageCount() const
{
    return static_cast<int>((m_filteredStudents.size() + kRowsPerPage - 1) / kRowsPerPage);
}

int StudentListController::pageFirstRow() const
{
    return m_filteredStudents.isEmpty() ? 0 : m_currentPage * kRowsPerPage + 1;
}

int StudentListController::pageLastRow() const
{
    return static_cast<int>(std::min<qsizetype>(qsizetype(m_currentPage + 1) * kRowsPerPage, m_filteredStudents.size()));
}

QList<StudentModel> StudentListController::pageStudents() const
{
    const qsizetype start = qsizetype(m_currentPage) * kRowsPerPage;
    if (start >= m_filteredStudents.size())
        return {};
    return m_filteredStudents.mid(start, kRowsPerPage);
}

QStringList StudentListController::optionsOf(StudentModel::Text StudentModel::*field) const
{
    QSet<QString> seen;
    QStringList out;
    for (const StudentModel &s : m_allStudents) {
        const QString value = orText(s.*field);
        if (!value.isEmpty() && !seen.contains(value)) {
            seen.insert(value);
            out << value;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

QStringList StudentListController::availableGrades() const { return optionsOf(&StudentModel::grade); }
QStringList StudentListController::availableSections() const { return optionsOf(&StudentModel::section); }
QStringList StudentListController::availableBatches() const { return optionsOf(&StudentModel::batch); }

#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QObject>
#include <QStringList>

#include "core/utils/CsvCodec.h"
#include "core/utils/IndexedRows.h"
#include "features/students/models/StudentModel.h"
#include "features/students/utils/StudentImportHelper.h"

class DatabaseHelper;

// State of the student list: one load of every live student (with the filter
// options, built on the worker), then search, filters and paging on row
// positions. UI thread only.
class StudentListController : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowsPerPage = 15;
    // Writes the pre-import snapshot of a module ("students", "parents").
    using SnapshotWriter = std::function<void(const QString &module, const QString &csvText)>;

    explicit StudentListController(DatabaseHelper &db, QObject *parent = nullptr);

    void setSnapshotWriter(SnapshotWriter writer) { m_snapshotWriter = std::move(writer); }

    void init(const std::optional<QString> &grade, const std::optional<QString> &search,
              const std::optional<QString> &section);
    void loadPreferences();
    QFuture<void> loadData();
    void applyFilters();
    void togglePhotoVisibility();
    void resetFilters();
    // Both fail with the text to show when the write did not happen.
    QFuture<void> deleteStudent(const QString &id);
    QFuture<void> updateStatus(const QString &id, const QString &status, const std::optional<QString> &remarks,
                               const std::optional<QString> &exitDate);
    // Snapshots of students and families first, then the import; the list
    // then reads back only the students the import stored. Fails when the
    // import stored no row at all.
    QFuture<StudentImportHelper::Result> processBulkImport(const QList<CsvRecord> &rows);

    void setSearchQuery(const QString &text);
    void setGradeFilter(const std::optional<QString> &value);
    void setSectionFilter(const std::optional<QString> &value);
    void setBatchFilter(const std::optional<QString> &value);
    void setStatusFilter(const std::optional<QString> &value);
    void setCurrentPage(int page);

    const QList<StudentModel> &allStudents() const { return m_list.rows(); }
    RowView<StudentModel> filteredStudents() const { return m_list.matches(); }
    QList<StudentModel> pageStudents() const { return m_list.pageRows(); }
    bool isLoading() const { return m_isLoading; }
    bool showPhotos() const { return m_showPhotos; }
    const QString &searchQuery() const { return m_searchQuery; }
    const std::optional<QString> &gradeFilter() const { return m_gradeFilter; }
    const std::optional<QString> &sectionFilter() const { return m_sectionFilter; }
    const std::optional<QString> &batchFilter() const { return m_batchFilter; }
    const std::optional<QString> &statusFilter() const { return m_statusFilter; }
    bool hasActiveFilter() const;
    int currentPage() const { return m_list.page(); }
    // Counts the loads and filter runs, so views redo derived rows only then.
    quint64 filterGeneration() const { return m_list.generation(); }
    // Counts the loads: the filter boxes are filled again only then.
    quint64 loadGeneration() const { return m_loadGeneration; }
    int pageCount() const { return m_list.pageCount(); }
    // First (1-based, 0 when empty), last and total rows of the page shown.
    int pageFirstRow() const { return m_list.firstRow(); }
    int pageLastRow() const { return m_list.lastRow(); }
    const QStringList &availableGrades() const { return m_grades; }
    const QStringList &availableSections() const { return m_sections; }
    const QStringList &availableBatches() const { return m_batches; }

signals:
    void changed();
    // The search box text is set by the controller (init, resetFilters).
    void searchTextReset(const QString &text);
    void loadFailed(const QString &message);

private:
    // What a load hands the UI thread: the rows and the filter boxes' options,
    // both built on the worker.
    struct Loaded {
        QList<StudentModel> students;
        QStringList grades, sections, batches;
    };
    static Loaded withOptions(QList<StudentModel> students);
    void takeLoad(const Loaded &load);
    // Runs the filters; narrowing when only the search grew.
    void refilter(bool narrowing);

    DatabaseHelper &m_db;
    const QString m_schoolId;
    SnapshotWriter m_snapshotWriter;
    IndexedRows<StudentModel> m_list{kRowsPerPage};
    QStringList m_grades;
    QStringList m_sections;
    QStringList m_batches;
    quint64 m_loadGeneration = 0;
    bool m_isLoading = true;
    bool m_showPhotos = true;
    QString m_searchQuery;
    std::optional<QString> m_gradeFilter;
    std::optional<QString> m_sectionFilter;
    std::optional<QString> m_batchFilter;
    std::optional<QString> m_statusFilter;
};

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
// options and the matching rows, worked out on the worker), then search,
// filters and paging on row positions. A search or filter change is run over
// the loaded rows on a pool thread; the UI thread only takes the positions,
// and only those of the latest change. UI thread only.
class StudentListController : public QObject {
    Q_OBJECT
public:
    static constexpr int kRowsPerPage = 15;
    // Writes the pre-import snapshot of a module ("students", "parents"),
    // given its CSV text as UTF-8 bytes.
    using SnapshotWriter = std::function<void(const QString &module, const QByteArray &csvUtf8)>;

    // What the list is narrowed to: the search text and the four boxes. A
    // plain value, so a filter run takes its own copy to its thread.
    struct Filter {
        QString search;
        std::optional<QString> grade;
        std::optional<QString> section;
        std::optional<QString> batch;
        std::optional<QString> status;

        bool matches(const StudentModel &student) const;
        // Every student this filter keeps was kept by `earlier`: only
        // earlier's matches need testing (the search only grew).
        bool narrows(const Filter &earlier) const;
        bool isActive() const;
        bool operator==(const Filter &) const = default;
    };
    // Told of every filter run as it starts, on the thread that runs it: a
    // test's seam to see where filtering runs, or to hold a run back.
    using FilterProbe = std::function<void(const Filter &)>;

    explicit StudentListController(DatabaseHelper &db, QObject *parent = nullptr);

    void setSnapshotWriter(SnapshotWriter writer) { m_snapshotWriter = std::move(writer); }
    void setFilterProbe(FilterProbe probe) { m_probe = std::move(probe); }

    void init(const std::optional<QString> &grade, const std::optional<QString> &search,
              const std::optional<QString> &section);
    void loadPreferences();
    // Finishes once the rows are shown, filtered by the filter as it is then.
    QFuture<void> loadData();
    void togglePhotoVisibility();
    QFuture<void> resetFilters();
    // Both fail with the text to show when the write did not happen.
    QFuture<void> deleteStudent(const QString &id);
    QFuture<void> updateStatus(const QString &id, const QString &status, const std::optional<QString> &remarks,
                               const std::optional<QString> &exitDate);
    // Snapshots of students and families (read from the database) first,
    // then the import; the list then reads back only the students the import
    // stored and puts them in place among the loaded ones. Fails when the
    // import stored no row at all.
    QFuture<StudentImportHelper::Result> processBulkImport(const QList<CsvRecord> &rows);

    // Each starts a filter run and finishes when its result was taken, or
    // dropped for a later change; until then the getters give the last result.
    QFuture<void> setSearchQuery(const QString &text);
    QFuture<void> setGradeFilter(const std::optional<QString> &value);
    QFuture<void> setSectionFilter(const std::optional<QString> &value);
    QFuture<void> setBatchFilter(const std::optional<QString> &value);
    QFuture<void> setStatusFilter(const std::optional<QString> &value);
    void setCurrentPage(int page);

    const QList<StudentModel> &allStudents() const { return m_list.rows(); }
    RowView<StudentModel> filteredStudents() const { return m_list.matches(); }
    QList<StudentModel> pageStudents() const { return m_list.pageRows(); }
    bool isLoading() const { return m_isLoading; }
    bool showPhotos() const { return m_showPhotos; }
    // The filter asked for, which the rows shown may not reflect yet.
    const Filter &filter() const { return m_filter; }
    const QString &searchQuery() const { return m_filter.search; }
    const std::optional<QString> &gradeFilter() const { return m_filter.grade; }
    const std::optional<QString> &sectionFilter() const { return m_filter.section; }
    const std::optional<QString> &batchFilter() const { return m_filter.batch; }
    const std::optional<QString> &statusFilter() const { return m_filter.status; }
    bool hasActiveFilter() const { return m_filter.isActive(); }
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
    // What a load hands the UI thread: the rows, the filter boxes' options
    // and the rows that pass the filter the load started with, all built on
    // the worker.
    struct Loaded {
        QList<StudentModel> students;
        QStringList grades, sections, batches;
        Filter filter;
        QList<qsizetype> positions;
    };
    static Loaded withOptions(QList<StudentModel> students, const Filter &filter, const FilterProbe &probe);
    // The positions of rows that pass filter, among `among` when given; any thread.
    static QList<qsizetype> keep(const QList<StudentModel> &rows, const Filter &filter,
                                 const QList<qsizetype> *among, const FilterProbe &probe);
    // Shows a load; a filter changed while it ran is run again over its rows.
    QFuture<void> takeLoad(const Loaded &load);
    // Runs the filter asked for over the loaded rows on a pool thread.
    QFuture<void> refilter();

    DatabaseHelper &m_db;
    const QString m_schoolId;
    SnapshotWriter m_snapshotWriter;
    FilterProbe m_probe;
    IndexedRows<StudentModel> m_list{kRowsPerPage};
    QStringList m_grades;
    QStringList m_sections;
    QStringList m_batches;
    quint64 m_loadGeneration = 0;
    bool m_isLoading = true;
    bool m_showPhotos = true;
    Filter m_filter;
    // The filter the positions in m_list were made with.
    Filter m_shownFilter;
    // Counts filter runs and loads: a result from before the latest is dropped.
};

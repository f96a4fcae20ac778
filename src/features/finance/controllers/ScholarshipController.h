#pragma once

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "features/students/models/StudentModel.h"

class DatabaseHelper;

// The scholarship page's data: the categories and students, the loaded class
// with each student's tick, type, value and effective date, the search and
// paging, and the save that writes a new record for every loaded student.
// UI thread only; the reads and the save run on the database worker.
class ScholarshipController : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString value; // as typed
        QString type = QStringLiteral("Percentage");
        QDateTime date;
        bool ticked = false;
    };

    explicit ScholarshipController(DatabaseHelper &db, QObject *parent = nullptr);

    void initMetadata();
    // LOAD DATA with the current filters and category.
    void load();
    // SAVE ALL RECORDS; false (with `failed`) when refused before writing.
    void save();

    bool isLoading() const { return m_loading; }
    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }

    const QStringList &classes() const { return m_classes; }
    const QStringList &sections() const { return m_sections; }
    QStringList categoryNames() const;
    QString classFilter() const { return m_class; }
    QString sectionFilter() const { return m_section; }
    QString feeCategory() const { return m_category; }
    void setClassFilter(const QString &value) { m_class = value; }
    void setSectionFilter(const QString &value) { m_section = value; }
    void setFeeCategory(const QString &value);

    QDateTime globalDate() const { return m_globalDate; }
    void setGlobalDate(const QDateTime &date) { m_globalDate = date; }

    // "1500.0", or "0" for no or an unknown category.
    QString baseFeeText() const;

    const QList<StudentModel> &loadedStudents() const { return m_loadedStudents; }
    Entry entry(const QString &studentId) const { return m_entries.value(studentId); }
    void setEntry(const QString &studentId, const Entry &entry) { m_entries.insert(studentId, entry); }

    void setSearch(const QString &text);
    // Rows per page: 15, 30, 50 or 0 for all.
    int rowsPerPage() const { return m_rowsPerPage; }
    void setRowsPerPage(int rows);
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index);
    int shownCount() const { return static_cast<int>(m_shown.size()); }
    // The students of the current page.
    QList<StudentModel> pageStudents() const;
    // How many rows the current page shows ("All": every shown student),
    // and the positions in loadedStudents() of the shown ones, in order.
    int pageSize() const;
    const QList<int> &shownRows() const { return m_shown; }
    int firstRow() const;
    int lastRow() const;
    bool hasNextPage() const;

    // Export rows of the shown students, or of every loaded one, mapped on a
    // pool thread from the class as it is now.
    QFuture<QList<QStringList>> exportRowsAsync(bool all) const;

    QFuture<QList<QVariantMap>> history(const QString &studentId);

signals:
    void metadataChanged();
    void loadingChanged(bool loading);
    void dataChanged();
    void pageChanged();
    void savingChanged(bool saving);
    void saved(const QString &message);
    void warned(const QString &message);
    void failed(const QString &message);

private:
    void applySearch();

    DatabaseHelper &m_db;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_saving = false;
    QList<QVariantMap> m_categories;
    QList<StudentModel> m_students;
    QStringList m_classes{QStringLiteral("All")};
    QStringList m_sections{QStringLiteral("All")};
    QString m_class = QStringLiteral("All");
    QString m_section = QStringLiteral("All");
    QString m_category;
    QDateTime m_globalDate;
    QList<StudentModel> m_loadedStudents;
    QHash<QString, Entry> m_entries;
    QString m_search;
    QList<int> m_shown;
    quint64 m_searchGeneration = 0;
    int m_rowsPerPage = 15;
    int m_pageIndex = 0;
};

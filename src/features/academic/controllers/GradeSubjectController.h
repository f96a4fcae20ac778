#pragma once

#include <optional>

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class DatabaseHelper;

// The "GRADES" tab's data: the class list, the links of the chosen class with
// their type and evaluation edited in memory until saved, and the page's
// search, filters and paging. Database failures end the busy state and come
// out through failed(). UI thread only.
class GradeSubjectController : public QObject {
    Q_OBJECT
public:
    static constexpr int kAllRows = -1;

    explicit GradeSubjectController(DatabaseHelper &db, QObject *parent = nullptr);

    // Reloads the class list; the future completes when it is in (or failed).
    QFuture<void> fetchDistinctGrades();
    // Makes grade ("All" for every class) the selected class and loads its links,
    // dropping unsaved changes.
    void fetchAssignedSubjects(const QString &grade);
    // The class list, then the selected class's links.
    void refreshData();
    // In memory only: column is "subject_type" or "evaluation_type".
    void updateSubjectSetting(const QString &linkId, const QString &column, const QString &value);
    // Writes every loaded link, shown or not, in one transaction. Fails with the
    // text to show.
    QFuture<void> saveConfiguration();
    // Marks the link deleted, then reloads the selected class.
    void removeSubject(const QString &linkId);

    const QStringList &classList() const { return m_classes; }
    const QList<QVariantMap> &links() const { return m_links; }
    bool isBusy() const { return m_busy; }
    std::optional<QString> selectedClass() const { return m_selected; }

    // Page state: a change of any filter goes back to the first page.
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    QString typeFilter() const { return m_typeFilter; } // empty: none
    void setTypeFilter(const QString &type);
    QString evaluationFilter() const { return m_evaluationFilter; } // empty: none
    void setEvaluationFilter(const QString &evaluation);
    int rowsPerPage() const { return m_rowsPerPage; } // kAllRows for all
    void setRowsPerPage(int rows);
    int pageIndex() const { return m_page; }
    bool canGoPrevious() const { return m_page >= 1; }
    bool canGoNext() const { return lastShown() < m_filtered.size(); }
    void nextPage();
    void previousPage();

    const QList<QVariantMap> &filteredLinks() const { return m_filtered; }
    QList<QVariantMap> pageLinks() const;
    int firstShown() const; // 1-based; 0 with nothing to show
    int lastShown() const;

    static bool matches(const QVariantMap &link, const QString &search, const QString &type, const QString &evaluation);
    // The drop-down word for a stored value, ignoring case; empty when none fits.
    static QString typeChoice(const QVariant &stored);
    static QString evaluationChoice(const QVariant &stored);

signals:
    void changed();
    void failed(const QString &message);

private:
    void applyFilter();
    void fail(const QString &message);

    DatabaseHelper &m_db;
    QStringList m_classes;
    QList<QVariantMap> m_links;
    QList<QVariantMap> m_filtered;
    bool m_busy = false;
    std::optional<QString> m_selected;
    quint64 m_loadGeneration = 0;
    QString m_search;
    QString m_typeFilter;
    QString m_evaluationFilter;
    int m_rowsPerPage = 15;
    int m_page = 0;
};

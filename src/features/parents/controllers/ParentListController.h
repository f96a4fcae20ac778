#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "features/parents/models/ParentModel.h"
#include "features/students/utils/RegistryAccess.h"

class DatabaseHelper;

// Search, paging and delete permission of the family list. UI thread only.
class ParentListController : public QObject {
    Q_OBJECT
public:
    explicit ParentListController(DatabaseHelper &db, QObject *parent = nullptr);

    // Reads all live families and the current user; the search is applied
    // again and the page index clamped, so a reload never shows an empty page.
    void load();
    bool isLoading() const { return m_loading; }
    void setLoading(bool loading);
    QString loadError() const { return m_loadError; }

    const QList<ParentModel> &allParents() const { return m_all; }
    const QList<ParentModel> &filteredParents() const { return m_filtered; }
    // Counts the filter runs, so views redo derived rows only when they change.
    quint64 filterGeneration() const { return m_filterGeneration; }
    QList<ParentModel> pageRows() const;

    QString searchText() const { return m_search; }
    void setSearchText(const QString &text); // back to the first page

    int rowsPerPage() const { return m_rowsPerPage; }
    void setRowsPerPage(int rows);
    int currentPage() const { return m_page; }
    bool canGoNext() const;
    bool canGoPrevious() const { return m_page > 0; }
    void nextPage();
    void previousPage();
    int firstRow() const;
    int lastRow() const;

    // "developer"/"principal" in any case, or the boolean true under "can_delete_all".
    bool canDelete() const;

    static bool matches(const ParentModel &parent, const QString &search);

signals:
    void changed();

private:
    void applyFilter();
    void finishLoad(const std::optional<QVariantMap> &user);

    DatabaseHelper &m_db;
    QList<ParentModel> m_all;
    QList<ParentModel> m_filtered;
    quint64 m_filterGeneration = 0;
    QString m_search;
    int m_rowsPerPage = 15;
    int m_page = 0;
    bool m_loading = true;
    QString m_loadError;
    RegistryAccess m_access;
};

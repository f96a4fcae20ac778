#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/utils/IndexedRows.h"
#include "features/parents/models/ParentModel.h"
#include "features/students/utils/RegistryAccess.h"

class DatabaseHelper;

// Search, paging and delete permission of the family list; searches and
// pages on row positions. UI thread only.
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

    const QList<ParentModel> &allParents() const { return m_list.rows(); }
    RowView<ParentModel> filteredParents() const { return m_list.matches(); }
    // Counts the loads and filter runs, so views redo derived rows only then.
    quint64 filterGeneration() const { return m_list.generation(); }
    QList<ParentModel> pageRows() const { return m_list.pageRows(); }

    QString searchText() const { return m_search; }
    void setSearchText(const QString &text); // back to the first page

    int rowsPerPage() const { return m_list.rowsPerPage(); }
    void setRowsPerPage(int rows);
    int currentPage() const { return m_list.page(); }
    bool canGoNext() const { return m_list.hasNext(); }
    bool canGoPrevious() const { return m_list.hasPrevious(); }
    void nextPage();
    void previousPage();
    int firstRow() const { return m_list.firstRow(); }
    int lastRow() const { return m_list.lastRow(); }

    // "developer"/"principal" in any case, or the boolean true under "can_delete_all".
    bool canDelete() const;

    static bool matches(const ParentModel &parent, const QString &search);

signals:
    void changed();

private:
    void applyFilter(bool narrowing = false);
    void finishLoad(const QList<ParentModel> &rows, const std::optional<QVariantMap> &user);

    DatabaseHelper &m_db;
    IndexedRows<ParentModel> m_list{15};
    QString m_search;
    bool m_loading = true;
    QString m_loadError;
    RegistryAccess m_access;
};

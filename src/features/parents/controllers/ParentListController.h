#pragma once

#include <functional>
#include <optional>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/utils/IndexedRows.h"
#include "features/parents/models/ParentModel.h"
#include "features/students/utils/RegistryAccess.h"

class DatabaseHelper;

// Search, paging and delete permission of the family list; searches and
// pages on row positions. A load finds the matching rows on the worker, a new
// search runs on a pool thread, and the UI thread only takes the positions of
// the latest search. UI thread only.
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

    // The search asked for, which the rows shown may not reflect yet.
    QString searchText() const { return m_search; }
    // Back to the first page. Finishes when the result was taken, or dropped
    // for a later search; until then the getters give the last result.
    QFuture<void> setSearchText(const QString &text);
    // Told of every search run as it starts, on the thread that runs it (a test's seam).
    void setSearchProbe(std::function<void(const QString &)> probe) { m_probe = std::move(probe); }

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
    struct Loaded {
        QList<ParentModel> rows;
        QString search;
        QList<qsizetype> positions;
    };
    // The positions of rows matching search, among `among` when given; any thread.
    static QList<qsizetype> keep(const QList<ParentModel> &rows, const QString &search,
                                 const QList<qsizetype> *among, const std::function<void(const QString &)> &probe);
    QFuture<void> refilter();
    void finishLoad(const Loaded &load, const std::optional<QVariantMap> &user);

    DatabaseHelper &m_db;
    IndexedRows<ParentModel> m_list{15};
    QString m_search;
    // The search the positions in m_list were made with.
    QString m_shownSearch;
    // Counts search runs and loads: a result from before the latest is dropped.
    std::function<void(const QString &)> m_probe;
    bool m_loading = true;
    QString m_loadError;
    RegistryAccess m_access;
};

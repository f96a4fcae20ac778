#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/utils/IndexedRows.h"
#include "features/staff/models/StaffModel.h"
#include "features/students/utils/RegistryAccess.h"

class DatabaseHelper;

// Filters, paging and permissions of the staff directory; filters and pages
// on row positions. UI thread only.
class StaffListController : public QObject {
    Q_OBJECT
public:
    struct Filters {
        QString search;
        QString status = QStringLiteral("All");
        QString type = QStringLiteral("All");
        QString shift = QStringLiteral("All");
        QString role = QStringLiteral("All");
        bool isDefault() const;
    };

    explicit StaffListController(DatabaseHelper &db, QObject *parent = nullptr);

    // Reads the current user's role and permission map once.
    void loadPermissions();
    // Reads all live staff again; the page index is kept but clamped.
    void reload();

    bool isLoading() const { return m_loading; }
    QString loadError() const { return m_loadError; }
    const QList<StaffModel> &allStaff() const { return m_list.rows(); }
    RowView<StaffModel> filtered() const { return m_list.matches(); }
    // Counts the changes of the list or its filters, so views redo derived rows only then.
    quint64 filterGeneration() const { return m_list.generation(); }
    QList<StaffModel> pageRows() const { return m_list.pageRows(); }

    const Filters &filters() const { return m_filters; }
    void setFilters(const Filters &filters); // back to the first page
    void clearFilters();

    int rowsPerPage() const { return m_list.rowsPerPage(); }
    void setRowsPerPage(int rows);
    int pageIndex() const { return m_list.page(); }
    // At least 1, so an empty list reads "Page 1 of 1".
    int pageCount() const { return std::max(1, m_list.pageCount()); }
    int firstRow() const { return m_list.firstRow(); }
    int lastRow() const { return m_list.lastRow(); }
    void nextPage();
    void previousPage();

    // "developer"/"principal" in any case, or the boolean true under the key.
    bool hasPermission(const QString &key) const;
    // Whether the signed-in user's rights have been read; none are granted before.
    bool permissionsKnown() const { return m_access.isLoaded(); }

    static bool matches(const StaffModel &staff, const Filters &filters);

signals:
    void changed();

private:
    void refilter();
    // The list read (empty with the error text when the read failed).
    void finishLoad(const QList<StaffModel> &staff, const QString &error);

    DatabaseHelper &m_db;
    IndexedRows<StaffModel> m_list{15};
    Filters m_filters;
    bool m_loading = false;
    QString m_loadError;
    RegistryAccess m_access;
};

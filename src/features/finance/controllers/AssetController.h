#pragma once

#include <optional>

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>

#include "core/utils/IndexedRows.h"
#include "features/finance/models/AssetModel.h"

class DatabaseHelper;

// The fixed-asset registry's data: the school's assets with their active
// value, and every write on them (register, edit, sell or damage all or part
// of a row, revert, merge duplicates), each in one transaction that is
// followed by a reload. A write's future fails with the text to show and
// leaves every row as it was. UI thread only.
class AssetController : public QObject {
    Q_OBJECT
public:
    explicit AssetController(DatabaseHelper &db, QObject *parent = nullptr);

    const QList<AssetModel> &assetList() const { return m_assets; }
    bool isLoading() const { return m_loading; }
    // Purchase price times quantity over the "Active" rows; no depreciation.
    double totalActiveValue() const { return m_totalActiveValue; }

    // Never fails: a failed read keeps the previous list and reports loadFailed.
    QFuture<void> fetchAssets();

    // A vehicle ("Vehicles" or "Vehicle") is born with its fleet row.
    QFuture<void> addAsset(const AssetModel &asset);
    // The model must be a full copy of the stored row; never touches the fleet.
    QFuture<void> updateAssetDetails(const AssetModel &asset);
    // status is "Sold" or "Damaged"; 1 <= units <= asset.quantity. Part of a
    // row splits off as a new row; a sale above 0 books an "Asset Sale" income.
    QFuture<void> updateAssetStatusWithQuantity(const AssetModel &asset, const QString &status,
                                                const QString &paymentMode, qint64 units, const QString &buyer,
                                                double unitPrice, const QString &reference);
    // Moves a sold or damaged row as a whole; leaving "Sold" withdraws its income.
    QFuture<void> changeAssetStatus(const AssetModel &asset, const QString &status);
    // Rows alike in name, category, status and unit price (case aside) become
    // one. Vehicle rows and sold rows stay apart: a fleet row and a booked
    // income point at them.
    QFuture<void> mergeDuplicateAssets();

    struct Filter {
        QString search;
        QString category = QStringLiteral("All");
        QString status = QStringLiteral("All");
    };
    struct Filtered {
        QList<AssetModel> rows;
        QList<QStringList> exportRows;    // the filtered rows, every page
        QList<QStringList> allExportRows; // the whole list
    };
    static QList<AssetModel> filterAssets(const QList<AssetModel> &assets, const Filter &filter);
    // The filter over the current list, worked off the UI thread.
    QFuture<Filtered> applyFilter(const Filter &filter) const;

    // Applies the filter (off the UI thread) and shows its rows from the
    // first page; only the latest application's answer is kept. Fails with
    // the text to show, leaving the rows shown before.
    QFuture<void> showFiltered(const Filter &filter);
    // True once a filter has been applied.
    bool isFiltered() const { return m_filtered; }
    const QList<AssetModel> &filteredAssets() const { return m_shown.rows(); }
    // Export rows of the filtered list (every page) and of the whole list.
    const QList<QStringList> &filteredExportRows() const { return m_exportRows; }
    const QList<QStringList> &allExportRows() const { return m_allExportRows; }
    int rowsPerPage() const { return m_shown.rowsPerPage(); }
    void setRowsPerPage(int rows);
    int page() const { return m_shown.page(); }
    void setPage(int page);
    int pageCount() const { return m_shown.pageCount(); }
    bool hasPrevious() const { return m_shown.hasPrevious(); }
    bool hasNext() const { return m_shown.hasNext(); }
    // 1-based first and last row of the page shown; 0 and 0 when empty.
    int pageFirstRow() const { return m_shown.firstRow(); }
    int pageLastRow() const { return m_shown.lastRow(); }
    QList<AssetModel> pageAssets() const { return m_shown.pageRows(); }

    // A whole number as typed ("3", " 12 ", "-2"); none for "2.5", "3x", "".
    static std::optional<qint64> readWholeNumber(const QString &text);
    // A typed amount that may carry a minus sign, read as every money field reads it.
    static std::optional<double> readSignedAmount(const QString &text);

signals:
    void changed();
    void loadFailed(const QString &message);

private:
    template<class Job>
    QFuture<void> writeThenReload(Job job, const QString &consolePrefix);

    DatabaseHelper &m_db;
    QList<AssetModel> m_assets;
    bool m_loading = false;
    double m_totalActiveValue = 0.0;
    quint64 m_loadGeneration = 0;
    IndexedRows<AssetModel> m_shown{15};
    QList<QStringList> m_exportRows;
    QList<QStringList> m_allExportRows;
    bool m_filtered = false;
    quint64 m_filterGeneration = 0;
};

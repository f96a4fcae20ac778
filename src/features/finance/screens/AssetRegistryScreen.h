#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "features/finance/controllers/AssetController.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class DataExportComponent;
class DatabaseHelper;
class MessageBar;
class AssetFormScreen;

// The "Asset Registry" tab: the active valuation, filters applied on
// "LOAD DATA", a paged table with sell, damage, revert and edit actions,
// merging of duplicates and the export bar. Vehicle rows are locked here:
// the fleet pages manage them. Failed writes show in the red message bar.
// UI thread only.
class AssetRegistryScreen : public QWidget {
    Q_OBJECT
public:
    explicit AssetRegistryScreen(QWidget *parent = nullptr);
    explicit AssetRegistryScreen(DatabaseHelper &db, QWidget *parent = nullptr);
    ~AssetRegistryScreen() override;

    AssetController *controller() const { return m_controller; }
    bool isLoaded() const { return m_loaded; }
    const QList<AssetModel> &filteredRows() const { return m_filtered; }
    // The form while it covers the window (tests).
    AssetFormScreen *openForm() const { return m_form; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void applyFilters();
    void fillTable();
    void openQuantityDialog(const AssetModel &asset, const QString &status);
    void openRevertDialog(const AssetModel &asset);
    void openFormOn(const std::optional<AssetModel> &asset);
    void merge();
    // Shows a failed write's text; the list is the controller's, unchanged.
    void afterWrite(QFuture<void> write, const QString &successText = {});

    DatabaseHelper &m_db;
    AssetController *m_controller = nullptr;
    QLabel *m_valuation = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_status = nullptr;
    QWidget *m_exportBox = nullptr;
    DataExportComponent *m_export = nullptr;
    QStackedWidget *m_content = nullptr;
    QStackedWidget *m_tableStack = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_footer = nullptr;
    QComboBox *m_rowsPerPage = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QLabel *m_pageNumber = nullptr;
    QPushButton *m_register = nullptr;
    MessageBar *m_messages = nullptr;
    QPointer<AssetFormScreen> m_form;

    bool m_loaded = false;
    QList<AssetModel> m_filtered;
    int m_pageIndex = 0;
    int m_perPage = 15;
    quint64 m_filterGeneration = 0;
};

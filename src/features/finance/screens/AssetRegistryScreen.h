#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "features/finance/controllers/AssetController.h"

class QComboBox;
class QLabel;
class QPushButton;
class DataListComponent;
class DatabaseHelper;
class MessageBar;
class AssetFormScreen;

// The "Asset Registry" tab: the active valuation, filters applied on
// "LOAD DATA" (the controller filters and pages), a paged table with sell, damage, revert and edit actions,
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
    bool isLoaded() const { return m_controller->isFiltered(); }
    const QList<AssetModel> &filteredRows() const { return m_controller->filteredAssets(); }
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
    DataListComponent *m_list = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_status = nullptr;
    QPushButton *m_register = nullptr;
    MessageBar *m_messages = nullptr;
    QPointer<AssetFormScreen> m_form;
    QString m_prompt;
};

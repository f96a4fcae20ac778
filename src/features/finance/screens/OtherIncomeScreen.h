#pragma once

#include <QVariantMap>
#include <QWidget>

#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/OtherIncomeController.h"

class DatabaseHelper;
class DataListComponent;
class QComboBox;
class QLabel;
class QPushButton;

// The other-revenue ledger: every live income, filtered in memory by text,
// payment method and the From and To days, paged, exported, and the "Record
// New Revenue" dialog. Nothing is read until "View Data". UI thread only.
class OtherIncomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit OtherIncomeScreen(QWidget *parent = nullptr);
    explicit OtherIncomeScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    OtherIncomeController *controller() const { return m_controller; }
    // The From and To tiles' picks, for the calendar and for tests.
    void setFromDate(const NepaliDateTime &date);
    void setToDate(const NepaliDateTime &date);
    const QList<QVariantMap> &filteredRows() const { return m_filtered; }

signals:
    // The shown rows follow the latest filter.
    void rowsShown();

private:
    void handleLoadData();
    void refilter();
    void redraw();
    void showAddIncomeDialog();
    void showDetails(const QVariantMap &row);
    void updateExportSource();

    OtherIncomeController *m_controller = nullptr;
    DataListComponent *m_list = nullptr;
    QPushButton *m_fromTile = nullptr;
    QPushButton *m_toTile = nullptr;
    QLabel *m_fromDay = nullptr;
    QLabel *m_toDay = nullptr;
    QComboBox *m_method = nullptr;
    NepaliDateTime m_from;
    NepaliDateTime m_to;
    OtherIncomeController::Filter m_filter;
    QList<QVariantMap> m_filtered;
    bool m_loaded = false;
    int m_rowsPerPage = 15;
    int m_page = 0;
    quint64 m_filterGeneration = 0;
};

#pragma once

#include <QVariantMap>
#include <QWidget>

#include "features/finance/controllers/ExpenseListController.h"

class DatabaseHelper;
class DataListComponent;
class QComboBox;
class QLabel;
class QPushButton;

// The "Expense Log" tab: every expense with a payee search, a date range by
// when the row was written, category and status filters, the filtered total,
// a details sheet, paging and export. It only reads. UI thread only.
class ExpenseListScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpenseListScreen(QWidget *parent = nullptr);
    explicit ExpenseListScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    ExpenseListController *controller() const { return m_controller; }
    // The date buttons' picks, for the page and for tests.
    void setFromDate(const QDate &date);
    void setToDate(const QDate &date);

private:
    void handleLoadData();
    void refilter();
    void showPage();
    void redraw();
    void showDetails(const SqlRow &row);
    QDate pickDate(const QDate &initial);

    ExpenseListController *m_controller = nullptr;
    DataListComponent *m_list = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_fromButton = nullptr;
    QPushButton *m_toButton = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_status = nullptr;
    ExpenseListController::Filter m_filter;
    bool m_loaded = false;
    int m_rowsPerPage = 15;
    int m_page = 0;
};

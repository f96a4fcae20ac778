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
class RowWindowModel;
class WindowedList;

// The other-revenue ledger: the live incomes under the text, payment method
// and From and To days, a page at a time or, under "All", read as they come
// into view; exported a slice at a time; and the "Record New Revenue"
// dialog. Nothing is read until "View Data". UI thread only.
class OtherIncomeScreen : public QWidget {
    Q_OBJECT
public:
    explicit OtherIncomeScreen(QWidget *parent = nullptr);
    explicit OtherIncomeScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    OtherIncomeController *controller() const { return m_controller; }
    // The From and To tiles' picks, for the calendar and for tests.
    void setFromDate(const NepaliDateTime &date);
    void setToDate(const NepaliDateTime &date);
    // The rows listed (a page, or every row read as drawn) and how many the
    // filter finds.
    RowWindowModel *model() const { return m_model; }
    int matchCount() const { return m_total; }

signals:
    // The shown rows follow the latest filter.
    void rowsShown();

private:
    void handleLoadData();
    // Reads the page (or "All") under the filter; `fresh` shows the busy
    // sign until it comes.
    void load(bool fresh = false);
    void render();
    void showAddIncomeDialog();
    void showDetails(const QVariantMap &row);
    void updateExportSource();

    DatabaseHelper &m_db;
    OtherIncomeController *m_controller = nullptr;
    DataListComponent *m_list = nullptr;
    RowWindowModel *m_model = nullptr;
    WindowedList *m_rows = nullptr;
    QPushButton *m_fromTile = nullptr;
    QPushButton *m_toTile = nullptr;
    QLabel *m_fromDay = nullptr;
    QLabel *m_toDay = nullptr;
    QComboBox *m_method = nullptr;
    NepaliDateTime m_from;
    NepaliDateTime m_to;
    OtherIncomeController::Filter m_filter;
    bool m_loaded = false;
    // 0: "All".
    int m_rowsPerPage = 15;
    int m_page = 0;
    int m_total = 0;
    quint64 m_generation = 0;
};

#pragma once

#include <QWidget>

class BarFlowLayout;
class DatabaseHelper;
class DueReportController;
class DueTableView;
class MessageBar;
class QComboBox;
class QGridLayout;
class BarFlowLayout;
class QLabel;
class QLineEdit;
class QListView;
class QResizeEvent;
class RowListModel;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

// "Due Report": open dues per fee name, the students who owe under the
// filters with one student's open bills, and the bulk table of due notices.
// Reads only. UI thread only.
class DueReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit DueReportScreen(QWidget *parent = nullptr);
    explicit DueReportScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    DueReportController *controller() const { return m_controller; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildAnalyticsTab();
    void showLists();
    void showFilters();
    void showData();
    void showLoading(bool loading);
    // The category totals: a card each, caption over amount, or on a short
    // window a slim line each.
    void showCards();
    void showLedger();
    // Marks the chosen debtor in the list (a reload keeps the choice).
    void selectDebtor();
    void navigateToDetails(const QVariantMap &row);
    void navigateToTableAndSelect(const QVariantMap &row);

    DatabaseHelper &m_db;
    DueReportController *m_controller = nullptr;
    MessageBar *m_messages = nullptr;
    QTabWidget *m_tabs = nullptr;
    BarFlowLayout *m_cards = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_section = nullptr;
    QComboBox *m_status = nullptr;
    QLineEdit *m_search = nullptr;
    QListView *m_list = nullptr;
    RowListModel *m_debtors = nullptr;
    QStackedWidget *m_ledgerStack = nullptr;
    QLabel *m_ledgerName = nullptr;
    QLabel *m_ledgerLine = nullptr;
    QGridLayout *m_ledgerRows = nullptr;
    QLabel *m_ledgerTotal = nullptr;
    DueTableView *m_table = nullptr;
    quint64 m_ledgerGeneration = 0;
    QVBoxLayout *m_pageColumn = nullptr;
    QVBoxLayout *m_tabColumn = nullptr;
    BarFlowLayout *m_filters = nullptr;
    bool m_slim = false;
};

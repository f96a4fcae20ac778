#pragma once

#include <QHash>
#include <QWidget>

#include "core/utils/NepaliDateTime.h"

class DatabaseHelper;
class DataExportComponent;
class FinanceReportController;
class MessageBar;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

// "Finance Manager": the income-and-expenditure statement for a span of
// Bikram Sambat months in six panes with its export, and the other-income
// ledger as the second tab. UI thread only.
class IncomeExpenditureScreen : public QWidget {
    Q_OBJECT
public:
    explicit IncomeExpenditureScreen(QWidget *parent = nullptr);
    explicit IncomeExpenditureScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    FinanceReportController *controller() const { return m_controller; }
    DataExportComponent *exportBar() const { return m_export; }

    // The month boxes' picks (the buttons open the month dialog first). The
    // start is midnight of the month's first day, the end noon of its last.
    void pickStartMonth(const NepaliDateTime &month);
    void pickEndMonth(const NepaliDateTime &month);

private:
    QWidget *makeStatementTab();
    QWidget *makePanes();
    QWidget *makePane(const QString &title, QWidget **body);
    void addLine(QVBoxLayout *layout, const QString &name, const QString &tag, const QString &key,
                 const QString &colour, bool total);
    void refresh();
    void rebuildBreakdown(double totalExpense);

    FinanceReportController *m_controller = nullptr;
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_endButton = nullptr;
    DataExportComponent *m_export = nullptr;
    MessageBar *m_messages = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_breakdown = nullptr;
    QHash<QString, QLabel *> m_amounts;
};

#pragma once

#include <QWidget>

class DatabaseHelper;
class PayrollProcessorView;
class QStackedWidget;
class QTabBar;
class StaffLedgerController;
class StaffStatementView;

// The payroll page ("staff_ledger"): one controller shared by the
// "Monthly Processor" and "Individual Ledger" tabs. UI thread only.
class StaffLedgerScreen : public QWidget {
    Q_OBJECT
public:
    explicit StaffLedgerScreen(QWidget *parent = nullptr);
    explicit StaffLedgerScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    StaffLedgerController *controller() const { return m_controller; }

private:
    void selectTab(int index);

    StaffLedgerController *m_controller = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
};

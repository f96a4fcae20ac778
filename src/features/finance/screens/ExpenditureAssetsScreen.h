#pragma once

#include <functional>

#include <QList>
#include <QWidget>

class DatabaseHelper;
class QPushButton;
class QStackedWidget;
class QTabBar;

// The accounts workspace: the expense log, the asset registry and the
// category setup as tabs, with "Record Expense" while the log is shown. A
// tab's screen is made when the tab is first shown. UI thread only.
class ExpenditureAssetsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpenditureAssetsScreen(std::function<void()> onRecordExpense, QWidget *parent = nullptr);
    ExpenditureAssetsScreen(DatabaseHelper &db, std::function<void()> onRecordExpense, QWidget *parent = nullptr);

private:
    void selectTab(int index);

    std::function<void()> m_onRecordExpense;
    // Each tab's maker until the tab is first shown.
    QList<std::function<QWidget *()>> m_unmade;
    QPushButton *m_record = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
};

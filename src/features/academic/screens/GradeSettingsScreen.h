#pragma once

#include <QWidget>

class DatabaseHelper;
class QLabel;
class QTabBar;
class QVBoxLayout;

// The "grade_settings" page: four tabs over the per-class settings of
// results. A tab's page is built each time its tab is shown and dropped when
// another is, so unsaved changes on it are dropped too. UI thread only.
class GradeSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit GradeSettingsScreen(QWidget *parent = nullptr);
    explicit GradeSettingsScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    QWidget *currentPage() const { return m_page; }
    QTabBar *tabs() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showTab(int index);

    DatabaseHelper &m_db;
    QLabel *m_title = nullptr;
    QTabBar *m_tabs = nullptr;
    QVBoxLayout *m_area = nullptr;
    QWidget *m_page = nullptr;
};

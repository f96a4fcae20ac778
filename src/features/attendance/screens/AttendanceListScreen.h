#pragma once

#include <functional>

#include <QWidget>

#include "core/utils/NepaliDateTime.h"

class AttendanceListController;
class DataListComponent;
class DatabaseHelper;
class FilterFold;
class MessageBar;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RowWindowModel;
struct AttendanceKind;

// "Attendance Management" ("student_attendance") and "Staff Attendance
// Management" ("staff_attendance"): the day's statuses of a selection, with
// search, status chips and paging on the shared list component; opens the
// marking page. The kind holds everything the two pages differ in. On a
// short window the selection boxes and chips fold behind a "Filters" button
// so that a page of rows stays in view. UI thread only.
class AttendanceListScreen : public QWidget {
    Q_OBJECT
public:
    using MarkCallback = std::function<void(const QString &first, const QString &second, const NepaliDateTime &day)>;

    AttendanceListScreen(DatabaseHelper &db, const AttendanceKind &kind, MarkCallback onMark,
                         QWidget *parent = nullptr);

    AttendanceListController *controller() const { return m_controller; }

private:
    QWidget *header(QWidget *parent);
    void refresh();
    void openBulkDialog();

    MarkCallback m_onMark;
    AttendanceListController *m_controller = nullptr;
    QStackedWidget *m_pageStack = nullptr;
    QLabel *m_subtitle = nullptr;
    RowWindowModel *m_model = nullptr;
    DataListComponent *m_list = nullptr;
    QComboBox *m_first = nullptr;
    QComboBox *m_second = nullptr;
    QPushButton *m_date = nullptr;
    FilterFold *m_filtersToggle = nullptr;
    MessageBar *m_messages = nullptr;
};

#pragma once

#include <functional>

#include <QWidget>

#include "core/utils/NepaliDateTime.h"

class AttendanceTableModel;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class StaffAttendanceListController;
namespace AttendanceWidgets {
class Footer;
}

// "Staff Attendance Management" ("staff_attendance"): the one record of a
// staff type, shift and day, with search, status chips and paging; opens
// the marking page. UI thread only.
class StaffAttendanceListScreen : public QWidget {
    Q_OBJECT
public:
    using MarkCallback = std::function<void(const QString &type, const QString &shift, const NepaliDateTime &day)>;

    StaffAttendanceListScreen(DatabaseHelper &db, MarkCallback onMark, QWidget *parent = nullptr);

    StaffAttendanceListController *controller() const { return m_controller; }

private:
    void refresh();

    MarkCallback m_onMark;
    StaffAttendanceListController *m_controller = nullptr;
    QLabel *m_subtitle = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_shift = nullptr;
    QPushButton *m_date = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_tableStack = nullptr;
    QTableView *m_view = nullptr;
    AttendanceTableModel *m_model = nullptr;
    AttendanceWidgets::Footer *m_footer = nullptr;
    MessageBar *m_messages = nullptr;
};

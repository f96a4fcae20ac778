#pragma once

#include <functional>

#include <QWidget>

#include "core/utils/NepaliDateTime.h"

class AttendanceTableModel;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class StaffAttendanceMarkController;
namespace AttendanceWidgets {
class Footer;
}

// "Mark Staff Attendance" ("mark_staff_attendance"): the staff of a type and
// shift marked for one BS day and submitted as one record; back to the list
// 400 ms after a successful save. UI thread only.
class StaffAttendanceMarkScreen : public QWidget {
    Q_OBJECT
public:
    StaffAttendanceMarkScreen(DatabaseHelper &db, const QString &staffType, const QString &shift,
                              const NepaliDateTime &day, std::function<void()> onDone, QWidget *parent = nullptr);

    StaffAttendanceMarkController *controller() const { return m_controller; }

private:
    void refresh();
    void showCounts();

    std::function<void()> m_onDone;
    StaffAttendanceMarkController *m_controller = nullptr;
    QPushButton *m_submit = nullptr;
    QStackedWidget *m_stack = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_shift = nullptr;
    QPushButton *m_date = nullptr;
    QList<QLabel *> m_counts;
    AttendanceTableModel *m_model = nullptr;
    AttendanceWidgets::Footer *m_footer = nullptr;
    MessageBar *m_messages = nullptr;
};

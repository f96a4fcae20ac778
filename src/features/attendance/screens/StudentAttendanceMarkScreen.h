#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "core/utils/NepaliDateTime.h"

class AttendanceTableModel;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class StudentAttendanceMarkController;
namespace AttendanceWidgets {
class Footer;
}

// "Mark Attendance" ("mark_attendance"): the students of a class and section
// (or a whole class, or the school) marked for one day and submitted; back
// to the list 400 ms after a successful save. UI thread only.
class StudentAttendanceMarkScreen : public QWidget {
    Q_OBJECT
public:
    StudentAttendanceMarkScreen(DatabaseHelper &db, const QString &grade, const QString &section,
                                const NepaliDateTime &day, std::function<void()> onDone, QWidget *parent = nullptr);

    StudentAttendanceMarkController *controller() const { return m_controller; }

private:
    void refresh();
    void showCounts();

    std::function<void()> m_onDone;
    StudentAttendanceMarkController *m_controller = nullptr;
    QPushButton *m_submit = nullptr;
    QStackedWidget *m_stack = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_section = nullptr;
    QPushButton *m_date = nullptr;
    QList<QLabel *> m_counts;
    AttendanceTableModel *m_model = nullptr;
    AttendanceWidgets::Footer *m_footer = nullptr;
    MessageBar *m_messages = nullptr;
};

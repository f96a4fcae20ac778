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
class StudentAttendanceListController;
namespace AttendanceWidgets {
class Footer;
}

// "Attendance Management" ("student_attendance"): the day's statuses of a
// class and section, of a whole class or of the school, with search, status
// chips and paging; opens the marking page. UI thread only.
class StudentAttendanceListScreen : public QWidget {
    Q_OBJECT
public:
    using MarkCallback = std::function<void(const QString &grade, const QString &section, const NepaliDateTime &day)>;

    StudentAttendanceListScreen(DatabaseHelper &db, MarkCallback onMark, QWidget *parent = nullptr);

    StudentAttendanceListController *controller() const { return m_controller; }

private:
    void refresh();
    void openBulkDialog();

    MarkCallback m_onMark;
    StudentAttendanceListController *m_controller = nullptr;
    QStackedWidget *m_pageStack = nullptr;
    QLabel *m_subtitle = nullptr;
    QComboBox *m_class = nullptr;
    QComboBox *m_section = nullptr;
    QPushButton *m_date = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_tableStack = nullptr;
    AttendanceTableModel *m_model = nullptr;
    AttendanceWidgets::Footer *m_footer = nullptr;
    MessageBar *m_messages = nullptr;
};

#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "core/utils/NepaliDateTime.h"

class AttendanceMarkController;
class AttendanceTableModel;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
struct AttendanceKind;
namespace AttendanceWidgets {
class Footer;
}

// "Mark Attendance" ("mark_attendance") and "Mark Staff Attendance"
// ("mark_staff_attendance"): the people of a selection marked for one day and
// submitted; back to the list 400 ms after a successful save. The kind holds
// everything the two pages differ in. UI thread only.
class AttendanceMarkScreen : public QWidget {
    Q_OBJECT
public:
    AttendanceMarkScreen(DatabaseHelper &db, const AttendanceKind &kind, const QString &first, const QString &second,
                         const NepaliDateTime &day, std::function<void()> onDone, QWidget *parent = nullptr);

    AttendanceMarkController *controller() const { return m_controller; }

private:
    QWidget *titleBar(const QString &title);
    void refresh();
    void showCounts();

    std::function<void()> m_onDone;
    AttendanceMarkController *m_controller = nullptr;
    QPushButton *m_submit = nullptr;
    QStackedWidget *m_stack = nullptr;
    QComboBox *m_first = nullptr;
    QComboBox *m_second = nullptr;
    QPushButton *m_date = nullptr;
    QList<QLabel *> m_counts;
    AttendanceTableModel *m_model = nullptr;
    AttendanceWidgets::Footer *m_footer = nullptr;
    MessageBar *m_messages = nullptr;
};

#pragma once

#include <QWidget>

class DataExportComponent;
class DatabaseHelper;
class GradeSubjectController;
class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

// The "GRADES" tab: the subjects linked to each class with their type and
// evaluation, edited in the rows and saved together. UI thread only.
class GradeSubjectConfigView : public QWidget {
    Q_OBJECT
public:
    explicit GradeSubjectConfigView(DatabaseHelper &db, QWidget *parent = nullptr);

    GradeSubjectController *controller() const { return m_controller; }

private:
    void refresh();
    void refreshClassChoices();
    void fillTable();
    void save();

    GradeSubjectController *m_controller = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_evaluation = nullptr;
    QLineEdit *m_search = nullptr;
    DataExportComponent *m_export = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_showing = nullptr;
    QComboBox *m_rows = nullptr;
    QToolButton *m_previous = nullptr;
    QLabel *m_pageNumber = nullptr;
    QToolButton *m_next = nullptr;
    QPushButton *m_save = nullptr;
    MessageBar *m_messages = nullptr;
    bool m_saving = false;
};

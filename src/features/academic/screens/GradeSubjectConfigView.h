#pragma once

#include <QWidget>

class DataListComponent;
class DatabaseHelper;
class GradeSubjectController;
class MessageBar;
class QComboBox;
class QPushButton;

// The "GRADES" tab: the subjects linked to each class with their type and
// evaluation, edited in the rows and saved together; the controller filters
// and pages. UI thread only.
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
    DataListComponent *m_list = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_evaluation = nullptr;
    QPushButton *m_save = nullptr;
    MessageBar *m_messages = nullptr;
    bool m_saving = false;
};

#pragma once

#include <QStringList>
#include <QWidget>

class DataListComponent;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class ScholarshipController;
class ScholarshipTableModel;

// "Scholarship Management": a class's students with their standing discount
// on one fee category, edited row by row and saved all at once. UI thread only.
class ScholarshipScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScholarshipScreen(QWidget *parent = nullptr);
    explicit ScholarshipScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    ScholarshipController *controller() const { return m_controller; }

private:
    void showMetadata();
    void showLoading(bool loading);
    // The list's state, footer and bars; the rows stay as they are.
    void showState();
    // The state and the current page's rows, drawn again.
    void showPage();
    void pickDate(int pageRow);
    void pickGlobalDate();
    void refreshGlobalButton();
    void openHistory(int pageRow);

    DatabaseHelper &m_db;
    ScholarshipController *m_controller = nullptr;
    MessageBar *m_messages = nullptr;
    QPushButton *m_globalButton = nullptr;
    DataListComponent *m_list = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_class = nullptr;
    QComboBox *m_section = nullptr;
    QComboBox *m_category = nullptr;
    ScholarshipTableModel *m_model = nullptr;
    QTableView *m_table = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_saveButton = nullptr;
};

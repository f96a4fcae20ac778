#pragma once

#include <QWidget>

class ClassSubjectSetupScreen;
class DataExportComponent;
class DatabaseHelper;
class MessageBar;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class SubjectListController;

// "Subject Management": the Library tab (search, paging, export, add, edit,
// delete) and the Assignments tab. UI thread only.
class SubjectListScreen : public QWidget {
    Q_OBJECT
public:
    explicit SubjectListScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    SubjectListController *controller() const { return m_controller; }
    ClassSubjectSetupScreen *assignments() const { return m_assignments; }
    int rowsPerPage() const { return m_rowsPerPage; }
    void confirmDelete(const QString &id, const QString &name);
    void openSubject(const std::optional<QVariantMap> &subject);

private:
    void refresh();

    DatabaseHelper &m_db;
    SubjectListController *m_controller = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_search = nullptr;
    DataExportComponent *m_export = nullptr;
    QLabel *m_total = nullptr;
    QTableWidget *m_table = nullptr;
    QComboBox *m_pageSize = nullptr;
    QLabel *m_pageLabel = nullptr;
    QPushButton *m_prev = nullptr;
    QPushButton *m_next = nullptr;
    MessageBar *m_messages = nullptr;
    ClassSubjectSetupScreen *m_assignments = nullptr;
    int m_rowsPerPage = 15;
    int m_page = 0;
};

/*
 * Declares a page that keeps no subject data of its own: it asks its controller, and refresh()
 * redraws from the answers.
 */
#pragma once

#include <QWidget>

class ClassSubjectSetupScreen;
class DataListComponent;
class DatabaseHelper;
class MessageBar;
class QLabel;
class QTabWidget;
class SubjectListController;

// "Subject Management": the Library tab (search, paging, export, add, edit,
// delete) and the Assignments tab. UI thread only.
class SubjectListScreen : public QWidget {
    Q_OBJECT
public:
    explicit SubjectListScreen(DatabaseHelper &db, QWidget *parent = nullptr);

    SubjectListController *controller() const { return m_controller; }
    ClassSubjectSetupScreen *assignments() const { return m_assignments; }
    void confirmDelete(const QString &id, const QString &name);
    // Without a value the modal adds a subject; with a row it edits that one.
    void openSubject(const std::optional<QVariantMap> &subject);

private:
    void refresh();

    // Held by reference, so the helper must outlive the screen.
    DatabaseHelper &m_db;
    SubjectListController *m_controller = nullptr;
    QTabWidget *m_tabs = nullptr;
    DataListComponent *m_list = nullptr;
    QLabel *m_total = nullptr;
    MessageBar *m_messages = nullptr;
    ClassSubjectSetupScreen *m_assignments = nullptr;
};

/*
 * Declares the admission form widget, which keeps its entered values in a
 * StudentRegistrationController and its display in the pointers below. The build methods run once
 * and fill those pointers; the refresh methods can run again at any time after that and only copy
 * controller state into them. Whether the screen edits or admits depends on m_student alone.
 */
#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "features/students/controllers/StudentRegistrationController.h"
#include "features/students/models/StudentModel.h"

class DatabaseHelper;
class MessageBar;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The admission form, for a new admission or an edit, with the guardian
// search and the "RECENTLY ADDED" panel. UI thread only.
class StudentRegistrationScreen : public QWidget {
    Q_OBJECT
public:
    // An empty student starts a new admission; a filled one is edited. onSaved may be empty and
    // runs after a successful save.
    StudentRegistrationScreen(DatabaseHelper &db, std::optional<StudentModel> student, std::function<void()> onSaved,
                              QWidget *parent = nullptr);

    StudentRegistrationController *controller() const { return m_con; }
    bool isSidebarOpen() const { return m_sidebarOpen; }

private:
    void buildUi();
    QWidget *buildForm();
    QWidget *buildSidebar();
    QLineEdit *textField(const QString &field, const QString &objectName);
    QFrame *mediaCard(bool document);
    void refresh();
    void refreshChoices();
    void refreshBanner();
    void refreshMedia();
    void refreshSidebar();
    void openParentSearch();
    void pickDob();
    void pickFile(bool document);
    void save();

    // Held by reference and used again for the parent search, so the database has to outlive the
    // screen.
    DatabaseHelper &m_db;
    std::optional<StudentModel> m_student;
    std::function<void()> m_onSaved;
    // A child of the screen, which deletes it.
    StudentRegistrationController *m_con = nullptr;
    bool m_sidebarOpen = true;
    // True while refresh() runs; the combo handlers that check it then ignore their signals.
    bool m_refreshing = false;

    QFrame *m_banner = nullptr;
    QLabel *m_bannerTitle = nullptr;
    QLabel *m_bannerLine = nullptr;
    QPushButton *m_bannerButton = nullptr;
    QLabel *m_firstNameError = nullptr;
    QComboBox *m_gender = nullptr;
    QPushButton *m_dob = nullptr;
    QStackedWidget *m_gradeStack = nullptr;
    QComboBox *m_grade = nullptr;
    QStackedWidget *m_sectionStack = nullptr;
    QComboBox *m_section = nullptr;
    QComboBox *m_busStop = nullptr;
    QFrame *m_photoCard = nullptr;
    QFrame *m_documentCard = nullptr;
    QPushButton *m_saveButton = nullptr;
    QWidget *m_sidebar = nullptr;
    QToolButton *m_sidebarToggle = nullptr;
    QWidget *m_sidebarBody = nullptr;
    QVBoxLayout *m_recentList = nullptr;
    MessageBar *m_messageBar = nullptr;
};

/*
 * Declares a form widget that registers or edits one employee, and the side strip that lists
 * recent staff. The optional StaffModel passed at construction decides the mode and stays in
 * m_staff. Picked choices and dates are held in optional members, so "not chosen" differs from any
 * real value, while typed text sits in the line edits. The strip receives its toggle callback
 * once, at construction, and its contents through each render() call.
 */
#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QWidget>

#include "features/staff/models/StaffModel.h"
#include "features/students/screens/RecentSidebar.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class DatabaseHelper;
class MessageBar;
// The screen holds only a pointer to the sidebar, so this declaration is enough and the class
// itself can follow below.
class StaffRegSidebar;

// The staff form ("staff_reg"): registers an employee or edits one, with the
// recently-added panel on the right. The save button gives way to a progress
// indicator while a save runs, so one press stores one record. UI thread only.
class StaffRegistrationScreen : public QWidget {
    Q_OBJECT
public:
    // Takes no database handle, yet m_db is a reference that every constructor must bind, so this
    // overload has to obtain one itself.
    StaffRegistrationScreen(std::optional<StaffModel> staff, std::function<void()> onSaved, QWidget *parent = nullptr);
    StaffRegistrationScreen(DatabaseHelper &db, std::optional<StaffModel> staff, std::function<void()> onSaved,
                            QWidget *parent = nullptr);

    // The mode follows from m_staff alone: std::nullopt means a new registration, a value means
    // that employee is being edited.
    bool isEditing() const { return m_staff.has_value(); }
    bool isSaving() const { return m_saving; }

signals:
    // After every save attempt, once the saving flag is off again.
    void saveFinished(bool ok);

private:
    // Pairs a combo box with a copy of an optional choice. The copy is independent of the m_...
    // member it came from, so later changes to that member do not reach it.
    struct Choice {
        QComboBox *combo = nullptr;
        std::optional<QString> held;
    };

    void loadRecent();
    void loadChoices();
    void fill(const StaffModel &s);
    void save();
    void saveFailed(const QString &text);
    void setSaving(bool saving);
    void resetForm();
    void refreshSections();
    // Takes the optional by reference, so one method can serve both m_dob with m_dobButton and
    // m_joined with m_joinedButton.
    void pickDate(std::optional<QDate> &held, QPushButton *button);
    void showDate(const std::optional<QDate> &held, QPushButton *button);
    void pickFile(bool photo);
    void showTile(bool photo);
    void toggleSidebar();
    // `held` is a non-const reference: pass the member itself, not a temporary, so that a choice
    // can be written back to it.
    QComboBox *choice(const QString &name, const QStringList &options, std::optional<QString> &held);
    // Const, so building a record cannot alter the form. The caller supplies the id, which lets
    // new and existing employees share this method.
    StaffModel buildRecord(const QString &id) const;

    // Not owned: the database helper must outlive the screen.
    DatabaseHelper &m_db;
    std::optional<StaffModel> m_staff;
    std::function<void()> m_onSaved;
    bool m_saving = false;
    bool m_expanded = true;
    QList<StaffModel> m_recent;

    // Staff type and shift start with a value; the choices below start empty, meaning nothing has
    // been chosen yet.
    std::optional<QString> m_staffType = QStringLiteral("Teaching");
    std::optional<QString> m_shift = QStringLiteral("Day");
    std::optional<QString> m_gender;
    std::optional<QString> m_bloodGroup;
    std::optional<QString> m_teachingLevel;
    std::optional<QString> m_assignedGrade;
    std::optional<QString> m_assignedSection;
    std::optional<QDate> m_dob;
    std::optional<QDate> m_joined;
    QString m_address;
    QString m_nationality = QStringLiteral("Nepali");
    QString m_rank;
    QString m_pickedPhoto;
    QString m_pickedDocument;

    QLineEdit *m_staffNo = nullptr;
    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_lastName = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_caste = nullptr;
    QLineEdit *m_disability = nullptr;
    QLineEdit *m_motherTongue = nullptr;
    QLineEdit *m_citizenship = nullptr;
    QLineEdit *m_pan = nullptr;
    QLineEdit *m_father = nullptr;
    QLineEdit *m_mother = nullptr;
    QLineEdit *m_salary = nullptr;
    QLineEdit *m_designation = nullptr;
    QLineEdit *m_majorSubject = nullptr;
    QLineEdit *m_teachingLanguage = nullptr;
    QComboBox *m_staffTypeCombo = nullptr;
    QComboBox *m_shiftCombo = nullptr;
    QComboBox *m_genderCombo = nullptr;
    QComboBox *m_bloodCombo = nullptr;
    QComboBox *m_levelCombo = nullptr;
    QComboBox *m_gradeCombo = nullptr;
    QComboBox *m_sectionCombo = nullptr;
    QPushButton *m_dobButton = nullptr;
    QPushButton *m_joinedButton = nullptr;
    QToolButton *m_photoTile = nullptr;
    QToolButton *m_documentTile = nullptr;
    QCheckBox *m_classTeacher = nullptr;
    QWidget *m_teachingSection = nullptr;
    QWidget *m_classRow = nullptr;
    QPushButton *m_admin = nullptr;
    QPushButton *m_accountant = nullptr;
    QPushButton *m_manager = nullptr;
    QPushButton *m_hod = nullptr;
    // Each entry ties a line edit to one label, so the required fields can be handled in a loop.
    QList<QPair<QLineEdit *, QLabel *>> m_required;
    QPushButton *m_save = nullptr;
    QProgressBar *m_progress = nullptr;
    StaffRegSidebar *m_sidebar = nullptr;
    MessageBar *m_messages = nullptr;
};

// The "RECENTLY ADDED" strip. It keeps no state: the form hands it the
// expanded flag, the toggle and the recent staff. UI thread only.
class StaffRegSidebar : public RecentSidebar {
    Q_OBJECT
public:
    explicit StaffRegSidebar(std::function<void()> onToggle, QWidget *parent = nullptr);
    void render(bool expanded, const QList<StaffModel> &recent);

private:
    std::function<void()> m_onToggle;
    // Starts true, the same as the form's m_expanded, so both sides begin in the expanded state.
    bool m_shownExpanded = true;
};

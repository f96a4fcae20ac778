/*
 * Declares the family form and the sidebar it owns a pointer to. The form pushes recent families
 * into the sidebar, which never calls back into the form.
 */
#pragma once

#include <functional>
#include <optional>

#include <QWidget>

#include "features/parents/models/ParentModel.h"
#include "features/students/screens/RecentSidebar.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class MessageBar;
class ParentRegSidebar;

// The family form ("parent_reg"): registers a family or edits one, with the
// recent-families panel on the right. UI thread only.
class ParentRegistrationScreen : public QWidget {
    Q_OBJECT
public:
    ParentRegistrationScreen(std::optional<ParentModel> parent, std::function<void()> onSaved,
                             QWidget *parent_ = nullptr);

    // The mode follows from whether a family was passed in, and a successful registration does not
    // change it.
    bool isEditing() const { return m_parent.has_value(); }

private:
    void loadRecent();
    void save();

    std::optional<ParentModel> m_parent;
    // May be empty; save() tests it before calling, and calls it only after a successful write.
    std::function<void()> m_onSaved;
    QLineEdit *m_father = nullptr;
    QLineEdit *m_mother = nullptr;
    QLineEdit *m_guardian = nullptr;
    QLineEdit *m_phone = nullptr;
    QLabel *m_phoneError = nullptr;
    QLineEdit *m_email = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QPushButton *m_save = nullptr;
    ParentRegSidebar *m_sidebar = nullptr;
    MessageBar *m_messages = nullptr;
};

// The collapsible "RECENT FAMILIES" panel. UI thread only.
class ParentRegSidebar : public RecentSidebar {
    Q_OBJECT
public:
    explicit ParentRegSidebar(QWidget *parent = nullptr);
    void setRecentParents(const QList<ParentModel> &parents);
    bool isExpanded() const { return m_expanded; }
    void toggle();

private:
    void rebuild();

    bool m_expanded = true;
    // A stored copy, so that toggling the panel can redraw the tiles without another database
    // read.
    QList<ParentModel> m_recent;
};

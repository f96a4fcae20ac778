#pragma once

#include <QDialog>
#include <QVariant>

#include "features/settings/models/UserModel.h"

class QLabel;
class QVBoxLayout;
class QWidget;
class SettingsController;

// The permission editor of one user: sections on the left, their switches on
// the right. Every switch changes the page's user list at once; "Discard"
// puts the user's map back as it was when the editor opened. UI thread only.
class PermissionModal : public QDialog {
    Q_OBJECT
public:
    PermissionModal(const UserModel &target, SettingsController &settings, QWidget *parent);

    void selectSection(int index);
    // "Discard" (and Escape): the user's map and is_synced go back as opened.
    void reject() override;

private:
    void redraw();
    UserModel current() const;

    SettingsController &m_settings;
    UserModel m_target;
    QVariant m_openedPermissions;
    QVariant m_openedSynced;
    int m_section = 0;
    QList<QWidget *> m_sectionButtons;
    QWidget *m_bulkButtons = nullptr;
    QLabel *m_sectionTitle = nullptr;
    QWidget *m_sectionSwitchBox = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
};

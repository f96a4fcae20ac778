#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTableWidget;
class SettingsController;

// The "ACCESS" tab: every user with role and e-mail, a search, and the
// permission editor for the users the viewer may manage. UI thread only.
class UserAccessTab : public QWidget {
    Q_OBJECT
public:
    UserAccessTab(SettingsController &settings, const QString &viewerRole, QWidget *parent = nullptr);

    // Opens the editor for a user (without blocking); nothing for a user the
    // viewer may not manage.
    void openEditor(const QString &userId);

private:
    void refresh();

    SettingsController &m_settings;
    QString m_viewerRole;
    QLineEdit *m_search = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_empty = nullptr;
    bool m_editorOpen = false;
};

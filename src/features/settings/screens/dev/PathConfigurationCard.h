#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QLineEdit;
class SettingsController;

// The media root field and the school logo. Both change only the settings
// page's edit copy; the page's save writes them and applies the folder.
// UI thread only.
class PathConfigurationCard : public QFrame {
    Q_OBJECT
public:
    PathConfigurationCard(SettingsController &controller, const QString &mediaRoot, QWidget *parent = nullptr);

    QLineEdit *pathField() const { return m_path; }

signals:
    void mediaRootEdited(const QString &text);

private:
    void handleLogoUpload();
    void refreshLogo();

    SettingsController &m_controller;
    QLineEdit *m_path = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_draft = nullptr;
    QString m_shownLogo;
    bool m_logoShown = false;
};

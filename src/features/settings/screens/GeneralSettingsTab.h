#pragma once

#include <QWidget>

class QLabel;
class QAbstractButton;
class SettingsController;

// The "GENERAL" tab: the school's identity, the accent colour of generated
// documents and the document templates and score format. It edits only the
// settings page's working set and redraws when that changes. UI thread only.
class GeneralSettingsTab : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettingsTab(SettingsController &settings, QWidget *parent = nullptr);

    // The dialogs open without blocking, as children of this tab.
    void openColorDialog();
    void openTemplateDialog(const QString &docType);
    void openFormatDialog();
    void openDetails();

private:
    void refresh();
    void loadLogo();

    SettingsController &m_settings;
    QLabel *m_logo = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_address = nullptr;
    QLabel *m_scoreLine = nullptr;
    QList<QAbstractButton *> m_presets;
    QMap<QString, QLabel *> m_templateLines;
    QString m_logoShown;
    int m_logoRequest = 0;
};

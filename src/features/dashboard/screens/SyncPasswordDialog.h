#pragma once

#include <QDialog>

class QLineEdit;

// Asks the signed-in user's password before a sync started from an offline
// session. A click outside does not close it; Enter in the field submits.
// UI thread only.
class SyncPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit SyncPasswordDialog(QWidget *parent = nullptr);

    // The text typed so far, as every sign-in takes it (AuthWidgets::password);
    // meaningful once the dialog is accepted.
    QString password() const;

private:
    QLineEdit *m_password;
};

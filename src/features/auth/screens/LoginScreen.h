#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class AuthMessageBox;
class BusyButton;
class DatabaseHelper;

// The sign-in page: e-mail and password, handed to AuthService.login. Emits
// signedIn() on success (the application then replaces it with the main
// window) and otherwise shows the returned message. UI thread only.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(DatabaseHelper &db, const QString &initialMessage = {}, QWidget *parent = nullptr);

    bool isBusy() const;
    QString message() const;

signals:
    void signedIn();

private:
    void handleLogin();

    DatabaseHelper &m_db;
    QLineEdit *m_email;
    QLineEdit *m_password;
    AuthMessageBox *m_messageBox;
    BusyButton *m_loginButton;
};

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

    bool isBusy() const { return m_busy; }
    QString message() const;

signals:
    void signedIn();

private:
    void handleLogin();
    void setMessage(const QString &message);

    DatabaseHelper &m_db;
    bool m_busy = false;
    QLineEdit *m_email;
    QLineEdit *m_password;
    AuthMessageBox *m_messageBox;
    QWidget *m_messageGap;
    BusyButton *m_loginButton;
};

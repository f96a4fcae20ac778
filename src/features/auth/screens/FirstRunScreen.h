#pragma once

#include <QFuture>
#include <QList>
#include <QVariantMap>
#include <QWidget>

class QLabel;
class QLineEdit;
class AuthMessageBox;
class BusyButton;
class DatabaseHelper;

// The first screen of a new installation: signs in to the school's cloud
// account, fetches the school record and its document settings, and stores
// them in one transaction. Emits completed() once they are stored (the
// application then shows the login screen). Every failure leaves a message
// and the form ready for another try. UI thread only.
class FirstRunScreen : public QWidget {
    Q_OBJECT
public:
    // The sign-in waits for `cloudReady`: the cloud client's reading of its
    // stored session, which a new installation begins once this screen is shown.
    explicit FirstRunScreen(DatabaseHelper &db, QWidget *parent = nullptr);
    FirstRunScreen(DatabaseHelper &db, QFuture<void> cloudReady, QWidget *parent = nullptr);

    bool isBusy() const;
    QString message() const;
    QString status() const;

signals:
    void completed();

private:
    void start();
    void fetchSchool();
    void store(const QVariantMap &school, const QList<QVariantMap> &documentSettings);
    void setStatus(const QString &status);
    void failWith(const QString &message);
    void failWith(std::exception_ptr error, const QString &whatFailed);

    DatabaseHelper &m_db;
    QFuture<void> m_cloudReady;
    QLineEdit *m_email;
    QLineEdit *m_password;
    AuthMessageBox *m_messageBox;
    QLabel *m_status;
    int m_statusWidth = 0;
    BusyButton *m_connectButton;
};

#pragma once

#include <QObject>
#include <QVariantMap>

#include "features/students/models/StudentModel.h"

class DatabaseHelper;

// The chosen student's wallet on the fee collection page: its balance, its
// movements and new deposits. UI thread only.
class AdvanceController : public QObject {
    Q_OBJECT
public:
    explicit AdvanceController(DatabaseHelper &db, QObject *parent = nullptr);

    // The balance, then the movements, then one change. Answers for a student
    // other than the last one asked for are dropped.
    void fetchStudentBalance(const QString &studentId);
    void fetchCreditLogs(const QString &studentId);

    // A deposit for the student; depositFinished follows, after the balance
    // and movements were reloaded on success. Ignored while one runs.
    void processAdvanceDeposit(const QString &method, const QString &reference, const StudentModel &student,
                               double amount);

    double balance() const { return m_balance; }
    const QList<QVariantMap> &creditLogs() const { return m_logs; }
    bool isDepositing() const { return m_depositing; }

signals:
    void changed();
    void depositFinished(bool ok, const QString &message);

private:
    DatabaseHelper &m_db;
    QString m_studentId;
    double m_balance = 0.0;
    QList<QVariantMap> m_logs;
    bool m_depositing = false;
};

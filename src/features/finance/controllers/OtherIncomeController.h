#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

class DatabaseHelper;

// The other-revenue ledger's rows (every live income, newest first) and its
// save. changed() fires when a load or save starts and when it ends.
// UI thread only.
class OtherIncomeController : public QObject {
    Q_OBJECT
public:
    explicit OtherIncomeController(DatabaseHelper &db, QObject *parent = nullptr);

    const QList<QVariantMap> &incomes() const { return m_incomes; }
    bool isLoading() const { return m_loading; }
    // The six default categories, in their order, without duplicates.
    QStringList allCategorySuggestions() const;

    // Never fails: a failed read keeps the previous rows.
    QFuture<void> fetchIncomes();
    // Fails with the write's error, so the dialog can keep the user's entries;
    // the rows are reloaded only after a successful write.
    QFuture<void> saveIncome(const QString &category, const QDateTime &date, const QString &paymentMethod,
                             const QString &receivedFrom, const QString &referenceNo, double amount,
                             const QString &remarks);

signals:
    void changed();

private:
    void setLoading(bool loading);

    DatabaseHelper &m_db;
    QList<QVariantMap> m_incomes;
    bool m_loading = false;
    int m_busy = 0;
    quint64 m_generation = 0;
};

#pragma once

#include <optional>

#include <QDate>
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

    struct Filter {
        QString search;
        QString method = QStringLiteral("All");
        // Calendar days of income_date, both included; none means no limit.
        std::optional<QDate> from;
        std::optional<QDate> to;
    };
    // Loaded order kept. The method must match exactly; the text is looked
    // for, ignoring case, in the category, the payer and the reference.
    static QList<QVariantMap> filterIncomes(const QList<QVariantMap> &rows, const Filter &filter);
    // The filter over the loaded rows, worked off the UI thread.
    QFuture<QList<QVariantMap>> applyFilter(const Filter &filter) const;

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

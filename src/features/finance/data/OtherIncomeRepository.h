#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class SqlConnection;

// The SQL of `other_income`: income that does not come from student fees.
// Every read sees only the school's live rows; rows travel as column maps.
// Runs on the database worker; construct it inside a DatabaseHelper job.
// Errors reach the caller.
class OtherIncomeRepository {
public:
    // "INC-" and the id's last eight characters in capitals; formed for
    // display, never stored.
    static QString voucherNumber(const QString &id);
    // The categories the income dialog suggests, in their fixed order.
    static QStringList defaultCategories();
    // The typed texts of an income row, checked by every writer of the table
    // (the income dialog, asset and vehicle sales); AppError names the field.
    static void checkTexts(const QString &category, const QString &receivedFrom, const QString &referenceNo,
                           const QString &remarks);

    // The ledger page's filter.
    struct LedgerFilter {
        QString search;
        QString method = QStringLiteral("All");
        // Calendar days of income_date, both included; none means no limit.
        std::optional<QDate> from;
        std::optional<QDate> to;
    };

    explicit OtherIncomeRepository(SqlConnection &connection);

    // The ledger's rows under its filter, newest income date first (incomes
    // of one date in the order stored): the method matches exactly unless
    // "All"; the text is looked for, ignoring case, in the category, the
    // payer and the reference; a date that cannot be read is outside any
    // range. A window of them from `offset`.
    int countLedger(const LedgerFilter &filter);
    QList<QVariantMap> getLedgerRows(const LedgerFilter &filter, int limit, int offset);
    // The same rows in the same order, `limit` of them after the row whose
    // (income_date, rowid) is `after` (empty: from the first), which is left
    // at the last row read: a document's slices, each as cheap as the first.
    QList<QVariantMap> getLedgerRowsAfter(const LedgerFilter &filter, int limit, QVariantList &after);

    // Newest income date first.
    QList<QVariantMap> getAllOtherIncome();
    // One plain insert; empty texts stay empty, asset_id stays NULL.
    void addOtherIncome(const QString &category, const QDateTime &date, const QString &paymentMethod,
                        const QString &receivedFrom, const QString &referenceNo, double amount,
                        const QString &remarks);
    // `search` (as typed, so % and _ are wildcards) against category, payer
    // and reference; the range counts calendar days and applies only when
    // both ends are given. Newest income date first.
    QList<QVariantMap> searchOtherIncome(const std::optional<QDateTime> &from, const QString &search,
                                         const std::optional<QDateTime> &to);
    // {"count": int, "total": double} over exactly the rows of the search.
    QVariantMap getIncomeSummary(const std::optional<QDateTime> &from, const QString &search,
                                 const std::optional<QDateTime> &to);
    // Distinct non-null categories in the database's order.
    QStringList getDistinctCategories();

private:
    SqlConnection &m_db;
};

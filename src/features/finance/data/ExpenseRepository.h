#pragma once

#include <optional>
#include <string_view>

#include <QDate>
#include <QDateTime>
#include <QAnyStringView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/database/SqlRow.h"
#include "core/utils/Decimal.h"

class SqlConnection;

// The SQL of `expenses`. Expenses are written once and never edited; every
// read skips deleted rows, and list reads carry the joined `category_name`
// (a deleted category still gives its name). Runs on the database worker;
// construct it inside a DatabaseHelper job. Errors reach the caller.
class ExpenseRepository {
public:
    // Put at the very start of remarks; a row carries at most one.
    static QString staffMarker(const QString &staffId) { return QStringLiteral("[STAFF_ID: ") + staffId + QStringLiteral("] "); }
    static inline const QString kFixedAssetMarker = QStringLiteral("[FIXED_ASSET] ");

    // "EXP-" and the id's last eight characters in capitals; formed for
    // display, never stored.
    static QString voucherNumber(const QString &id);
    // A voided expense stays listed, marked, and counts in no total.
    static bool isVoid(const QVariantMap &row);
    static bool isVoid(const SqlRow &row);
    // The same test over a column of statuses, as SQL.
    static QString notVoidSql(const QString &statusColumn);
    // Money that left the school: every expense but the payroll's bookkeeping
    // rows (Accrual, salary owed; Adjustment, salary withheld), which stay
    // listed. A row without a method is not known to have left. Every total
    // of money spent counts by this rule: the log, the receipt centre, the
    // home chart and the income-and-expenditure statement.
    static bool leftTheSchool(const QVariant &paymentMethod);
    // The same rule over a column of payment methods, as SQL.
    static QString leftTheSchoolSql(const QString &methodColumn);
    // date(column) from `from` to `to` (each a "?" bound twice, in the order
    // from, to, from, to), read through an index on the column: date() of a
    // stamp lies at most a day from the day its text begins with.
    static QString datedBetweenSql(const QString &column);
    // The remarks as a reader sees them: without the fixed-asset marker.
    static QString shownRemarks(const QVariant &remarks);

    // The id every machine gives the default category of that name, so
    // offices seeding on their own agree on one row.
    static QString defaultCategoryId(const QString &name);
    // Name and description of the six default categories, in the order they
    // are inserted.
    static const QList<std::pair<QString, QString>> &defaultCategories();

    explicit ExpenseRepository(SqlConnection &connection);

    // Plain insert: an existing id fails on the primary key, an unknown
    // category on the foreign key. No customDate means now.
    void addExpense(const QString &categoryId, const QString &paidTo, const QString &paymentMethod,
                    const QString &referenceNo, const QString &remarks, double amount,
                    const std::optional<QString> &id = std::nullopt,
                    const std::optional<QDateTime> &customDate = std::nullopt);

    // The expense log's filter. It dates a row by when it was written
    // (`updated_at` as local wall time), the "to" day counting up to and
    // including the next midnight; the payee matches case aside.
    struct LogFilter {
        QString search;
        QString category = QStringLiteral("All");
        QString status = QStringLiteral("Active");
        std::optional<QDate> from;
        std::optional<QDate> to;
        // Every live expense: the log's "all loaded rows".
        static LogFilter everything();
    };
    struct LogSummary {
        qsizetype count = 0;
        // Money that left the school (leftTheSchool), "Void" rows left out.
        Decimal total;
    };
    LogSummary getLogSummary(const LogFilter &filter);
    // The matching rows, most recently written first, from `offset`; a
    // negative limit reads to the end.
    QList<SqlRow> getLogRows(const LogFilter &filter, int offset, int limit);
    // The same rows in the same order, `limit` of them after the row whose
    // (updated_at, rowid) is `after` (empty: from the first), which is left
    // at the last row read: a document's slices, each as cheap as the first.
    QList<SqlRow> getLogRowsAfter(const LogFilter &filter, int limit, QVariantList &after);
    // Category names of the live expenses, the most recently used first.
    QStringList getLogCategoryNames();
    // `search` (used as typed, so % and _ are wildcards) against category
    // name, payee and reference; the range counts calendar days and applies
    // only when both ends are given. Latest expense date first.
    QList<QVariantMap> searchExpenses(const std::optional<QDateTime> &from, const QString &search,
                                      const std::optional<QDateTime> &to);
    // {"count": int, "total": double} over the same filter.
    QVariantMap getExpenseSummary(const std::optional<QDateTime> &from, const QString &search,
                                  const std::optional<QDateTime> &to);
    // Each live name once.
    QStringList getExpenseCategories();
    // The school's live categories, one row per name (the lowest id of a
    // name, the same on every office), by name. Two offices can hold a name
    // under two ids; every read matches categories by name, so either serves.
    QList<QVariantMap> getCategoryRows();
    // Adds each default the school never had, under its name or its id
    // (deleted rows included), so a removed or renamed one stays as the school
    // left it. Call it inside a transaction: all of them or none.
    void seedDefaultCategories();
    // Dates as BS "yyyy-MM-dd"; a staff row is one whose trimmed payee equals
    // the trimmed name exactly.
    double getTotalStaffExpense(const QString &categoryName, const QString &fromBs, const QString &staffName,
                                const QString &toBs);
    // Earliest expense date first.
    QList<QVariantMap> getStaffTransactions(const QString &staffName);

    // Payroll reads and writes.
    // What a payee's salary rows and staff advances hold for each BS month
    // (yyyy * 100 + MM) of the range, placed as the salary debt places them
    // read at the range's last day (PayrollMath::salaryRowMonth); a row with
    // no range, and every advance, counts in its date's month when dated in
    // the range. Trimmed payee to month to money; `staffName` (trimmed) keeps
    // one payee, empty keeps all.
    struct StaffMonthMoney {
        double paid = 0.0;     // handed over under "Salaries": not Accrual or Adjustment
        double advances = 0.0; // under "Staff Advance"
        double accrued = 0.0;  // Accrual rows
        double withheld = 0.0; // Adjustment rows
        // A live row of the payee: `salary` under "Salaries", else a staff advance.
        void add(bool salary, QAnyStringView paymentMethod, double amount);
    };
    // Places a payee's rows in the months of a BS range as getStaffMonthMoney does.
    class StaffMonthPlacer {
    public:
        StaffMonthPlacer(const QString &fromBs, const QString &toBs);
        // The month of a "Salaries" row (`salary`) or of any other row (by
        // its date alone); 0 when it counts in none of the range's months.
        int month(bool salary, const QString &periodFrom, const QString &periodTo, const QString &expenseDate);
        // The same over UTF-8 texts, as a statement's columns give them.
        int month(bool salary, std::string_view periodFrom, std::string_view periodTo, std::string_view expenseDate);
        // The first day of the range's first month, a bound for the SQL's pick.
        const QString &monthStart() const { return m_monthStart; }
        const QString &fromDay() const { return m_fromDay; }
        const QString &toDay() const { return m_toDay; }

    private:
        int m_firstMonth = 0;
        QByteArray m_lastBs;
        QString m_monthStart;
        QString m_fromDay; // Gregorian
        QString m_toDay;
        QByteArray m_fromDayBytes;
        QByteArray m_toDayBytes;
        QHash<QByteArray, int> m_monthOfDay;
    };
    QHash<QString, QHash<int, StaffMonthMoney>> getStaffMonthMoney(const QString &fromBs, const QString &toBs,
                                                                   const QString &staffName = {});
    // One row of a payroll payment: the BS range it pays goes with it, so
    // every office counts it toward that range.
    void addPayrollExpense(const QString &categoryId, const QString &paidTo, const QString &paymentMethod,
                           const QString &referenceNo, const QString &remarks, double amount,
                           const QString &periodFromBs, const QString &periodToBs);
    // The id of the first category named exactly "Salaries", whatever its
    // school or deleted flag; created with its default id when there is none.
    QString getOrCreateSalariesCategoryId();

private:
    SqlConnection &m_db;
};

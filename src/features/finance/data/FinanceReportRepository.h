#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "core/utils/Decimal.h"

class SqlConnection;

// The income-and-expenditure statement of one period, summed from the money
// tables. Reads only. Runs on the database worker; construct it inside a
// DatabaseHelper job. Errors reach the caller, except those of the salary
// accrual, which counts as 0.
class FinanceReportRepository {
public:
    explicit FinanceReportRepository(SqlConnection &connection);

    // The summary's keys in the order the statement lists them.
    static const QStringList &summaryKeys();

    // end and start: "yyyy-MM-dd hh:mm:ss" (only the day counts), end first.
    // All figures are read inside one read transaction, so they describe one
    // state of the database. "expense_breakdown" is a list of
    // {"category", "total"} maps; every other value is a double.
    QVariantMap getFinancialSummary(const QString &end, const QString &start);

private:
    // What the payroll shows as net due, summed over every member and BS
    // month up to `lastDay` (Gregorian); the attendance part counts as 0 when
    // it cannot be read.
    double salaryDebt(QDate lastDay);
    // Fee income of the period; bounds as getFinancialSummary binds them.
    double feeIncomeOf(const QVariantList &bounds);
    // The settling's moves of the period, which count on their own day.
    Decimal settlingMovesOf(const QVariantList &bounds);

    SqlConnection &m_db;
};

// The statement's reads, in the order the summary makes them. Each binds
// ?1 the school key, ?2 the period's start and ?3 its end; the money reads
// take the Gregorian bounds, the accrual the Bikram Sambat days. Shared with
// the benchmark so both paths run the same SQL.
namespace FinanceReportSql {
const QString &openingFees();
// openingFees less the years before the day ahead of the start, summed by
// their stamps' text: what the running payment figures leave to the rows.
const QString &openingFeesBesideYears();
extern const QString kOpeningIncomeByMethod;
extern const QString kOpeningExpensesByMethod;
const QString &periodFees();
const QString &feeIncome();
const QString &settlingMoves();
const QString &periodPayments();
extern const QString kPeriodIncomeByMethod;
extern const QString kPeriodExpensesByMethod;
const QString &breakdown();
// The wallets without any movement; the others are read from their story.
extern const QString kWalletCredits;
extern const QString kAssetValue;
extern const QString kAcquisitions;
extern const QString kDisposals;
const QString &owedBeforeAndIn();
// The salary debt's reads: ?1 only, except the attendance read, whose ?3 is
// the last Bikram Sambat day.
extern const QString kSalaryStaff;
extern const QString kPresentByMonth;
// The same for one month, ?2 ("yyyy-MM"), up to ?3.
extern const QString kPresentInMonth;
extern const QString kSalaryPaidRows;
extern const QString kAdvanceRows;
} // namespace FinanceReportSql

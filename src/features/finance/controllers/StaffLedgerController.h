#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/utils/Decimal.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/staff/models/StaffModel.h"

class DatabaseHelper;

// One dated line of a staff member's salary account: "cr" what the school
// came to owe (an Accrual), "dr" what was settled (money handed over,
// Adjustment, advances).
struct StaffStatementRow {
    enum Kind {
        Earned,   // a month's earnings
        Deducted, // its absence cut
        Paid,     // money handed over: salary paid by any method, an advance
        Other,    // a row of no account, or what was paid beyond a month's due
    };
    QString date; // Gregorian "yyyy-MM-dd"
    QString desc;
    double cr = 0.0;
    double dr = 0.0;
    Kind kind = Other;
    bool booked = true; // false: worked out as the payroll page works it out, not yet in the books
};

// The statement's figures, in exact decimals.
struct StaffStatementTotals {
    Decimal earned;   // earnings, booked or not
    Decimal deducted; // absence cuts
    Decimal paid;     // money handed over
    Decimal net;      // every line's credit less its debit; Cr at 0 or more
};

// What the payroll page shows for one member over a range, from the last
// report run's figures.
struct PayrollFigures {
    int absences = 0;    // the hand-set count, else the run's, else 0
    double absenceCut = 0.0;
    double advances = 0.0;   // the range's staff advances
    double paidAmount = 0.0; // what was paid for the range's months, each row counted in one
    double netDue = 0.0;     // the sum of its months' dues, each never below 0; not rounded
    double payable = 0.0;    // the same to the paisa: the proposal, and the most a payment may be
    bool paid = false;       // money paid for the range and the net due below one rupee; never for a reversed range
    QString reason;          // why a row that is not paid has nothing to pay ("no attendance marked"); else empty
};

// The payroll: per-member absences, advances and salary already booked over
// a BS range with a proposed amount to pay; the payment booked as expense rows
// under "Salaries"; and one member's statement. Staff are tied to expenses by
// full name only. UI thread only; the database work runs on its worker.
class StaffLedgerController : public QObject {
    Q_OBJECT
public:
    explicit StaffLedgerController(DatabaseHelper &db, QObject *parent = nullptr);

    const QList<StaffModel> &allStaff() const { return m_allStaff; }
    const QList<StaffModel> &filteredStaff() const { return m_filteredStaff; }
    const QHash<QString, int> &absentDays() const { return m_absentDays; }
    const QHash<QString, int> &absenceExceptions() const { return m_absenceExceptions; }
    const QHash<QString, double> &advanceTotals() const { return m_advanceTotals; }
    // What each member was paid for the last run's range (see ExpenseRepository::getStaffMonthMoney).
    const QHash<QString, double> &paidTotals() const { return m_paidTotals; }
    const QHash<QString, QString> &payInputs() const { return m_payInputs; }
    const QList<StaffStatementRow> &statementRows() const { return m_statementRows; }
    bool isLoading() const { return m_pendingRuns > 0; }
    bool isReportGenerated() const { return m_reportGenerated; }
    bool isStatementLoading() const { return m_statementLoading; }

    // The school's live staff, whatever their status, most recently updated
    // first. Fails with the read's error.
    QFuture<void> init();
    // Name contains the query, any case; the query is not trimmed.
    void filterStaff(const QString &query);
    // Wins over the attendance count for every later run.
    void updateException(const QString &staffId, int days);
    // The page's typed amount; no notification, so the field keeps its focus.
    void setPayInput(const QString &staffId, const QString &text);

    // Every member of allStaff, read in one job. A range ending before it
    // starts is refused; a failed run changes no figure. Either way the
    // future carries the error.
    QFuture<void> generateReport(const NepaliDateTime &from, const NepaliDateTime &to);
    // Rows under "Salaries" for each BS month of the range, carrying that
    // month's part of it: Accrual (what the month earned, less what earlier
    // payments accrued), Adjustment (its absence cut, less what they
    // withheld) and Cash (the month's share of the amount: what it still
    // owes, oldest month first, the last month the rest); a row of nothing is
    // left out. All or none, each to the paisa; the category is created when
    // missing. Over one month the deduction is its cut; over several, each
    // month's absences are cut at its own rate. Refused when the amount is
    // above what the range owes, month by month, as the database holds it
    // then; rows already paid count in the month the debt counts them in.
    // Dates as BS "yyyy-MM-dd".
    QFuture<void> processPayment(int absentDays, const QString &fromText, const StaffModel &staff,
                                 const QString &toText, double deduction, double amount);
    // The member's account for each BS month from `from` to `to` (days,
    // both included), month by month: its rows (every row of the member's
    // name that counts in the month, as the payroll counts it), and what it
    // earned and withheld by the attendance but has not booked, marked so;
    // what was paid beyond a month's due is listed and not carried. The
    // balance is the payroll's net due of those months. A failed load leaves
    // no rows.
    QFuture<void> fetchStaffStatement(const StaffModel &staff, const NepaliDateTime &from, const NepaliDateTime &to);

    // Whole days from `from` to `to` plus one.
    static int rangeDays(const NepaliDateTime &from, const NepaliDateTime &to);
    int absencesUsed(const QString &staffId) const;
    // What the range owes, month by month, each month at its own rate.
    PayrollFigures figures(const StaffModel &staff, const NepaliDateTime &from, const NepaliDateTime &to) const;

    // One expense row as the statement lists it.
    static StaffStatementRow toStatementRow(const QVariantMap &expense);
    static StaffStatementTotals statementTotals(const QList<StaffStatementRow> &rows);

signals:
    void changed();

private:
    struct Report;
    QFuture<void> runReport(const NepaliDateTime &from, const NepaliDateTime &to);
    void applyReport(const Report &report);

    DatabaseHelper &m_db;
    QFuture<void> m_staffLoad; // a finished future until init() is called
    QList<StaffModel> m_allStaff;
    QList<StaffModel> m_filteredStaff;
    QHash<QString, int> m_absentDays;
    QHash<QString, int> m_absenceExceptions;
    QHash<QString, double> m_advanceTotals;
    QHash<QString, double> m_paidTotals;
    QHash<QString, bool> m_marked; // whether the last run's range holds any mark of the member
    QHash<QString, QHash<int, int>> m_absentByMonth; // the last run's absences by month of its range
    // The last run's money of each member by month (ExpenseRepository::getStaffMonthMoney).
    QHash<QString, QHash<int, ExpenseRepository::StaffMonthMoney>> m_monthMoney;
    QHash<QString, QString> m_payInputs;
    QList<StaffStatementRow> m_statementRows;
    int m_pendingRuns = 0;
    bool m_reportGenerated = false;
    bool m_statementLoading = false;
};

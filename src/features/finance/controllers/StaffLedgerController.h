#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/utils/Decimal.h"
#include "core/utils/NepaliDateTime.h"
#include "features/staff/models/StaffModel.h"

class DatabaseHelper;

// One dated line of a staff member's salary account: "cr" what the school
// came to owe (an Accrual), "dr" what was settled (Cash, Adjustment, advances).
struct StaffStatementRow {
    QString date; // Gregorian "yyyy-MM-dd"
    QString desc;
    double cr = 0.0;
    double dr = 0.0;
};

// The statement's three figures, in exact decimals: the "Credit (Earned)"
// column's sum, the "Debit (Paid)" column's sum, and the balance left.
struct StaffStatementTotals {
    Decimal earned;
    Decimal paid;
    Decimal net; // the opening balance plus earned less paid; Cr at 0 or more
};

// What the payroll page shows for one member over a range, from the last
// report run's figures.
struct PayrollFigures {
    int absences = 0;    // the hand-set count, else the run's, else 0
    double absenceCut = 0.0;
    double advances = 0.0;   // the range's staff advances
    double paidAmount = 0.0; // what was paid for the range, counted once
    double netDue = 0.0;     // never below 0, not capped, not rounded
    double payable = 0.0;    // the net due to the paisa, the most a payment may be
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
    // What each member was paid for the last run's range (see ExpenseRepository::getStaffPaidTotals).
    const QHash<QString, double> &paidTotals() const { return m_paidTotals; }
    const QHash<QString, QString> &payInputs() const { return m_payInputs; }
    const QList<StaffStatementRow> &statementRows() const { return m_statementRows; }
    // The balance carried from the rows before the statement's period (Cr above 0).
    double statementOpening() const { return m_statementOpening; }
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
    // above the member's net due for the range as the database holds it then.
    // Dates as BS "yyyy-MM-dd".
    QFuture<void> processPayment(int absentDays, const QString &fromText, const StaffModel &staff,
                                 const QString &toText, double deduction, double amount);
    // The name's rows dated from `from` to `to` (BS days, both included),
    // oldest first, and the balance of the rows before them; a failed load
    // leaves no rows.
    QFuture<void> fetchStaffStatement(const QString &staffName, const NepaliDateTime &from,
                                      const NepaliDateTime &to);

    // Days of the BS month of `day`.
    static int monthLength(const NepaliDateTime &day);
    // Whole days from `from` to `to` plus one.
    static int rangeDays(const NepaliDateTime &from, const NepaliDateTime &to);
    int absencesUsed(const QString &staffId) const;
    // Net due takes its month length from `to`'s month.
    PayrollFigures figures(const StaffModel &staff, const NepaliDateTime &from, const NepaliDateTime &to) const;

    static QList<StaffStatementRow> toStatementRows(const QList<QVariantMap> &expenses);
    static StaffStatementTotals statementTotals(const QList<StaffStatementRow> &rows, double opening);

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
    QHash<QString, QList<int>> m_absentByMonth; // the last run's absences in each month of its range
    QHash<QString, QString> m_payInputs;
    QList<StaffStatementRow> m_statementRows;
    double m_statementOpening = 0.0;
    int m_pendingRuns = 0;
    bool m_reportGenerated = false;
    bool m_statementLoading = false;
};

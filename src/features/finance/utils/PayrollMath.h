#pragma once

#include <string_view>

#include <QList>
#include <QString>

#include "core/utils/NepaliDateTime.h"

// The payroll's arithmetic, shared by the payroll page and the
// income-and-expenditure statement so the two agree on every member and month.
// Any thread.
namespace PayrollMath {

// The salary of `days` days of a month `monthLength` days long, multiplied
// before it is divided.
double earned(double basic, int days, int monthLength);
// What the absences withhold at the same daily rate.
double absenceCut(double basic, int absences, int monthLength);
// Earned less the absence cut, the range's staff advances and what was paid
// for the range; never below 0, not rounded.
double netDue(double basic, int days, int absences, int monthLength, double advances, double paid);
// What is owed to the paisa: earned and the cut each held to the paisa, as
// the payment's rows hold them, less advances and what was paid; never
// below 0. Paying it in full makes the rows add up to the earnings.
double owed(double earned, double cut, double advances, double paid);
// "paid": money was paid for the range and the exact net due is below one
// rupee. A row with nothing paid is never paid, whatever it owes.
inline bool isPaid(double paid, double netDue) { return paid > 0.0 && netDue < 1.0; }

// An amount as the payroll shows and proposes it: whole rupees without
// decimals ("23000"), otherwise to the paisa ("96551.72").
QString amountText(double amount);
// The same, grouped by threes ("96,551.72", "23,000").
QString groupedText(double amount);

// The part of a BS range that falls in one BS month.
struct MonthPart {
    NepaliDateTime first; // a day, at midnight
    NepaliDateTime last;
    int days = 0;   // days of the range in the month
    int length = 0; // days of the month
};
// The range's months in order; empty when it ends before it starts.
QList<MonthPart> monthParts(const NepaliDateTime &from, const NepaliDateTime &to);
// The range's absences laid on its months: the months' own counts when they
// add up to `absences` (the attendance's), else `absences` (set by hand) laid
// on the months in order, each at most its days.
QList<int> absencesByMonth(const QList<MonthPart> &parts, int absences, const QList<int> &counted);
// A BS month as yyyy * 100 + MM, so months compare and group as integers.
inline int monthKey(const NepaliDateTime &day) { return int(day.year() * 100 + day.month()); }
// The same of a BS text that begins "yyyy-MM"; 0 for any other text.
int monthKey(std::string_view text);

// The month a salary row made for a BS range (`periodFrom`, `periodTo`, BS
// "yyyy-MM-dd") counts in, read up to the BS day `lastBs`: the month its
// range ends, or `lastBs`'s month when the range runs past that day but began
// by it; 0 when it began after it. -1 for a row with no range, which counts
// in the month of its date. Every reader of the salary owed places rows by it.
int salaryRowMonth(std::string_view periodFrom, std::string_view periodTo, std::string_view lastBs);

// One month of a range and what it still owes.
struct MonthDue {
    double earned = 0.0; // its days at its own daily rate
    double cut = 0.0;    // its absences at the same rate
    double advances = 0.0;
    double paid = 0.0;   // handed over for it
    double due = 0.0;    // what is left, never below 0, not rounded
    double owed = 0.0;   // the same to the paisa, as a payment's rows hold it
};
MonthDue monthDue(double basic, const MonthPart &part, double cut, double advances, double paid);

// Refuses an amount that would pay more than `payable`, compared to the
// paisa; empty when the amount may be paid.
QString refusal(double amount, double payable);

} // namespace PayrollMath

#pragma once

#include <QString>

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
// The rule for "paid": the exact net due below one rupee.
inline bool isPaid(double netDue) { return netDue < 1.0; }

// Refuses an amount that would pay more than the member is owed (shown to the
// rupee, as the page shows it); empty when the amount may be paid.
QString refusal(double amount, double netDue);

} // namespace PayrollMath

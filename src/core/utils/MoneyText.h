#pragma once

#include <optional>

#include <QString>

// Every amount and computed figure the program shows or stores rounded goes
// through here, so the page, the PDF and the stored figure agree.
// Rounding is half away from zero on the value's shortest decimal text: 2.675
// (stored as 2.67499999…) rounds to 2.68, as a hand check gives.
// Safe on any thread.
namespace MoneyText {

// The shortest text that reads back as the same number; ".0" for a whole
// number (1500 gives "1500.0").
QString shortest(double value);

// The value rounded to `decimals` places.
double round(double value, int decimals);

// Rounded and written with exactly `decimals` places ("250.50"; none for 0).
QString fixed(double value, int decimals);

// "#,##,###": the last three digits, then pairs ("1,23,456.00" with 2
// decimals, "12,34,567" with none).
QString grouped(double value, int decimals = 2);

// Grouped by threes with no forced integer digit, as the accounts pages show
// money: "#,###.00" with 2 decimals ("1,234.50", ".50", ".00") and "#,###"
// with none ("12,345"; "0" for nothing).
QString thousands(double value, int decimals = 2);

// An amount as typed: digits with at most one "." (spaces around allowed).
// Anything else ("", "abc", "1,500", "-5", "1e3") gives none.
std::optional<double> parse(const QString &text);

} // namespace MoneyText

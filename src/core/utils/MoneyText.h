#pragma once

#include <optional>

#include <QString>

#include "core/utils/Decimal.h"

// Every amount and computed figure the program shows or stores rounded goes
// through here, so the page, the PDF and the stored figure agree.
// Rounding is half away from zero on the value's shortest decimal text: 2.675
// (stored as 2.67499999…) rounds to 2.68, as a hand check gives.
// Safe on any thread.
namespace MoneyText {

// The shortest text that reads back as the same number; ".0" for a whole
// number (1500 gives "1500.0"), never an exponent (100000 gives "100000.0").
QString shortest(double value);
QString shortest(const Decimal &value);

// The value rounded to `decimals` places.
double round(double value, int decimals);

// Rounded and written with exactly `decimals` places ("250.50"; none for 0).
QString fixed(double value, int decimals);
QString fixed(const Decimal &value, int decimals);

// "#,##,###": the last three digits, then pairs ("1,23,456.00" with 2
// decimals, "12,34,567" with none, "0.50"). The digits are always those of
// fixed(), whatever the size of the amount.
QString grouped(double value, int decimals = 2);
QString grouped(const Decimal &value, int decimals = 2);

// Grouped by threes, as the accounts pages show money: "1,234.50", "0.50",
// "0.00" with 2 decimals, "12,345" and "0" with none.
QString thousands(double value, int decimals = 2);
QString thousands(const Decimal &value, int decimals = 2);

// An amount as typed: digits with at most one "." (spaces around allowed).
// Anything else ("", "abc", "1,500", "-5", "1e3") gives none.
std::optional<double> parse(const QString &text);
// The same, read exactly.
std::optional<Decimal> parseDecimal(const QString &text);

} // namespace MoneyText

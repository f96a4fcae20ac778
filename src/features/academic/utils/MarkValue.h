#pragma once

#include <optional>

#include <QString>
#include <QVariant>

#include "core/utils/Decimal.h"

// How a stored or typed mark reads: a real number from the database, or a
// text that may be a number ("45", " 74.5 "), a grade letter or blank.
// Safe on any thread.
namespace MarkValue {

// The number a value stands for; none for blanks, letters and anything that
// is not a plain decimal ("4O", "NaN", "0x20", "-5").
std::optional<double> number(const QVariant &value);
// The same as the exact decimal that was typed, for adding marks up.
std::optional<Decimal> exact(const QVariant &value);

// The text a cell shows: a stored 45 as "45.0", a typed text as typed,
// nothing as "".
QString text(const QVariant &value);

} // namespace MarkValue

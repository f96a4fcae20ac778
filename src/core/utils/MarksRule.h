#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QVariant>

#include "core/utils/Decimal.h"

// The one rule of a paper's marks, wherever they are typed, stored or
// pulled: full above 0, pass from 0 to full, neither finer than two
// decimals; a mark from 0 to its paper's full marks. Pure; any thread.
namespace MarksRule {

// The refusal starts with the label and names the field; none when fine.
std::optional<QString> limitsProblem(const QString &label, const Decimal &full, const Decimal &pass);

// limitsProblem for stored values (a number or its text). A missing value is
// read as the marks pages read it, 100 full and 35 pass; a value that is no
// number is refused. `label` is asked only for a refusal.
std::optional<QString> storedProblem(const QVariant &full, const QVariant &pass, const std::function<QString()> &label);

// A paper's full marks against the highest mark already given on it (none:
// no mark given); the refusal starts with the label.
std::optional<QString> givenProblem(const QString &label, const Decimal &full, const std::optional<Decimal> &highest);

// A mark against its paper's full marks; the refusal starts with the field.
std::optional<QString> markProblem(const QString &field, const Decimal &mark, const Decimal &full);

} // namespace MarksRule

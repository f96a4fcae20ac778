/*
 * Judges marks against one another and answers with the text of the first refusal, or with nothing
 * when they pass. storedProblem turns raw column values into Decimals and hands them to
 * limitsProblem, so stored limits meet the same test as typed ones. givenProblem and markProblem
 * hold single marks against the full marks. Nothing is kept between calls.
 */
#include "core/utils/MarksRule.h"

#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace MarksRule {

std::optional<QString> limitsProblem(const QString &label, const Decimal &full, const Decimal &pass)
{
    if (auto problem = InputRules::moneyProblem(label + u", full marks"_s, full))
        return problem;
    if (auto problem = InputRules::moneyProblem(label + u", pass marks"_s, pass))
        return problem;
    // Both amounts have passed their own check by now, so a malformed field is named before the
    // two are compared.
    if (full.sign() <= 0)
        return label + u": full marks must be above 0."_s;
    if (pass > full)
        return label + u": pass marks must be between 0 and the full marks (%1)."_s.arg(MoneyText::shortest(full));
    return std::nullopt;
}

std::optional<QString> storedProblem(const QVariant &full, const QVariant &pass, const std::function<QString()> &label)
{
    // The defaults stand when a column is null, and are judged like stored values: full 30 with no
    // pass is read as 30 and 35, and refused.
    std::optional<Decimal> fm = Decimal(100);
    std::optional<Decimal> pm = Decimal(35);
    const auto read = [](const QVariant &value, std::optional<Decimal> &into) {
        if (!value.isValid() || value.isNull())
            return;
        // Text that does not parse empties the optional, which tells an unreadable value from a
        // missing one.
        into = value.typeId() == QMetaType::QString ? InputRules::parseNumber(value.toString(), InputRules::Sign::Signed)
                                                    : Decimal::fromVariant(value);
    };
    read(full, fm);
    read(pass, pm);
    const auto unreadable = [&label](const QString &field, const QVariant &value) {
        return u"%1, %2: \"%3\" is not a number"_s.arg(label(), field, value.toString().left(40));
    };
    if (!fm)
        return unreadable(u"full marks"_s, full);
    if (!pm)
        return unreadable(u"pass marks"_s, pass);
    // The rule is run once without a label: naming the line costs a lookup.
    if (limitsProblem(QString(), *fm, *pm))
        return limitsProblem(label(), *fm, *pm);
    return std::nullopt;
}

std::optional<QString> givenProblem(const QString &label, const Decimal &full, const std::optional<Decimal> &highest)
{
    // Lowered below a given mark, the paper would refuse that mark at the lock.
    if (highest && *highest > full)
        return u"%1: full marks are below a mark already given (%2 > %3)."_s.arg(label, highest->toPlainText(), full.toPlainText());
    return std::nullopt;
}

std::optional<QString> markProblem(const QString &field, const Decimal &mark, const Decimal &full)
{
    if (mark.sign() < 0)
        return u"%1: %2 is below 0"_s.arg(field, mark.toPlainText());
    // A mark equal to the full marks passes: 50 of 50 is fine, 50.5 is not.
    if (mark > full)
        return u"%1: %2 is more than the full marks %3"_s.arg(field, mark.toPlainText(), full.toPlainText());
    return std::nullopt;
}

} // namespace MarksRule

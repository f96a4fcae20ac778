#include "features/finance/utils/PayrollMath.h"

#include <algorithm>

#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace PayrollMath {

double earned(double basic, int days, int monthLength)
{
    return basic * days / monthLength;
}

double absenceCut(double basic, int absences, int monthLength)
{
    return basic * absences / monthLength;
}

double netDue(double basic, int days, int absences, int monthLength, double advances, double paid)
{
    return std::max(0.0, basic * (days - absences) / monthLength - advances - paid);
}

QString refusal(double amount, double netDue)
{
    // The page shows net due to the rupee and proposes that figure, so the
    // proposal itself is always accepted.
    const double limit = MoneyText::round(netDue, 0);
    if (MoneyText::round(amount, 2) <= limit)
        return {};
    return u"Rs %1 is more than the net due of Rs %2. Book anything beyond the net due as a staff advance."_s
        .arg(MoneyText::thousands(amount, amount == MoneyText::round(amount, 0) ? 0 : 2),
             MoneyText::thousands(limit, 0));
}

} // namespace PayrollMath

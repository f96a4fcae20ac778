#include "features/finance/utils/PayrollMath.h"

#include <algorithm>

#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace PayrollMath {

namespace {
bool whole(double amount)
{
    return MoneyText::round(amount, 2) == MoneyText::round(amount, 0);
}
} // namespace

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

double owed(double earned, double cut, double advances, double paid)
{
    const double left = MoneyText::round(earned, 2) - MoneyText::round(cut, 2) - advances - paid;
    return std::max(0.0, MoneyText::round(left, 2));
}

double payable(double basic, int days, int absences, int monthLength, double advances, double paid)
{
    return owed(earned(basic, days, monthLength), absenceCut(basic, absences, monthLength), advances, paid);
}

QString amountText(double amount)
{
    return MoneyText::fixed(amount, whole(amount) ? 0 : 2);
}

QString groupedText(double amount)
{
    return MoneyText::thousands(amount, whole(amount) ? 0 : 2);
}

QString refusal(double amount, double payable)
{
    const double limit = MoneyText::round(payable, 2);
    if (MoneyText::round(amount, 2) <= limit)
        return {};
    return u"Rs %1 is more than the net due of Rs %2. Book anything beyond the net due as a staff advance."_s
        .arg(groupedText(amount), groupedText(limit));
}

} // namespace PayrollMath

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

QList<MonthPart> monthParts(const NepaliDateTime &from, const NepaliDateTime &to)
{
    QList<MonthPart> parts;
    NepaliDateTime first(from.year(), from.month(), from.day());
    const NepaliDateTime end(to.year(), to.month(), to.day());
    while (!first.isAfter(end)) {
        const int length = NepaliDateTime::daysInMonth(first.year(), first.month());
        const bool lastMonth = first.year() == end.year() && first.month() == end.month();
        const NepaliDateTime last = lastMonth ? end : NepaliDateTime(first.year(), first.month(), length);
        parts.append({first, last, static_cast<int>(last.day() - first.day()) + 1, length});
        if (lastMonth)
            break;
        first = first.month() == 12 ? NepaliDateTime(first.year() + 1, 1, 1) : NepaliDateTime(first.year(), first.month() + 1, 1);
    }
    return parts;
}

QList<int> absencesByMonth(const QList<MonthPart> &parts, int absences, const QList<int> &counted)
{
    if (counted.size() == parts.size()) {
        int sum = 0;
        for (int n : counted)
            sum += n;
        if (sum == absences)
            return counted;
    }
    QList<int> laid;
    int left = std::max(0, absences);
    for (const MonthPart &part : parts) {
        const int here = std::min(left, part.days);
        laid.append(here);
        left -= here;
    }
    return laid;
}

double rangeEarned(double basic, const QList<MonthPart> &parts)
{
    double total = 0.0;
    for (const MonthPart &part : parts)
        total += part.days >= part.length ? basic : earned(basic, part.days, part.length);
    return total;
}

double rangeCut(double basic, const QList<MonthPart> &parts, const QList<int> &absences)
{
    double total = 0.0;
    for (qsizetype i = 0; i < parts.size() && i < absences.size(); ++i)
        total += absenceCut(basic, absences.at(i), parts.at(i).length);
    return total;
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

/*
 * Works out what a salary earns, loses and still owes, and how those amounts are rounded and
 * worded. monthParts cuts a BS range into months, absencesByMonth lays the absences on those parts
 * in the same order, and monthDue turns each part and its share into amounts. Daily rates divide
 * by the month's length, which must therefore be above zero. No state is kept between calls.
 */
#include "features/finance/utils/PayrollMath.h"

#include <algorithm>

#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace PayrollMath {

namespace {
bool whole(double amount)
{
    // Judged at the paisa and not on the raw double: 23000.004 counts as whole, 96551.72 does not.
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
    // Rounding each part first matters: 100.004 earned and a cut of 50.006 leave 100.00 - 50.01 =
    // 49.99, while rounding only the difference would give 50.00. The second rounding clears the
    // binary residue of the subtractions.
    const double left = MoneyText::round(earned, 2) - MoneyText::round(cut, 2) - advances - paid;
    return std::max(0.0, MoneyText::round(left, 2));
}

QList<MonthPart> monthParts(const NepaliDateTime &from, const NepaliDateTime &to)
{
    QList<MonthPart> parts;
    NepaliDateTime first(from.year(), from.month(), from.day());
    const NepaliDateTime end(to.year(), to.month(), to.day());
    // Both ends count. From the 20th of a 30-day month to the 5th of the next, the parts are 20 to
    // 30 (11 days) and 1 to 5 (5 days).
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
        // Parts of 11 and 5 days with 13 absences get 11 and 2. With 20 they get 11 and 5, and the
        // remaining 4 are laid nowhere.
        const int here = std::min(left, part.days);
        laid.append(here);
        left -= here;
    }
    return laid;
}

int monthKey(std::string_view text)
{
    if (text.size() < 7 || text[4] != '-')
        return 0;
    int key = 0;
    for (const char digit : {text[0], text[1], text[2], text[3], text[5], text[6]}) {
        if (digit < '0' || digit > '9')
            return 0;
        key = key * 10 + (digit - '0');
    }
    return key;
}

int salaryRowMonth(std::string_view periodFrom, std::string_view periodTo, std::string_view lastBs)
{
    if (periodTo.size() < 10)
        return -1;
    // Zero-padded "yyyy-MM-dd" texts sort as dates, so no parsing is needed. With lastBs
    // "2081-04-15", a range ending "2081-03-30" gives 208103, one from "2081-04-01" to
    // "2081-05-30" gives 208104, and one from "2081-05-01" gives 0.
    if (periodTo.substr(0, 10) <= lastBs)
        return monthKey(periodTo);
    // A payment for days beyond the last one pays the days it covers up to it.
    if (!periodFrom.empty() && periodFrom.substr(0, 10) > lastBs)
        return 0;
    return monthKey(lastBs);
}

MonthDue monthDue(double basic, const MonthPart &part, double cut, double advances, double paid)
{
    MonthDue month;
    // A full month earns exactly basic, with no multiplying and dividing that could disturb its
    // last bits.
    month.earned = part.days >= part.length ? basic : earned(basic, part.days, part.length);
    month.cut = cut;
    month.advances = advances;
    month.paid = paid;
    month.due = std::max(0.0, month.earned - cut - advances - paid);
    month.owed = owed(month.earned, cut, advances, paid);
    return month;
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
    // Both sides are rounded first, so 500.004 against a payable of 500 passes, while 500.01 is
    // refused.
    if (MoneyText::round(amount, 2) <= limit)
        return {};
    return u"Rs %1 is more than the net due of Rs %2. Book anything beyond the net due as a staff advance."_s
        .arg(groupedText(amount), groupedText(limit));
}

} // namespace PayrollMath

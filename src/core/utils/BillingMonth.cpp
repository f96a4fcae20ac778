#include "core/utils/BillingMonth.h"

#include <QDate>

#include "core/utils/Clock.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/utils/NepaliDateTime.h"

namespace BillingMonth {

namespace {
QString keyOfFirstDay(qint64 year, qint64 month)
{
    return NepaliDateTime(year, month, 1).toGregorianDate().toString(QStringLiteral("yyyy-MM"));
}

bool inRange(QDate day)
{
    const NepaliDateTime bs = NepaliDateTime::fromGregorianDate(day);
    return bs.year() > NepaliDateTime::kFirstYear && bs.year() < NepaliDateTime::kLastYear;
}
} // namespace

QString keyOf(const NepaliDateTime &day)
{
    return keyOfFirstDay(day.year(), day.month());
}

QString currentKey()
{
    return keyOf(NepaliDateTime::fromDateTime(Clock::nowDateTime()));
}

std::optional<NepaliDateTime> monthOf(const QString &key)
{
    const QDate first = QDate::fromString(key, QStringLiteral("yyyy-MM"));
    if (!first.isValid() || key.size() != 7 || !inRange(first))
        return std::nullopt;
    const NepaliDateTime mid = NepaliDateTime::fromGregorianDate(first.addDays(14));
    // The month of the 15th, or the one after it when that begins later in the
    // Gregorian month (a Bikram Sambat month begins between the 13th and the 18th).
    qint64 month = mid.month();
    if (NepaliDateTime(mid.year(), month, 1).toGregorianDate().month() != first.month())
        month = month % 12 + 1;
    // The year shown is that of the 15th, as every page names it.
    return NepaliDateTime(mid.year(), month, 1);
}

std::optional<QString> label(const QString &key, const MonthNames &names)
{
    const auto month = monthOf(key);
    if (!month)
        return std::nullopt;
    return names.at(static_cast<std::size_t>(month->month() - 1)) + u' ' + QString::number(month->year());
}

std::optional<QString> label(const QString &key)
{
    static const MonthNames english = [] {
        MonthNames n;
        for (int m = 1; m <= 12; ++m)
            n.at(static_cast<std::size_t>(m - 1)) = NepaliDateFormat::monthName(m);
        return n;
    }();
    return label(key, english);
}

std::pair<QString, QString> yearKeys(int bsYear)
{
    return {keyOfFirstDay(bsYear, 1), keyOfFirstDay(bsYear, 12)};
}

} // namespace BillingMonth

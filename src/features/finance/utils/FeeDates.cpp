#include "features/finance/utils/FeeDates.h"

#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace FeeDates {

std::optional<QDateTime> parseStamp(const QString &text)
{
    const auto at = NepalDay::instantOf(text);
    if (!at)
        return std::nullopt;
    // A day alone is that calendar day here, not the start of Nepal's.
    if (!text.contains(u':'))
        return at->date().startOfDay();
    return at;
}

QString bsDate(QDate day)
{
    try {
        return NepaliDateTime::fromGregorianDate(day).format(u"yyyy-MM-dd"_s);
    } catch (const std::exception &) {
        return day.toString(u"yyyy-MM-dd"_s);
    }
}

QString bsDate(const QString &stamp)
{
    const auto day = NepalDay::dayOf(stamp);
    return day ? bsDate(*day) : stamp;
}

} // namespace FeeDates

#include "features/students/screens/StudentDates.h"

#if __has_include("component/NepaliDatePicker.h")
#include "component/NepaliDatePicker.h"
#define KOLVANE_HAS_DAY_PICKER 1
#endif
#include "core/utils/NepaliDateTime.h"

namespace StudentDates {

namespace {
bool g_hasNextPick = false;
std::optional<QDateTime> g_nextPick;
} // namespace

QString formatDateTime(const QDateTime &value, const QString &pattern)
{
    try {
        return NepaliDateTime::fromDateTime(value).format(pattern);
    } catch (const std::exception &) {
        return value.toString(Qt::ISODate);
    }
}

QString formatToNepali(const std::optional<QString> &text, const QString &pattern)
{
    if (!text || text->isEmpty())
        return QStringLiteral("N/A");
    QDateTime value = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!value.isValid())
        value = QDateTime::fromString(*text, Qt::ISODate);
    if (!value.isValid()) {
        const QDate day = QDate::fromString(*text, Qt::ISODate);
        if (day.isValid())
            value = day.startOfDay();
    }
    if (!value.isValid())
        return *text;
    return formatDateTime(value, pattern);
}

std::optional<QDateTime> pickDate(QWidget *parent, const std::optional<QDateTime> &initial)
{
    if (g_hasNextPick) {
        g_hasNextPick = false;
        return g_nextPick;
    }
#ifdef KOLVANE_HAS_DAY_PICKER
    std::optional<NepaliDateTime> start;
    if (initial)
        start = NepaliDateTime::fromDateTime(*initial);
    const auto picked = NepaliDatePicker::pick(parent, start);
    if (!picked)
        return std::nullopt;
    return picked->toDateTime();
#else
    Q_UNUSED(parent);
    Q_UNUSED(initial);
    return std::nullopt;
#endif
}

void setNextPick(std::optional<QDateTime> answer)
{
    g_hasNextPick = true;
    g_nextPick = std::move(answer);
}

} // namespace StudentDates

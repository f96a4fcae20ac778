/*
 * Shows stored Gregorian dates in the Nepali calendar and converts picked days back. Texts without
 * a zone go through formatDate by their day, texts with one through formatDateTime as an instant.
 */
#include "features/students/screens/StudentDates.h"

#include "component/NepaliDatePicker.h"
#include "core/utils/NepaliDateTime.h"

namespace StudentDates {

namespace {
// Kept apart from the answer, because an empty answer is a valid one: a cancelled pick.
bool g_hasNextPick = false;
std::optional<QDateTime> g_nextPick;
} // namespace

QString formatDateTime(const QDateTime &value, const QString &pattern)
{
    // A date the conversion refuses by throwing is shown in ISO form instead.
    try {
        return NepaliDateTime::fromDateTime(value).format(pattern);
    } catch (const std::exception &) {
        return value.toString(Qt::ISODate);
    }
}

QString formatDate(QDate day, const QString &pattern)
{
    try {
        return NepaliDateTime::fromGregorianDate(day).format(pattern);
    } catch (const std::exception &) {
        return day.toString(Qt::ISODate);
    }
}

QString formatToNepali(const std::optional<QString> &text, const QString &pattern)
{
    if (!text || text->isEmpty())
        return QStringLiteral("N/A");
    const QDate day = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid())
        return formatDate(day, pattern);
    QDateTime value = QDateTime::fromString(*text, Qt::ISODateWithMs);
    // The second parse takes texts that the form with milliseconds refuses.
    if (!value.isValid())
        value = QDateTime::fromString(*text, Qt::ISODate);
    if (!value.isValid())
        return *text;
    // No zone in the text: the clock is the day's, not an instant's.
    if (value.timeSpec() == Qt::LocalTime)
        return formatDate(value.date(), pattern);
    // "2024-05-01T20:00:00Z" comes here; at Nepal's +05:45 that moment is already 2 May.
    return formatDateTime(value, pattern);
}

std::optional<QDateTime> pickDate(QWidget *parent, const std::optional<QDateTime> &initial)
{
    if (g_hasNextPick) {
        // The answer serves one call; the next opens the picker again.
        g_hasNextPick = false;
        return g_nextPick;
    }
    std::optional<NepaliDateTime> start;
    if (initial)
        start = NepaliDateTime::fromGregorianDate(initial->date());
    const auto picked = NepaliDatePicker::pick(parent, start);
    if (!picked)
        return std::nullopt;
    // A picked day is a calendar date: convert it calendar to calendar.
    return picked->toGregorianDate().startOfDay();
}

void setNextPick(std::optional<QDateTime> answer)
{
    g_hasNextPick = true;
    g_nextPick = std::move(answer);
}

} // namespace StudentDates

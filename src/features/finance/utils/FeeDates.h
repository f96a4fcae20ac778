#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>

// Reading the ISO-8601 stamps the fee tables store and showing their day in
// Bikram Sambat. Safe on any thread.
namespace FeeDates {

// A stored calendar value ("2024-07-20T10:00:00.000123", with or without the
// fraction or the time, a billing month) as a local date-time, calendar to
// calendar (a stamp that carries its offset keeps it); none when it is no date.
std::optional<QDateTime> parseStamp(const QString &text);

// The Bikram Sambat "yyyy-MM-dd" of a Gregorian day; the Gregorian text when
// the calendar table cannot place it.
QString bsDate(QDate day);
// The same for the Nepal day of a stored instant (a payment, a wallet
// movement); text that is no date comes back unchanged.
QString bsDate(const QString &stamp);

} // namespace FeeDates

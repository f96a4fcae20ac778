#pragma once

#include <array>
#include <optional>
#include <utility>

#include <QString>

class NepaliDateTime;

// The billing month key of fee_invoices: the Gregorian "yyyy-MM" in which the
// billed Bikram Sambat month begins. Every writer takes its key from here, and
// every page or document that names a bill's month reads it back here with its
// own month names. Safe on any thread.
namespace BillingMonth {

// Names by Bikram Sambat month, 1 (Baishakh) to 12 (Chaitra), at index 0 to 11.
using MonthNames = std::array<QString, 12>;

// The key of the Bikram Sambat month holding `day`.
QString keyOf(const NepaliDateTime &day);
// The key of the current Bikram Sambat month (Nepal's date now, from Clock).
QString currentKey();

// The Bikram Sambat month a key stands for, as its first day: the month that
// begins within the key's Gregorian month, with the year of that month's 15th
// day. None for a text that is no "yyyy-MM" key in the calendar's range.
std::optional<NepaliDateTime> monthOf(const QString &key);

// "Shrawan 2081" for "2024-07", with the site's own month names.
std::optional<QString> label(const QString &key, const MonthNames &names);
// The same with the calendar's English names.
std::optional<QString> label(const QString &key);

// The first and last keys of a Bikram Sambat year (Baishakh and Chaitra).
std::pair<QString, QString> yearKeys(int bsYear);

} // namespace BillingMonth

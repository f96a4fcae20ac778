#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUtf8StringView>
#include <QVariantList>

#include "core/utils/Clock.h"

struct sqlite3;

// Which of Nepal's days a stored stamp belongs to, whatever zone the machine
// is set to. Stamps come in three forms: a day alone ("2026-12-16"), which is
// that day; a wall time with an offset ("…T10:45:00.000+05:45"), an instant;
// and a wall time without one, written by this machine's clock before
// payments carried their offset, read in the machine's zone as it was meant.
// A stamp is the whole text in one of these forms, in ASCII digits, with
// "T" or one space before the time, a fraction of any length (cut, never
// rounded, to milliseconds) and an offset up to 14:00; any other text (a
// time alone, a number, blanks, a line break or NUL, a day or hour that does
// not exist, a day in Nepal outside years 1 to 9999) is no stamp. C++ and
// SQL read through the same code, so they agree on every text.
// Pure; any thread.
namespace NepalDay {

// An instant as Nepal's wall time with its offset, "yyyy-MM-ddTHH:mm:ss.zzz+05:45":
// the text sorts with Nepal's day and means one instant on every machine.
QString stamp(Clock::TimePoint t);
inline QString nowStamp() { return stamp(Clock::now()); }

// The stamp as an instant (a day alone: its start in Nepal); none for text
// that is no stamp.
std::optional<QDateTime> instantOf(const QString &text);
// Nepal's Gregorian day of the stamp; none for text that is no stamp.
std::optional<QDate> dayOf(const QString &text);
// The same for a stamp's UTF-8 text as SQLite hands it over, read without a
// copy: a read that sums rows by their day works each row's day out here.
std::optional<QDate> dayOf(QUtf8StringView text);

// Makes the SQL function nepal_day(text) of the connection: dayOf as
// "yyyy-MM-dd" text, NULL for what is no stamp. Every SqlConnection has it.
void registerSql(sqlite3 *db);

// The same day in SQL, as "yyyy-MM-dd" text, for a column (or expression)
// holding stamps.
QString sql(const QString &column);

// The range of the column's text that holds every stamp of Nepal's days
// `from` to `to` (and some of the day before and the days after), read
// through an index on the column; its values are appended to `params`.
QString textRangeSql(const QString &column, QDate from, QDate to, QVariantList &params);

// A condition that holds when the column's stamp falls on Nepal's days
// `from` to `to` (SQL expressions giving "yyyy-MM-dd", each used twice),
// read through an index on the column when it has one.
QString betweenSql(const QString &column, const QString &from, const QString &to);
// The same with "?" marks, their values appended to `params`.
QString betweenSql(const QString &column, QDate from, QDate to, QVariantList &params);

} // namespace NepalDay

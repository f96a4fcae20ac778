#pragma once

#include <optional>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantList>

#include "core/utils/Clock.h"

// Which of Nepal's days a stored stamp belongs to, whatever zone the machine
// is set to. Stamps come in three forms: a day alone ("2026-12-16"), which is
// that day; a wall time with an offset ("…T10:45:00.000+05:45"), an instant;
// and a wall time without one, written by this machine's clock before
// payments carried their offset, read in the machine's zone as it was meant.
// A stamp is the text alone: blanks around it, an offset beyond 14:00, a
// day or hour that does not exist make it no stamp, in C++ and SQL alike.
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

// The same day in SQL, as "yyyy-MM-dd" text, for a column (or expression)
// holding stamps. Naive stamps go through the machine's zone as SQLite
// knows it, the zone the stamp was written in.
QString sql(const QString &column);

// A condition that holds when the column's stamp falls on Nepal's days
// `from` to `to` (SQL expressions giving "yyyy-MM-dd", each used twice),
// read through an index on the column when it has one.
QString betweenSql(const QString &column, const QString &from, const QString &to);
// The same with "?" marks, their values appended to `params`.
QString betweenSql(const QString &column, QDate from, QDate to, QVariantList &params);

} // namespace NepalDay

#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QString>
#include <QUtf8StringView>

#include "core/utils/Decimal.h"

class SqlConnection;

// Running figures of the school's own books, kept as the payment figures
// are (core/database/RunningFigures.h): the live other income and the live
// active expenses summed by the day of their stamps (the calendar day of the
// text with its "T" as a blank, as date() reads it) and payment method, and
// the days each staff member is marked other than absent in each BS month
// ("yyyy-MM", the first seven characters of the attendance's date), a day
// held by several attendance rows counting once. Triggers on other_income,
// expenses and staff_attendance keep them with every write the file takes,
// so the statement's openings cost the days of the history, not its rows,
// and the salary owed its staff months, not their attendance.
// Runs on the database worker.
namespace AccountFigures {

// At every opening, inside its transaction; as PaymentFigures::ensure.
void ensure(SqlConnection &db);
// Fills the tables afresh from the rows.
void rebuild(SqlConnection &db);

// The attendance marks of one row's map (`data`, a column or NEW.x), as a
// json_each source, and the condition a mark (j) meets to count as present:
// a map that is not a JSON object has none. The one rule of the figures and
// of every read of the rows.
QString marksSql(const QString &data);
QString presentSql(const QString &value);

enum class Book { Income, Expenses };

// Summed by payment method (a null method under an empty text), the book's
// rows of the days before date(`start`), or of date(`start`) to date(`end`)
// (SQL texts, as the rows' reads bind them). None when the figures are
// missing or one amount there is not held exactly: the caller sums the rows.
std::optional<QHash<QString, Decimal>> before(SqlConnection &db, const QString &schoolId, Book book, const QString &start);
std::optional<QHash<QString, Decimal>> within(SqlConnection &db, const QString &schoolId, Book book, const QString &start,
                                              const QString &end);

// Each member's days present in each BS month before `month` ("yyyy-MM"),
// handed row by row (the texts last for the call only, so no row is copied);
// false, and nothing handed, when the figures are missing.
bool presentBefore(SqlConnection &db, const QString &schoolId, const QString &month,
                   const std::function<void(QUtf8StringView staffId, QUtf8StringView month, int days)> &row);

} // namespace AccountFigures

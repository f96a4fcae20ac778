#pragma once

#include <QString>

struct sqlite3;

// Exact money sums inside SQL: decimal_sum(x) adds each value as the
// Decimal it stands for (as SqlStatement::decimal reads a cell) and returns the exact total as plain decimal text, NULL over
// no values; a value that is no number counts as 0, as Decimal readers
// count it. A total read with Decimal::fromVariant is the one a loop over
// the rows would reach, without stepping each row up to C++. Any thread.
namespace DecimalSql {

// Makes decimal_sum on the connection. Every SqlConnection has it.
void registerSql(sqlite3 *db);

// decimal_sum over a column or expression.
QString sum(const QString &expression);

} // namespace DecimalSql

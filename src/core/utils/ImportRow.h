#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include "core/utils/CsvCodec.h"

// The rules an import applies to a row's cells before it stores any of it, so
// that a file holds a clerk to what the forms do. Pure; any thread.
namespace ImportRow {

enum class Rule {
    Text,          // a short text: at most 200 characters, no control characters
    MultiLineText, // the same, with tab and line breaks allowed
    Number,        // a figure as a form reads it ("30,000"); not below 0
    Money,         // a figure within the money bounds
    BirthDate,     // a Gregorian day "yyyy-MM-dd" that the Bikram Sambat table places, not after today
};

struct Column {
    QString name;
    Rule rule = Rule::Text;
};

// The row with every figure written plainly ("30,000" gives "30000"), or
// AppError naming the first refused field and its value. A column the row has
// no cell for, and an empty cell, pass; cells of other columns are left as
// they are, since the import stores nothing of them. `today` bounds a birth date.
CsvRecord checked(const CsvRecord &row, const QList<Column> &columns, QDate today = {});

// The name a message gives a column: its header without the "*" of a required one.
QString fieldName(const QString &column);

} // namespace ImportRow

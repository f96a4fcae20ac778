/*
 * Checks one CSV row against its column rules and returns a copy with the figures rewritten.
 * checked() goes over the columns twice, text limits first and then values, and the first refusal
 * throws AppError. The caller therefore gets a complete row or none, and the row passed in is left
 * unchanged.
 */
#include "core/utils/ImportRow.h"

#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace {

// Expects trimmed, non-empty text. An invalid `today`, the default in checked(), turns off the
// test for future dates.
void checkBirthDate(const QString &field, const QString &text, QDate today)
{
    const QDate date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!date.isValid())
        throw AppError(u"%1: \"%2\" is not a date written as YYYY-MM-DD"_s.arg(field, text));
    try {
        // Called only for its throw: the converted date is dropped, and a range error becomes an
        // AppError naming the field.
        NepaliDateTime::fromGregorianDate(date);
    } catch (const NepaliDateRangeError &) {
        throw AppError(u"%1: %2 is outside the Bikram Sambat calendar"_s.arg(field, text));
    }
    // Most often a Bikram Sambat date typed in the Gregorian column.
    if (today.isValid() && date > today)
        throw AppError(u"%1: %2 is after today"_s.arg(field, text));
}

} // namespace

QString ImportRow::fieldName(const QString &column)
{
    return column.endsWith(u'*') ? column.chopped(1) : column;
}

CsvRecord ImportRow::checked(const CsvRecord &row, const QList<Column> &columns, QDate today)
{
    CsvRecord out = row;
    // Every text first, so a refused figure is never quoted at a length no one can read.
    for (const Column &column : columns) {
        const auto it = row.constFind(column.name);
        if (it == row.constEnd())
            continue;
        InputRules::checkText(fieldName(column.name), *it,
                              column.rule == Rule::MultiLineText ? InputRules::Lines::Multi : InputRules::Lines::Single);
    }
    for (const Column &column : columns) {
        if (column.rule == Rule::Text || column.rule == Rule::MultiLineText)
            continue;
        const auto it = row.constFind(column.name);
        if (it == row.constEnd())
            continue;
        // A cell of spaces alone counts as empty and stays in the result untrimmed.
        const QString text = it->trimmed();
        if (text.isEmpty())
            continue;
        const QString field = fieldName(column.name);
        switch (column.rule) {
        case Rule::Number: {
            // Read as signed so that "-5" parses and is refused as below 0, not as something that
            // is no number.
            const std::optional<Decimal> value = InputRules::parseNumber(text, InputRules::Sign::Signed);
            if (!value)
                throw AppError(u"%1: \"%2\" is not a number"_s.arg(field, text));
            if (value->sign() < 0)
                throw AppError(u"%1: %2 is below 0"_s.arg(field, text));
            out.insert(column.name, value->toPlainText());
            break;
        }
        case Rule::Money:
            // money() does its own refusing: negative amounts, a third decimal and figures above
            // the maximum all throw there.
            out.insert(column.name, InputRules::money(field, text).toPlainText());
            break;
        case Rule::BirthDate:
            checkBirthDate(field, text, today);
            out.insert(column.name, text);
            break;
        // Skipped at the top of the loop; listed so that the switch names every Rule.
        case Rule::Text:
        case Rule::MultiLineText:
            break;
        }
    }
    return out;
}

#pragma once

#include <initializer_list>
#include <optional>

#include <QString>
#include <QVariantMap>

#include "core/utils/Decimal.h"

// What a typed or imported value must be before anything stores it. Forms and
// imports share these so a clerk reads the same refusal wherever the value came
// from. Messages start with the field's name; an import prefixes its line.
// Safe on any thread.
namespace InputRules {

enum class Sign { NonNegative, Signed }; // Signed: e.g. an asset adjustment, -max..max
enum class Lines { Single, Multi };      // Multi: tab and line breaks allowed

inline constexpr int kMaxShortText = 200;
// Remarks are written over several lines and may run longer than a name.
inline constexpr int kMaxRemarks = 2000;

// 99,99,99,999.99 (ten crore less a paisa)
Decimal maxMoney();
// A paisa is the smallest amount: no money field holds a third decimal.
inline constexpr int kMoneyDecimals = 2;

// A figure as typed or read from a file: digits with at most one "."; commas only as
// grouping ("30,000", "1,00,000", "100,000", "1,234.50"); spaces around allowed; a leading
// "-" only with Sign::Signed. None for "", "abc", "inf", "NaN", "1e3", "1,0,0", "12,34".
std::optional<Decimal> parseNumber(const QString &text, Sign sign = Sign::NonNegative);

// Throws AppError naming the field when the value is outside 0..max (or -max..max) or has
// more than two decimals.
void checkMoney(const QString &field, const Decimal &value, Sign sign = Sign::NonNegative);
// checkMoney for a caller that shows the reason itself: the refusal's text, none when fine.
std::optional<QString> moneyProblem(const QString &field, const Decimal &value, Sign sign = Sign::NonNegative);
// Same for a stored double: NaN and infinity are refused too.
void checkMoney(const QString &field, double value, Sign sign = Sign::NonNegative);
// checkMoney, and an amount of 0 is refused too: it pays nothing.
void checkPayment(const QString &field, double value);

// parseNumber + checkMoney; an unreadable text throws naming the field and the text.
Decimal money(const QString &field, const QString &text, Sign sign = Sign::NonNegative);
// money + checkPayment.
Decimal payment(const QString &field, const QString &text);
// money for a page that shows the reason itself: the refusal's text, none when the text is an amount.
std::optional<QString> moneyError(const QString &field, const QString &text, Sign sign = Sign::NonNegative);
// money for a figure read as it is typed: none when the text is no amount.
std::optional<Decimal> moneyValue(const QString &text, Sign sign = Sign::NonNegative);

// Throws AppError naming the field for a text longer than maxLength characters or one holding
// control characters (NUL etc.; tab/CR/LF allowed only with Lines::Multi).
void checkText(const QString &field, const QString &text, Lines lines = Lines::Single,
               int maxLength = kMaxShortText);

// A remark or description: several lines, up to kMaxRemarks.
void checkRemarks(const QString &field, const QString &text);

// A typed column of a row that a store writes from a map: Lines::Multi columns
// are remarks (kMaxRemarks), the others short texts.
struct TypedColumn {
    QString column;
    QString field;
    Lines lines = Lines::Single;
};
// checkText for every listed column the row holds; a NULL or missing value passes.
void checkColumns(const QVariantMap &row, std::initializer_list<TypedColumn> columns);

} // namespace InputRules

/*
 * Rounds amounts and writes them as text, working on decimal digits instead of binary arithmetic.
 * A double goes through its shortest text and roundDigits, a Decimal through its own rounding, and
 * both come out of roundedText with the same number of places. fixed returns that text, round
 * reads it back as a number, and grouped and thousands only add commas to it. Typed text goes the
 * other way, through one pattern shared by both parsers.
 */
#include "core/utils/MoneyText.h"

#include <algorithm>
#include <cmath>

#include <QLocale>
#include <QRegularExpression>

namespace MoneyText {

namespace {

// Rounds the plain decimal text of a non-negative number: integer digits,
// optionally "." and fraction digits.
QString roundDigits(const QString &plain, int decimals)
{
    const qsizetype dot = plain.indexOf(u'.');
    QString whole = dot < 0 ? plain : plain.left(dot);
    QString fraction = dot < 0 ? QString() : plain.mid(dot + 1);
    bool up = false;
    if (fraction.size() > decimals) {
        // The first dropped digit alone decides: 2.675 at 2 places keeps "67", sees the 5 and
        // rounds up to 2.68.
        up = fraction.at(decimals) >= u'5';
        fraction.truncate(decimals);
    }
    fraction = fraction.leftJustified(decimals, u'0');
    QString digits = whole + fraction;
    if (up) {
        // Adds one to the last kept digit with the dot left out, so a carry runs from the fraction
        // into the whole part.
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
        }
        // Every digit was a 9: 9.995 at 2 places becomes "999", then "000", and needs the leading
        // 1 to give 10.00.
        if (i < 0)
            digits.prepend(u'1');
    }
    if (decimals == 0)
        return digits;
    return digits.left(digits.size() - decimals) + u'.' + digits.right(decimals);
}

QString roundedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    decimals = std::max(decimals, 0);
    // The sign is taken off first, because roundDigits knows only digits and a dot; rounding the
    // size makes halves go away from zero on both sides.
    const QString plain = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    QString text = roundDigits(plain, decimals);
    // A plain scan: this runs for every mark of a class's sheet.
    const bool zero = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    // A negative value that rounds to nothing loses its sign: -0.001 at 2 places is "0.00", not
    // "-0.00".
    if (value < 0 && !zero)
        text.prepend(u'-');
    return text;
}

QString roundedText(const Decimal &value, int decimals)
{
    decimals = std::max(decimals, 0);
    // Decimal is asked for at most kPlaces; places wanted beyond that are filled with zeros below.
    const QString plain = value.rounded(std::min(decimals, Decimal::kPlaces)).toPlainText();
    const qsizetype dot = plain.indexOf(u'.');
    const qsizetype places = dot < 0 ? 0 : plain.size() - dot - 1;
    if (decimals == 0 || places == decimals)
        return plain;
    // 250.5 at 2 places has one place and gains one zero; 250 gains the dot and two.
    return (dot < 0 ? plain + u'.' : plain) + QString(decimals - places, u'0');
}

// "-1234567.50" as "-12,34,567.50" (Indian) or "-1,234,567.50" (threes).
QString groupDigits(const QString &text, bool indian)
{
    const bool negative = text.startsWith(u'-');
    const qsizetype start = negative ? 1 : 0;
    const qsizetype dot = text.indexOf(u'.');
    const qsizetype end = dot < 0 ? text.size() : dot;
    QString whole = text.mid(start, end - start);
    // Commas go in from the right, so each insert leaves the positions still to come unmoved. For
    // 1234567 in Indian form, i is 4, then 2, then 0, giving 12,34,567; stopping at 0 avoids a
    // leading comma.
    qsizetype i = whole.size() - 3;
    while (i > 0) {
        whole.insert(i, u',');
        i -= indian ? 2 : 3;
    }
    return (negative ? QStringLiteral("-") : QString()) + whole + text.mid(end);
}

} // namespace

QString shortest(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0.0)
        return QStringLiteral("0.0"); // also for -0.0
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString shortest(const Decimal &value)
{
    QString text = value.toPlainText();
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

double round(double value, int decimals)
{
    return roundedText(value, decimals).toDouble();
}

QString fixed(double value, int decimals)
{
    return roundedText(value, decimals);
}

QString fixed(const Decimal &value, int decimals)
{
    return roundedText(value, decimals);
}

QString grouped(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // From the rounded text, so it never disagrees with fixed().
    return groupDigits(roundedText(value, decimals), true);
}

QString grouped(const Decimal &value, int decimals)
{
    return groupDigits(roundedText(value, decimals), true);
}

QString thousands(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    return groupDigits(roundedText(value, decimals), false);
}

QString thousands(const Decimal &value, int decimals)
{
    return groupDigits(roundedText(value, decimals), false);
}

namespace {
bool isTypedAmount(const QString &trimmed)
{
    // Takes "5." and ".5" but not a lone dot; signs, commas and exponents fail here, before any
    // conversion.
    static const QRegularExpression money(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return money.match(trimmed).hasMatch();
}
} // namespace

std::optional<double> parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!isTypedAmount(trimmed))
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // The pattern sets no length limit, so a run of digits too large for a double still has to be
    // refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<Decimal> parseDecimal(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!isTypedAmount(trimmed))
        return std::nullopt;
    return Decimal::fromText(trimmed);
}

} // namespace MoneyText

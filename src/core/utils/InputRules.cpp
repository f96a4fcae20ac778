#include "core/utils/InputRules.h"

#include <cmath>

#include <QLocale>

#include "core/utils/AppError.h"

using namespace Qt::StringLiterals;

namespace InputRules {
namespace {

const QString kMaxText = u"99,99,99,999.99"_s;

bool allDigits(QStringView s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The whole-number part with its grouping commas removed, or none when the
// commas are not a grouping a person writes: the last group of three, the
// first of one to three, the ones between all of two (lakh) or all of three.
std::optional<QString> ungrouped(QStringView whole)
{
    if (!whole.contains(u','))
        return allDigits(whole) ? std::optional<QString>(whole.toString()) : std::nullopt;
    const QList<QStringView> groups = whole.split(u',');
    const qsizetype last = groups.size() - 1;
    if (groups.first().isEmpty() || groups.first().size() > 3 || groups.at(last).size() != 3)
        return std::nullopt;
    const qsizetype middle = last > 1 ? groups.at(1).size() : 0;
    if (middle != 0 && middle != 2 && middle != 3)
        return std::nullopt;
    if (middle == 2 && groups.first().size() > 2)
        return std::nullopt;
    QString digits;
    for (qsizetype i = 0; i <= last; ++i) {
        if (i > 0 && i < last && groups.at(i).size() != middle)
            return std::nullopt;
        if (!allDigits(groups.at(i)))
            return std::nullopt;
        digits += groups.at(i);
    }
    return digits;
}

// The figure's plain digits ("-1234.5"), the sign kept whatever the rule, or
// none when the text is not written as a figure at all.
std::optional<QString> plainFigure(const QString &text)
{
    QStringView s = QStringView(text).trimmed();
    QString sign;
    if (s.startsWith(u'-')) {
        sign = u"-"_s;
        s = s.mid(1);
    }
    const qsizetype point = s.indexOf(u'.');
    const QStringView whole = point < 0 ? s : s.left(point);
    const QStringView fraction = point < 0 ? QStringView() : s.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (!allDigits(fraction))
        return std::nullopt;
    const std::optional<QString> digits = ungrouped(whole);
    if (!digits)
        return std::nullopt;
    QString figure = sign + *digits;
    if (point >= 0) {
        figure += u'.';
        figure += fraction;
    }
    return figure;
}

// A typed text as it goes into a message: quoted, and cut when it is long.
QString quoted(const QString &text)
{
    constexpr int kShown = 40;
    const QString trimmed = text.trimmed();
    return u"\""_s + (trimmed.size() > kShown ? trimmed.left(kShown) + u"…"_s : trimmed) + u"\""_s;
}

QString plainNumber(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

void checkRange(const QString &field, const QString &shown, int sign, bool aboveMax, bool belowMin, Sign rule)
{
    if (aboveMax)
        throw AppError(u"%1: %2 is more than %3"_s.arg(field, shown, kMaxText));
    if (rule == Sign::NonNegative && sign < 0)
        throw AppError(u"%1: %2 is below 0"_s.arg(field, shown));
    if (belowMin)
        throw AppError(u"%1: %2 is below -%3"_s.arg(field, shown, kMaxText));
}

} // namespace

Decimal maxMoney()
{
    static const Decimal max = *Decimal::fromText(u"999999999.99");
    return max;
}

std::optional<Decimal> parseNumber(const QString &text, Sign sign)
{
    const std::optional<QString> figure = plainFigure(text);
    if (!figure || (sign == Sign::NonNegative && figure->startsWith(u'-')))
        return std::nullopt;
    return Decimal::fromText(*figure);
}

void checkMoney(const QString &field, const Decimal &value, Sign sign)
{
    checkRange(field, value.toPlainText(), value.sign(), value > maxMoney(), value < -maxMoney(), sign);
    // Refused, not rounded: a rounded figure would be one the clerk never typed.
    if (value.rounded(kMoneyDecimals) != value)
        throw AppError(u"%1: %2 has more than two decimals"_s.arg(field, value.toPlainText()));
}

void checkMoney(const QString &field, double value, Sign sign)
{
    if (!std::isfinite(value))
        throw AppError(u"%1: %2 is not a number"_s.arg(field, quoted(QString::number(value))));
    if (const std::optional<Decimal> exact = Decimal::fromDouble(value)) {
        checkMoney(field, *exact, sign);
        // Places past the ninth were rounded away in the reading: finer than a paisa all the same.
        if (exact->toDouble() != value)
            throw AppError(u"%1: %2 has more than two decimals"_s.arg(field, plainNumber(value)));
        return;
    }
    // Beyond what a Decimal holds: far outside the bound either way.
    checkRange(field, plainNumber(value), value < 0 ? -1 : 1, value > 0, value < 0, sign);
}

void checkPayment(const QString &field, double value)
{
    checkMoney(field, value);
    if (value == 0)
        throw AppError(u"%1: an amount of 0 is not a payment"_s.arg(field));
}

Decimal money(const QString &field, const QString &text, Sign sign)
{
    const std::optional<QString> figure = plainFigure(text);
    if (!figure) {
        if (text.trimmed().isEmpty())
            throw AppError(u"%1: a figure is required"_s.arg(field));
        throw AppError(u"%1: %2 is not a number"_s.arg(field, quoted(text)));
    }
    const bool negative = figure->startsWith(u'-');
    // Counted on the text: places past the ninth would be rounded away before checkMoney sees them.
    if (const qsizetype point = figure->indexOf(u'.'); point >= 0) {
        QStringView places = QStringView(*figure).mid(point + 1);
        while (places.endsWith(u'0'))
            places.chop(1);
        if (places.size() > kMoneyDecimals)
            throw AppError(u"%1: %2 has more than two decimals"_s.arg(field, quoted(text).mid(1).chopped(1)));
    }
    const std::optional<Decimal> value = Decimal::fromText(*figure);
    if (!value) { // digits past what a Decimal holds: far outside the bound either way
        checkRange(field, *figure, negative ? -1 : 1, !negative, negative, sign);
        throw AppError(u"%1: %2 is not a number"_s.arg(field, quoted(text)));
    }
    checkMoney(field, *value, sign);
    return *value;
}

Decimal payment(const QString &field, const QString &text)
{
    const Decimal value = money(field, text);
    if (value.isZero())
        throw AppError(u"%1: an amount of 0 is not a payment"_s.arg(field));
    return value;
}

std::optional<QString> moneyError(const QString &field, const QString &text, Sign sign)
{
    try {
        money(field, text, sign);
        return std::nullopt;
    } catch (const AppError &e) {
        return e.message();
    }
}

std::optional<Decimal> moneyValue(const QString &text, Sign sign)
{
    try {
        return money(QString(), text, sign);
    } catch (const AppError &) {
        return std::nullopt;
    }
}

void checkText(const QString &field, const QString &text, Lines lines, int maxLength)
{
    if (text.size() > maxLength) {
        // Counted in characters a person sees as one, not UTF-16 units.
        qsizetype characters = 0;
        for (qsizetype i = 0; i < text.size() && characters <= maxLength; ++i)
            if (!text.at(i).isLowSurrogate())
                ++characters;
        if (characters > maxLength)
            throw AppError(u"%1: longer than %2 characters"_s.arg(field).arg(maxLength));
    }
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control)
            continue;
        if (lines == Lines::Multi && (c == u'\t' || c == u'\n' || c == u'\r'))
            continue;
        throw AppError(u"%1: holds a control character"_s.arg(field));
    }
}

void checkRemarks(const QString &field, const QString &text)
{
    checkText(field, text, Lines::Multi, kMaxRemarks);
}

void checkColumns(const QVariantMap &row, std::initializer_list<TypedColumn> columns)
{
    for (const TypedColumn &typed : columns) {
        const auto it = row.constFind(typed.column);
        if (it == row.cend() || it->isNull())
            continue;
        const QString text = it->toString();
        if (typed.lines == Lines::Multi)
            checkRemarks(typed.field, text);
        else
            checkText(typed.field, text);
    }
}

} // namespace InputRules

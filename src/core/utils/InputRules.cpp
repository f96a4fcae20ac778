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

// Why a figure is refused and the figure its message shows. The message is
// written only where someone reads it: a reader called on every keystroke
// refuses without building text or throwing.
struct Refusal {
    enum Kind { None, Required, NotANumber, FinerThanPaisa, AboveMax, BelowZero, BelowMin };
    Kind kind = None;
    QString shown;

    explicit operator bool() const { return kind != None; }

    QString message(const QString &field) const
    {
        switch (kind) {
        case Required:
            return u"%1: a figure is required"_s.arg(field);
        case NotANumber:
            return u"%1: %2 is not a number"_s.arg(field, shown);
        case FinerThanPaisa:
            return u"%1: %2 has more than two decimals"_s.arg(field, shown);
        case AboveMax:
            return u"%1: %2 is more than %3"_s.arg(field, shown, kMaxText);
        case BelowZero:
            return u"%1: %2 is below 0"_s.arg(field, shown);
        case BelowMin:
            return u"%1: %2 is below -%3"_s.arg(field, shown, kMaxText);
        case None:
            break;
        }
        return {};
    }

    void raise(const QString &field) const
    {
        if (kind != None)
            throw AppError(message(field));
    }
};

Refusal::Kind rangeRefusal(int sign, bool aboveMax, bool belowMin, Sign rule)
{
    if (aboveMax)
        return Refusal::AboveMax;
    if (rule == Sign::NonNegative && sign < 0)
        return Refusal::BelowZero;
    if (belowMin)
        return Refusal::BelowMin;
    return Refusal::None;
}

Refusal decimalRefusal(const Decimal &value, Sign sign)
{
    if (const Refusal::Kind kind = rangeRefusal(value.sign(), value > maxMoney(), value < -maxMoney(), sign))
        return {kind, value.toPlainText()};
    // Refused, not rounded: a rounded figure would be one the clerk never typed.
    if (value.rounded(kMoneyDecimals) != value)
        return {Refusal::FinerThanPaisa, value.toPlainText()};
    return {};
}

// A typed amount read into value, or why it is refused.
Refusal readMoney(const QString &text, Sign sign, Decimal &value)
{
    const std::optional<QString> figure = plainFigure(text);
    if (!figure) {
        if (text.trimmed().isEmpty())
            return {Refusal::Required, {}};
        return {Refusal::NotANumber, quoted(text)};
    }
    const bool negative = figure->startsWith(u'-');
    // Counted on the text: places past the ninth would be rounded away before the bound sees them.
    if (const qsizetype point = figure->indexOf(u'.'); point >= 0) {
        QStringView places = QStringView(*figure).mid(point + 1);
        while (places.endsWith(u'0'))
            places.chop(1);
        if (places.size() > kMoneyDecimals)
            return {Refusal::FinerThanPaisa, quoted(text).mid(1).chopped(1)};
    }
    const std::optional<Decimal> read = Decimal::fromText(*figure);
    if (!read) { // digits past what a Decimal holds: far outside the bound either way
        if (const Refusal::Kind kind = rangeRefusal(negative ? -1 : 1, !negative, negative, sign))
            return {kind, *figure};
        return {Refusal::NotANumber, quoted(text)};
    }
    if (Refusal refused = decimalRefusal(*read, sign))
        return refused;
    // "-0" carries a sign all the same, in a field that takes none.
    if (negative && sign == Sign::NonNegative)
        return {Refusal::BelowZero, u"-"_s + read->toPlainText()};
    value = *read;
    return {};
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
    decimalRefusal(value, sign).raise(field);
}

std::optional<QString> moneyProblem(const QString &field, const Decimal &value, Sign sign)
{
    if (const Refusal refused = decimalRefusal(value, sign))
        return refused.message(field);
    return std::nullopt;
}

void checkMoney(const QString &field, double value, Sign sign)
{
    if (!std::isfinite(value))
        Refusal{Refusal::NotANumber, quoted(QString::number(value))}.raise(field);
    if (const std::optional<Decimal> exact = Decimal::fromDouble(value)) {
        checkMoney(field, *exact, sign);
        // Places past the ninth were rounded away in the reading: finer than a paisa all the same.
        if (exact->toDouble() != value)
            throw AppError(u"%1: %2 has more than two decimals"_s.arg(field, plainNumber(value)));
        return;
    }
    // Beyond what a Decimal holds: far outside the bound either way.
    Refusal{rangeRefusal(value < 0 ? -1 : 1, value > 0, value < 0, sign), plainNumber(value)}.raise(field);
}

void checkPayment(const QString &field, double value)
{
    checkMoney(field, value);
    if (value == 0)
        throw AppError(u"%1: an amount of 0 is not a payment"_s.arg(field));
}

Decimal money(const QString &field, const QString &text, Sign sign)
{
    Decimal value;
    readMoney(text, sign, value).raise(field);
    return value;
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
    Decimal value;
    if (const Refusal refused = readMoney(text, sign, value))
        return refused.message(field);
    return std::nullopt;
}

std::optional<Decimal> moneyValue(const QString &text, Sign sign)
{
    Decimal value;
    if (readMoney(text, sign, value))
        return std::nullopt;
    return value;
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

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
        up = fraction.at(decimals) >= u'5';
        fraction.truncate(decimals);
    }
    fraction = fraction.leftJustified(decimals, u'0');
    QString digits = whole + fraction;
    if (up) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) == u'9') {
                digits[i] = u'0';
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
        }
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
    const QString plain = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    QString text = roundDigits(plain, decimals);
    // A plain scan: this runs for every mark of a class's sheet.
    const bool zero = std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    if (value < 0 && !zero)
        text.prepend(u'-');
    return text;
}

} // namespace

QString shortest(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e'))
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

QString grouped(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    decimals = std::max(decimals, 0);
    // Rounded here first: the locale would round the binary value (2.675 to 2.67).
    double rounded = round(value, decimals);
    if (rounded == 0.0)
        rounded = 0.0; // no "-0.00"
    static const QLocale india(QLocale::English, QLocale::India);
    return india.toString(rounded, 'f', decimals);
}

QString thousands(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    decimals = std::max(decimals, 0);
    QString text = roundedText(value, decimals);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype dot = text.indexOf(u'.');
    QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = dot < 0 ? QString() : text.mid(dot);
    if (whole == u"0" && !fraction.isEmpty())
        whole.clear();
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    return (negative ? QStringLiteral("-") : QString()) + whole + fraction;
}

std::optional<double> parse(const QString &text)
{
    static const QRegularExpression money(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString trimmed = text.trimmed();
    if (!money.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace MoneyText

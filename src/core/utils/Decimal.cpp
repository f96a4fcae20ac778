/*
 * Does decimal arithmetic on a scaled 128-bit integer, in which 1 is held as 10^9 units. Values
 * and results pass through checked(), which keeps their magnitude below kLimit, while products
 * first pass through multiply(), which catches overflow of the integer itself. Parsing answers
 * none for input it cannot take; arithmetic throws AppError.
 */
#include "core/utils/Decimal.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include <QLocale>

#include "core/utils/AppError.h"

namespace {

__extension__ typedef __int128 Units;

constexpr Units pow10(int n)
{
    Units p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

constexpr Units kOne = pow10(Decimal::kPlaces);
// 10^20 in whole units: far above any school's figure, far below the limit of
// the integer, so a product of two figures is still checked exactly.
constexpr Units kLimit = pow10(20 + Decimal::kPlaces);

[[noreturn]] void tooLarge()
{
    throw AppError(QStringLiteral("A figure is too large to work with."));
}

// Both bounds are exclusive. Two values within them add up far below the integer's limit, so +=
// and -= can compute first and check afterwards.
Units checked(Units units)
{
    if (units >= kLimit || units <= -kLimit)
        tooLarge();
    return units;
}

// The raw product may exceed kLimit, as callers still scale it down or check it. Two figures of
// 10^10 are 10^19 units each, and their product, 10^38, still fits.
Units multiply(Units a, Units b)
{
    Units out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        tooLarge();
    return out;
}

Units absOf(Units u) { return u < 0 ? -u : u; }

// n / d rounded half away from zero.
Units divideRounded(Units n, Units d)
{
    // Division truncates and the remainder takes the sign of n: -7 / 2 gives q = -3 and r = -1,
    // and since 2 >= 2 the result moves to -4. The direction comes from n and d because q may be 0
    // and carry no sign.
    Units q = n / d;
    const Units r = n % d;
    if (2 * absOf(r) >= absOf(d))
        q += ((n < 0) != (d < 0)) ? -1 : 1;
    return q;
}

} // namespace

Decimal::Decimal(int whole) : Decimal(qint64(whole)) {}

Decimal::Decimal(qint64 whole) : m_units(checked(Units(whole) * kOne)) {}

Decimal Decimal::fromUnits(Units units)
{
    Decimal d;
    d.m_units = checked(units);
    return d;
}

std::optional<Decimal> Decimal::fromText(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(u'-')) {
        negative = true;
        text = text.mid(1);
    }
    Units whole = 0;
    Units fraction = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    bool roundUp = false;
    bool seenPoint = false;
    for (const QChar c : text) {
        if (c == u'.') {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (!seenPoint) {
            if (whole == 0 && digit == 0) {
                ++wholeDigits;
                continue;
            }
            whole = whole * 10 + digit;
            // Tested at each digit, so a text of any length is refused before the integer can
            // overflow.
            if (whole >= pow10(20))
                return std::nullopt;
            ++wholeDigits;
        } else {
            // Nine digits are kept and the tenth alone decides the rounding; later ones need only
            // be digits.
            if (fractionDigits < kPlaces)
                fraction = fraction * 10 + digit;
            else if (fractionDigits == kPlaces)
                roundUp = digit >= 5;
            ++fractionDigits;
        }
    }
    // Refuses a text without digits: an empty one, "-" or ".".
    if (wholeDigits + fractionDigits == 0)
        return std::nullopt;
    // Brings the fraction to billionths: for "12.5" the 5 becomes 500000000, and the total
    // 12500000000 units.
    for (int i = fractionDigits; i < kPlaces; ++i)
        fraction *= 10;
    const Units units = whole * kOne + fraction + (roundUp ? 1 : 0);
    // Rounding up can carry into the whole part and reach the limit, which must give none here;
    // fromUnits would throw.
    if (units >= kLimit)
        return std::nullopt;
    return fromUnits(negative ? -units : units);
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e20)
        return std::nullopt;
    // Up to four places without text: the fewest places whose value reads
    // back as this double is its shortest decimal text. Most marks and
    // amounts end here.
    constexpr double kExactInteger = 9007199254740992.0; // 2^53
    double scale = 1;
    for (int places = 0; places <= 4; ++places, scale *= 10) {
        // For 45.3, no places gives 45, which does not read back; one place gives 453, and 453 /
        // 10 is the same double, so the result is 453 × 10^8 units.
        const double scaled = std::round(value * scale);
        // From 2^53 on a double cannot hold every integer, so reading back would prove nothing;
        // the text path takes over.
        if (std::fabs(scaled) >= kExactInteger)
            break;
        if (scaled / scale == value)
            return fromUnits(Units(qint64(scaled)) * pow10(kPlaces - places));
    }
    return fromText(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

std::optional<Decimal> Decimal::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return Decimal(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return fromDouble(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return fromText(value.toString());
    // Other types, a bool or an unsigned 64-bit number among them, give none rather than being
    // converted.
    default:
        return std::nullopt;
    }
}

double Decimal::toDouble() const
{
    // An integer and a power of ten below 2^53 are exact doubles, and one
    // division rounds correctly: the nearest double without text.
    Units step = kOne;
    double scale = 1;
    // Looks for the fewest places that leave no remainder: 2.5 fails at none and becomes 25 / 10
    // at one.
    for (int places = 0; places <= 4; ++places, step /= 10, scale *= 10) {
        if (m_units % step == 0 && absOf(m_units / step) < (Units(1) << 53))
            return double(qint64(m_units / step)) / scale;
    }
    return toPlainText().toDouble();
}

QString Decimal::toPlainText() const
{
    // Written from the right into one buffer, with 64-bit steps where the
    // value allows: a class's sheet turns every mark into text.
    const Units magnitude = absOf(m_units);
    Units whole = magnitude / kOne;
    quint64 fraction = quint64(magnitude % kOne);
    // The longest text has 31 characters: a sign, 20 whole digits, the point and nine places.
    char16_t buffer[48];
    char16_t *const end = buffer + std::size(buffer);
    char16_t *p = end;
    if (fraction > 0) {
        int places = kPlaces;
        for (; fraction % 10 == 0; fraction /= 10)
            --places;
        // Counts places, not remaining digits, so zeros after the point survive: 0.05 is stripped
        // to 5 with two places and written as "05".
        for (; places > 0; --places, fraction /= 10)
            *--p = char16_t(u'0' + fraction % 10);
        *--p = u'.';
    }
    if (whole <= Units(std::numeric_limits<quint64>::max())) {
        quint64 w = quint64(whole);
        // The body runs once even for zero, which gives the "0" of "0.5".
        do {
            *--p = char16_t(u'0' + w % 10);
            w /= 10;
        } while (w > 0);
    } else {
        do {
            *--p = char16_t(u'0' + int(whole % 10));
            whole /= 10;
        } while (whole > 0);
    }
    if (m_units < 0)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar *>(p), end - p);
}

Decimal Decimal::rounded(int decimals) const
{
    if (decimals >= kPlaces)
        return *this;
    // 2.345 to two places has a step of 10^7 units: 234.5 steps round to 235, which is 2.35. A
    // negative count of places acts as 0.
    const Units step = pow10(kPlaces - std::max(decimals, 0));
    return fromUnits(divideRounded(m_units, step) * step);
}

Decimal Decimal::quotient(const Decimal &a, const Decimal &b, int decimals)
{
    if (b.m_units == 0)
        throw AppError(QStringLiteral("A figure was divided by zero."));
    decimals = std::clamp(decimals, 0, kPlaces);
    // The billionths cancel out between a and b, so only the wanted places are scaled in: 2 / 3 to
    // two places is 66.67 rounded to 67, then scaled back to 0.67.
    const Units q = divideRounded(multiply(a.m_units, pow10(decimals)), b.m_units);
    return fromUnits(multiply(q, pow10(kPlaces - decimals)));
}

int Decimal::compareProducts(const Decimal &a, const Decimal &b, const Decimal &c, const Decimal &d)
{
    // Both products carry the same doubled scale, so they compare as they are. One too large for
    // the integer throws.
    const Units left = multiply(a.m_units, b.m_units);
    const Units right = multiply(c.m_units, d.m_units);
    return left > right ? 1 : left < right ? -1 : 0;
}

Decimal Decimal::abs() const
{
    return fromUnits(absOf(m_units));
}

Decimal Decimal::operator-() const
{
    return fromUnits(-m_units);
}

Decimal &Decimal::operator+=(const Decimal &other)
{
    m_units = checked(m_units + other.m_units);
    return *this;
}

Decimal &Decimal::operator-=(const Decimal &other)
{
    m_units = checked(m_units - other.m_units);
    return *this;
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    // The product of two scaled values carries the scale twice; dividing by kOne takes one out.
    return Decimal::fromUnits(divideRounded(multiply(a.m_units, b.m_units), kOne));
}

Decimal operator*(const Decimal &a, qint64 n)
{
    // The factor n is unscaled, so the product is already in units and needs no rounding.
    return Decimal::fromUnits(multiply(a.m_units, Units(n)));
}

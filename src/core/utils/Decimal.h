#pragma once

#include <compare>
#include <optional>

#include <QString>
#include <QStringView>
#include <QVariant>

// An exact decimal for money and marks: the value in billionths, held in a
// 128-bit integer. A double is read through its shortest decimal text, so a
// stored 45.3 is 45.3 and 45.3 + 36.4 + 38.3 is 120, as a hand check gives.
// Nine places hold every figure a person types; the rare result with more
// (a product, a quotient) is rounded half away from zero at the ninth place.
// Arithmetic beyond about 10^20 throws AppError. A value type; any thread.
class Decimal
{
public:
    static constexpr int kPlaces = 9;

    constexpr Decimal() = default;
    explicit Decimal(int whole);
    explicit Decimal(qint64 whole);

    // Digits with at most one ".", an optional leading "-", no exponent and no
    // grouping ("-12.5", "12", ".5", "12."); spaces around allowed. Places past
    // the ninth are rounded half away from zero. None for anything else.
    static std::optional<Decimal> fromText(QStringView text);
    // The shortest decimal text of the double; none for NaN, infinity or a
    // magnitude of 10^20 or more.
    static std::optional<Decimal> fromDouble(double value);
    // A stored value: a number as fromDouble, a text as fromText; none for
    // null, an empty text or anything else.
    static std::optional<Decimal> fromVariant(const QVariant &value);

    // The nearest double (exact for every value of up to 15 digits).
    double toDouble() const;
    // The exact value with no trailing zeros after the point and no exponent;
    // "0" for zero, "-2.5", "100000".
    QString toPlainText() const;

    // Rounded half away from zero to `decimals` places (0 to 9).
    Decimal rounded(int decimals) const;
    // a / b rounded half away from zero to `decimals` places, once, from the
    // exact quotient. Throws AppError when b is zero.
    static Decimal quotient(const Decimal &a, const Decimal &b, int decimals);
    // The sign of a×b − c×d, computed without rounding.
    static int compareProducts(const Decimal &a, const Decimal &b, const Decimal &c, const Decimal &d);

    int sign() const { return m_units > 0 ? 1 : m_units < 0 ? -1 : 0; }
    bool isZero() const { return m_units == 0; }
    Decimal abs() const;

    Decimal operator-() const;
    Decimal &operator+=(const Decimal &other);
    Decimal &operator-=(const Decimal &other);
    friend Decimal operator+(Decimal a, const Decimal &b) { return a += b; }
    friend Decimal operator-(Decimal a, const Decimal &b) { return a -= b; }
    // Rounded at the ninth place when the exact product has more.
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, qint64 n);

    friend bool operator==(const Decimal &a, const Decimal &b) { return a.m_units == b.m_units; }
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b) { return a.m_units <=> b.m_units; }

private:
    __extension__ typedef __int128 Units;
    static Decimal fromUnits(Units units);

    Units m_units = 0;
};

/*
 * Places Bikram Sambat dates on the Gregorian day count, and back, by table. Each year's letter
 * selects a row of month lengths, and the month offsets and year starts built from these rows at
 * compile time serve both directions. julianDay turns the fields into a day number;
 * fromGregorianDate reverses this by searching the year starts. Clock fields may run past a day,
 * so the instant, weekday and comparison code reduces them to microseconds and carries whole days
 * into the date. Instants come in on Nepal's fixed offset, while toDateTime reads the fields as
 * the machine's local time.
 */
#include "core/utils/NepaliDateTime.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <QRegularExpression>
#include <QTime>

#include "core/utils/Clock.h"
#include "core/utils/NepaliDateFormat.h"

namespace {

using Row = std::array<int, 13>; // days in the year, then months 1 to 12

// The distinct year shapes of the table.
constexpr std::array<Row, 15> kRows{{
    {366, 31, 32, 31, 32, 31, 30, 30, 30, 29, 30, 29, 31}, // A
    {365, 31, 31, 32, 31, 31, 31, 30, 29, 30, 29, 30, 30}, // B
    {365, 31, 31, 32, 31, 32, 30, 30, 29, 30, 29, 30, 30}, // C
    {366, 31, 32, 31, 32, 31, 30, 30, 30, 29, 29, 30, 31}, // D
    {365, 30, 32, 31, 32, 31, 30, 30, 30, 29, 30, 29, 31}, // E
    {365, 31, 31, 32, 32, 31, 30, 30, 29, 30, 29, 30, 30}, // F
    {365, 30, 32, 31, 32, 31, 31, 29, 30, 30, 29, 29, 31}, // G
    {365, 31, 31, 31, 32, 31, 31, 29, 30, 30, 29, 29, 31}, // H
    {365, 31, 31, 31, 32, 31, 31, 29, 30, 30, 29, 30, 30}, // I
    {365, 31, 32, 31, 32, 31, 30, 30, 29, 30, 29, 30, 30}, // J
    {365, 31, 31, 31, 32, 31, 31, 30, 29, 30, 29, 30, 30}, // K
    {365, 31, 32, 31, 32, 31, 30, 30, 30, 29, 29, 30, 30}, // L
    {365, 30, 32, 31, 32, 31, 31, 29, 30, 29, 30, 29, 31}, // M
    {365, 31, 31, 31, 32, 31, 31, 29, 30, 29, 30, 29, 31}, // N
    // 2200 is published with twelve 31-day months; kept as published so that
    // stored dates of that year keep meaning the same day.
    {372, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31}, // O
}};

// Row of each year from 1969 on, one decade per line.
constexpr std::string_view kYearRows = "A"
                                       "BCDEBFDGBF" // 1970
                                       "DHBFDIBJDK"
                                       "BLAKBLABCD"
                                       "EBFDEBFDHB" // 2000
                                       "FDIBFDIBJA"
                                       "KBLAKBDEBC"
                                       "DEBFDGBFDI"
                                       "BFDIBJDKBL"
                                       "AKBLABCDEB"
                                       "FDMBFDHBFD"
                                       "IBJDKBLAKB"
                                       "LABBDEBFDE"
                                       "BFDNBFDIBF"
                                       "DIBJAKBLAK" // 2100
                                       "BLABCDEBFD"
                                       "GBFDIBFDIB"
                                       "JDKBLAKBLA"
                                       "BCDEBFDEBF"
                                       "DHBFDIBJDK"
                                       "BLAKBLAKBD"
                                       "EBCDEBFDGB"
                                       "FDIBFDIBJD"
                                       "KBLAKBLABC"
                                       "OEBFDNBFDI" // 2200
                                       "BFDIBJDKBL"
                                       "AKBLABCDEB"
                                       "FDMBFDHBFD"
                                       "IBFDIBLAKB"
                                       "L"; // 2250

// 2250 - 1969 + 1 = 282 years, with one letter of kYearRows for each. A dropped or extra letter
// would put the years after it on the wrong rows, so the build stops instead.
constexpr int kYears = NepaliDateTime::kLastYear - NepaliDateTime::kFirstYear + 1;
static_assert(kYearRows.size() == kYears);

// kYearStarts advances by column 0 while kMonthStarts adds up the months. If the two disagreed,
// the end of a year would overlap the start of the next or leave a gap before it.
constexpr bool rowsAreConsistent()
{
    for (const Row &r : kRows) {
        int sum = 0;
        for (int m = 1; m <= 12; ++m)
            sum += r[m];
        if (sum != r[0])
            return false;
    }
    return true;
}
static_assert(rowsAreConsistent());

// January and February count as months 10 and 11 of the year before (a is 1), which puts the leap
// day at the end of the counted year. The truncating division (153 * m2 + 2) / 5 gives the days
// before the month: 0 for March, 31 for April.
constexpr qint64 julianDayOf(qint64 y, qint64 m, qint64 d)
{
    const qint64 a = (14 - m) / 12;
    const qint64 y2 = y + 4800 - a;
    const qint64 m2 = m + 12 * a - 3;
    return d + (153 * m2 + 2) / 5 + 365 * y2 + y2 / 4 - y2 / 100 + y2 / 400 - 32045;
}

constexpr qint64 kUnixEpochJulianDay = 2440588; // 1970-01-01
static_assert(julianDayOf(1970, 1, 1) == kUnixEpochJulianDay);
// BS 1969-09-18 is Gregorian 1913-01-01.
constexpr qint64 kFirstJulianDay = julianDayOf(1913, 1, 1);

// yearIndex counts from 1969 and is not checked here, so callers test the year first. Index 1, BS
// 1970, has the letter B and so gets row 1.
constexpr const Row &rowOf(int yearIndex)
{
    return kRows[static_cast<std::size_t>(kYearRows[static_cast<std::size_t>(yearIndex)] - 'A')];
}

// Day offset of each month's first day within its year; [12] is the year's length.
using MonthStarts = std::array<int, 13>;
constexpr std::array<MonthStarts, 15> kMonthStarts = [] {
    std::array<MonthStarts, 15> out{};
    for (std::size_t r = 0; r < kRows.size(); ++r) {
        out[r][0] = 0;
        // A running sum: row A begins with months of 31 and 32 days, so its offsets begin 0, 31,
        // 63.
        for (std::size_t m = 1; m <= 12; ++m)
            out[r][m] = out[r][m - 1] + kRows[r][m];
    }
    return out;
}();

constexpr const MonthStarts &monthStartsOf(int yearIndex)
{
    return kMonthStarts[static_cast<std::size_t>(kYearRows[static_cast<std::size_t>(yearIndex)] - 'A')];
}

// Julian day of Baishakh 1 of every year, plus one past the last year.
constexpr std::array<qint64, kYears + 1> kYearStarts = [] {
    std::array<qint64, kYears + 1> out{};
    const MonthStarts &first = monthStartsOf(0);
    // The anchor day is BS 1969-09-18. Row A has 247 days in its first eight months and day 18 is
    // 17 days further on, so Baishakh 1 of 1969 lies 264 days before the anchor.
    out[0] = kFirstJulianDay - first[NepaliDateTime::kFirstMonthOfFirstYear - 1]
             - (NepaliDateTime::kFirstDayOfFirstMonth - 1);
    // Each start is the one before plus that year's length. The extra last entry closes 2250, for
    // the search in fromGregorianDate and for kLastJulianDay.
    for (int i = 0; i < kYears; ++i)
        out[static_cast<std::size_t>(i) + 1] = out[static_cast<std::size_t>(i)] + rowOf(i)[0];
    return out;
}();
static_assert(kYearStarts[0] + 264 == kFirstJulianDay);

constexpr qint64 kMicrosPerDay = 86'400'000'000LL;
constexpr qint64 kLastJulianDay = kYearStarts[kYears] - 1;

// C++ division truncates toward zero, which would put -1 microsecond on day 0. This gives day -1,
// so with the positive divisors used here the remainder is never negative.
constexpr qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

QString rangeText()
{
    // The closing 12-30 is written out, not derived. It matches row L, the row of 2250, whose last
    // month has 30 days, so it must be checked again if kLastYear changes.
    return QStringLiteral("BS %1-%2-%3 to BS %4-12-30")
        .arg(NepaliDateTime::kFirstYear)
        .arg(NepaliDateTime::kFirstMonthOfFirstYear, 2, 10, QLatin1Char('0'))
        .arg(NepaliDateTime::kFirstDayOfFirstMonth)
        .arg(NepaliDateTime::kLastYear);
}

[[noreturn]] void throwOutOfRange(const QString &what)
{
    // Both texts go in through one arg call, so a percent sequence inside the first is not taken
    // for a placeholder.
    throw NepaliDateRangeError(QStringLiteral("The date %1 is outside the Bikram Sambat calendar (%2).")
                                   .arg(what, rangeText()));
}

[[noreturn]] void throwNoSuchMonth(qint64 year, qint64 month)
{
    throw NepaliDateRangeError(
        QStringLiteral("BS %1 has no month %2; a Bikram Sambat year has 12 months.").arg(year).arg(month));
}

QString twoDigits(qint64 n)
{
    return n >= 10 ? QString::number(n) : QStringLiteral("0") + QString::number(n);
}

QString threeDigits(qint64 n)
{
    if (n >= 100)
        return QString::number(n);
    return (n >= 10 ? QStringLiteral("0") : QStringLiteral("00")) + QString::number(n);
}

QString fourDigits(qint64 n)
{
    // The sign is kept apart from the padding: -5 gives -0005, where padding the signed text would
    // give 00-5.
    const qint64 abs = n < 0 ? -n : n;
    if (abs >= 1000)
        return QString::number(n);
    const QString sign = n < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(abs).rightJustified(4, QLatin1Char('0'));
}

QString sixDigits(qint64 n)
{
    // Positive years get a sign too: 12345 gives +012345.
    const qint64 abs = n < 0 ? -n : n;
    const QString sign = n < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return sign + QString::number(abs).rightJustified(6, QLatin1Char('0'));
}

// "year-MM-dd<separator>HH:mm:ss.zzz", with the microseconds when there are any.
QString fieldsText(const NepaliDateTime &d, const QString &year, QChar dateTimeSeparator)
{
    QString text = year + QLatin1Char('-') + twoDigits(d.month()) + QLatin1Char('-') + twoDigits(d.day())
                   + dateTimeSeparator + twoDigits(d.hour()) + QLatin1Char(':') + twoDigits(d.minute())
                   + QLatin1Char(':') + twoDigits(d.second()) + QLatin1Char('.') + threeDigits(d.millisecond());
    // The microseconds follow the milliseconds directly, as in .045007, and parse splits such a
    // fraction again after its third digit.
    if (d.microsecond() != 0)
        text += threeDigits(d.microsecond());
    return text;
}

} // namespace

NepaliDateTime NepaliDateTime::fromGregorianDate(QDate date)
{
    if (!date.isValid())
        throw NepaliDateRangeError(QStringLiteral("An invalid Gregorian date cannot be converted to Bikram Sambat."));
    const qint64 jd = date.toJulianDay();
    // These bounds guarantee a year start at or before jd and another after it, so the index found
    // below stays inside the table.
    if (jd < kFirstJulianDay || jd > kLastJulianDay)
        throwOutOfRange(date.toString(Qt::ISODate));
    // upper_bound gives the first year start after jd, so the year is the entry before it. For
    // 1913-01-01 that is index 0 with offset 264; month 9 starts at 247 and month 10 at 276, which
    // gives month 9, day 264 - 247 + 1 = 18.
    const auto *it = std::upper_bound(kYearStarts.begin(), kYearStarts.end(), jd);
    const int yearIndex = static_cast<int>(it - kYearStarts.begin()) - 1;
    const int offset = static_cast<int>(jd - kYearStarts[static_cast<std::size_t>(yearIndex)]);
    const MonthStarts &starts = monthStartsOf(yearIndex);
    int month = 1;
    while (month < 12 && offset >= starts[static_cast<std::size_t>(month)])
        ++month;
    return NepaliDateTime(kFirstYear + yearIndex, month, offset - starts[static_cast<std::size_t>(month) - 1] + 1);
}

NepaliDateTime NepaliDateTime::fromMicrosecondsSinceEpoch(qint64 microsUtc)
{
    // Shifting first makes the day split fall on Nepal's midnight: instant 0 becomes 05:45 on
    // 1970-01-01. Flooring keeps rest between 0 and one day for instants before 1970 too, so the
    // clock fields are never negative.
    const qint64 nepal = microsUtc + kNepalOffsetSeconds * 1'000'000;
    const qint64 days = floorDiv(nepal, kMicrosPerDay);
    qint64 rest = nepal - days * kMicrosPerDay;
    // fromGregorianDate checks the range.
    const NepaliDateTime date = fromGregorianDate(QDate::fromJulianDay(days + kUnixEpochJulianDay));
    const qint64 us = rest % 1000;
    rest /= 1000;
    const qint64 ms = rest % 1000;
    rest /= 1000;
    return NepaliDateTime(date.m_year, date.m_month, date.m_day, rest / 3600, rest / 60 % 60, rest % 60, ms, us);
}

NepaliDateTime NepaliDateTime::fromDateTime(const QDateTime &instant)
{
    if (!instant.isValid())
        throw NepaliDateRangeError(QStringLiteral("An invalid date-time cannot be converted to Bikram Sambat."));
    // QDateTime holds milliseconds, so the microsecond field of the result is 0.
    return fromMicrosecondsSinceEpoch(instant.toMSecsSinceEpoch() * 1000);
}

NepaliDateTime NepaliDateTime::now()
{
    // The tick count goes in unconverted, so this relies on Clock counting microseconds from the
    // Unix epoch.
    return fromMicrosecondsSinceEpoch(Clock::now().time_since_epoch().count());
}

qint64 NepaliDateTime::clockMicros() const
{
    // Fields outside their usual range still add up: 23:60 and 24:00 both give 86,400,000,000,
    // exactly one day.
    return ((m_hour * 60 + m_minute) * 60 + m_second) * 1'000'000 + m_millisecond * 1000 + m_microsecond;
}

qint64 NepaliDateTime::julianDay() const
{
    const auto shown = [this] {
        return QStringLiteral("BS %1-%2-%3").arg(fourDigits(m_year), twoDigits(m_month), twoDigits(m_day));
    };
    if (m_year < kFirstYear || m_year > kLastYear)
        throwOutOfRange(shown());
    // Month 13 is the first month of the next year; beyond that the year has no column.
    if (m_month < 1 || m_month > 13)
        throwNoSuchMonth(m_year, m_month);
    const int yearIndex = static_cast<int>(m_year - kFirstYear);
    // The offset of month 13 is the year's length, which lands on the next Baishakh 1. The day is
    // not limited to the month either: BS 1970-01-32 is 1970-02-01, since that month has 31 days,
    // and day 0 is the last day of the month before.
    const qint64 jd = kYearStarts[static_cast<std::size_t>(yearIndex)]
                      + monthStartsOf(yearIndex)[static_cast<std::size_t>(m_month) - 1] + m_day - 1;
    // The year check lets in the whole of 1969, but the calendar begins at 1969-09-18, so earlier
    // days are caught here.
    if (jd < kFirstJulianDay)
        throwOutOfRange(shown());
    return jd;
}

QDate NepaliDateTime::toGregorianDate() const
{
    // The clock fields are left out: 24:00 on a day still gives that day here, whereas toDateTime
    // moves on to the next.
    return QDate::fromJulianDay(julianDay());
}

QDateTime NepaliDateTime::toDateTime() const
{
    const qint64 clock = clockMicros();
    const qint64 carry = floorDiv(clock, kMicrosPerDay);
    // Between 0 and one day even for a negative clock, so QTime gets a valid time. The division by
    // 1000 below drops the microseconds, which microsecondsSinceEpoch adds back.
    const qint64 inDay = clock - carry * kMicrosPerDay;
    const QDate date = QDate::fromJulianDay(julianDay() + carry);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(inDay / 1000));
    QDateTime local(date, time);
    if (local.isValid())
        return local;
    // A wall clock the zone skips (Nepal's own midnight of 1986-01-01, a
    // daylight-saving spring): read it with the offset in force before the
    // jump, which lands just after the gap.
    const int offsetBefore = QDateTime(date.addDays(-1), time).offsetFromUtc();
    // Takes the wall clock as UTC and subtracts the earlier offset. In Nepal's case 00:00 less
    // 5:30 is 18:30 UTC, which the new offset of 5:45 shows as 00:15.
    const qint64 utcMs = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - qint64(offsetBefore) * 1000;
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime);
}

int NepaliDateTime::weekday() const
{
    const qint64 carry = floorDiv(clockMicros(), kMicrosPerDay);
    // Qt numbers Monday 1 to Sunday 7. The remainder turns Sunday into 0, so Sunday gives 1,
    // Monday 2 and Saturday 7. With the carry, 24:00 counts as the next day.
    return QDate::fromJulianDay(julianDay() + carry).dayOfWeek() % 7 + 1;
}

int NepaliDateTime::daysInMonth(qint64 year, qint64 month)
{
    if (year < kFirstYear || year > kLastYear)
        throwOutOfRange(QStringLiteral("BS %1-%2").arg(fourDigits(year), twoDigits(month)));
    // Month 13 is refused here, although julianDay accepts it, so totalDays throws for a value
    // that still converts to a Gregorian date.
    if (month < 1 || month > 12)
        throwNoSuchMonth(year, month);
    return rowOf(static_cast<int>(year - kFirstYear))[static_cast<std::size_t>(month)];
}

int NepaliDateTime::totalDays() const
{
    return daysInMonth(m_year, m_month);
}

qint64 NepaliDateTime::microsecondsSinceEpoch() const
{
    // Restores the part below a millisecond. It comes from the whole clock, not from
    // m_microsecond, because a field of 1500 has already carried 1 ms into the date-time and
    // leaves 500. Adding 1000 before the second remainder maps -1 to 999.
    return toDateTime().toMSecsSinceEpoch() * 1000 + (clockMicros() % 1000 + 1000) % 1000;
}

qint64 NepaliDateTime::millisecondsSinceEpoch() const
{
    // Floored so that one microsecond before the epoch gives -1 ms, not 0.
    return floorDiv(microsecondsSinceEpoch(), 1000);
}

int NepaliDateTime::compareTo(const NepaliDateTime &other) const
{
    // Compared on the Gregorian wall clock rather than through the machine's
    // zone, which would misorder times inside a daylight-saving gap.
    const qint64 a = clockMicros();
    const qint64 b = other.clockMicros();
    // Whole days of the clock move into the day number first, so 24:00 on one day compares equal
    // to 00:00 on the next. Either value throws if the table cannot place it.
    const qint64 aDay = julianDay() + floorDiv(a, kMicrosPerDay);
    const qint64 bDay = other.julianDay() + floorDiv(b, kMicrosPerDay);
    if (aDay != bDay)
        return aDay < bDay ? -1 : 1;
    // What remains lies within one day on both sides, so the two can be compared directly.
    const qint64 aIn = a - floorDiv(a, kMicrosPerDay) * kMicrosPerDay;
    const qint64 bIn = b - floorDiv(b, kMicrosPerDay) * kMicrosPerDay;
    return aIn < bIn ? -1 : (aIn > bIn ? 1 : 0);
}

NepaliDateTime::Duration NepaliDateTime::difference(const NepaliDateTime &other) const
{
    return Duration(microsecondsSinceEpoch() - other.microsecondsSinceEpoch());
}

NepaliDateTime NepaliDateTime::add(Duration d) const
{
    // Adds elapsed time and rebuilds the value from the instant, so the fields of the result are
    // back in their normal ranges. A sum that leaves the table throws NepaliDateRangeError.
    return fromMicrosecondsSinceEpoch(microsecondsSinceEpoch() + d.count());
}

QString NepaliDateTime::toString() const
{
    // Prints the stored fields without a table lookup, so month 13 appears as 13 and nothing is
    // thrown for a date outside the calendar.
    return fieldsText(*this, fourDigits(m_year), QLatin1Char(' '));
}

QString NepaliDateTime::toIso8601String() const
{
    const QString year = (m_year < -9999 || m_year > 9999) ? sixDigits(m_year) : fourDigits(m_year);
    return fieldsText(*this, year, QLatin1Char('T'));
}

QDateTime NepaliDateTime::toUtc() const
{
    throw NepaliDateNotImplementedError(QStringLiteral("A Bikram Sambat date-time has no UTC form."));
}

QString NepaliDateTime::format(const QString &pattern) const
{
    return NepaliDateFormat(pattern).format(*this);
}

NepaliDateTime NepaliDateTime::parse(const QString &text)
{
    // ASCII digits only: the stored form is never written with other numerals.
    static const QRegularExpression re(QStringLiteral(
        "^([+-]?[0-9]{4,6})-?([0-9][0-9])-?([0-9][0-9])"
        "(?:[ T]([0-9][0-9])(?::?([0-9][0-9])(?::?([0-9][0-9])(?:[.,]([0-9]{1,6}))?)?)?"
        "( ?[zZ]| ?([-+])([0-9][0-9])(?::?([0-9][0-9]))?)?)?$"));
    // Dashes and colons are optional: in 20810115 the year group first takes six digits, then
    // backs off to 2081 so that month 01 and day 15 fit. A zone suffix is matched but not applied,
    // so 10:00Z and 10:00+05:45 both store hour 10.
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        throw NepaliDateFormatError(text);
    // Optional parts absent from the text read as 0, so a date alone gets midnight.
    const auto field = [&m](int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toLongLong(); };
    qint64 ms = 0;
    qint64 us = 0;
    if (m.hasCaptured(7) && !m.captured(7).isEmpty()) {
        // Padded on the right because these are decimal places: .5 becomes 500000, or 500 ms, and
        // .1234 becomes 123 ms and 400 us.
        const QString fraction = m.captured(7).leftJustified(6, QLatin1Char('0'));
        ms = QStringView(fraction).left(3).toLongLong();
        us = QStringView(fraction).mid(3).toLongLong();
    }
    const NepaliDateTime value(field(1), field(2), field(3), field(4), field(5), field(6), ms, us);
    // A typed or imported text must name a day the table holds and a real
    // clock (no month 13, no day 32 of a 31-day month, no 24:00); the
    // constructor's run-on arithmetic is for computed values only.
    const bool clockOk = value.m_hour <= 23 && value.m_minute <= 59 && value.m_second <= 59;
    bool dayOk = false;
    // Year and month are tested before daysInMonth is called, because it would throw
    // NepaliDateRangeError where parse promises NepaliDateFormatError.
    if (value.m_year >= kFirstYear && value.m_year <= kLastYear && value.m_month >= 1 && value.m_month <= 12
        && value.m_day >= 1) {
        // The first year needs its own lower limit: 1969-09-17 fits the month's 29 days but lies
        // before the first day the table places.
        dayOk = value.m_day <= daysInMonth(value.m_year, value.m_month)
            && (value.m_year != kFirstYear || value.m_month > kFirstMonthOfFirstYear
                || (value.m_month == kFirstMonthOfFirstYear && value.m_day >= kFirstDayOfFirstMonth));
    }
    if (!clockOk || !dayOk)
        throw NepaliDateFormatError(text);
    return value;
}

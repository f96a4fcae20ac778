/*
 * Turns a Bikram Sambat date-time into text by scanning a pattern once from left to right. The
 * format method splits the pattern into quoted literals, runs of one repeated pattern letter and
 * plain text, and tokenText turns each letter run into the text of a field. Numbers come straight
 * from the stored fields, while names go through lookups that throw NepaliDateRangeError for an
 * index outside their table. The tables are constants and a formatter's own state is its pattern,
 * so one format call does not affect another.
 */
#include "core/utils/NepaliDateFormat.h"

#include <array>

#include <QRegularExpression>

#include "core/utils/NepaliDateTime.h"

namespace {

// Three spellings of one month, chosen by run length: MMM prints shortName, MMMM prints full and
// MMMMM prints second.
struct MonthNames {
    const char16_t *full;
    const char16_t *second;
    const char16_t *shortName;
};

constexpr std::array<MonthNames, 12> kMonths{{
    {u"Baishakh", u"Baisak", u"Bai"},
    {u"Jestha", u"Jeth", u"Jes"},
    {u"Ashadh", u"Asar", u"Asar"},
    {u"Shrawan", u"Saun", u"Shr"},
    {u"Bhadra", u"Bhadau", u"Bha"},
    {u"Ashwin", u"Asoj", u"Ash"},
    {u"Kartik", u"Kartik", u"Kar"},
    {u"Mangsir", u"Marga", u"Marg"},
    {u"Poush", u"Pus", u"Pou"},
    {u"Magh", u"Magh", u"Mag"},
    {u"Falgun", u"Fagun", u"Fal"},
    {u"Chaitra", u"Chait", u"Cha"},
}};

constexpr std::array<const char16_t *, 7> kWeekdays{
    u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
constexpr std::array<const char16_t *, 7> kWeekdayLetters{u"S", u"M", u"T", u"W", u"T", u"F", u"S"};

// Letters that form tokens. Some, such as k, D and z, have no case in tokenText, so their runs
// come out unchanged. A letter that gains a case there must also be listed here, or format copies
// it as plain text.
constexpr QStringView kPatternLetters = u"GyMkSEahKHcLQdDmsvzZ";

// The check comes before the cast, since month 0 would otherwise wrap to a huge index.
// NepaliDateTime can hold month 13, so MMMM on such a value throws here while MM prints 13.
const MonthNames &monthNames(int month)
{
    if (month < 1 || month > 12)
        throw NepaliDateRangeError(QStringLiteral("There is no Bikram Sambat month %1.").arg(month));
    return kMonths[static_cast<std::size_t>(month - 1)];
}

std::size_t weekdayIndex(int weekday)
{
    if (weekday < 1 || weekday > 7)
        throw NepaliDateRangeError(QStringLiteral("There is no weekday %1.").arg(weekday));
    return static_cast<std::size_t>(weekday - 1);
}

QString twoDigits(qint64 n)
{
    return n >= 10 ? QString::number(n) : QStringLiteral("0") + QString::number(n);
}

// Pads to three characters and cuts longer text to its first three: 7 gives 007, 45 gives 045,
// 1234 gives 123. The fixed width keeps the microseconds in place when tokenText joins them to the
// milliseconds.
QString threeDigitMaker(qint64 n)
{
    const QString text = QString::number(n);
    if (text.size() == 1)
        return QStringLiteral("00") + text;
    if (text.size() == 2)
        return QStringLiteral("0") + text;
    return text.left(3);
}

QString position(qint64 n)
{
    switch (n) {
    case 1: return QStringLiteral("1st");
    case 2: return QStringLiteral("2nd");
    case 3: return QStringLiteral("3rd");
    default: return QString::number(n) + QStringLiteral("th");
    }
}

qint64 twelveHour(qint64 hour)
{
    // Midnight reads 12 like noon, as a clock face does.
    if (hour == 0)
        return 12;
    // 13 becomes 1 and 23 becomes 11, while 12 stays 12 for noon.
    return hour > 12 ? hour - 12 : hour;
}

// Text of one run of a pattern letter, or the run itself when the run has no meaning.
QString tokenText(QStringView run, const NepaliDateTime &d)
{
    const QChar letter = run.front();
    const qsizetype n = run.size();
    // Integer division groups the months by three: (3 + 2) / 3 is 1, (4 + 2) / 3 is 2 and (12 + 2)
    // / 3 is 4.
    const qint64 quarter = (d.month() + 2) / 3;
    switch (letter.unicode()) {
    case u'G':
        if (n == 1) return QStringLiteral("BS");
        if (n == 2) return QStringLiteral("B.S.");
        if (n == 3) return QStringLiteral("Bikram Sambat");
        break;
    case u'y':
        if (n == 1 || n == 4) return QString::number(d.year());
        // Drops the first two characters, so 2081 prints 81.
        if (n == 2) return QString::number(d.year()).mid(2);
        break;
    case u'Q':
        if (n == 1) return QString::number(quarter);
        if (n == 2) return QStringLiteral("0") + QString::number(quarter);
        if (n == 3) return QStringLiteral("Q") + QString::number(quarter);
        if (n == 4) return position(quarter) + QStringLiteral(" quarter");
        break;
    case u'M':
        if (n == 1) return QString::number(d.month());
        if (n == 2) return twoDigits(d.month());
        if (n == 3) return NepaliDateFormat::monthShortName(static_cast<int>(d.month()));
        if (n == 4) return NepaliDateFormat::monthName(static_cast<int>(d.month()));
        if (n == 5) return NepaliDateFormat::monthSecondName(static_cast<int>(d.month()));
        break;
    case u'd':
        if (n == 1) return QString::number(d.day());
        if (n == 2) return twoDigits(d.day());
        break;
    case u'E':
        if (n == 1) return NepaliDateFormat::weekdayLetter(d.weekday());
        // weekday() converts through the calendar table, so the E tokens throw for a date the
        // table cannot place, although the numeric tokens would print it.
        if (n == 2) return NepaliDateFormat::weekdayName(d.weekday()).left(3);
        if (n == 3) return NepaliDateFormat::weekdayName(d.weekday());
        break;
    case u'a':
        if (n == 1) return d.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
        if (n == 2) return d.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        break;
    case u'h':
        if (n == 1) return QString::number(twelveHour(d.hour()));
        if (n == 2) return twoDigits(twelveHour(d.hour()));
        break;
    case u'H':
        if (n == 1) return QString::number(d.hour());
        if (n == 2) return twoDigits(d.hour());
        break;
    case u'm':
        if (n == 1) return QString::number(d.minute());
        if (n == 2) return twoDigits(d.minute());
        break;
    case u's':
        if (n == 1) return QString::number(d.second());
        if (n == 2) return twoDigits(d.second());
        break;
    case u'S':
        if (n <= 3) return threeDigitMaker(d.millisecond()).left(n);
        // Digits are cut, not rounded: 45 ms and 7 us join to 045007, so SSSS prints 0450, and SS
        // above prints 04.
        if (n <= 6) return (threeDigitMaker(d.millisecond()) + threeDigitMaker(d.microsecond())).left(n);
        break;
    default:
        break;
    }
    // Reached by letters without a case and by run lengths without a meaning: ddd prints ddd.
    return run.toString();
}

} // namespace

QString NepaliDateFormat::monthName(int month)
{
    return QString::fromUtf16(monthNames(month).full);
}

QString NepaliDateFormat::monthSecondName(int month)
{
    return QString::fromUtf16(monthNames(month).second);
}

QString NepaliDateFormat::monthShortName(int month)
{
    return QString::fromUtf16(monthNames(month).shortName);
}

QString NepaliDateFormat::weekdayName(int weekday)
{
    return QString::fromUtf16(kWeekdays[weekdayIndex(weekday)]);
}

QString NepaliDateFormat::weekdayLetter(int weekday)
{
    return QString::fromUtf16(kWeekdayLetters[weekdayIndex(weekday)]);
}

QString NepaliDateFormat::format(const NepaliDateTime &date) const
{
    // A doubled quote inside the quotes belongs to the literal, so 'o''clock' is one match of ten
    // characters.
    static const QRegularExpression quoted(QStringLiteral("'(?:[^']|'')*'"));
    QString out;
    const qsizetype size = m_pattern.size();
    qsizetype pos = 0;
    while (pos < size) {
        const QChar c = m_pattern.at(pos);
        if (c == u'\'') {
            // Anchored at pos, so the length of the match is exactly how far pos must advance.
            const QRegularExpressionMatch m = quoted.match(m_pattern, pos, QRegularExpression::NormalMatch,
                                                           QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch())
                return QString();
            const QString literal = m.captured(0);
            // Tested before the outer quotes are stripped, because stripping would leave nothing
            // of this pair.
            if (literal == u"''")
                out += u'\'';
            else
                out += literal.mid(1, literal.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            pos += literal.size();
        } else if (kPatternLetters.contains(c)) {
            // The run ends at the first different character, so yyyyMMdd splits into three tokens
            // without separators.
            qsizetype end = pos + 1;
            while (end < size && m_pattern.at(end) == c)
                ++end;
            out += tokenText(QStringView(m_pattern).mid(pos, end - pos), date);
            pos = end;
        } else {
            // Plain text runs up to the next quote or pattern letter. A word such as "at" needs
            // quotes in the pattern, because its a would print am or pm.
            qsizetype end = pos + 1;
            while (end < size && m_pattern.at(end) != u'\'' && !kPatternLetters.contains(m_pattern.at(end)))
                ++end;
            out += QStringView(m_pattern).mid(pos, end - pos);
            pos = end;
        }
    }
    return out;
}

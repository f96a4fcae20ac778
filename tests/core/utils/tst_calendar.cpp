/*
 * Checks the Bikram Sambat calendar against known Gregorian days, then the text formats, the
 * parser and the reading of payment stamps as days in Nepal. Two clocks run through the tests: a
 * BS value turned into a QDateTime is read as wall time in the machine's zone, while an instant
 * turned into a BS value is seen on Nepal's clock at +05:45. Several expectations therefore depend
 * on the zone of the run, and the first test confirms that the zone named in TZ is really in
 * effect. The stamp tests at the end compare the C++ reader with the SQL expression over an
 * in-memory database, so the two cannot drift apart.
 */
#include <functional>
#include <optional>

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include "common/MachineZone.h"
#include "common/TestMain.h"
#include "core/database/SqlConnection.h"
#include "core/utils/Clock.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/utils/NepaliDateTime.h"
#include "features/students/screens/StudentDates.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Compares a whole value as one string, so a failure prints the full date and clock instead of a
// single wrong field.
QString fields(const NepaliDateTime &d)
{
    return d.toString();
}

// The text should carry a zone or offset; without one, Qt reads it as local time and the expected
// values would shift with the machine.
QDateTime instant(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    Q_ASSERT(t.isValid());
    return t;
}

// BS 2081-01-05 is a Wednesday.
const NepaliDateTime kSample(2081, 1, 5, 9, 5, 3, 7, 42);

} // namespace

class CalendarTest : public QObject {
    Q_OBJECT

private slots:
    void zoneInEffect();

    void instantToBs_data();
    void instantToBs();
    void bsToGregorian_data();
    void bsToGregorian();
    void toDateTimeIsLocalWallClock();
    void everyDayRoundTrips();
    void storedDatesShowTheirOwnDay_data();
    void storedDatesShowTheirOwnDay();

    void monthLengthsAndWeekday();
    void comparisonAndArithmetic();
    void outOfRangeFails_data();
    void outOfRangeFails();
    void textForms();

    void format_data();
    void format();
    void twelveHourClock_data();
    void twelveHourClock();
    void parse_data();
    void parse();
    void parseRejects_data();
    void parseRejects();

    void stampsLandOnNepalsDay_data();
    void stampsLandOnNepalsDay();
};

// The zone variants of this test are only worth something if the zone is live.
void CalendarTest::zoneInEffect()
{
    const QByteArray tz = qgetenv("TZ");
    struct Expect { const char *zone; int winter; int summer; };
    // Offsets are in seconds east of UTC, for a January and a July noon: 20700 is 5 h 45 min.
    // London needs both columns, because its summer clock is an hour ahead.
    const Expect known[] = {{"UTC", 0, 0}, {"Asia/Kathmandu", 20700, 20700}, {"Europe/London", 0, 3600}, {"Asia/Tokyo", 32400, 32400}};
    for (const Expect &e : known) {
        if (tz != e.zone)
            continue;
        QCOMPARE(QDateTime(QDate(2024, 1, 15), QTime(12, 0)).offsetFromUtc(), e.winter);
        QCOMPARE(QDateTime(QDate(2024, 7, 15), QTime(12, 0)).offsetFromUtc(), e.summer);
        return;
    }
    // Reached when TZ is unset or names a zone outside the table; there is no known offset to hold
    // the run to.
    QSKIP("running under the machine's own zone");
}

// The registry screens' stored dates are calendar days: under a zone ahead of
// Nepal's, local midnight is the previous day in Nepal, and must not show.
void CalendarTest::storedDatesShowTheirOwnDay_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("date") << u"2024-04-13"_s << u"2081-01-01"_s;
    QTest::newRow("day written at midnight") << u"2024-04-13T00:00:00.000"_s << u"2081-01-01"_s;
    QTest::newRow("late wall clock") << u"2024-04-13T23:59:00"_s << u"2081-01-01"_s;
    // An instant with its zone is seen on Nepal's clock: 20:00 UTC is 01:45 next day.
    QTest::newRow("instant") << u"2024-04-12T20:00:00Z"_s << u"2081-01-01"_s;
    // Text that is no date comes back unchanged rather than raising an error or showing blank.
    QTest::newRow("no date") << u"soon"_s << u"soon"_s;
}

void CalendarTest::storedDatesShowTheirOwnDay()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(StudentDates::formatToNepali(stored, u"yyyy-MM-dd"_s), shown);
    // The QDate overload has no clock or zone to misread, so it must give this same day for every
    // stored form.
    QCOMPARE(StudentDates::formatDate(QDate(2024, 4, 13), u"yyyy-MM-dd"_s), u"2081-01-01"_s);
}

// Weekdays count from 1 for Sunday to 7 for Saturday; 13 April 2024 was a Saturday. In the first
// row 12:00 UTC plus 5 h 45 min gives 17:45 in Nepal.
void CalendarTest::instantToBs_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("bs");
    QTest::addColumn<int>("weekday");
    QTest::newRow("noon UTC") << instant("2024-04-13T12:00:00Z") << u"2081-01-01 17:45:00.000"_s << 7;
    QTest::newRow("Nepal's date already changed")
        << instant("2024-04-12T20:00:00Z") << u"2081-01-01 01:45:00.000"_s << 7;
    QTest::newRow("Nepal noon, no correction")
        << instant("2024-04-13T12:00:00+05:45") << u"2081-01-01 12:00:00.000"_s << 7;
    QTest::newRow("epoch of the BS side")
        << instant("1913-04-13T00:00:00+05:45") << u"1970-01-01 00:00:00.000"_s << 1;
    QTest::newRow("first day of the table")
        << instant("1913-01-01T00:00:00+05:45") << u"1969-09-18 00:00:00.000"_s << 4;
    // The last millisecond the table covers; one millisecond later is Nepal's 2194-04-22, which
    // the out-of-range test expects to fail.
    QTest::newRow("last day of the table")
        << instant("2194-04-21T23:59:59.999+05:45") << u"2250-12-30 23:59:59.999"_s << 2;
    QTest::newRow("milliseconds kept") << instant("2024-04-13T00:00:00.250Z") << u"2081-01-01 05:45:00.250"_s << 7;
}

void CalendarTest::instantToBs()
{
    QFETCH(QDateTime, when);
    QFETCH(QString, bs);
    QFETCH(int, weekday);
    const NepaliDateTime d = toNepaliDateTime(when);
    QCOMPARE(fields(d), bs);
    QCOMPARE(d.weekday(), weekday);
    // The same instant seen from the local zone gives the same BS value.
    QCOMPARE(fields(NepaliDateTime::fromDateTime(when.toLocalTime())), bs);
}

void CalendarTest::bsToGregorian_data()
{
    QTest::addColumn<QString>("bs");
    QTest::addColumn<QDate>("gregorian");
    QTest::newRow("first day of the table") << u"1969-09-18"_s << QDate(1913, 1, 1);
    QTest::newRow("1970-01-01") << u"1970-01-01"_s << QDate(1913, 4, 13);
    QTest::newRow("last day of 2080") << u"2080-12-30"_s << QDate(2024, 4, 12);
    QTest::newRow("new year 2081") << u"2081-01-01"_s << QDate(2024, 4, 13);
    QTest::newRow("new year 2082") << u"2082-01-01"_s << QDate(2025, 4, 14);
    // Year 2200 is longer than its neighbours, so this row and the next pin both sides of its end:
    // a wrong length would shift all later years.
    QTest::newRow("372-day year ends") << u"2200-12-31"_s << QDate(2144, 4, 21);
    QTest::newRow("after the 372-day year") << u"2201-01-01"_s << QDate(2144, 4, 22);
    QTest::newRow("last day of the table") << u"2250-12-30"_s << QDate(2194, 4, 21);
    QTest::newRow("month 13 is next Baishakh") << u"2080-13-01"_s << QDate(2024, 4, 13);
    // Baishakh 2081 has 31 days, so day 32 is the first of the next month: 13 April plus 31 days
    // is 14 May.
    QTest::newRow("day past month end runs on") << u"2081-01-32"_s << QDate(2024, 5, 14);
    QTest::newRow("hour past midnight carries") << u"2081-01-01T24"_s << QDate(2024, 4, 14);
}

void CalendarTest::bsToGregorian()
{
    QFETCH(QString, bs);
    QFETCH(QDate, gregorian);
    // Built field by field: the run-on rows are values only arithmetic makes.
    const QStringList parts = bs.split(QRegularExpression(u"[-T]"_s));
    // Without a T part the hour is 0. The parser is avoided here because it refuses month 13, day
    // 32 and hour 24.
    const NepaliDateTime value(parts.at(0).toLongLong(), parts.at(1).toLongLong(), parts.at(2).toLongLong(),
                               parts.size() > 3 ? parts.at(3).toLongLong() : 0);
    QCOMPARE(value.toDateTime().date(), gregorian);
    // toGregorianDate is compared for plain days; the T24 row tests the carry through toDateTime,
    // whose date moves on to 14 April.
    if (value.hour() == 0)
        QCOMPARE(value.toGregorianDate(), gregorian);
}

void CalendarTest::toDateTimeIsLocalWallClock()
{
    const QDateTime t = NepaliDateTime(2081, 1, 1).toDateTime();
    QCOMPARE(t.timeSpec(), Qt::LocalTime);
    QCOMPARE(t.date(), QDate(2024, 4, 13));
    QCOMPARE(t.time(), QTime(0, 0));

    const NepaliDateTime withClock(2081, 1, 5, 9, 5, 3, 7, 42);
    QCOMPARE(withClock.toDateTime().time(), QTime(9, 5, 3, 7));
    // QDateTime stops at milliseconds, so the 42 microseconds have to be added on top of its
    // count, and the millisecond form drops them.
    QCOMPARE(withClock.microsecondsSinceEpoch(), withClock.toDateTime().toMSecsSinceEpoch() * 1000 + 42);
    QCOMPARE(withClock.millisecondsSinceEpoch(), withClock.toDateTime().toMSecsSinceEpoch());

    // Wall clocks that some zone skips still give a date-time on that day.
    for (const QDateTime &skipped : {QDateTime(QDate(1986, 1, 1), QTime(0, 0)),
                                     QDateTime(QDate(2024, 3, 31), QTime(1, 30))}) {
        const NepaliDateTime day = NepaliDateTime::fromGregorianDate(skipped.date());
        const NepaliDateTime value(day.year(), day.month(), day.day(), skipped.time().hour(),
                                   skipped.time().minute());
        const QDateTime local = value.toDateTime();
        QVERIFY(local.isValid());
        QCOMPARE(local.date(), skipped.date());
        // Seen as an instant, the wall clock is Nepal's same day only where
        // the zone is not ahead of Nepal's; dates never go this way.
        if (local.offsetFromUtc() <= NepaliDateTime::kNepalOffsetSeconds)
            QVERIFY(toNepaliDateTime(local).isSameDay(value));
    }
}

// Every day of the table, in order: BS to AD moves one Gregorian day per BS
// day, AD to BS gives the day back, both as a date and through a local instant.
void CalendarTest::everyDayRoundTrips()
{
    // The Gregorian day of 1969-09-18 BS, where the table starts. It moves forward once per BS day
    // visited, so a single wrong month length breaks the match from the next month on.
    QDate expected(1913, 1, 1);
    int days = 0;
    for (int y = NepaliDateTime::kFirstYear; y <= NepaliDateTime::kLastYear; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= NepaliDateTime::daysInMonth(y, m); ++d) {
                // The first year is covered from its ninth month, day 18; earlier days of it have
                // no Gregorian equivalent in the table and would raise a range error.
                if (y == NepaliDateTime::kFirstYear
                    && (m < NepaliDateTime::kFirstMonthOfFirstYear
                        || (m == NepaliDateTime::kFirstMonthOfFirstYear && d < NepaliDateTime::kFirstDayOfFirstMonth)))
                    continue;
                const NepaliDateTime bs(y, m, d);
                const QDate ad = bs.toGregorianDate();
                // A plain comparison with QFAIL names the BS day that broke; the failure ends the
                // walk, since one wrong length would make all following days wrong as well.
                if (ad != expected)
                    QFAIL(qPrintable(u"BS %1 gave %2, expected %3"_s.arg(bs.toString(), ad.toString(Qt::ISODate),
                                                                          expected.toString(Qt::ISODate))));
                const NepaliDateTime back = NepaliDateTime::fromGregorianDate(ad);
                // Local midnight is still that day in Nepal only in zones not ahead of Nepal's.
                const QDateTime local = bs.toDateTime();
                // In a zone ahead of Nepal the value stands in for itself, so there the instant
                // half of the check passes trivially and the date half does the work.
                const NepaliDateTime viaInstant =
                    local.offsetFromUtc() <= NepaliDateTime::kNepalOffsetSeconds ? toNepaliDateTime(local) : bs;
                if (!back.isSameDay(bs) || !viaInstant.isSameDay(bs))
                    QFAIL(qPrintable(u"BS %1 came back as %2 and %3"_s.arg(bs.toString(), back.toString(),
                                                                           viaInstant.toString())));
                expected = expected.addDays(1);
                ++days;
            }
        }
    }
    // After the last step the expected day is one past the table's end. Reaching exactly 22 April
    // 2194 shows that the walk covered the whole table and did not stop short.
    QCOMPARE(expected, QDate(2194, 4, 22));
    QCOMPARE(days, QDate(1913, 1, 1).daysTo(QDate(2194, 4, 22)));
}

void CalendarTest::monthLengthsAndWeekday()
{
    // totalDays is the length of the month the value lies in, whatever its day: the 10th of
    // Baishakh 2081 still gives 31.
    QCOMPARE(NepaliDateTime(2081, 1, 10).totalDays(), 31);
    QCOMPARE(NepaliDateTime(2080, 12, 5).totalDays(), 30);
    QCOMPARE(NepaliDateTime(2200, 12, 10).totalDays(), 31);
    QCOMPARE(NepaliDateTime(2081, 1, 1).weekday(), 7);
    QCOMPARE(NepaliDateTime(1970, 1, 1).weekday(), 1);
    QCOMPARE(kSample.weekday(), 4);
    QCOMPARE(kSample.timeZoneOffset(), 20700s);
}

void CalendarTest::comparisonAndArithmetic()
{
    const NepaliDateTime newYear(2081, 1, 1);
    const NepaliDateTime lastDay(2080, 12, 30);
    QCOMPARE(newYear.compareTo(lastDay), 1);
    QCOMPARE(lastDay.compareTo(newYear), -1);
    QCOMPARE(newYear.compareTo(NepaliDateTime(2081, 1, 1)), 0);
    QVERIFY(newYear.isAfter(lastDay));
    QVERIFY(lastDay.isBefore(newYear));
    QVERIFY(!newYear.isAfter(NepaliDateTime(2081, 1, 1)));
    // One microsecond is enough to order two values, so comparison must not stop at milliseconds.
    QVERIFY(NepaliDateTime(2081, 1, 1, 0, 0, 0, 0, 1).isAfter(newYear));
    // Month 13 and the next Baishakh are the same day.
    QCOMPARE(NepaliDateTime(2080, 13, 1).compareTo(newYear), 0);
    QCOMPARE(newYear.difference(lastDay), NepaliDateTime::Duration(24h));
    QCOMPARE(NepaliDateTime(2081, 1, 1, 0, 0, 0, 0, 5).difference(newYear), NepaliDateTime::Duration(5us));

    // Arithmetic runs on the local Gregorian equivalent and answers in
    // Nepal's wall clock, so the clock of the result depends on the zone.
    const NepaliDateTime next = lastDay.add(24h);
    // Rebuilds the answer without the BS classes: local midnight plus 24 hours, taken to UTC and
    // pushed forward by 20700 s, so that the UTC fields read as Nepal's clock. On a UTC machine
    // that is 13 April 05:45.
    const QDateTime expected =
        QDateTime(QDate(2024, 4, 12), QTime(0, 0)).addSecs(86400).toUTC().addSecs(NepaliDateTime::kNepalOffsetSeconds);
    QVERIFY(next.isSameDay(NepaliDateTime::fromGregorianDate(expected.date())));
    QCOMPARE(next.hour(), qint64(expected.time().hour()));
    QCOMPARE(next.minute(), qint64(expected.time().minute()));
    if (qgetenv("TZ") == "UTC")
        QCOMPARE(next.toString(), u"2081-01-01 05:45:00.000"_s);
    // Local midnight is the same day in Nepal only in zones not ahead of Nepal's.
    if (lastDay.toDateTime().offsetFromUtc() <= NepaliDateTime::kNepalOffsetSeconds) {
        QVERIFY(next.isSameDay(newYear));
        // Only the day is compared, because each operation moves the clock to Nepal's again. On a
        // UTC machine the result is 11:30 on the last day, not the midnight it started from.
        QVERIFY(next.subtract(24h).isSameDay(lastDay));
    }
}

void CalendarTest::outOfRangeFails_data()
{
    // The number is an index into the array of calls in outOfRangeFails, so rows and calls must
    // keep the same order.
    QTest::addColumn<int>("which");
    QTest::newRow("year 2251 to Gregorian") << 0;
    QTest::newRow("year 2251 month length") << 1;
    // Month 13 is accepted as the next Baishakh; 14 is the first month number that has to fail.
    QTest::newRow("month 14") << 2;
    QTest::newRow("month 14 month length") << 3;
    QTest::newRow("Nepal's 2194-04-22") << 4;
    QTest::newRow("before the table") << 5;
    QTest::newRow("year before the table") << 6;
    QTest::newRow("Gregorian date after the table") << 7;
}

void CalendarTest::outOfRangeFails()
{
    QFETCH(int, which);
    // Building a NepaliDateTime outside the table raises nothing by itself in several of these
    // cases, so each lambda also asks for something that needs the table. Wrapping the calls
    // delays them until the try block.
    const std::function<void()> calls[] = {
        [] { NepaliDateTime(2251, 1, 1).toDateTime(); },
        [] { NepaliDateTime(2251, 1, 1).totalDays(); },
        [] { NepaliDateTime(2081, 14, 1).toGregorianDate(); },
        [] { NepaliDateTime(2081, 14, 1).totalDays(); },
        [] { toNepaliDateTime(instant("2194-04-22T00:00:00+05:45")); },
        [] { NepaliDateTime(1969, 9, 17).toGregorianDate(); },
        [] { NepaliDateTime(1968, 1, 1).weekday(); },
        [] { NepaliDateTime::fromGregorianDate(QDate(2194, 4, 22)); },
    };
    try {
        calls[which]();
        QFAIL("no error raised");
    } catch (const NepaliDateRangeError &e) {
        // Another exception type is not caught here and fails the test, so the range error is part
        // of the contract.
        QVERIFY(!e.message().isEmpty());
    }
}

void CalendarTest::textForms()
{
    // Microseconds are written only when they are not zero: .007042 here, but .007 for the same
    // clock without them.
    QCOMPARE(kSample.toString(), u"2081-01-05 09:05:03.007042"_s);
    const NepaliDateTime noMicros(2081, 1, 5, 9, 5, 3, 7);
    QCOMPARE(noMicros.toIso8601String(), u"2081-01-05T09:05:03.007"_s);
    QCOMPARE(noMicros.toString(), u"2081-01-05 09:05:03.007"_s);
    // Years beyond four digits get a sign and six digits, and short years are padded to four. The
    // text forms work outside the table as well, since 12345 and 81 are not in it.
    QCOMPARE(NepaliDateTime(12345, 1, 1).toIso8601String(), u"+012345-01-01T00:00:00.000"_s);
    QCOMPARE(NepaliDateTime(81, 1, 1).toString(), u"0081-01-01 00:00:00.000"_s);
    QVERIFY_THROWS_EXCEPTION(NepaliDateNotImplementedError, kSample.toUtc());
}

void CalendarTest::format_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    // The pattern doubles as the row's name, so a failing line shows directly which pattern broke.
    const auto row = [](const char *pattern, const char16_t *text) {
        QTest::newRow(pattern) << QString::fromUtf8(pattern) << QString::fromUtf16(text);
    };
    row("yyyy-MM-dd", u"2081-01-05");
    row("dd/MM/yy", u"05/01/81");
    row("yyyyMMdd", u"20810105");
    row("y-MM-dd", u"2081-01-05");
    row("MMMM dd, yyyy", u"Baishakh 05, 2081");
    row("dd MMM, yyyy", u"05 Bai, 2081");
    row("MMMMM", u"Baisak");
    row("M/d", u"1/5");
    row("dd MMMM (EEE)", u"05 Baishakh (Wednesday)");
    row("EEE, MMM dd", u"Wednesday, Bai 05");
    // The letter count picks the form: E is one letter, EE the short name, EEE the full name.
    row("E", u"W");
    row("EE", u"Wed");
    // Runs with no meaning to the formatter, such as EEEE, yyy, D or k, are copied through as they
    // stand instead of raising an error.
    row("y MMMM d, EEEE", u"2081 Baishakh 5, EEEE");
    row("yyy D k", u"yyy D k");
    row("G", u"BS");
    row("GG", u"B.S.");
    row("GGG", u"Bikram Sambat");
    row("Q", u"1");
    row("QQ", u"01");
    row("QQQ", u"Q1");
    row("QQQQ", u"1st quarter");
    row("HH:mm:ss.SSS", u"09:05:03.007");
    row("H:m:s", u"9:5:3");
    // S takes the leading digits of the six-digit fraction 007042 and cuts the rest without
    // rounding: one digit gives 0, four give 0070.
    row("S", u"0");
    row("SS", u"00");
    row("SSSS", u"0070");
    row("SSSSSS", u"007042");
    row("h aa", u"9 AM");
    row("hh a", u"09 am");
    row("'Date:' yyyy", u"Date: 2081");
    // Two quotes in a row make one apostrophe, both inside a quoted stretch and outside it, as the
    // next row shows.
    row("yyyy 'o''clock'", u"2081 o'clock");
    row("''yyyy''", u"'2081'");
    row("- yyyy", u"- 2081");
    // An unclosed quote empties the whole result, including the year that stands before it.
    row("yyyy 'abc", u"");
}

void CalendarTest::format()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(NepaliDateFormat(pattern).format(kSample), text);
    // The formatter class and the value's own format method must give the same text.
    QCOMPARE(kSample.format(pattern), text);
}

void CalendarTest::twelveHourClock_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("text");
    // Hours 0 and 12 both show as 12 and differ only in am and pm; taking the hour modulo 12 alone
    // would print 0.
    QTest::newRow("midnight") << 0 << u"12 12 am AM"_s;
    QTest::newRow("morning") << 9 << u"9 09 am AM"_s;
    QTest::newRow("noon") << 12 << u"12 12 pm PM"_s;
    QTest::newRow("afternoon") << 14 << u"2 02 pm PM"_s;
    QTest::newRow("last hour") << 23 << u"11 11 pm PM"_s;
}

void CalendarTest::twelveHourClock()
{
    QFETCH(int, hour);
    QFETCH(QString, text);
    QCOMPARE(NepaliDateTime(2081, 1, 5, hour).format(u"h hh a aa"_s), text);
}

void CalendarTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bs");
    QTest::newRow("date") << u"2081-01-05"_s << u"2081-01-05 00:00:00.000"_s;
    QTest::newRow("no hyphens") << u"20810105"_s << u"2081-01-05 00:00:00.000"_s;
    // A zone or offset is accepted but has no effect: in the next row 10:30 stays 10:30 and is not
    // shifted to another clock.
    QTest::newRow("zone ignored") << u"2081-01-05 00:00:00Z"_s << u"2081-01-05 00:00:00.000"_s;
    QTest::newRow("offset ignored") << u"2081-01-05T10:30+05:45"_s << u"2081-01-05 10:30:00.000"_s;
    QTest::newRow("comma fraction") << u"2081-01-05T10:30:15,5"_s << u"2081-01-05 10:30:15.500"_s;
    QTest::newRow("microseconds") << u"2081-01-05 10:30:15.123456"_s << u"2081-01-05 10:30:15.123456"_s;
    QTest::newRow("compact clock") << u"2081-01-05T103015"_s << u"2081-01-05 10:30:15.000"_s;
    QTest::newRow("sign") << u"+2081-01-05"_s << u"2081-01-05 00:00:00.000"_s;
    // Some BS months have 32 days, so a limit of 31 taken from the Gregorian calendar would refuse
    // a real day.
    QTest::newRow("last day of a 32-day month") << u"2082-03-32"_s << u"2082-03-32 00:00:00.000"_s;
    QTest::newRow("first day of the table") << u"1969-09-18"_s << u"1969-09-18 00:00:00.000"_s;
    QTest::newRow("last day of the table") << u"2250-12-30T23:59:59"_s << u"2250-12-30 23:59:59.000"_s;
    // ISO output has to parse back without loss, down to the 42 microseconds.
    QTest::newRow("own text form") << kSample.toIso8601String() << kSample.toString();
}

void CalendarTest::parse()
{
    QFETCH(QString, text);
    QFETCH(QString, bs);
    QCOMPARE(NepaliDateTime::parse(text).toString(), bs);
}

void CalendarTest::parseRejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("one-digit month and day") << u"2081-1-5"_s;
    QTest::newRow("two-digit year") << u"81-01-05"_s;
    QTest::newRow("slashes") << u"2081/01/05"_s;
    QTest::newRow("empty") << QString();
    // These are digits in Unicode's sense, so a digit test that is not limited to ASCII would let
    // them through.
    QTest::newRow("Devanagari digits") << u"\u0968\u0966\u096E\u0967-01-05"_s;
    QTest::newRow("trailing text") << u"2081-01-05x"_s;
    // Well formed, but no such day in the table or no such clock.
    QTest::newRow("month 13") << u"2081-13-01"_s;
    QTest::newRow("month 0") << u"2081-00-10"_s;
    QTest::newRow("day 0") << u"2081-01-00"_s;
    QTest::newRow("day 40") << u"2100-12-40"_s;
    QTest::newRow("month 13 day 40") << u"2100-13-40"_s;
    QTest::newRow("day 32 of a 31-day month") << u"2081-01-32"_s;
    QTest::newRow("day 31 of a 30-day month") << u"2082-12-31"_s;
    QTest::newRow("before the table") << u"1969-09-17"_s;
    QTest::newRow("year before the table") << u"1900-01-01"_s;
    QTest::newRow("after the table") << u"2251-01-01"_s;
    QTest::newRow("negative year") << u"-2081-01-05"_s;
    QTest::newRow("hour 24") << u"2081-01-01T24:00"_s;
    QTest::newRow("minute 60") << u"2081-01-01T10:60"_s;
    QTest::newRow("second 60") << u"2081-01-01T10:30:60"_s;
}

void CalendarTest::parseRejects()
{
    QFETCH(QString, text);
    try {
        NepaliDateTime::parse(text);
        QFAIL("parsed");
    } catch (const NepaliDateFormatError &e) {
        // Bad shape and impossible day share one message; the error carries the rejected text, so
        // a caller can show what was entered.
        QCOMPARE(e.message(), u"Invalid NepaliDateTime format"_s);
        QCOMPARE(e.source(), text);
    }
}

KOLVANE_TEST_MAIN(CalendarTest)
// Every form a payment's stamp takes lands on the same day in Nepal, in C++
// and in SQL alike, whatever zone this run is under: Nepal's offset as the
// program writes it now, the machine's wall time as it wrote it before, a
// zone written elsewhere, and a day alone. Odd texts no path writes read
// the same both ways too, and the index range finds each day it names.
// A zone named on a row is the machine's for that row; a day of "?" only
// asks both readers to agree.
void CalendarTest::stampsLandOnNepalsDay_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("day");
    // 00:10 on 15 May 2026 in Nepal, and five minutes before that midnight.
    const QDateTime after = instant("2026-05-14T18:25:00.000Z");
    const QDateTime before = instant("2026-05-14T18:10:00.000Z");
    // Writes wall time with no offset, as seen from the zone of this run. The text differs between
    // machines, yet has to lead back to the same day in Nepal.
    const auto machine = [](const QDateTime &t) { return t.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s); };
    const auto point = [](const QDateTime &t) { return Clock::TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch())); };
    const auto row = [](const char *name, const QString &stamp, const char *zone, const QString &day) {
        QTest::newRow(name) << stamp << QByteArray(zone) << day;
    };
    row("Nepal's offset, after midnight", NepalDay::stamp(point(after)), "", u"2026-05-15"_s);
    row("Nepal's offset, before midnight", NepalDay::stamp(point(before)), "", u"2026-05-14"_s);
    row("machine's wall time, after", machine(after), "", u"2026-05-15"_s);
    row("machine's wall time, before", machine(before), "", u"2026-05-14"_s);
    row("machine's wall time with microseconds", machine(after) + u"123"_s, "", u"2026-05-15"_s);
    row("UTC", u"2026-05-14T18:25:00Z"_s, "", u"2026-05-15"_s);
    // 11:25 at -07:00 is 18:25 UTC, which is 00:10 on the 15th in Nepal.
    row("written in Los Angeles", u"2026-05-14T11:25:00.000-07:00"_s, "", u"2026-05-15"_s);
    row("a day alone is that day", u"2026-05-15"_s, "", u"2026-05-15"_s);
    row("no stamp", u"soon"_s, "", QString());
    row("space for T", u"2026-05-14 18:25:00Z"_s, "", u"2026-05-15"_s);
    row("minutes only", u"2026-05-14T18:25Z"_s, "", u"2026-05-15"_s);
    // 06:00 at +14:00 is 16:00 UTC on the 14th, so Nepal reads 21:45 on the 14th although the
    // stamp's own date says 15.
    row("furthest east, a wall day ahead", u"2026-05-15T06:00:00+14:00"_s, "", u"2026-05-14"_s);
    row("furthest west, a wall day behind", u"2026-05-14T20:00:00-12:00"_s, "", u"2026-05-15"_s);
    // Fractions are cut, never rounded: the last instant of a day stays on it.
    row("four fraction digits, last half-millisecond", u"2026-05-14T18:14:59.9996Z"_s, "", u"2026-05-14"_s);
    row("six fraction digits, Nepal's offset", u"2026-05-14T23:59:59.999700+05:45"_s, "", u"2026-05-14"_s);
    row("six fraction digits, Kathmandu machine", u"2026-05-14T23:59:59.999700"_s, "Asia/Kathmandu", u"2026-05-14"_s);
    row("six fraction digits, UTC machine", u"2026-05-14T18:14:59.999999"_s, "UTC", u"2026-05-14"_s);
    // A naive stamp is read by the zone's rules of its own time.
    row("before 1971 on a Kathmandu machine (+05:30 then)", u"1970-06-01T23:50:00"_s, "Asia/Kathmandu", u"1970-06-02"_s);
    row("Los Angeles machine, summer", u"2026-05-14T11:25:00.000"_s, "America/Los_Angeles", u"2026-05-15"_s);
    row("Los Angeles machine, clocks change, before", u"2026-03-08T01:30:00"_s, "America/Los_Angeles", u"2026-03-08"_s);
    row("Los Angeles machine, clocks change, after midnight in Nepal", u"2026-03-08T11:20:00"_s, "America/Los_Angeles",
        u"2026-03-09"_s);
    row("Los Angeles machine, the hour that is skipped", u"2026-03-08T02:30:00"_s, "America/Los_Angeles", u"?"_s);
    row("Los Angeles machine, the hour that comes twice", u"2026-11-01T01:30:00"_s, "America/Los_Angeles", u"?"_s);
    row("year 9999, a day alone", u"9999-12-31"_s, "", u"9999-12-31"_s);
    row("year 9999, still in it in Nepal", u"9999-12-31T10:00:00Z"_s, "", u"9999-12-31"_s);
    // 20:00 UTC is 01:45 in Nepal on the first day of year 10000, so there is no day to give; ten
    // hours earlier it is still 15:45 on the last day.
    row("year 9999, past its end in Nepal", u"9999-12-31T20:00:00Z"_s, "", QString());
    row("year 1", u"0001-01-01"_s, "", u"0001-01-01"_s);
    // Midnight at +14:00 is 10:00 UTC on the day before, which in Nepal still falls ahead of year
    // 1.
    row("year 1, before its start in Nepal", u"0001-01-01T00:00:00+14:00"_s, "", QString());
    // A reader that stops at the NUL would see a valid 2026-05-15; both sides have to refuse the
    // whole text.
    row("NUL inside", u"2026-05-15"_s + QChar(0) + u"T10:00:00Z"_s, "", QString());
    row("NUL at the end", u"2026-05-15"_s + QChar(0), "", QString());
    // SQLite's own date functions are more lenient than this list: they take a bare time as one on
    // 2000-01-01 and a bare number as a Julian day. The SQL side must turn such texts into NULL,
    // as the C++ side gives no day.
    const char *none[] = {" 2026-05-14T18:25:00Z", "2026-05-14T18:25:00Z ", " 2026-05-15", "2026-05-15 ",
                          "2026-05-14T18:25:00 +05:45", "2026-05-14T18:25:00\t+05:45", "2026-05-14T18:25:00+14:30",
                          "2026-05-14T18:25:00+15:00", "2026-05-14T18:25:00-23:00", "2026-02-31",
                          "2026-02-31T10:00:00+05:45", "2026-05-14T24:00:00Z", "2026-05-14T18:25:00z", "2026-05-14T",
                          "2026-05-14T18:25:60Z", "2026-05-14TT18:25", "2026-05-14T18:25:00.Z",
                          "2026-05-14T18:25:00+0545", "2026-05-1418:25:00Z", "2026-05-1418:25:00", "18:25",
                          "18:25:00+05:45", "20260515", "1778800000", "2461175.5", "2026-05-15\n",
                          "2026-05-14T18:25:00Z\n", "2026-05-14T18:25:00\n", "2026-05-14\t18:25:00", "0000-01-01",
                          "2026-5-15", "2026-05-14T18:25:00.000+05:45:00", ""};
    for (const char *odd : none)
        QTest::newRow(odd) << QString::fromUtf8(odd) << QByteArray() << QString();
    row("Devanagari digits", u"\u0968\u0966\u0968\u096C-05-15"_s, "", QString());
}

void CalendarTest::stampsLandOnNepalsDay()
{
    QFETCH(QString, stamp);
    QFETCH(QByteArray, zone);
    QFETCH(QString, day);
    // Set before anything reads the stamp, because a stamp without an offset is read by the
    // machine's zone. The optional keeps the object alive to the end of the function, so the C++
    // and SQL readings share one zone.
    std::optional<MachineZone> machine;
    if (!zone.isEmpty())
        machine.emplace(zone);
    const auto cpp = NepalDay::dayOf(stamp);
    const QString cppDay = cpp ? cpp->toString(u"yyyy-MM-dd"_s) : QString();
    SqlConnection c(u":memory:"_s);
    const QVariant sql = c.scalar(u"SELECT "_s + NepalDay::sql(u"?1"_s), {stamp});
    // No day is an empty optional in C++ and NULL in SQL; both become a null string here, so
    // refusal is compared as well as agreement.
    QCOMPARE(sql.isNull() ? QString() : sql.toString(), cppDay);
    // The reader of a row's UTF-8 text agrees with both.
    const QByteArray utf8 = stamp.toUtf8();
    QCOMPARE(NepalDay::dayOf(QUtf8StringView(utf8)), cpp);
    // The day and the instant must be refused together, or a caller could get one without the
    // other.
    QCOMPARE(NepalDay::instantOf(stamp).has_value(), cpp.has_value());
    if (day != u"?"_s)
        QCOMPARE(cppDay, day);
    // The instant, shown at 20700 s east, has to fall on the day that dayOf gave, a day alone
    // included.
    if (cpp)
        QCOMPARE(NepalDay::instantOf(stamp)->toOffsetFromUtc(int(NepaliDateTime::kNepalOffsetSeconds)).date(), *cpp);
    const QString between = u"SELECT "_s + NepalDay::betweenSql(u"?1"_s, u"?2"_s, u"?3"_s);
    if (cpp) {
        const QDate d = *cpp;
        const auto text = [](const QDate &x) { return x.toString(u"yyyy-MM-dd"_s); };
        // Both ends of the range are inclusive: a range of just the day itself must match. The
        // next two ranges stop one day short on either side and must not.
        QCOMPARE(c.scalar(between, {stamp, text(d), text(d)}).toInt(), 1);
        QCOMPARE(c.scalar(between, {stamp, text(d.addDays(-3)), text(d.addDays(-1))}).toInt(), 0);
        QCOMPARE(c.scalar(between, {stamp, text(d.addDays(1)), text(d.addDays(3))}).toInt(), 0);
    }
    // The same for each row: the epoch is written at the fixed +05:45, whatever the machine's
    // zone, although clocks in Kathmandu stood at +05:30 in 1970.
    QCOMPARE(NepalDay::stamp(Clock::TimePoint(std::chrono::milliseconds(0))), u"1970-01-01T05:45:00.000+05:45"_s);
}

#include "tst_calendar.moc"

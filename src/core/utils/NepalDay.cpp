#include "core/utils/NepalDay.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <string>

#include <sqlite3.h>

#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace NepalDay {

namespace {
constexpr int kOffset = static_cast<int>(NepaliDateTime::kNepalOffsetSeconds);
// No zone on earth is further than 14 hours from UTC.
constexpr int kFurthestOffset = 14 * 3600;
constexpr qint64 kDayMs = 86'400'000;

// A stamp's text taken apart; the one reading behind both the C++ and the
// SQL reader, so the two cannot drift apart.
struct Parts {
    int year = 0, month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0, ms = 0;
    enum class Zone { Machine, Offset } zone = Zone::Machine;
    int offset = 0; // seconds east of UTC
};

// Days since 1970-01-01 of a proleptic Gregorian day, and back.
qint64 daysFromCivil(qint64 y, int m, int d)
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(qint64 z, int &y, int &m, int &d)
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

qint64 floorDiv(qint64 a, qint64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The forms, whole text or nothing: "yyyy-MM-dd", optionally followed by
// "T" or one space, "HH:mm", optionally ":ss" and a fraction of any length
// (cut to milliseconds, so a stamp never moves into the next millisecond or
// day), and optionally "Z" or "±HH:mm" up to 14:00. Years 1 to 9999; every
// field must exist on the calendar and the clock. ASCII only: a NUL, a line
// break or a blank anywhere else makes the text no stamp. Works on UTF-16
// and UTF-8 code units alike.
template <typename Unit>
std::optional<Parts> parse(const Unit *t, qsizetype n)
{
    const auto digit = [t, n](qsizetype i) { return i < n && t[i] >= Unit('0') && t[i] <= Unit('9'); };
    const auto number = [t, &digit](qsizetype i, int count, int &out) {
        out = 0;
        for (int k = 0; k < count; ++k) {
            if (!digit(i + k))
                return false;
            out = out * 10 + int(t[i + k] - Unit('0'));
        }
        return true;
    };
    const auto is = [t, n](qsizetype i, char c) { return i < n && t[i] == Unit(c); };
    Parts p;
    if (!number(0, 4, p.year) || !is(4, '-') || !number(5, 2, p.month) || !is(7, '-') || !number(8, 2, p.day))
        return std::nullopt;
    if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month))
        return std::nullopt;
    if (n == 10)
        return p;
    if (!(is(10, 'T') || is(10, ' ')) || !number(11, 2, p.hour) || !is(13, ':') || !number(14, 2, p.minute)
        || p.hour > 23 || p.minute > 59)
        return std::nullopt;
    p.hasTime = true;
    qsizetype i = 16;
    if (is(i, ':')) {
        if (!number(i + 1, 2, p.second) || p.second > 59)
            return std::nullopt;
        i += 3;
        if (is(i, '.')) {
            ++i;
            if (!digit(i))
                return std::nullopt;
            int places = 0;
            for (; digit(i); ++i, ++places)
                if (places < 3)
                    p.ms = p.ms * 10 + int(t[i] - Unit('0'));
            for (; places < 3; ++places)
                p.ms *= 10;
        }
    }
    if (i == n)
        return p;
    if (is(i, 'Z') && i + 1 == n) {
        p.zone = Parts::Zone::Offset;
        return p;
    }
    int hours = 0, minutes = 0;
    if (!(is(i, '+') || is(i, '-')) || !number(i + 1, 2, hours) || !is(i + 3, ':') || !number(i + 4, 2, minutes)
        || i + 6 != n)
        return std::nullopt;
    const int seconds = (hours * 60 + minutes) * 60;
    if (minutes > 59 || seconds > kFurthestOffset)
        return std::nullopt;
    p.zone = Parts::Zone::Offset;
    p.offset = is(i, '-') ? -seconds : seconds;
    return p;
}

// The machine's offset from UTC for a wall time without one, as Qt reads the
// machine's zone. Most days keep one offset all day: each thread keeps the
// offset of the days it has met (a table read in any order meets each day
// many times), and forgets them when the zone (TZ) changes.
std::optional<qint64> machineMs(const Parts &p, qint64 wallMs)
{
    struct Known {
        qint64 day = std::numeric_limits<qint64>::min();
        int offset = 0;
    };
    constexpr size_t kDays = 4096; // eleven years of days
    thread_local std::array<Known, kDays> known;
    thread_local std::string zone;
    thread_local bool zoneSet = false;
    const char *tz = std::getenv("TZ");
    if (zoneSet != (tz != nullptr) || (tz && zone != tz)) {
        zoneSet = tz != nullptr;
        zone = tz ? tz : "";
        known.fill(Known{});
    }
    const qint64 civilDay = floorDiv(wallMs, kDayMs);
    Known &slot = known[size_t(civilDay) % kDays];
    if (slot.day == civilDay)
        return wallMs - qint64(slot.offset) * 1000;
    const QDate date(p.year, p.month, p.day);
    const QDateTime first(date, QTime(0, 0), Qt::LocalTime);
    const QDateTime last(date, QTime(23, 59, 59, 999), Qt::LocalTime);
    if (first.isValid() && last.isValid() && first.offsetFromUtc() == last.offsetFromUtc()) {
        slot = {civilDay, first.offsetFromUtc()};
        return wallMs - qint64(slot.offset) * 1000;
    }
    // A day the clocks change on: this wall time alone.
    const QDateTime exact(date, QTime(p.hour, p.minute, p.second, p.ms), Qt::LocalTime);
    if (!exact.isValid())
        return std::nullopt;
    return exact.toMSecsSinceEpoch();
}

// Days since 1970-01-01 of the stamp's day in Nepal; none for text that is
// no stamp or a day outside years 1 to 9999.
template <typename Unit>
std::optional<qint64> nepalDayNumber(const Unit *t, qsizetype n)
{
    const auto p = parse(t, n);
    if (!p)
        return std::nullopt;
    const qint64 civil = daysFromCivil(p->year, p->month, p->day);
    if (!p->hasTime)
        return civil;
    const qint64 wallMs = civil * kDayMs + ((p->hour * 60 + p->minute) * 60 + p->second) * qint64(1000) + p->ms;
    std::optional<qint64> utcMs;
    if (p->zone == Parts::Zone::Offset)
        utcMs = wallMs - qint64(p->offset) * 1000;
    else
        utcMs = machineMs(*p, wallMs);
    if (!utcMs)
        return std::nullopt;
    const qint64 day = floorDiv(*utcMs + qint64(kOffset) * 1000, kDayMs);
    static const qint64 firstDay = daysFromCivil(1, 1, 1);
    static const qint64 lastDay = daysFromCivil(9999, 12, 31);
    if (day < firstDay || day > lastDay)
        return std::nullopt;
    return day;
}

std::optional<qint64> nepalDayNumber(const QString &text)
{
    return nepalDayNumber(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

void nepalDaySql(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = sqlite3_value_text(argv[0]);
    const auto day = nepalDayNumber(text, sqlite3_value_bytes(argv[0]));
    if (!day) {
        sqlite3_result_null(context);
        return;
    }
    int y = 0, m = 0, d = 0;
    civilFromDays(*day, y, m, d);
    char out[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '-',
                    char('0' + m / 10),   char('0' + m % 10),       '-',                     char('0' + d / 10),
                    char('0' + d % 10)};
    sqlite3_result_text(context, out, 10, SQLITE_TRANSIENT);
}
} // namespace

QString stamp(Clock::TimePoint t)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, kOffset).toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> instantOf(const QString &text)
{
    const auto *units = reinterpret_cast<const char16_t *>(text.utf16());
    const auto p = parse(units, text.size());
    if (!p || !nepalDayNumber(units, text.size()))
        return std::nullopt;
    const QDate day(p->year, p->month, p->day);
    if (!p->hasTime)
        return QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, kOffset);
    const QTime time(p->hour, p->minute, p->second, p->ms);
    if (p->zone == Parts::Zone::Machine)
        return QDateTime(day, time, Qt::LocalTime);
    return p->offset == 0 ? QDateTime(day, time, Qt::UTC) : QDateTime(day, time, Qt::OffsetFromUTC, p->offset);
}

std::optional<QDate> dayOf(const QString &text)
{
    const auto day = nepalDayNumber(text);
    if (!day)
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    civilFromDays(*day, y, m, d);
    return QDate(y, m, d);
}

std::optional<QDate> dayOf(QUtf8StringView text)
{
    const auto day = nepalDayNumber(reinterpret_cast<const unsigned char *>(text.data()), text.size());
    if (!day)
        return std::nullopt;
    int y = 0, m = 0, d = 0;
    civilFromDays(*day, y, m, d);
    return QDate(y, m, d);
}

void registerSql(sqlite3 *db)
{
    sqlite3_create_function_v2(db, "nepal_day", 1, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, nepalDaySql, nullptr,
                               nullptr, nullptr);
}

QString sql(const QString &column)
{
    return u"nepal_day(%1)"_s.arg(column);
}

namespace {
// Every form's text begins with a day at most one before or after its day in
// Nepal (offsets and machine zones lie within 14 hours of UTC), so the rows
// lie in one text range of the column and only those are read. SQLite's
// days end with 9999: past them, the range is open.
QString textRange(const QString &column, const QString &from, const QString &to)
{
    return u"%1 >= date(%2, '-1 day') AND %1 < COALESCE(date(%3, '+2 days'), '9999-99')"_s.arg(column, from, to);
}
} // namespace

QString textRangeSql(const QString &column, QDate from, QDate to, QVariantList &params)
{
    params << from.toString(u"yyyy-MM-dd"_s) << to.toString(u"yyyy-MM-dd"_s);
    return u"("_s + textRange(column, u"?"_s, u"?"_s) + u")"_s;
}

QString betweenSql(const QString &column, const QString &from, const QString &to)
{
    return u"(%1 AND %2 BETWEEN %3 AND %4)"_s.arg(textRange(column, from, to), sql(column), from, to);
}

QString betweenSql(const QString &column, QDate from, QDate to, QVariantList &params)
{
    const QString first = from.toString(u"yyyy-MM-dd"_s);
    const QString last = to.toString(u"yyyy-MM-dd"_s);
    params << first << last << first << last;
    return betweenSql(column, u"?"_s, u"?"_s);
}

} // namespace NepalDay

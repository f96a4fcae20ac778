#pragma once

#include <chrono>

#include <QDate>
#include <QDateTime>
#include <QString>

#include "core/utils/AppError.h"

// A date or instant outside the Bikram Sambat table (BS 1969-09-18 to
// BS 2250-12-30), or a month the table has no column for.
class NepaliDateRangeError : public AppError {
public:
    using AppError::AppError;
};

// Text that NepaliDateTime::parse cannot read; keeps the rejected text.
class NepaliDateFormatError : public AppError {
public:
    explicit NepaliDateFormatError(QString source)
        : AppError(QStringLiteral("Invalid NepaliDateTime format")), m_source(std::move(source)) {}
    const QString &source() const noexcept { return m_source; }

private:
    QString m_source;
};

// An operation the type names but does not support (toUtc).
class NepaliDateNotImplementedError : public AppError {
public:
    using AppError::AppError;
};

// A Bikram Sambat date with a wall clock. The constructor stores what it is
// given without checks; conversions raise NepaliDateRangeError for values the
// table cannot place. Immutable and cheap to copy; safe on any thread.
//
// Instants convert through Nepal's clock (UTC+5:45) with no dependence on the
// machine's zone. A value that is a date only (a birth date, a joining date)
// must go through fromGregorianDate/toGregorianDate, calendar to calendar.
class NepaliDateTime {
public:
    using Duration = std::chrono::microseconds;

    static constexpr int kFirstYear = 1969;
    static constexpr int kLastYear = 2250;
    // The first day the table places: BS 1969-09-18.
    static constexpr int kFirstMonthOfFirstYear = 9;
    static constexpr int kFirstDayOfFirstMonth = 18;
    static constexpr qint64 kNepalOffsetSeconds = 20700;

    constexpr NepaliDateTime(qint64 year, qint64 month, qint64 day, qint64 hour = 0, qint64 minute = 0,
                             qint64 second = 0, qint64 millisecond = 0, qint64 microsecond = 0)
        : m_year(year), m_month(month), m_day(day), m_hour(hour), m_minute(minute), m_second(second),
          m_millisecond(millisecond), m_microsecond(microsecond)
    {
    }

    // The BS date and Nepal wall clock of an instant.
    static NepaliDateTime fromDateTime(const QDateTime &instant);
    static NepaliDateTime fromMicrosecondsSinceEpoch(qint64 microsUtc);
    // Calendar to calendar; the clock fields are 0.
    static NepaliDateTime fromGregorianDate(QDate date);
    static NepaliDateTime now();

    // Throws NepaliDateFormatError.
    static NepaliDateTime parse(const QString &text);

    qint64 year() const { return m_year; }
    qint64 month() const { return m_month; }
    qint64 day() const { return m_day; }
    qint64 hour() const { return m_hour; }
    qint64 minute() const { return m_minute; }
    qint64 second() const { return m_second; }
    qint64 millisecond() const { return m_millisecond; }
    qint64 microsecond() const { return m_microsecond; }

    // The Gregorian day of the BS date; days past the month's end run on into
    // the next months, month 13 is Baishakh of the next year.
    QDate toGregorianDate() const;
    // That day at the value's own clock fields, as a local date-time.
    QDateTime toDateTime() const;

    int weekday() const; // 1 = Sunday ... 7 = Saturday
    int totalDays() const; // days of the value's month
    static int daysInMonth(qint64 year, qint64 month);
    Duration timeZoneOffset() const { return std::chrono::seconds(kNepalOffsetSeconds); }

    qint64 microsecondsSinceEpoch() const;
    qint64 millisecondsSinceEpoch() const;

    bool isAfter(const NepaliDateTime &other) const { return compareTo(other) > 0; }
    bool isBefore(const NepaliDateTime &other) const { return compareTo(other) < 0; }
    int compareTo(const NepaliDateTime &other) const;
    bool isSameDay(const NepaliDateTime &other) const
    {
        return m_year == other.m_year && m_month == other.m_month && m_day == other.m_day;
    }

    Duration difference(const NepaliDateTime &other) const;
    NepaliDateTime add(Duration d) const;
    NepaliDateTime subtract(Duration d) const { return add(-d); }

    QString toString() const;
    QString toIso8601String() const;
    [[noreturn]] QDateTime toUtc() const;
    QString format(const QString &pattern) const;

private:
    // The clock fields as microseconds; past a day they carry into the date.
    qint64 clockMicros() const;
    qint64 julianDay() const; // Gregorian day number, zone-free

    qint64 m_year;
    qint64 m_month;
    qint64 m_day;
    qint64 m_hour;
    qint64 m_minute;
    qint64 m_second;
    qint64 m_millisecond;
    qint64 m_microsecond;
};

// The reading that screens use for a stored instant.
inline NepaliDateTime toNepaliDateTime(const QDateTime &instant)
{
    return NepaliDateTime::fromDateTime(instant);
}

/*
 * Turns the school's local database rows into the figures and recent activity of the home page.
 * The main read starts from one instant, takes Nepal's day and BS month from it, and passes
 * Gregorian day ranges to the money helpers and BS dates to the attendance queries. Takings come
 * from running figures where those answer and are otherwise summed from payment rows. Admissions,
 * payments and staff leaves are gathered last, merged by time and cut to six. Stored dates that
 * cannot be read are skipped, while SQL errors are left to travel up to the caller.
 */
#include "features/dashboard/data/HomeFiguresRepository.h"

#include <algorithm>
#include <vector>

#include "core/database/PaymentFigures.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/utils/Decimal.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepalDay.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/utils/FeeDates.h"

using namespace Qt::StringLiterals;

namespace {

// Attendance statuses of one day as rows; a record that is not a JSON object
// holds nobody rather than failing the whole page.
const QString kStatuses = u"staff_attendance a, json_each(CASE WHEN json_valid(a.attendance_data) "
                          "THEN a.attendance_data ELSE '{}' END) j "_s;

// Trimming removes the stray space when one of the names is missing. With both missing the result
// is empty, which the fee activity tests to fall back to a general word.
QString fullName(const QVariantMap &row)
{
    return (row.value(u"first_name"_s).toString() + u' ' + row.value(u"last_name"_s).toString()).trimmed();
}

// Text that does not parse becomes an invalid QDateTime, so callers must test isValid() before
// using it.
QDateTime readInstant(const QString &text)
{
    return FeeDates::parseStamp(text).value_or(QDateTime());
}

} // namespace

namespace HomeFiguresRepository {

// Both branches measure against the given `now` and round down by integer division: 5400 seconds
// read "1 hour ago" and 172799 seconds read "1 day ago".
QString relativeTime(const QDateTime &when, bool hasTimeOfDay, const QDateTime &now)
{
    const auto plural = [](qint64 n, const QString &unit) {
        return u"%1 %2%3 ago"_s.arg(n).arg(unit, n == 1 ? QString() : u"s"_s);
    };
    // A time still to come (a clock set ahead, a date typed forward) is named
    // as it stands in Nepal rather than passed off as just now.
    const auto bsDay = [](QDate day) {
        // The calendar conversion may throw for a day it cannot convert; the Gregorian date is
        // shown then, so one odd date does not stop the page.
        try {
            return NepaliDateTime::fromGregorianDate(day).format(u"d MMMM yyyy"_s);
        } catch (const std::exception &) {
            return day.toString(u"yyyy-MM-dd"_s);
        }
    };
    if (!hasTimeOfDay) {
        // Calendar days are compared here, not elapsed hours: at ten past midnight in Nepal, a
        // record dated the day before already reads "yesterday".
        const qint64 days = when.date().daysTo(NepaliDateTime::fromDateTime(now).toGregorianDate());
        if (days < 0)
            return bsDay(when.date());
        if (days == 0)
            return u"today"_s;
        return days == 1 ? u"yesterday"_s : plural(days, u"day"_s);
    }
    const qint64 seconds = when.secsTo(now);
    if (seconds < 0) {
        // The date and the clock are both taken after the shift to Nepal's offset, so they belong
        // to the same Nepal day.
        const QDateTime nepal = when.toOffsetFromUtc(static_cast<int>(NepaliDateTime::kNepalOffsetSeconds));
        return bsDay(nepal.date()) + u", "_s + nepal.time().toString(u"HH:mm"_s);
    }
    if (seconds < 60)
        return u"just now"_s;
    if (seconds < 3600)
        return plural(seconds / 60, u"min"_s);
    if (seconds < 86400)
        return plural(seconds / 3600, u"hour"_s);
    return plural(seconds / 86400, u"day"_s);
}

// A range whose last day lies before its first gives an empty vector: without the floor at 0 the
// negative length would become a huge size_t. Both ends count, so the 10th to the 12th gives three
// slots.
std::vector<Decimal> dailyTakings(SqlConnection &c, QDate first, QDate last)
{
    // The stamps' text range holds these days and a few rows of the days
    // beside them, which no day here counts: each row is read once, its day
    // worked out here and its amount added to that day (grouping by the day
    // in SQL would sort every row first).
    std::vector<Decimal> takings(size_t(std::max<qint64>(0, first.daysTo(last) + 1)));
    // The school key goes in first because its placeholder stands before the range condition. The
    // list is handed on to textRangeSql and bound after that, so the order of these steps matters.
    QVariantList params{RecordConventions::kSchoolKey};
    const QString shown = NepalDay::textRangeSql(u"payment_date"_s, first, last, params);
    SqlStatement payments = c.prepare(u"SELECT payment_date, paid_amount FROM fee_transactions WHERE school_id = ? "
                                      "AND is_deleted = 0 AND "_s + shown);
    payments.bindAll(params);
    while (payments.step()) {
        const std::optional<QDate> day = NepalDay::dayOf(payments.utf8(0));
        // The slot is the distance from `first`: with the 10th as first day, a payment on the 12th
        // goes to index 2 and one on the 9th gives -1 and is dropped. A stamp without a readable
        // day also gets -1.
        const qint64 at = day ? first.daysTo(*day) : -1;
        if (at >= 0 && at < qint64(takings.size()))
            takings[size_t(at)] += payments.decimal(1).value_or(Decimal());
    }
    return takings;
}

// Only an empty answer from the running figures leads to the row by row sum; a zero found there is
// an answer and is returned as it is.
Decimal takings(SqlConnection &c, QDate first, QDate last)
{
    if (const auto paid = PaymentFigures::paidOn(c, RecordConventions::kSchoolKey, first, last))
        return *paid;
    Decimal sum;
    for (const Decimal &day : dailyTakings(c, first, last))
        sum += day;
    return sum;
}

// IS NOT 'Void' keeps expenses whose status is NULL, which a plain <> would drop. The dates are
// bound twice, so the two borrowed conditions must together take four placeholders in the order
// from, to, from, to.
Decimal moneySpent(SqlConnection &c, QDate first, QDate last)
{
    const QString from = first.toString(u"yyyy-MM-dd"_s);
    const QString to = last.toString(u"yyyy-MM-dd"_s);
    return Decimal::fromVariant(
               c.scalar(u"SELECT decimal_sum(amount) FROM expenses WHERE school_id = ? AND is_deleted = 0 "
                        "AND status IS NOT 'Void' AND "_s
                            + ExpenseRepository::leftTheSchoolSql(u"payment_method"_s) + u" AND "_s
                            + ExpenseRepository::datedBetweenSql(u"expense_date"_s),
                        {RecordConventions::kSchoolKey, from, to, from, to}))
        .value_or(Decimal());
}

// Each attendance record is one JSON object keyed by staff id with the status as value; json_each
// makes a row of each member, and the join gives it a name.
QList<HomeFigures::Activity> staffLeaves(SqlConnection &c, const QDateTime &now, const QString &since, int limit)
{
    QList<HomeFigures::Activity> leaves;
    // A null QString binds as NULL, and comparing with NULL would match no row, hence IFNULL. The
    // dates are compared as text, which follows the calendar because year, month and day are zero
    // padded.
    SqlStatement rows = c.prepare(u"SELECT s.first_name, s.last_name, s.designation, a.date FROM "_s + kStatuses
                                  + u"JOIN staff s ON s.id = j.key WHERE a.school_id = ? AND a.date >= IFNULL(?, '') "
                                    "AND a.is_deleted = 0 AND LOWER(j.value) = 'leave' "
                                    "ORDER BY a.date DESC, j.key LIMIT ?"_s);
    rows.bindAll({RecordConventions::kSchoolKey, since, limit});
    while (rows.step()) {
        QDateTime when;
        try {
            // Attendance is dated in BS, so the day is converted before use. It stands for
            // midnight in the machine's zone, which is the instant the activities are sorted by.
            when = NepaliDateTime::parse(rows.text(3)).toGregorianDate().startOfDay();
        } catch (const std::exception &) {
            // A date that cannot be read loses its own row only. The row has already counted
            // towards LIMIT, so the list may be shorter than `limit`.
            continue;
        }
        const QString name = (rows.text(0) + u' ' + rows.text(1)).trimmed();
        const QString designation = rows.text(2);
        leaves.append({u"Staff Leave"_s, designation.isEmpty() ? name : name + u" ("_s + designation + u')',
                       relativeTime(when, false, now), when});
    }
    return leaves;
}

HomeFigures read(SqlConnection &c, const QDateTime &now)
{
    const QString school = RecordConventions::kSchoolKey;
    // Nepal's today, whatever zone the machine is set to.
    const NepaliDateTime bsToday = NepaliDateTime::fromDateTime(now);
    const QString today = bsToday.toGregorianDate().toString(u"yyyy-MM-dd"_s);
    HomeFigures f;

    // The comparison sorts as 1 or 0, so the school with this id comes first and another school's
    // name is used only when it has no row.
    f.schoolName = c.scalar(u"SELECT name FROM schools ORDER BY (id = ?) DESC LIMIT 1"_s, {school}).toString();

    for (const QVariantMap &row :
         c.query(u"SELECT grade, COUNT(*) AS n FROM students WHERE school_id = ? AND is_deleted = 0 "
                 "AND LOWER(status) = 'active' GROUP BY grade"_s,
                 {school})) {
        const int n = row.value(u"n"_s).toInt();
        bool number = false;
        const int grade = row.value(u"grade"_s).toString().trimmed().toInt(&number);
        f.activeStudents += n;
        // "Nursery", an empty grade and "0" all count as pre-primary, " 5 " as primary once
        // trimmed, and "6" as secondary.
        if (!number || grade < 1)
            f.prePrimary += n;
        else if (grade <= 5)
            f.primary += n;
        else
            f.secondary += n;
    }

    // The current BS month and the four before it, as Gregorian days.
    struct MonthRange {
        // Kept in BS for the month's label, while the two texts below hold its first and last day
        // in the Gregorian calendar, both included.
        NepaliDateTime first;
        QString start;
        QString end;
    };
    QList<MonthRange> chart;
    // Counts down so the oldest month is added first. In month 2, going back 4 gives -2, which
    // becomes month 10 of the year before.
    for (int back = 4; back >= 0; --back) {
        qint64 year = bsToday.year();
        qint64 month = bsToday.month() - back;
        while (month < 1) {
            month += 12;
            --year;
        }
        const NepaliDateTime first(year, month, 1);
        const QDate start = first.toGregorianDate();
        // BS months differ in length, so the end comes from the month's own day count: 31 days
        // starting on 14 April end on 14 May, 30 days later.
        chart.append({first, start.toString(u"yyyy-MM-dd"_s),
                      start.addDays(NepaliDateTime::daysInMonth(year, month) - 1).toString(u"yyyy-MM-dd"_s)});
    }

    const QDate todayDay = QDate::fromString(today, Qt::ISODate);
    f.todaysCollection = takings(c, todayDay, todayDay).toDouble();

    // A member without a status counts as active, here and in the present count below.
    f.staffTotal = c.scalar(u"SELECT COUNT(*) FROM staff WHERE school_id = ? AND is_deleted = 0 "
                            "AND LOWER(COALESCE(status, 'active')) = 'active'"_s,
                            {school})
                       .toInt();
    // DISTINCT counts a member once even when several records of the day name them. The day is
    // given in BS, as attendance stores it, not as the Gregorian `today`.
    f.staffPresent = c.scalar(u"SELECT COUNT(DISTINCT s.id) FROM "_s + kStatuses
                                  + u"JOIN staff s ON s.id = j.key AND s.is_deleted = 0 "
                                    "AND LOWER(COALESCE(s.status, 'active')) = 'active' "
                                    "WHERE a.school_id = ? AND a.is_deleted = 0 AND a.date = ? "
                                    "AND LOWER(j.value) = 'present'"_s,
                              {school, bsToday.format(u"yyyy-MM-dd"_s)})
                          .toInt();

    // A lock writes the exam's final result rows (not the exam's own flag,
    // which only the sync brings): the latest exam with such rows, each exam
    // asked through the results' exam index rather than every result read.
    const QVariantMap exam =
        c.queryOne(u"SELECT e.id, e.name FROM exams e WHERE e.school_id = ? AND e.is_deleted = 0 "
                   "AND EXISTS (SELECT 1 FROM exam_results_final r WHERE r.exam_id = e.id AND r.school_id = ? "
                   "AND r.is_deleted = 0) "
                   "ORDER BY COALESCE(e.end_date, e.start_date, '') DESC, e.updated_at DESC LIMIT 1"_s,
                   {school, school});
    // Without such an exam the name stays empty and the average stays unset.
    if (!exam.isEmpty()) {
        f.examName = exam.value(u"name"_s).toString();
        const QVariant average = c.scalar(u"SELECT AVG(percentage) FROM exam_results_final WHERE exam_id = ? "
                                          "AND is_deleted = 0 AND percentage IS NOT NULL"_s,
                                          {exam.value(u"id"_s)});
        // AVG over no rows is NULL, and leaving the average unset keeps "no marks" apart from a
        // real average of 0.
        if (!average.isNull())
            f.examAverage = average.toDouble();
    }

    for (const MonthRange &range : chart) {
        HomeFigures::Month m;
        m.label = range.first.format(u"MMM"_s);
        m.collections =
            takings(c, QDate::fromString(range.start, Qt::ISODate), QDate::fromString(range.end, Qt::ISODate)).toDouble();
        // Money that left, as the expense log and the statement count it.
        m.expenses = moneySpent(c, QDate::fromString(range.start, Qt::ISODate), QDate::fromString(range.end, Qt::ISODate))
                         .toDouble();
        f.months.append(m);
    }

    for (const QVariantMap &row :
         c.query(u"SELECT first_name, last_name, grade, admission_date FROM students WHERE school_id = ? "
                 "AND is_deleted = 0 AND COALESCE(admission_date, '') <> '' ORDER BY admission_date DESC LIMIT 3"_s,
                 {school})) {
        const QString stored = row.value(u"admission_date"_s).toString();
        const QDateTime when = readInstant(stored);
        if (!when.isValid())
            continue;
        const QString grade = row.value(u"grade"_s).toString();
        // A bare date such as "2024-05-01" has ten characters; a longer text carries a clock, and
        // that decides between hours and whole days in the wording.
        f.activities.append({u"New Admission"_s,
                             grade.isEmpty() ? fullName(row) : fullName(row) + u" - Grade "_s + grade,
                             relativeTime(when, stored.size() > 10, now), when});
    }
    // The LEFT JOIN keeps a payment whose student row is missing; its name is then empty and reads
    // as "Student".
    for (const QVariantMap &row :
         c.query(u"SELECT s.first_name, s.last_name, t.paid_amount, t.payment_date FROM fee_transactions t "
                 "LEFT JOIN students s ON s.id = t.student_id WHERE t.school_id = ? AND t.is_deleted = 0 "
                 "AND COALESCE(t.payment_date, '') <> '' ORDER BY t.payment_date DESC LIMIT 3"_s,
                 {school})) {
        const QString stored = row.value(u"payment_date"_s).toString();
        const QDateTime when = readInstant(stored);
        if (!when.isValid())
            continue;
        const QString name = fullName(row);
        f.activities.append({u"Fee Paid"_s,
                             (name.isEmpty() ? u"Student"_s : name) + u" - Npr. "_s
                                 + MoneyText::thousands(row.value(u"paid_amount"_s).toDouble()),
                             relativeTime(when, stored.size() > 10, now), when});
    }
    // Six are shown: with six others, a leave of a day before the oldest of
    // them would come after all six, so those days are not read.
    QString since;
    if (f.activities.size() >= 6) {
        QDateTime oldest = f.activities.first().when;
        for (const HomeFigures::Activity &a : std::as_const(f.activities))
            oldest = std::min(oldest, a.when);
        try {
            // Leaves are placed at local midnight, so the oldest instant is taken to its local day
            // too, then written in BS to compare with the attendance dates.
            since = NepaliDateTime::fromGregorianDate(oldest.toLocalTime().date()).format(u"yyyy-MM-dd"_s);
        } catch (const std::exception &) {
            // An empty bound means any day, so a failed conversion costs a wider read but loses no
            // leave.
            since.clear();
        }
    }
    f.activities += staffLeaves(c, now, since, 3);
    // A stable sort keeps equal instants in the order they were added, so leaves of one day, which
    // share the same midnight, stay ordered by member id.
    std::stable_sort(f.activities.begin(), f.activities.end(),
                     [](const HomeFigures::Activity &a, const HomeFigures::Activity &b) { return a.when > b.when; });
    if (f.activities.size() > 6)
        f.activities.resize(6);
    return f;
}

} // namespace HomeFiguresRepository

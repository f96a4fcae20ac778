/*
 * Keeps daily sums of two money books and attendance counts per staff member in step with their
 * source rows, and reads them back. A trigger on a source table posts each written row, with sign
 * 1 or -1, into a view. The view's INSTEAD OF trigger filters the row and adds its signed figures
 * to a day table, and for attendance the day table's own triggers pass the change on to the
 * months. rebuild fills the same tables in bulk, so its conditions and those of the triggers have
 * to change together. Readers check that the objects are present before they trust the sums.
 */
#include "core/database/AccountFigures.h"

#include <QStringList>

#include "core/database/RunningFigures.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace AccountFigures {

// json_each raises an error on malformed text, which inside a trigger would fail the write of the
// attendance row itself. Null, malformed text and an array such as '["a"]' all become '{}' and
// yield no marks. json_valid comes first because json_type also raises on malformed text.
QString marksSql(const QString &data)
{
    return u"json_each(CASE WHEN json_valid(%1) AND json_type(%1) = 'object' THEN %1 ELSE '{}' END)"_s.arg(data);
}

// Only "absent", in any letter case, fails the test. A null or an unfamiliar mark counts as
// present, since null is compared as an empty text.
QString presentSql(const QString &value)
{
    return u"IFNULL(LOWER(%1), '') != 'absent'"_s.arg(value);
}

namespace {

using RunningFigures::Object;

// A row's day as the statement reads it.
QString dayOf(const QString &stamp)
{
    // For example '2024-05-03T10:15:00' becomes '2024-05-03 10:15:00' and then '2024-05-03'. A
    // text that date() cannot read gives NULL, and such a row enters no sum.
    return u"date(replace(%1, 'T', ' '))"_s.arg(stamp);
}

// The amount is a sum of whole units, and odd is summed beside it so that byMethod can tell
// whether that amount may be used. The method is part of the key and cannot be null, hence the
// marker below.
const QString kMoneyDays = u"CREATE TABLE office_money_days (school_id NOT NULL, book NOT NULL, day NOT NULL, "
                           "method NOT NULL, amount INTEGER NOT NULL, odd INTEGER NOT NULL, "
                           "PRIMARY KEY (school_id, book, day, method)) WITHOUT ROWID"_s;
// marks counts the rows that mark the member present, rather than holding a yes or no. With two
// sheets for one day it is 2, and deleting one sheet leaves 1, so the day still counts.
const QString kStaffDays = u"CREATE TABLE office_staff_days (school_id NOT NULL, staff_id NOT NULL, day NOT NULL, "
                           "marks INTEGER NOT NULL, PRIMARY KEY (school_id, staff_id, day)) WITHOUT ROWID"_s;
// days is the number of that month's days with marks above zero, not the sum of their marks.
const QString kStaffMonths = u"CREATE TABLE office_staff_months (school_id NOT NULL, staff_id NOT NULL, month NOT NULL, "
                             "days INTEGER NOT NULL, PRIMARY KEY (school_id, staff_id, month)) WITHOUT ROWID"_s;

// A missing method is kept as a blob, which no method's text equals.
const QString kNoMethod = u"x'00'"_s;

// A row of a book counted (sign 1) or taken back (-1): the view hands its
// values to the one rule, as the row holds them.
QString moneyMoved(const QString &sign, const QString &book, const QString &r, const QString &stamp, const QString &live)
{
    // `r` is "NEW." or "OLD." and is put before each column here, while `live` must arrive with
    // its prefixes already in place.
    return u"INSERT INTO office_money_moves VALUES (%1, '%2', %3school_id, %3%4, %3payment_method, %3amount, %5);"_s.arg(
        sign, book, r, stamp, live);
}

QString staffMarked(const QString &sign, const QString &r)
{
    // The date is passed on as it stands, not through dayOf: it is a BS date, and date() would
    // apply Gregorian month lengths to it.
    return u"INSERT INTO office_staff_marks VALUES (%1, %2school_id, %2date, %2attendance_data, %2is_deleted = 0);"_s.arg(sign, r);
}

// The insert, delete and update triggers of a source table, each handing
// the rows it wrote to `moved` (a row prefix and a sign).
QList<Object> sourceTriggers(const QString &prefix, const QString &table, const QString &columns,
                             const std::function<QString(const QString &, const QString &)> &moved)
{
    // An update takes back the old row and counts the new one: 100 changed to 150 posts -100 and
    // +150. Marking a row deleted posts only the first half, as the new row is no longer live.
    // `columns` has to name every column that `moved` reads, or a change to the one left out would
    // not reach the figures.
    return {
        {prefix + u"_insert"_s,
         u"CREATE TRIGGER "_s + prefix + u"_insert AFTER INSERT ON "_s + table + u" BEGIN "_s + moved(u"1"_s, u"NEW."_s)
             + u" END"_s},
        {prefix + u"_delete"_s,
         u"CREATE TRIGGER "_s + prefix + u"_delete AFTER DELETE ON "_s + table + u" BEGIN "_s + moved(u"-1"_s, u"OLD."_s)
             + u" END"_s},
        {prefix + u"_update"_s,
         u"CREATE TRIGGER "_s + prefix + u"_update AFTER UPDATE OF "_s + columns + u" ON "_s + table + u" BEGIN "_s
             + moved(u"-1"_s, u"OLD."_s) + u" "_s + moved(u"1"_s, u"NEW."_s) + u" END"_s},
    };
}

// What a sheet's row meets in another: its id, or the same day and sheet.
const QString kStaffClash = u"id = NEW.id OR (school_id = NEW.school_id AND staff_type = NEW.staff_type AND "
                            "shift = NEW.shift AND date = NEW.date)"_s;

// A day of a member counts in its month while some row marks it.
const QString kDayCounted = u"CREATE TRIGGER office_staff_day_counted AFTER INSERT ON office_staff_days "
                            "WHEN NEW.marks > 0 BEGIN INSERT INTO office_staff_months (school_id, staff_id, month, days) "
                            "VALUES (NEW.school_id, NEW.staff_id, substr(NEW.day, 1, 7), 1) "
                            "ON CONFLICT (school_id, staff_id, month) DO UPDATE SET days = days + 1; END"_s;
// Fires only when marks crosses zero: 2 to 1 leaves the month alone, 1 to 0 takes one day off, and
// 0 to 1 puts it back. The month's row stays even when its days fall to 0.
const QString kDayMoved = u"CREATE TRIGGER office_staff_day_moved AFTER UPDATE OF marks ON office_staff_days "
                          "WHEN (OLD.marks > 0) <> (NEW.marks > 0) BEGIN INSERT INTO office_staff_months "
                          "(school_id, staff_id, month, days) VALUES (NEW.school_id, NEW.staff_id, substr(NEW.day, 1, 7), "
                          "CASE WHEN NEW.marks > 0 THEN 1 ELSE -1 END) ON CONFLICT (school_id, staff_id, month) "
                          "DO UPDATE SET days = days + excluded.days; END"_s;

// The two views store nothing; they exist so that the insert, delete and update triggers of a
// source share one rule. Each view stands before its INSTEAD OF trigger, which SQLite cannot
// create without it.
const QList<Object> &objects()
{
    static const QList<Object> list = [] {
        const QString income = u"other_income"_s, expenses = u"expenses"_s, staff = u"staff_attendance"_s;
        QList<Object> out{
            {u"office_money_days"_s, kMoneyDays},
            {u"office_staff_days"_s, kStaffDays},
            {u"office_staff_months"_s, kStaffMonths},
            {u"office_money_moves"_s,
             u"CREATE VIEW office_money_moves AS SELECT NULL AS sign, NULL AS book, NULL AS school_id, NULL AS stamp, "
             "NULL AS method, NULL AS amount, NULL AS live"_s},
            {u"office_money_moved"_s,
             u"CREATE TRIGGER office_money_moved INSTEAD OF INSERT ON office_money_moves BEGIN "
             "INSERT INTO office_money_days (school_id, book, day, method, amount, odd) SELECT NEW.school_id, NEW.book, "_s
                 + dayOf(u"NEW.stamp"_s) + u", IFNULL(NEW.method, "_s + kNoMethod + u"), NEW.sign * "_s
                 + RunningFigures::unitsSql(u"NEW.amount"_s) + u", NEW.sign * "_s + RunningFigures::oddSql(u"NEW.amount"_s)
                 + u" WHERE NEW.live AND NEW.school_id IS NOT NULL AND "_s + dayOf(u"NEW.stamp"_s)
                 + u" IS NOT NULL ON CONFLICT (school_id, book, day, method) DO UPDATE SET amount = amount + "
                   "excluded.amount, odd = odd + excluded.odd; END"_s},
            {u"office_staff_marks"_s,
             u"CREATE VIEW office_staff_marks AS SELECT NULL AS sign, NULL AS school_id, NULL AS date, "
             "NULL AS attendance_data, NULL AS live"_s},
            {u"office_staff_marked"_s,
             u"CREATE TRIGGER office_staff_marked INSTEAD OF INSERT ON office_staff_marks BEGIN "
             "INSERT INTO office_staff_days (school_id, staff_id, day, marks) SELECT NEW.school_id, j.key, NEW.date, "
             "NEW.sign FROM "_s
                 + marksSql(u"NEW.attendance_data"_s) + u" j WHERE NEW.live AND NEW.school_id IS NOT NULL AND "
                   "NEW.date IS NOT NULL AND "_s + presentSql(u"j.value"_s)
                 + u" ON CONFLICT (school_id, staff_id, day) DO UPDATE SET marks = marks + excluded.marks; END"_s},
            {u"office_staff_day_counted"_s, kDayCounted},
            {u"office_staff_day_moved"_s, kDayMoved},
        };
        out += sourceTriggers(u"office_income_figures"_s, income, u"school_id, amount, income_date, payment_method, is_deleted"_s,
                              [](const QString &sign, const QString &r) {
                                  // A null is_deleted makes this condition null, so the row is not
                                  // live, just as in the WHERE clause of rebuild.
                                  return moneyMoved(sign, u"income"_s, r, u"income_date"_s, r + u"is_deleted = 0"_s);
                              });
        // status is listed because an expense that leaves or enters 'Active' has to leave or enter
        // the sums.
        out += sourceTriggers(u"office_expense_figures"_s, expenses,
                              u"school_id, amount, expense_date, payment_method, status, is_deleted"_s,
                              [](const QString &sign, const QString &r) {
                                  return moneyMoved(sign, u"expense"_s, r, u"expense_date"_s,
                                                    r + u"is_deleted = 0 AND "_s + r + u"status = 'Active'"_s);
                              });
        out += sourceTriggers(u"office_staff_figures"_s, staff, u"school_id, date, attendance_data, is_deleted"_s, staffMarked);
        // When REPLACE removes a clashing row, SQLite runs the delete triggers only if
        // recursive_triggers is on. Otherwise the old row's figures would stay and the new row's
        // would be added on top.
        out << Object{u"office_income_figures_replace"_s,
                      RunningFigures::replaceRefusedSql(u"office_income_figures_replace"_s, income)}
            << Object{u"office_expense_figures_replace"_s,
                      RunningFigures::replaceRefusedSql(u"office_expense_figures_replace"_s, expenses)}
            // Its own key clashes too: such a replace deletes the row of the same day and sheet.
            << Object{u"office_staff_figures_replace"_s,
                      RunningFigures::replaceRefusedSql(u"office_staff_figures_replace"_s, staff, kStaffClash)}
            << Object{u"office_income_figures_id"_s, RunningFigures::idKeptSql(u"office_income_figures_id"_s, income)}
            << Object{u"office_expense_figures_id"_s, RunningFigures::idKeptSql(u"office_expense_figures_id"_s, expenses)}
            // The sync moves a sheet onto the cloud's id of the same day and sheet.
            << Object{u"office_staff_figures_moved"_s,
                      RunningFigures::updateReplaceRefusedSql(u"office_staff_figures_moved"_s, staff, kStaffClash)};
        return out;
    }();
    return list;
}

// These texts are the stored values of the book column and have to match those given to moneyMoved
// and to rebuild. A mismatch would not fail: it would find no rows and look like an empty book.
QString bookName(Book book)
{
    return book == Book::Income ? u"income"_s : u"expense"_s;
}

// `where` may use ?3 and up, as ?1 and ?2 are the school and the book; `params` follows that
// order. An empty hash means there were no sums, whereas none means the figures cannot be used.
std::optional<QHash<QString, Decimal>> byMethod(SqlConnection &db, const QString &where, const QVariantList &params)
{
    if (!RunningFigures::present(db, objects()))
        return std::nullopt;
    // The blob marker is turned back into NULL here, so it never leaves the tables.
    SqlStatement st = db.prepare(u"SELECT CASE WHEN typeof(method) = 'blob' THEN NULL ELSE method END, SUM(amount), SUM(odd) "
                                 "FROM office_money_days "
                                 "WHERE school_id = ?1 AND book = ?2 AND "_s + where + u" GROUP BY method"_s);
    st.bindAll(params);
    QHash<QString, Decimal> sums;
    while (st.step()) {
        // One method that fails the test discards the whole answer, because a partial set of sums
        // would look complete.
        if (!RunningFigures::exact(st, 2))
            return std::nullopt;
        // Added rather than assigned: rows without a method and rows with an empty method text are
        // separate groups in SQL, but a null and an empty QString are the same hash key.
        sums[st.isNull(0) ? QString() : st.text(0)] += RunningFigures::fromUnits(st, 1);
    }
    return sums;
}

} // namespace

void ensure(SqlConnection &db)
{
    RunningFigures::ensure(db, objects(), {u"other_income"_s, u"expenses"_s, u"staff_attendance"_s}, rebuild,
                           u"Account figures"_s);
}

void rebuild(SqlConnection &db)
{
    // The months are counted from the days at once, not a day at a time by
    // their triggers, which are made again after.
    // A book's live rows summed by day and method.
    const auto bookSummed = [](const QString &book, const QString &table, const QString &stamp, const QString &live) {
        // The grouping is by columns 1, 3 and 4, that is school, day and method; the book is a
        // constant. This matches the table's key, so each group gives one row.
        return u"INSERT INTO office_money_days (school_id, book, day, method, amount, odd) SELECT school_id, '"_s + book
            + u"', "_s + dayOf(stamp) + u" AS d, IFNULL(payment_method, "_s + kNoMethod + u"), SUM("_s
            + RunningFigures::unitsSql(u"amount"_s) + u"), SUM("_s + RunningFigures::oddSql(u"amount"_s) + u") FROM "_s
            + table + u" WHERE "_s + live + u" AND d IS NOT NULL GROUP BY 1, 3, 4; "_s;
    };
    // The order matters. If the day triggers were still there, each day inserted would already
    // create or raise its month, and the plain insert into the months would then break their
    // primary key. The months are read from the days, so the days are filled first. Two sheets
    // marking a member on one day give marks 2 but add a single day to the month.
    db.execScript(u"DROP TRIGGER IF EXISTS office_staff_day_counted; DROP TRIGGER IF EXISTS office_staff_day_moved; "
                  "DELETE FROM office_money_days; DELETE FROM office_staff_days; DELETE FROM office_staff_months; "_s
                  + bookSummed(u"income"_s, u"other_income"_s, u"income_date"_s, u"is_deleted = 0"_s)
                  + bookSummed(u"expense"_s, u"expenses"_s, u"expense_date"_s, u"is_deleted = 0 AND status = 'Active'"_s)
                  + u"INSERT INTO office_staff_days (school_id, staff_id, day, marks) SELECT a.school_id, j.key, a.date, "
                    "COUNT(*) FROM staff_attendance a, "_s
                  + marksSql(u"a.attendance_data"_s) + u" j WHERE a.is_deleted = 0 AND a.date IS NOT NULL AND "_s
                  + presentSql(u"j.value"_s)
                  + u" GROUP BY 1, 2, 3; INSERT INTO office_staff_months (school_id, staff_id, month, days) "
                    "SELECT school_id, staff_id, substr(day, 1, 7), COUNT(*) FROM office_staff_days WHERE marks > 0 "
                    "GROUP BY 1, 2, 3; "_s
                  + kDayCounted + u"; "_s + kDayMoved);
}

std::optional<QHash<QString, Decimal>> before(SqlConnection &db, const QString &schoolId, Book book, const QString &start)
{
    // The start day itself is left out, so this and within() from the same start neither overlap
    // nor leave a gap.
    return byMethod(db, u"day < date(?3)"_s, {schoolId, bookName(book), start});
}

std::optional<QHash<QString, Decimal>> within(SqlConnection &db, const QString &schoolId, Book book, const QString &start,
                                              const QString &end)
{
    // Both ends are included. Days are "yyyy-MM-dd" texts, so comparing them as text follows the
    // calendar.
    return byMethod(db, u"day >= date(?3) AND day <= date(?4)"_s, {schoolId, bookName(book), start, end});
}

bool presentBefore(SqlConnection &db, const QString &schoolId, const QString &month,
                   const std::function<void(QUtf8StringView staffId, QUtf8StringView month, int days)> &row)
{
    if (!RunningFigures::present(db, objects()))
        return false;
    // Months compare as text too: '2080-12' comes before '2081-01', and `month` itself is left
    // out. The test on days drops months whose every day was taken back.
    SqlStatement st = db.prepare(u"SELECT staff_id, month, days FROM office_staff_months "
                                 "WHERE school_id = ? AND month < ? AND days > 0"_s);
    st.bindAll({schoolId, month});
    while (st.step())
        row(st.utf8(0), st.utf8(1), static_cast<int>(st.int64(2)));
    return true;
}

} // namespace AccountFigures

#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

// The small rules the routine designer, its grid and its exports share:
// cell keys, class orders, exam days and the texts of days and times.
// Safe on any thread.
namespace RoutineRules {

// class + "_" + day ("yyyy-MM-dd"). A class may itself hold "_": the day,
// which never does, is what follows the last one.
QString cellKey(const QString &grade, const QString &day);
QString gradeOfKey(const QString &key);
QString dayOfKey(const QString &key);

// Only the characters 0 to 9 of the text.
QString digits(const QString &text);

// The grid's order: kindergarten words first (KID, NUR, LKG, UKG), then the
// numbered classes by number (2 before 10), then other names by text; ties
// fall back to the text, so a sort on it is always well defined.
QStringList sortedGrades(QStringList grades);
// The master routine's order: classes with digits by their number, then the
// rest by text.
bool masterClassLess(const QString &a, const QString &b);
// The detailed routine's order: whole-number classes by number, then the rest
// by text.
bool detailedClassLess(const QString &a, const QString &b);

// Every calendar day from the first to the last day, both included; empty
// when the last comes before the first. Throws AppError for a date that
// cannot be read.
QList<QDate> examDays(const QString &startIso, const QString &endIso);
// The day part of a stored date or date-time text ("2024-05-02T00:00:00.000").
QDate dayOf(const QString &text);

// "THURSDAY, 20 BAISAKH": the weekday, the Bikram Sambat day and month.
QString dateHeader(const QDate &day);
// A picked time as the designer shows it: "09:05 AM".
QString timeText(const QTime &time);

} // namespace RoutineRules

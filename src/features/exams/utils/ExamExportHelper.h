#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The two hand-outs of a saved routine, built from the exam's schedule rows
// (getScheduleForExam): the master grid of classes by days for notice
// boards, and the detailed table of each class with times and marks.
// Safe on any thread.
namespace ExamExportHelper {

struct Table {
    QStringList headers;
    QList<QStringList> rows;
};

// "Class", then one column per day; a cell joins a class's papers of the day
// with a blank line, "-" when it has none.
Table prepareMasterRoutine(const QList<QVariantMap> &rows, const QList<QDate> &days);
// One block per class, a blank row and the header again before each class
// after the first.
Table prepareDetailedClassRoutine(const QList<QVariantMap> &rows);

// "20 Baishakh (Thu)"; the text as it is when it is not a date.
QString formatToNepaliStyle(const QString &dateText);
// 75.0 → "75", 32.5 → "32.5", 100.05 → "100.05".
QString marksText(const QVariant &value, double fallback);

} // namespace ExamExportHelper

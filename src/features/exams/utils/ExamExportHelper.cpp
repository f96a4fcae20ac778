#include "features/exams/utils/ExamExportHelper.h"

#include <algorithm>

#include <QHash>
#include <QLocale>

#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/utils/NepaliDateTime.h"
#include "features/exams/utils/RoutineRules.h"

using namespace Qt::StringLiterals;

namespace ExamExportHelper {

namespace {
QString textOr(const QVariantMap &row, const QString &key, const QString &fallback)
{
    const QVariant v = row.value(key);
    return v.isNull() || !v.isValid() ? fallback : v.toString();
}

QString dayText(const QVariantMap &row) { return row.value(u"exam_date"_s).toString().section(u' ', 0, 0); }
} // namespace

QString marksText(const QVariant &value, double fallback)
{
    // The fallback stands in for a missing or null value alone; a stored 0 stays 0.
    const double number = value.isNull() || !value.isValid() ? fallback : value.toDouble();
    QString text = MoneyText::shortest(number);
    if (text.endsWith(u".0"_s))
        text.chop(2);
    return text;
}

QString formatToNepaliStyle(const QString &dateText)
{
    // dayOf reads a plain date as well as a date with a time part, so a stored exam_date and the
    // grid's own column dates come out in the same form.
    const QDate day = RoutineRules::dayOf(dateText);
    if (!day.isValid())
        return dateText;
    // Day, month and the weekday's short name: "20 Baishakh (Thu)".
    return NepaliDateFormat(u"dd MMMM"_s).format(NepaliDateTime::fromGregorianDate(day)) + u" ("_s
        + QLocale(QLocale::English).dayName(day.dayOfWeek(), QLocale::ShortFormat) + u')';
}

Table prepareMasterRoutine(const QList<QVariantMap> &rows, const QList<QDate> &days)
{
    Table table;
    table.headers << u"Class"_s;
    QStringList columns;
    for (const QDate &d : days) {
        // The heading and the lookup key of a day are added in the same turn, so columns[i]
        // belongs to headers[i + 1], the first heading being "Class".
        table.headers << formatToNepaliStyle(d.toString(Qt::ISODate));
        columns << d.toString(Qt::ISODate);
    }
    QHash<QString, QHash<QString, QString>> cells; // class → day → text
    QStringList classes;
    for (const QVariantMap &row : rows) {
        const QString grade = row.value(u"grade_level"_s).toString();
        const QString text = textOr(row, u"subject_name"_s, u"N/A"_s) + u'\n' + textOr(row, u"start_time"_s, u"--:--"_s)
            + u"\n("_s + marksText(row.value(u"full_marks"_s), 100) + u'/' + marksText(row.value(u"pass_marks"_s), 35)
            + u')';
        // This must run before cells[grade] below, which inserts the class; after that contains()
        // would be true and the class would get no line in the table.
        if (!cells.contains(grade))
            classes << grade;
        QString &cell = cells[grade][dayText(row)];
        cell = cell.isEmpty() ? text : cell + u"\n\n"_s + text;
    }
    // A QHash has no order of its own, so the order of the table's lines comes from this list.
    std::stable_sort(classes.begin(), classes.end(), RoutineRules::masterClassLess);
    for (const QString &grade : classes) {
        QStringList line{u"Class "_s + grade};
        for (const QString &day : columns)
            line << cells.value(grade).value(day, u"-"_s);
        table.rows << line;
    }
    return table;
}

Table prepareDetailedClassRoutine(const QList<QVariantMap> &rows)
{
    Table table;
    table.headers = {u"Class"_s, u"Date"_s, u"Time"_s, u"Subject"_s, u"FM"_s, u"PM"_s};
    QList<QVariantMap> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QVariantMap &a, const QVariantMap &b) {
        const QString ga = a.value(u"grade_level"_s).toString(), gb = b.value(u"grade_level"_s).toString();
        // Rows of one class must end up next to each other, because the loop below starts a new
        // block whenever the class changes.
        if (ga != gb)
            return RoutineRules::detailedClassLess(ga, gb);
        // Compared as text, which is date order for year-first dates. Papers with equal texts keep
        // their incoming order, since the sort is stable.
        return a.value(u"exam_date"_s).toString() < b.value(u"exam_date"_s).toString();
    });
    QString previous;
    bool first = true;
    for (const QVariantMap &row : sorted) {
        const QString grade = row.value(u"grade_level"_s).toString();
        // Without the first flag, the opening class would differ from the empty previous value and
        // the table would begin with a gap and a second header.
        if (!first && grade != previous) {
            // RoutineExportFiles tells these two rows by their first cell, empty for a gap and
            // exactly "Class" for a header. Paper rows start with "Class " and the grade, so they
            // match neither.
            table.rows << QStringList(6, QString());
            table.rows << table.headers;
        }
        first = false;
        previous = grade;
        table.rows << QStringList{u"Class "_s + grade,
                                  formatToNepaliStyle(row.value(u"exam_date"_s).toString()),
                                  textOr(row, u"start_time"_s, u"--:--"_s),
                                  textOr(row, u"subject_name"_s, u"N/A"_s),
                                  marksText(row.value(u"full_marks"_s), 100),
                                  marksText(row.value(u"pass_marks"_s), 35)};
    }
    return table;
}

} // namespace ExamExportHelper

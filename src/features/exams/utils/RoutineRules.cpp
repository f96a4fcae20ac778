/*
 * Holds the rules for ordering classes, building cell keys and reading or writing days and times
 * of a routine. The three class orders share numberThenText and differ in what they count as a
 * class's number and in whether a rank comes first. Days enter as text through dayOf, which
 * answers an unreadable text with an invalid date; examDays turns that into an error.
 */
#include "features/exams/utils/RoutineRules.h"

#include <algorithm>

#include <QLocale>

#include "core/utils/AppError.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace RoutineRules {

namespace {
const QStringList &monthNames()
{
    static const QStringList names{u"Baisakh"_s, u"Jestha"_s,  u"Ashad"_s, u"Shrawan"_s, u"Bhadra"_s, u"Ashwin"_s,
                                   u"Kartik"_s,  u"Mangsir"_s, u"Poush"_s, u"Magh"_s,    u"Falgun"_s, u"Chaitra"_s};
    return names;
}

// Compares two digit runs as numbers of any length.
int compareNumbers(QString a, QString b)
{
    auto strip = [](QString &s) {
        qsizetype i = 0;
        // Stops before the last character, so "007" becomes "7" and "000" becomes "0" rather than
        // an empty text.
        while (i + 1 < s.size() && s.at(i) == u'0')
            ++i;
        s = s.mid(i);
    };
    strip(a);
    strip(b);
    // With leading zeros gone, the longer run is the larger number, and runs of equal length
    // compare as text. No conversion to an integer takes place, so a long run cannot overflow.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

int gridRank(const QString &grade)
{
    // The words are looked for anywhere in the name and in any case, so "Nursery A" ranks 1.
    // Numbered and other names share 99 and are told apart by numberThenText.
    const QString upper = grade.toUpper();
    if (upper.contains(u"NUR"_s))
        return 1;
    if (upper.contains(u"LKG"_s))
        return 2;
    if (upper.contains(u"UKG"_s))
        return 3;
    if (upper.contains(u"KID"_s))
        return 0;
    return 99;
}

// Numbered before unnumbered, numbers in order, the text last.
bool numberThenText(const QString &da, const QString &db, const QString &a, const QString &b)
{
    if (da.isEmpty() != db.isEmpty())
        return !da.isEmpty();
    if (!da.isEmpty()) {
        const int c = compareNumbers(da, db);
        if (c != 0)
            return c < 0;
    }
    // Reached by two unnumbered names or by equal numbers, such as "5" and "05", which the text
    // then puts in a fixed order.
    return a < b;
}

bool isWholeNumber(const QString &text)
{
    // all_of is true for an empty text, hence the separate test. The range check keeps to ASCII
    // digits, while QChar::isDigit would also take those of other scripts.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
} // namespace

QString cellKey(const QString &grade, const QString &day) { return grade + u'_' + day; }

QString gradeOfKey(const QString &key)
{
    const qsizetype cut = key.lastIndexOf(u'_');
    return cut < 0 ? QString() : key.left(cut);
}

QString dayOfKey(const QString &key)
{
    const qsizetype cut = key.lastIndexOf(u'_');
    return cut < 0 ? QString() : key.mid(cut + 1);
}

QString digits(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9')
            out += c;
    return out;
}

QStringList sortedGrades(QStringList grades)
{
    std::stable_sort(grades.begin(), grades.end(), [](const QString &a, const QString &b) {
        const int ra = gridRank(a), rb = gridRank(b);
        if (ra != rb)
            return ra < rb;
        return numberThenText(digits(a), digits(b), a, b);
    });
    return grades;
}

bool masterClassLess(const QString &a, const QString &b) { return numberThenText(digits(a), digits(b), a, b); }

bool detailedClassLess(const QString &a, const QString &b)
{
    // A name with anything besides digits counts as unnumbered, so "10A" comes after "11" here,
    // while masterClassLess reads it as 10 and puts it before.
    return numberThenText(isWholeNumber(a) ? a : QString(), isWholeNumber(b) ? b : QString(), a, b);
}

QDate dayOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The first ten characters hold the whole of a "yyyy-MM-dd" date, so a time part cannot spoil
    // the reading. The full parse below is tried only when they are not a date.
    QDate day = QDate::fromString(trimmed.left(10), Qt::ISODate);
    if (!day.isValid()) {
        const QDateTime full = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        day = full.isValid() ? full.date() : QDate();
    }
    return day;
}

QList<QDate> examDays(const QString &startIso, const QString &endIso)
{
    const QDate start = dayOf(startIso);
    const QDate end = dayOf(endIso);
    if (!start.isValid() || !end.isValid())
        throw AppError(u"The exam's dates cannot be read (\"%1\" to \"%2\")."_s.arg(startIso, endIso));
    QList<QDate> days;
    // A start and end on the same day give one entry.
    for (QDate d = start; d <= end; d = d.addDays(1))
        days << d;
    return days;
}

QString dateHeader(const QDate &day)
{
    const NepaliDateTime bs = NepaliDateTime::fromGregorianDate(day);
    // The English locale is named outright so that the header does not change with the settings of
    // the machine.
    const QString weekday = QLocale(QLocale::English).dayName(day.dayOfWeek());
    // Months count from 1 and the list from 0; value() gives an empty text for an index outside
    // it.
    const QString month = monthNames().value(int(bs.month()) - 1);
    return (weekday + u", "_s + QString::number(bs.day()) + u' ' + month).toUpper();
}

// AP switches hh to the twelve-hour clock, so 13:05 reads "01:05 PM".
QString timeText(const QTime &time) { return QLocale(QLocale::English).toString(time, u"hh:mm AP"_s); }

} // namespace RoutineRules

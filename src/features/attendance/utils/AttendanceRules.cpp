/*
 * Holds the pure calculations behind the attendance pages: ordering classes, reading stored
 * statuses and working out pages. Statuses pass through chipKey() first, so badge() and the chips
 * agree on one spelling for each. Paging derives its results from three plain fields, and nothing
 * here keeps state between calls.
 */
#include "features/attendance/utils/AttendanceRules.h"

#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace AttendanceRules {

namespace {

// The digits of the text without leading zeros, so that numbers of any length
// compare by length, then by digit.
QString digitsOf(const QString &text, bool *any)
{
    // Digits are collected from the whole text, so "10 B2" counts as 102.
    QString digits;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    *any = !digits.isEmpty();
    // Stops at one digit, so "000" becomes "0" and not an empty text.
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    return digits;
}


} // namespace

QString recordDate(const NepaliDateTime &day)
{
    return day.toGregorianDate().toString(u"yyyy-MM-dd"_s);
}

QString updatedLabel(const std::optional<QString> &updatedAt)
{
    // Sixteen characters reach just to the minutes: in "2024-05-01T09:30" the five from index 11
    // are "09:30". Anything shorter counts as not marked.
    if (!updatedAt || updatedAt->size() < 16)
        return u"Not Marked"_s;
    return updatedAt->mid(11, 5);
}

// "9" comes before "10" because it has fewer digits. "05" and "5" have the same number, so the
// plain text decides and "05" comes first. "Nursery" has no digits and follows them all.
bool classLess(const QString &a, const QString &b)
{
    bool aDigits = false, bDigits = false;
    const QString da = digitsOf(a, &aDigits);
    const QString db = digitsOf(b, &bDigits);
    if (aDigits != bDigits)
        return aDigits;
    if (aDigits) {
        if (da.size() != db.size())
            return da.size() < db.size();
        if (da != db)
            return da < db;
    }
    return a < b;
}

QStringList sortedClasses(QStringList classes)
{
    std::sort(classes.begin(), classes.end(), classLess);
    return classes;
}

QString chipKey(const QString &status)
{
    const QString s = status.isEmpty() ? u"not marked"_s : status.toLower();
    if (s == u"p"_s || s == u"present"_s)
        return u"present"_s;
    if (s == u"a"_s || s == u"absent"_s)
        return u"absent"_s;
    if (s == u"h"_s || s == u"half day"_s || s == u"half"_s)
        return u"half"_s;
    if (s == u"l"_s || s == u"leave"_s)
        return u"leave"_s;
    return s;
}

Badge badge(const QString &status, bool withLate)
{
    const QString key = chipKey(status);
    if (key == u"present"_s)
        return {u"PRESENT"_s, kGreen};
    if (key == u"absent"_s)
        return {u"ABSENT"_s, kRed};
    if (key == u"half"_s)
        return {u"HALF DAY"_s, kAmber};
    if (key == u"leave"_s)
        return {u"LEAVE"_s, kOrange};
    if (key == u"holiday"_s)
        return {u"HOLIDAY"_s, kSlate};
    if (withLate && key == u"late"_s)
        return {u"LATE"_s, kLateOrange};
    // Unknown texts end here too, although chipKey() keeps them as their own key and not as "not
    // marked".
    return {u"NOT MARKED"_s, kBlueGrey};
}

QList<Chip> chips(bool withLate)
{
    QList<Chip> out{{u"Present"_s, u"present"_s, kGreen}, {u"Absent"_s, u"absent"_s, kRed}};
    if (withLate)
        out << Chip{u"Late"_s, u"late"_s, kLateOrange};
    out << Chip{u"Half Day"_s, u"half"_s, kAmber} << Chip{u"Leave"_s, u"leave"_s, kOrange}
        << Chip{u"Holiday"_s, u"holiday"_s, kSlate} << Chip{u"Not Marked"_s, u"not marked"_s, kBlueGrey};
    return out;
}

int Paging::pageSize() const
{
    // Never below 1, even with no rows, so pageCount() can divide by it.
    return rowsPerPage == -1 ? std::max(total, 1) : std::max(rowsPerPage, 1);
}

int Paging::pageCount() const
{
    if (total == 0)
        return 1;
    const int s = pageSize();
    // Rounds up: 31 rows at 15 a page give 45 / 15 = 3 pages.
    return (total + s - 1) / s;
}

int Paging::firstShown() const
{
    if (total == 0)
        return 0;
    return pageIndex * (rowsPerPage == -1 ? total : rowsPerPage) + 1;
}

int Paging::lastShown() const
{
    return std::min(total, rowsPerPage == -1 ? total : rowsPerPage * (pageIndex + 1));
}

// With 31 rows at 15 a page, page index 2 gives {30, 1}, and index 3 starts at 45 and gives {0,
// 0}.
std::pair<int, int> Paging::slice() const
{
    const int s = pageSize();
    const int start = pageIndex * s;
    if (start >= total || pageIndex < 0)
        return {0, 0};
    return {start, std::min(s, total - start)};
}

} // namespace AttendanceRules

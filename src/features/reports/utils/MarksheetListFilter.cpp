/*
 * Narrows a list of result rows by search text, grade, section and outcome, then sorts what is
 * left. A row has to pass all the tests, and "All" switches one off. The input list is not
 * changed; apply returns a new one.
 */
#include "features/reports/utils/MarksheetListFilter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace MarksheetListFilter {

bool isPassed(const QVariantMap &row)
{
    return row.value(u"result_status"_s).toString().compare(u"Pass"_s, Qt::CaseInsensitive) == 0;
}

namespace {
bool isFailed(const QVariantMap &row)
{
    // A row with no status key gives a null value too, so it counts as failed.
    const QVariant status = row.value(u"result_status"_s);
    return status.isNull() || status.toString().compare(u"Fail"_s, Qt::CaseInsensitive) == 0;
}

int rollNumber(const QVariantMap &row)
{
    // Text that is not a whole number becomes 0, so "12A" sorts ahead of roll 1 in its section.
    bool ok = false;
    const int roll = row.value(u"roll_no"_s).toString().trimmed().toInt(&ok);
    return ok ? roll : 0;
}
} // namespace

QList<QVariantMap> apply(const QList<QVariantMap> &rows, const Filter &filter)
{
    const QString search = filter.search.toLower();
    QList<QVariantMap> out;
    for (const QVariantMap &row : rows) {
        if (!search.isEmpty() && !row.value(u"student_name"_s).toString().toLower().contains(search)
            && !row.value(u"roll_no"_s).toString().contains(search))
            continue;
        if (filter.grade != u"All" && row.value(u"grade_level"_s).toString() != filter.grade)
            continue;
        if (filter.section != u"All" && row.value(u"section_name"_s).toString() != filter.section)
            continue;
        if (filter.result == u"Passed" && !isPassed(row))
            continue;
        if (filter.result == u"Failed" && !isFailed(row))
            continue;
        out << row;
    }
    // Rows equal in grade, section and roll keep their loaded order. Grades compare as text, so
    // "10" comes before "9".
    std::stable_sort(out.begin(), out.end(), [](const QVariantMap &a, const QVariantMap &b) {
        const QString ga = a.value(u"grade_level"_s).toString(), gb = b.value(u"grade_level"_s).toString();
        if (ga != gb)
            return ga < gb;
        const QString sa = a.value(u"section_name"_s).toString(), sb = b.value(u"section_name"_s).toString();
        if (sa != sb)
            return sa < sb;
        return rollNumber(a) < rollNumber(b);
    });
    return out;
}

} // namespace MarksheetListFilter

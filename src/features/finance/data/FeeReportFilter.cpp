/*
 * Turns a report filter into SQL text that continues an existing WHERE, and appends the bound
 * values to the caller's list. Each fragment opens with " AND ", so an empty filter yields an
 * empty string and the base query stands as it is. Text and values grow in the same order, because
 * the placeholders are positional: search, grade, section, then date. The payment variant writes
 * its own search condition and hands the remaining filters to the general one.
 */
#include "features/finance/data/FeeReportFilter.h"

#include "core/utils/NepalDay.h"
#include "core/utils/PlainIds.h"

using namespace Qt::StringLiterals;

namespace {
bool filters(const std::optional<QString> &value)
{
    // Empty text counts as a filter here; only a missing value and the exact word "All" do not.
    return value && *value != u"All"_s;
}
} // namespace

std::optional<QString> FeeReportFilter::chosenGrade() const
{
    return filters(grade) ? grade : std::nullopt;
}

std::optional<QString> FeeReportFilter::chosenSection() const
{
    return filters(section) ? section : std::nullopt;
}

QString FeeReportFilter::conditions(const QString &idColumn, const QString &gradeColumn, const QString &sectionColumn,
                                    const QString &dateColumn, QVariantList &params, bool withRange) const
{
    QString sql;
    if (!search.isEmpty()) {
        sql += u" AND (s.first_name LIKE ? OR s.last_name LIKE ? OR %1 LIKE ?)"_s.arg(idColumn);
        const QString pattern = u"%"_s + search + u"%"_s;
        // One value for each of the three placeholders above: first name, last name, id.
        params << pattern << pattern << pattern;
    }
    if (filters(grade)) {
        sql += u" AND %1 = ?"_s.arg(gradeColumn);
        params << *grade;
    }
    if (filters(section)) {
        sql += u" AND %1 = ?"_s.arg(sectionColumn);
        params << *section;
    }
    // hasRange() has to hold before the two dates are dereferenced.
    if (withRange && hasRange()) {
        // The column holds instants (a payment, a wallet movement): counted on Nepal's day.
        sql += u" AND "_s + NepalDay::betweenSql(dateColumn, *from, *to, params);
    }
    return sql;
}

QString FeeReportFilter::paymentConditions(const QString &gradeColumn, const QString &sectionColumn,
                                           QVariantList &params) const
{
    QString sql;
    if (!search.isEmpty()) {
        const QString pattern = u"%"_s + search + u"%"_s;
        // Bound in the order the subqueries read them: first name, last name, id.
        params << pattern << pattern << pattern;
        // A name matches no id the program wrote: only the few other ids,
        // kept in their own index, are looked at, not every payment's.
        const QString idMatch = PlainIds::onlyOthersMatch(search)
                                    ? PlainIds::otherSql(u"f.id"_s) + u" AND f.id LIKE ?"_s
                                    : u"f.id LIKE ?"_s;
        sql = u" AND t.rowid IN (SELECT f.rowid FROM fee_transactions f WHERE f.student_id IN "
              "(SELECT m.id FROM students m WHERE m.first_name LIKE ? OR m.last_name LIKE ?) "
              "UNION ALL SELECT f.rowid FROM fee_transactions f WHERE "_s
              + idMatch + u")"_s;
    }
    // The search is already in the text above, so a copy without it adds just grade, section and
    // date, with their values after the three patterns.
    FeeReportFilter rest = *this;
    rest.search.clear();
    return sql + rest.conditions(u"t.id"_s, gradeColumn, sectionColumn, u"t.payment_date"_s, params);
}

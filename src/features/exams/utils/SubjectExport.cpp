/*
 * Builds the text rows of two exports, the subject library and the subjects assigned to each
 * class. Headers and rows come from separate functions and are linked by position alone, so a
 * column added to one must be added to the other at the same place. The class export gets its
 * subjects through a callback and does no data access itself.
 */
#include "features/exams/utils/SubjectExport.h"

#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace {
QString textOr(const QVariant &v, const QString &fallback)
{
    return v.isNull() || !v.isValid() ? fallback : v.toString();
}
} // namespace

namespace SubjectExport {

QString creditText(const QVariant &value)
{
    bool ok = false;
    const double hours = value.toDouble(&ok);
    // A null value or a text that is not a number becomes "4.0", while a stored 0 is still written
    // as a number.
    return value.isNull() || !ok ? u"4.0"_s : MoneyText::shortest(hours);
}

QStringList libraryHeaders() { return {u"Subject Code"_s, u"Subject Name"_s, u"Credits"_s}; }

QList<QStringList> libraryRows(const QList<QVariantMap> &subjects)
{
    QList<QStringList> out;
    for (const QVariantMap &s : subjects)
        out << QStringList{textOr(s.value(u"code"_s), u"-"_s), textOr(s.value(u"name"_s), u"Unnamed"_s),
                           creditText(s.value(u"credit_hours"_s))};
    return out;
}

QStringList classHeaders() { return {u"Class"_s, u"Total Subjects"_s, u"Assigned Subjects"_s}; }

QList<QStringList> classRows(const QStringList &classes,
                             const std::function<QList<QVariantMap>(const QString &)> &rowsOfClass)
{
    QList<QStringList> out;
    for (const QString &c : classes) {
        // Called once per class, in the order of the list.
        const QList<QVariantMap> rows = rowsOfClass(c);
        QStringList names;
        for (const QVariantMap &r : rows)
            names << r.value(u"name"_s).toString() + u" ("_s + r.value(u"code"_s).toString() + u')';
        // The count and the names come from the same rows, so "No subjects" goes with a count of 0
        // and with no other.
        out << QStringList{c, QString::number(rows.size()), names.isEmpty() ? u"No subjects"_s : names.join(u", "_s)};
    }
    return out;
}

} // namespace SubjectExport

#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The marksheet list's own filters and order over the loaded results. Pure;
// any thread (the page runs it off the UI thread).
namespace MarksheetListFilter {

struct Filter {
    QString search;
    QString grade = QStringLiteral("All");
    QString section = QStringLiteral("All");
    QString result = QStringLiteral("All"); // "All", "Passed" or "Failed"
};

// "Pass" in any case; every other row, one without a status included, failed.
bool isPassed(const QVariantMap &row);

// Rows whose name or roll holds the search (any case), of the grade and
// section, passed or failed; ordered by grade and section as texts, then by
// the roll number as a number.
QList<QVariantMap> apply(const QList<QVariantMap> &rows, const Filter &filter);

} // namespace MarksheetListFilter

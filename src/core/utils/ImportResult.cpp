/*
 * Keeps the tally of an import run and words it for the user. skip() feeds the counter and a short
 * list, skippedLines() spells out that list, and skippedSummary() wraps it with the totals. The
 * two static checks look only at parsed rows and touch no tally.
 */
#include "core/utils/ImportResult.h"

#include <QSet>

#include "core/utils/AppError.h"

void ImportResult::skip(qsizetype recordIndex, const QString &reason)
{
    ++skipped;
    if (firstSkipped.size() < kListedSkips)
        firstSkipped.append({static_cast<int>(recordIndex) + 2, reason});
}

QString ImportResult::skippedLines() const
{
    QStringList lines;
    for (const Skipped &s : firstSkipped)
        lines << QStringLiteral("line %1: %2").arg(s.line).arg(s.reason);
    if (skipped > firstSkipped.size())
        lines << QStringLiteral("and %1 more").arg(skipped - firstSkipped.size());
    return lines.join(QStringLiteral("; "));
}

QString ImportResult::skippedSummary() const
{
    if (skipped == 0)
        return {};
    return QStringLiteral("%1 added, %2 updated, %3 skipped (%4).")
        .arg(added)
        .arg(updated)
        .arg(skipped)
        .arg(skippedLines());
}

void ImportResult::requireColumns(const QList<CsvRecord> &rows, const QStringList &columns, const QString &kind)
{
    // Without rows there are no keys to judge by, so an empty list passes.
    if (rows.isEmpty())
        return;
    QSet<QString> present;
    // Keys are gathered over all rows: a column that only some rows carry still counts as present.
    for (const CsvRecord &row : rows) {
        for (auto it = row.keyBegin(); it != row.keyEnd(); ++it)
            present.insert(*it);
    }
    QStringList missing;
    for (const QString &column : columns) {
        if (!present.contains(column))
            missing << u'"' + column + u'"';
    }
    if (!missing.isEmpty())
        throw AppError(QStringLiteral("This is not a %1 file: it has no %2 column.").arg(kind, missing.join(u", ")));
}

bool ImportResult::isBlank(const CsvRecord &row)
{
    for (const QString &cell : row) {
        if (!cell.trimmed().isEmpty())
            return false;
    }
    return true;
}

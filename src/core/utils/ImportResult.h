#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "core/utils/CsvCodec.h"

// What a registry import run stored: rows added as new records, rows that
// updated a stored one, and rows left out with why. Plain value; any thread.
struct ImportResult {
    struct Skipped {
        int line = 0; // the row's line in the file, the header being line 1
        QString reason;
    };
    // Only the first few skipped rows are kept for the closing message.
    static constexpr int kListedSkips = 5;

    int added = 0;
    int updated = 0;
    int skipped = 0;
    QList<Skipped> firstSkipped;

    // Counts a skipped row; the record index is the row's place among the
    // file's data rows, from 0.
    void skip(qsizetype recordIndex, const QString &reason);
    // The closing message when a row was skipped; empty when every row landed.
    QString skippedSummary() const;
    // The skipped rows alone: "line 4: why; line 9: why; and 3 more".
    QString skippedLines() const;

    // Throws AppError naming the file as not of `kind` when no row carries
    // one of the columns (a staff file given to the student import).
    static void requireColumns(const QList<CsvRecord> &rows, const QStringList &columns, const QString &kind);
    // True when every cell of the row is blank: such a row is passed over, not counted.
    static bool isBlank(const CsvRecord &row);
};

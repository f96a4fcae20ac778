#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One parsed CSV row: column name (trimmed header text) to cell text. A column
// the row does not reach has no entry, which is not the same as an empty cell.
using CsvRecord = QMap<QString, QString>;

// CSV writing and reading. Writers quote per RFC 4180 (a quote inside a
// field is doubled). The reader keeps every cell as text, accepts CRLF, LF or
// CR as a row end outside quotes and drops a leading byte-order mark.
// Pure functions: safe on any thread.
class CsvCodec {
public:
    // The export bar's file: header names bare unless they hold a comma, a
    // quote or a line break, every data cell quoted,
    // LF between lines, none after the last, UTF-8 without byte-order mark.
    static QByteArray exportTable(const QStringList &headers, const QList<QStringList> &rows);

    // The registry's text (templates and pre-import snapshots): a cell is
    // quoted only when it holds a comma, a quote or a line break; CRLF between
    // rows, none after the last.
    static QString registryText(const QList<QStringList> &rows);
    static QString quoteIfNeeded(const QString &cell);
    static QString quoted(const QString &cell);

    // Splits CSV bytes into rows of cells. Throws AppError when the bytes are
    // not UTF-8 or a quoted field is never closed (naming the line it opens
    // on). A line end after the last
    // row adds no row; a blank line between rows gives one empty cell.
    // With maxCells > 0, more cells than that throw AppError before they are made.
    static QList<QStringList> parse(const QByteArray &bytes, qint64 maxCells = 0);

    // parse(), then the first row names the columns (trimmed) and each later
    // row becomes a record. Fewer than two rows give no records; cells past the
    // last column name are dropped.
    static QList<CsvRecord> parseRecords(const QByteArray &bytes, qint64 maxCells = 0);
    // parseRecords() over an import file; a read failure, a file over 32 MB or
    // over 2,000,000 cells throws AppError before it is read whole, so a file
    // from anywhere stays within a few hundred megabytes.
    static QList<CsvRecord> readRecordsFile(const QString &path);
};

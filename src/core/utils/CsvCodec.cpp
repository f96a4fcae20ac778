/*
 * Turns tables into CSV text, and CSV bytes back into rows or named records. Both writers share
 * joinRows and differ in the quoting function and line end they hand it. Reading is layered:
 * readRecordsFile bounds the input, parseRecords pairs cells with the header row, and parse splits
 * the decoded text in one pass. Bad input surfaces as AppError, so a caller gets the whole result
 * or none of it.
 */
#include "core/utils/CsvCodec.h"

#include <QFile>
#include <QStringDecoder>

#include "core/utils/AppError.h"

namespace {
// Rows of cells passed through `quote`, joined by commas and `lineEnd`.
QString joinRows(const QList<QStringList> &rows, QString (*quote)(const QString &), const QString &lineEnd)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QString &cell : row)
            cells << quote(cell);
        lines << cells.join(QLatin1Char(','));
    }
    return lines.join(lineEnd);
}
} // namespace

QByteArray CsvCodec::exportTable(const QStringList &headers, const QList<QStringList> &rows)
{
    // A header holding a comma or a line break (a subject with its marks
    // below its name) would otherwise split into extra columns or rows.
    QStringList head;
    head.reserve(headers.size());
    for (const QString &header : headers)
        head << quoteIfNeeded(header);
    const QString text = head.join(QLatin1Char(',')) + QLatin1Char('\n')
        + joinRows(rows, &CsvCodec::quoted, QStringLiteral("\n"));
    return text.toUtf8();
}

QString CsvCodec::quoted(const QString &cell)
{
    QString out = cell;
    // Inner quotes are doubled before the outer pair is added, so the outer ones stay single: a"b
    // becomes "a""b".
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString CsvCodec::quoteIfNeeded(const QString &cell)
{
    // A lone CR or LF is quoted too: our reader (and spreadsheets) end rows there.
    static const QString special = QStringLiteral(",\"\r\n");
    for (QChar c : cell) {
        if (special.contains(c))
            return quoted(cell);
    }
    return cell;
}

QString CsvCodec::registryText(const QList<QStringList> &rows)
{
    return joinRows(rows, &CsvCodec::quoteIfNeeded, QStringLiteral("\r\n"));
}

QList<QStringList> CsvCodec::parse(const QByteArray &bytes, qint64 maxCells)
{
    qint64 cells = 0;
    // A limit of 0 skips the count altogether. Otherwise the call that would pass the limit
    // throws: with maxCells 3, the fourth cell does.
    const auto takeCell = [&cells, maxCells] {
        if (maxCells > 0 && ++cells > maxCells)
            throw AppError(QStringLiteral("The file has more than %L1 cells, more than an import reads. Split it into smaller files.")
                               .arg(maxCells));
    };
    // Stateless makes a character cut off at the end of the bytes an error, instead of a remainder
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw AppError(QStringLiteral("The file is not UTF-8 text. Save it as \"CSV UTF-8\" and try again."));
    // A mark left in the text would become part of the first cell, and so of the first column's
    // name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool inQuotes = false;
    bool rowStarted = false; // anything seen since the last row end
    // The file's line, as an editor numbers it, so an unclosed quote can be found.
    qint64 line = 1;
    qint64 quoteLine = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one: the second is skipped here so that
                // it does not close the cell.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    // This ends the quoting, not the cell: text up to the next comma or row end is
                    // still added, so "ab"c reads as abc.
                    inQuotes = false;
                }
            } else {
                // CRLF counts as one line, at its LF; a CR counts by itself only when no LF
                // follows. The characters stay in the cell either way.
                if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 == n || text.at(i + 1) != QLatin1Char('\n'))))
                    ++line;
                cell += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = true;
            quoteLine = line;
            // Set even when the quotes hold nothing, so a file that ends in "" keeps its last row
            // with one empty cell.
            rowStarted = true;
        } else if (c == QLatin1Char(',')) {
            takeCell();
            row << cell;
            cell.clear();
            rowStarted = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF is one row end. Without this step the LF would add a row with one empty cell
            // after each line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            takeCell();
            row << cell;
            cell.clear();
            rows << row;
            row.clear();
            rowStarted = false;
        } else {
            cell += c;
            rowStarted = true;
        }
    }
    // Only the end of the text shows that a quote was left open, and by then the rest of the file
    // has gone into one cell; quoteLine still holds where that began.
    if (inQuotes)
        throw AppError(QStringLiteral("Line %1: a double quote opens a cell that is never closed. "
                                      "Check the quotes on that line.")
                           .arg(quoteLine));
    // A last row without a line end is still pending here. The flag, rather than the cell's text,
    // decides: "a," gives two cells, the second empty.
    if (rowStarted) {
        takeCell();
        row << cell;
        rows << row;
    }
    return rows;
}

QList<CsvRecord> CsvCodec::parseRecords(const QByteArray &bytes, qint64 maxCells)
{
    const QList<QStringList> rows = parse(bytes, maxCells);
    QList<CsvRecord> records;
    if (rows.size() < 2)
        return records;
    QStringList names;
    for (const QString &h : rows.first())
        names << h.trimmed();
    records.reserve(rows.size() - 1);
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        CsvRecord record;
        const qsizetype count = qMin(row.size(), names.size());
        // Columns with the same trimmed name share one key, and insert replaces, so the rightmost
        // of them that the row reaches wins.
        for (qsizetype i = 0; i < count; ++i)
            record.insert(names.at(i), row.at(i));
        records << record;
    }
    return records;
}

QList<CsvRecord> CsvCodec::readRecordsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not read the file %1: %2").arg(path, file.errorString()));
    constexpr qint64 kMaxBytes = 32 * 1024 * 1024;
    constexpr qint64 kMaxCells = 2000000;
    const auto tooLarge = [] {
        return AppError(QStringLiteral("The file is larger than %L1 MB, more than an import reads. Split it into smaller files.")
                            .arg(kMaxBytes / (1024 * 1024)));
    };
    if (file.size() > kMaxBytes)
        throw tooLarge();
    // One byte past the limit is enough to tell a file that is too large, even if it grew after
    // the size check, without reading the rest.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    // The returned bytes alone cannot tell a failed read from a short or empty file.
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Could not read the file %1: %2").arg(path, file.errorString()));
    if (bytes.size() > kMaxBytes)
        throw tooLarge();
    return parseRecords(bytes, kMaxCells);
}

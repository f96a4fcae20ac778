#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/pdf/PdfTable.h"

class QIODevice;

// The files of a table page's export bar, built from its headers and rows.
// Builders throw AppError on failure. Any thread after the application
// object exists (PDF text needs the font database).
class TableExportWriter {
public:
    // Header line, LF, rows; cells joined by tabs, no line end after the last row.
    static QString clipboardText(const QStringList &headers, const QList<QStringList> &rows);
    static QByteArray csvBytes(const QStringList &headers, const QList<QStringList> &rows);
    // One sheet "Sheet1"; bold centred header row; every cell a centred text cell.
    static QByteArray xlsxBytes(const QStringList &headers, const QList<QStringList> &rows);
    // How a row of a styled workbook looks: as the bold, centred, boxed
    // header; as a centred, boxed cell; or plain (a gap between blocks).
    enum class XlsxRowLook { Header, Boxed, Plain };
    using XlsxRowStyle = std::function<XlsxRowLook(const QStringList &row)>;
    // One sheet "Sheet1"; the header row and the rows with thin borders on
    // every side of their cells, each row as the style says.
    static QByteArray boxedXlsxBytes(const QStringList &headers, const QList<QStringList> &rows,
                                     const XlsxRowStyle &style);
    // A4 landscape, 20 pt margins, the title as an underlined heading, then the table.
    static QByteArray tablePdf(const QString &title, const QStringList &headers,
                               const QList<QStringList> &rows);
    // The same PDF written to `out` page by page from rows read as it goes
    // (visited twice: the columns are sized from every row first).
    static void writeTablePdf(QIODevice &out, const QString &title, const QStringList &headers,
                              const PdfTableRows &rows);
    // The tabulation sheet's layout: 12 pt margins, smaller type for many
    // columns, under a heading of the school (first line, bold) and the
    // exam and class lines.
    static QByteArray tabulationPdf(const QStringList &headers, const QList<QStringList> &rows,
                                    const QStringList &heading = {});
    // Header type size of the tabulation PDF; the body is half a point smaller.
    static qreal tabulationFontSize(qsizetype columns) { return columns < 16 ? 8 : 6.5; }
    // title + "_" + milliseconds since 1970 + "." + extension.
    static QString suggestedFileName(const QString &title, const QString &extension);
};

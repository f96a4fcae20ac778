/*
 * Turns a table of strings into clipboard text, CSV, Excel workbooks and PDFs. Both workbook
 * builders share workbookBytes(), which writes a temporary file through libxlsxwriter and reads it
 * back into memory. The PDF builders draw their headings with drawTitle(), moving the canvas
 * cursor down after each, and then leave the table itself to PdfTable.
 */
#include "core/export/TableExportWriter.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfTable.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"
#include "core/utils/CsvCodec.h"

namespace {
// PDF points per millimetre: 72 points to an inch of 25.4 mm, so 1 mm is about 2.83 points.
constexpr qreal kMm = 72.0 / 25.4;

PdfPageSetup landscapeA4(qreal margin)
{
    PdfPageSetup setup;
    setup.pageSize = QPageSize(QPageSize::A4);
    setup.orientation = QPageLayout::Landscape;
    setup.margins = QMarginsF(margin, margin, margin, margin);
    return setup;
}

// The title across the content width at the cursor; returns its height.
qreal drawTitle(PdfCanvas &canvas, const QString &title, const QFont &font)
{
    const QRectF area = canvas.contentRect();
    const qreal height = canvas.textHeight(title, font, area.width());
    canvas.drawText(QRectF(area.left(), canvas.y(), area.width(), height), title, font, Qt::black,
                    Qt::AlignLeft | Qt::AlignTop);
    // Callers advance the cursor by this height plus a gap of their own.
    return height;
}

QString xlsxError(lxw_error code)
{
    return QStringLiteral("Could not build the workbook: ") + QString::fromUtf8(lxw_strerror(code));
}
} // namespace

QString TableExportWriter::clipboardText(const QStringList &headers, const QList<QStringList> &rows)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows)
        lines << row.join(QLatin1Char('\t'));
    // Without rows the result is the header line and its line feed.
    return headers.join(QLatin1Char('\t')) + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

QByteArray TableExportWriter::csvBytes(const QStringList &headers, const QList<QStringList> &rows)
{
    return CsvCodec::exportTable(headers, rows);
}

namespace {
// Both workbooks: one sheet "Sheet1", bold header, every cell centred; with
// `borders` the header and the rows the style calls Boxed get thin borders.
QByteArray workbookBytes(const QStringList &headers, const QList<QStringList> &rows, bool borders,
                         const TableExportWriter::XlsxRowStyle &style)
{
    using Look = TableExportWriter::XlsxRowLook;
    // The header takes sheet row 0, so there is room for one data row fewer than the sheet's
    // limit; hence >= here and > for the columns.
    if (rows.size() >= LXW_ROW_MAX)
        throw AppError(QStringLiteral("Too many rows for one worksheet."));
    if (headers.size() > LXW_COL_MAX)
        throw AppError(QStringLiteral("Too many columns for one worksheet."));
    // This libxlsxwriter writes only to files; build in a private folder.
    QTemporaryDir dir;
    // The folder and the file in it are deleted when dir goes out of scope, also when an error is
    // thrown below.
    if (!dir.isValid())
        throw AppError(QStringLiteral("Could not build the workbook: no temporary folder."));
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("export.xlsx")));

    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        throw AppError(QStringLiteral("Could not build the workbook."));
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Sheet1");
    // Each call makes a separate format, so setting bold on the header's leaves the body's alone.
    // The workbook owns the formats and frees them when it is closed.
    const auto centred = [&] {
        lxw_format *format = workbook_add_format(book);
        format_set_align(format, LXW_ALIGN_CENTER);
        format_set_align(format, LXW_ALIGN_VERTICAL_CENTER);
        if (borders)
            format_set_border(format, LXW_BORDER_THIN);
        return format;
    };
    lxw_format *head = centred();
    format_set_bold(head);
    lxw_format *body = centred();

    // The first failed write is remembered here instead of thrown on the spot, because
    // workbook_close() still has to run to free the workbook. Once it is set, further put() calls
    // do nothing.
    lxw_error status = LXW_NO_ERROR;
    auto put = [&](qsizetype r, qsizetype c, const QString &text, lxw_format *format) {
        if (status != LXW_NO_ERROR)
            return;
        const QByteArray utf8 = text.toUtf8();
        status = worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), utf8.constData(), format);
    };
    for (qsizetype c = 0; c < headers.size(); ++c)
        put(0, c, headers.at(c), head);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QStringList &row = rows.at(r);
        // Without a style every row counts as Boxed, which for xlsxBytes() means centred only,
        // since borders is false there.
        const Look look = style ? style(row) : Look::Boxed;
        // A null format leaves a Plain row's cells in the sheet's default look.
        lxw_format *format = look == Look::Header ? head : look == Look::Boxed ? body : nullptr;
        for (qsizetype c = 0; c < row.size(); ++c)
            put(r + 1, c, row.at(c), format);
    }
    // Closing is what writes the file and frees the workbook, so it comes before either check. A
    // failed cell write is reported ahead of a failed close, being the earlier cause.
    const lxw_error closed = workbook_close(book);
    if (status != LXW_NO_ERROR)
        throw AppError(xlsxError(status));
    if (closed != LXW_NO_ERROR)
        throw AppError(xlsxError(closed));

    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not build the workbook: ") + file.errorString());
    // The bytes are in memory before dir's destructor removes the file.
    return file.readAll();
}
} // namespace

QByteArray TableExportWriter::xlsxBytes(const QStringList &headers, const QList<QStringList> &rows)
{
    return workbookBytes(headers, rows, false, {});
}

QByteArray TableExportWriter::boxedXlsxBytes(const QStringList &headers, const QList<QStringList> &rows,
                                             const XlsxRowStyle &style)
{
    return workbookBytes(headers, rows, true, style);
}

QByteArray TableExportWriter::tablePdf(const QString &title, const QStringList &headers,
                                       const QList<QStringList> &rows)
{
    // Takes the same path as writeTablePdf(), with the output collected in memory, so the two
    // layouts cannot drift apart.
    return PdfRenderer::bytesOf(
        [&](QIODevice &out) { writeTablePdf(out, title, headers, pdfTableRowsOf(rows)); });
}

void TableExportWriter::writeTablePdf(QIODevice &out, const QString &title, const QStringList &headers,
                                      const PdfTableRows &rows)
{
    PdfRenderer::write(out, landscapeA4(20), [&](PdfCanvas &canvas) {
        canvas.advance(drawTitle(canvas, title, canvas.font(18, true)) + 1 * kMm);
        const QRectF area = canvas.contentRect();
        QPainter &p = canvas.painter();
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(QPointF(area.left(), canvas.y() + 0.5), QPointF(area.right(), canvas.y() + 0.5));
        // Passes the line's own thickness and then a gap of 5 mm, about 15.2 points together.
        canvas.advance(1 + 5 * kMm);

        PdfTable::draw(canvas, headers, rows, PdfTableStyle());
    }, title);
}

QByteArray TableExportWriter::tabulationPdf(const QStringList &headers, const QList<QStringList> &rows,
                                            const QStringList &heading)
{
    // Blank lines are dropped before the first is picked as the main heading, so an empty school
    // name moves the next line up into its place.
    QStringList lines;
    for (const QString &line : heading)
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    // Keeps lines.first() below valid when no heading was given.
    if (lines.isEmpty())
        lines << QStringLiteral("Tabulation Sheet");
    return PdfRenderer::toPdf(landscapeA4(12), [&](PdfCanvas &canvas) {
        canvas.advance(drawTitle(canvas, lines.first(), canvas.font(14, true)) + 2);
        // The second line keeps the first one's bold flag at the smaller size 10; later lines go
        // without it.
        for (qsizetype i = 1; i < lines.size(); ++i)
            canvas.advance(drawTitle(canvas, lines.at(i), canvas.font(10, i == 1)) + 1);
        canvas.advance(8);

        // 15 columns give a header of 8 and a body of 7.5; from 16 columns on it is 6.5 and 6.
        const qreal size = tabulationFontSize(headers.size());
        PdfTableStyle style;
        style.headerFontSize = size;
        style.bodyFontSize = size - 0.5;
        style.padding = QMarginsF(2, 4, 2, 4);
        // Widths are keyed by column index from 0: the first column is sized intrinsically, the
        // second is fixed at 90, and the others keep the style's default.
        style.columnWidths.insert(0, PdfColumnWidth::intrinsic());
        style.columnWidths.insert(1, PdfColumnWidth::fixed(90));
        PdfTable::draw(canvas, headers, rows, style);
    }, lines.join(QStringLiteral(" - ")));
}

QString TableExportWriter::suggestedFileName(const QString &title, const QString &extension)
{
    // Title "Fees" and extension "csv" at 1700000000000 ms give "Fees_1700000000000.csv"; the
    // extension is passed without its dot. The time keeps repeated exports of one table apart
    // unless they fall in the same millisecond.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    return title + QLatin1Char('_') + QString::number(ms) + QLatin1Char('.') + extension;
}

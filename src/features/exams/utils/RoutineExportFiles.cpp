/*
 * Turns a finished routine table into PDF or XLSX bytes and proposes a file name; saving the bytes
 * is left to the caller. Both writers judge a row by its first cell alone, so the layout chosen by
 * the table's builder decides which rows become gaps and repeated headers. The PDF is drawn from
 * top to bottom, each part moving the canvas position on before the next one starts.
 */
#include "features/exams/utils/RoutineExportFiles.h"

#include <QDateTime>

#include "core/export/TableExportWriter.h"
#include "core/pdf/PdfCanvas.h"
#include "core/pdf/PdfTable.h"
#include "core/utils/Clock.h"
#include "core/utils/FileNames.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace RoutineExportFiles {

namespace {
const QColor kBlueGrey(0x37, 0x47, 0x4F);

// value(0) gives an empty text for a row without cells, so such a row also counts as a gap.
bool isSpacer(const QStringList &row) { return row.value(0).isEmpty(); }
bool isHeader(const QStringList &row) { return row.value(0) == u"Class"_s; }
} // namespace

QByteArray pdfBytes(const QString &title, const QStringList &headers, const QList<QStringList> &rows)
{
    PdfPageSetup setup;
    setup.orientation = QPageLayout::Landscape;
    setup.margins = QMarginsF(30, 30, 30, 30);
    // "first_term" becomes "FIRST TERM". The same text is drawn as the heading and handed to toPdf
    // at the end.
    const QString heading = QString(title).replace(u'_', u' ').toUpper();
    const QString generated = u"Generated on: "_s
        + NepaliDateFormat(u"MMMM dd, yyyy"_s).format(NepaliDateTime::fromDateTime(Clock::nowDateTime())) + u" BS"_s;
    return PdfRenderer::toPdf(setup, [&](PdfCanvas &canvas) {
        const QRectF area = canvas.contentRect();
        auto line = [&](const QString &text, const QFont &font, const QColor &color) {
            // The height is measured with the same font and width as the drawing, so advancing by
            // it puts the next line directly under this one.
            const qreal h = canvas.textHeight(text, font, area.width());
            canvas.drawText(QRectF(area.left(), canvas.y(), area.width(), h), text, font, color, Qt::AlignHCenter | Qt::AlignTop);
            canvas.advance(h);
        };
        line(heading, canvas.font(22, true), kBlueGrey);
        canvas.advance(4);
        QFont spaced = canvas.font(12);
        // The type is sized for the device; its spacing is counted the same way.
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2 * spaced.pointSizeF() / 12);
        line(u"OFFICIAL EXAMINATION SCHEDULE"_s, spaced, Qt::black);
        canvas.advance(4);
        line(generated, canvas.font(9), Qt::gray);
        canvas.advance(20);

        PdfTableStyle style;
        style.headerFontSize = 10;
        style.bodyFontSize = 9;
        style.padding = QMarginsF(6, 6, 6, 6);
        style.border = thinTableBorder(QColor(0xBD, 0xBD, 0xBD));
        style.columnWidths.insert(0, PdfColumnWidth::fixed(80));
        style.rowKind = [](const QStringList &row) {
            return isSpacer(row) ? PdfRowKind::Spacer : isHeader(row) ? PdfRowKind::Header : PdfRowKind::Body;
        };
        // A master cell's papers go on lines of their own.
        QList<QStringList> lines = rows;
        // The loop changes a copy because rows is const. The blank line between two papers becomes
        // two separators, so the gap between them stays.
        for (QStringList &row : lines)
            for (QString &cell : row)
                cell.replace(u'\n', QChar::LineSeparator);
        PdfTable::draw(canvas, headers, lines, style);
    }, heading);
}

QByteArray xlsxBytes(const QStringList &headers, const QList<QStringList> &rows)
{
    // The cells go in as they are, with their newlines; the replacement in pdfBytes is for the PDF
    // alone.
    return TableExportWriter::boxedXlsxBytes(headers, rows, [](const QStringList &row) {
        return isHeader(row) ? TableExportWriter::XlsxRowLook::Header
               : isSpacer(row) ? TableExportWriter::XlsxRowLook::Plain
                               : TableExportWriter::XlsxRowLook::Boxed;
    });
}

QString suggestedFileName(const QString &title, const QString &extension)
{
    QString safe = FileNames::safePart(title).trimmed();
    // A title with nothing left after cleaning gives a name such as "Routine_20240502_0905.pdf".
    // The time stops at minutes, so two exports of one title within the same minute get the same
    // name.
    if (safe.isEmpty())
        safe = u"Routine"_s;
    return safe + u'_' + Clock::nowDateTime().toString(u"yyyyMMdd_HHmm"_s) + u'.' + extension;
}

} // namespace RoutineExportFiles

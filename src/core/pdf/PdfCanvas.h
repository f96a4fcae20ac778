#pragma once

#include <functional>

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QVariantMap>

class QImage;
class QIODevice;
class QPainter;
class QPaintDevice;
class QPagedPaintDevice;

struct PdfPageSetup {
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins; // points
};

// A document page in points (1/72 inch), with the origin at the page's top
// left corner and a cursor that flows content down the page. The same drawing
// goes to a PDF file (QPdfWriter) or to a printer and its preview (QPrinter).
// Used on the thread that owns the painter.
class PdfCanvas {
public:
    PdfCanvas(QPainter &painter, QPagedPaintDevice &device, const PdfPageSetup &setup);
    // One page on a plain device (a preview's picture): newPage() throws.
    PdfCanvas(QPainter &painter, QPaintDevice &device, const PdfPageSetup &setup);

    QPainter &painter() { return m_painter; }
    QRectF contentRect() const;
    qreal y() const { return m_y; }
    void advance(qreal dy) { m_y += dy; }
    qreal remaining() const { return contentRect().bottom() - m_y; }
    void newPage();

    QFont font(qreal points, bool bold = false) const;

    // Wrapped text laid out in `width` points: its height, and drawing it.
    qreal textHeight(const QString &text, const QFont &font, qreal width) const;
    void drawText(const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
                  Qt::Alignment align);
    qreal textWidth(const QString &text, const QFont &font) const;
    qreal lineHeight(const QFont &font) const;

private:
    QPainter &m_painter;
    QPaintDevice &m_device;
    QPagedPaintDevice *m_paged = nullptr;
    PdfPageSetup m_setup;
    QSizeF m_pageSize;
    qreal m_dpi;
    qreal m_y = 0;
};

using PdfDrawing = std::function<void(PdfCanvas &)>;

// A document's rows handed to its drawing one at a time, as it draws them,
// so a document of every row never holds them all.
using PdfRowSink = std::function<void(const QVariantMap &row)>;
using PdfRowFeed = std::function<void(const PdfRowSink &sink)>;
// A feed over rows already in memory (a short document, a test).
PdfRowFeed pdfRowsOf(const QList<QVariantMap> &rows);

// Runs a drawing on a paged device or into a PDF. Throws AppError when the
// device cannot be painted on or written. Any thread for toPdf and write
// (after the application object exists); render on the device's thread.
class PdfRenderer {
public:
    static void render(QPagedPaintDevice &device, const PdfPageSetup &setup, const PdfDrawing &drawing);
    static QByteArray toPdf(const PdfPageSetup &setup, const PdfDrawing &drawing, const QString &title = {});
    // The PDF written to an open device as it is drawn, each page as it is
    // finished: a document of any length in the memory of one page.
    static void write(QIODevice &out, const PdfPageSetup &setup, const PdfDrawing &drawing, const QString &title = {});
    // What a writer of PDFs to devices writes, as bytes in memory.
    static QByteArray bytesOf(const std::function<void(QIODevice &out)> &write);
    // A one-page drawing as a white picture `width` pixels wide.
    static QImage toImage(const PdfPageSetup &setup, const PdfDrawing &drawing, int width);
};

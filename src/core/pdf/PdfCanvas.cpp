/*
 * Lets one drawing, written in points, go to a PDF, a printer or a picture. PdfRenderer opens a
 * painter on the device, scales it from points to device dots and passes a PdfCanvas to the
 * drawing callback. The canvas measures and draws text through the same layout helpers on the same
 * device, so a measured height matches the drawn one. Drawings move the canvas cursor themselves;
 * newPage sets it back to the top margin. toPdf collects in memory what write sends to a device.
 */
#include "core/pdf/PdfCanvas.h"

#include <QBuffer>
#include <QFileDevice>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include "core/pdf/PdfFonts.h"
#include "core/utils/AppError.h"
#include "core/utils/LongJobs.h"

namespace {
// Breaks between words, and inside a word when it is too long for a line of its own.
QTextOption wrapOption(Qt::Alignment align)
{
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// A text layout breaks lines only at the line separator, not at "\n".
QString layoutText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return out;
}

// Lays the text out in lines of at most `width`; returns the total height.
qreal layoutLines(QTextLayout &layout, qreal width)
{
    qreal height = 0;
    layout.beginLayout();
    // Creates lines until the text is used up. Positions are relative to the layout's origin, so
    // drawText can move the whole block by passing a single point.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}
} // namespace

PdfCanvas::PdfCanvas(QPainter &painter, QPagedPaintDevice &device, const PdfPageSetup &setup)
    : PdfCanvas(painter, static_cast<QPaintDevice &>(device), setup)
{
    // Set in this constructor alone. The one it delegates to leaves the pointer null, which is how
    // newPage recognises a one-page device.
    m_paged = &device;
}

PdfCanvas::PdfCanvas(QPainter &painter, QPaintDevice &device, const PdfPageSetup &setup)
    : m_painter(painter), m_device(device), m_setup(setup)
{
    // Taken without margins because coordinates start at the paper's corner; contentRect subtracts
    // the margins.
    const QPageLayout layout(setup.pageSize, setup.orientation, QMarginsF());
    m_pageSize = layout.fullRect(QPageLayout::Point).size();
    m_dpi = device.logicalDpiX();
    m_y = setup.margins.top();
}

QRectF PdfCanvas::contentRect() const
{
    return QRectF(QPointF(0, 0), m_pageSize).marginsRemoved(m_setup.margins);
}

void PdfCanvas::newPage()
{
    if (!m_paged)
        throw AppError(QStringLiteral("This drawing holds more than one page."));
    // A document of pages without a table (marksheets, certificates) stops here.
    stopIfEnding();
    m_paged->newPage();
    m_y = m_setup.margins.top();
}

QFont PdfCanvas::font(qreal points, bool bold) const { return PdfFonts::font(points, bold, m_dpi); }

qreal PdfCanvas::textHeight(const QString &text, const QFont &font, qreal width) const
{
    // The device is passed so that the metrics are those drawText will use. Alignment does not
    // affect the height, so left will do here.
    QTextLayout layout(layoutText(text), font, &m_device);
    layout.setTextOption(wrapOption(Qt::AlignLeft));
    return layoutLines(layout, width);
}

qreal PdfCanvas::textWidth(const QString &text, const QFont &font) const
{
    QTextLayout layout(text, font, &m_device);
    layout.setTextOption(QTextOption(Qt::AlignLeft));
    qreal width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Allows the line as many columns as the text has characters, so it is not wrapped. Line
        // separators still end a line, and the widest line counts.
        line.setNumColumns(text.size());
        width = qMax(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return width;
}

qreal PdfCanvas::lineHeight(const QFont &font) const { return QFontMetricsF(font, &m_device).height(); }

void PdfCanvas::drawText(const QRectF &rect, const QString &text, const QFont &font, const QColor &color,
                         Qt::Alignment align)
{
    QTextLayout layout(layoutText(text), font, &m_device);
    // The layout handles the horizontal part; the vertical part is worked out below from the total
    // height.
    layout.setTextOption(wrapOption(align & Qt::AlignHorizontal_Mask));
    const qreal height = layoutLines(layout, rect.width());
    qreal top = rect.top();
    // Text 12 points high in a 20 point rectangle moves down by 4. Text 30 points high starts 5
    // points above the rectangle, as nothing is clipped here.
    if (align & Qt::AlignVCenter)
        top += (rect.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        top += rect.height() - height;
    m_painter.save();
    m_painter.setPen(color);
    layout.draw(&m_painter, QPointF(rect.left(), top));
    m_painter.restore();
}

void PdfRenderer::render(QPagedPaintDevice &device, const PdfPageSetup &setup, const PdfDrawing &drawing)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw AppError(QStringLiteral("Could not start drawing the document."));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // At 1200 dots per inch one point becomes 1200 / 72, about 16.7 dots, so drawings need not
    // know the resolution.
    const qreal scale = device.logicalDpiX() / 72.0;
    painter.scale(scale, device.logicalDpiY() / 72.0);
    PdfCanvas canvas(painter, device, setup);
    drawing(canvas);
    painter.end();
}

PdfRowFeed pdfRowsOf(const QList<QVariantMap> &rows)
{
    // The rows are captured by value, so the feed can outlive the caller's list and be run more
    // than once.
    return [rows](const PdfRowSink &sink) {
        for (const QVariantMap &row : rows)
            sink(row);
    };
}

QByteArray PdfRenderer::bytesOf(const std::function<void(QIODevice &out)> &write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    return bytes;
}

QByteArray PdfRenderer::toPdf(const PdfPageSetup &setup, const PdfDrawing &drawing, const QString &title)
{
    return bytesOf([&](QIODevice &out) { write(out, setup, drawing, title); });
}

void PdfRenderer::write(QIODevice &out, const PdfPageSetup &setup, const PdfDrawing &drawing, const QString &title)
{
    {
        // The inner scope destroys the writer before the device is flushed and checked for errors
        // below.
        QPdfWriter writer(&out);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Kolvane"));
        writer.setTitle(title);
        // Zero margins put the writer's origin at the paper's corner, where PdfCanvas expects it;
        // margins set here would be added to those of the canvas.
        writer.setPageLayout(QPageLayout(setup.pageSize, setup.orientation, QMarginsF()));
        render(writer, setup, drawing);
    }
    // The writer reports no failed write; a full disk shows on the device.
    if (auto *file = qobject_cast<QFileDevice *>(&out); file && (!file->flush() || file->error() != QFileDevice::NoError))
        throw AppError(QStringLiteral("Could not write the document: %1").arg(file->errorString()));
}

QImage PdfRenderer::toImage(const PdfPageSetup &setup, const PdfDrawing &drawing, int width)
{
    const QSizeF points = QPageLayout(setup.pageSize, setup.orientation, QMarginsF()).fullRect(QPageLayout::Point).size();
    // The resolution at which the page is exactly `width` pixels wide. A page of 595 x 842 points
    // at 1190 pixels gives 144 dpi and a height of 1684.
    const qreal dpi = 72.0 * width / points.width();
    QImage image(width, qRound(points.height() * dpi / 72.0), QImage::Format_ARGB32_Premultiplied);
    // The type is sized from the device's resolution, as on the PDF writer.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter;
    if (!painter.begin(&image))
        throw AppError(QStringLiteral("Could not start drawing the document."));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(dpi / 72.0, dpi / 72.0);
    // An image is not a paged device, so this picks the one-page constructor, and a drawing that
    // asks for a second page throws.
    PdfCanvas canvas(painter, image, setup);
    drawing(canvas);
    // Painting must end before the image is handed back.
    painter.end();
    return image;
}

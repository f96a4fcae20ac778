#include "core/theme/IconFont.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QResource>

// Resources of a static library are registered by hand.
static QByteArray loadIconFontData()
{
    Q_INIT_RESOURCE(icons);
    // Carried uncompressed, the bytes are used where they lie in the program
    // rather than decompressed into a copy at every start.
    const QResource resource(IconFont::resourcePath());
    if (!resource.isValid())
        qFatal("IconFont: the program's icon font %s is missing", qPrintable(IconFont::resourcePath()));
    return resource.uncompressedData();
}

namespace IconFont {

namespace {

// The font is made from the carried file's bytes, never looked up by family
// name, so an icon font installed on the machine (another version under the
// same name) can never be drawn instead.
QHash<int, QRawFont> &sizes()
{
    static QHash<int, QRawFont> made;
    return made;
}

// The fonts go with the application, not after it at exit.
void dropFonts()
{
    sizes().clear();
}

// Every size is the first one made again at another size: making a font from
// bytes looks the font up in the system's configuration, which costs a few
// milliseconds a size on the first screen.
const QRawFont &rawFont(int pixelSize)
{
    constexpr int kFirstSize = 16;
    static const QByteArray data = [] {
        qAddPostRoutine(dropFonts);
        return loadIconFontData();
    }();
    auto found = sizes().find(pixelSize);
    if (found != sizes().end())
        return *found;
    auto first = sizes().find(kFirstSize);
    if (first == sizes().end())
        first = sizes().insert(kFirstSize, QRawFont(data, kFirstSize, QFont::PreferNoHinting));
    if (pixelSize == kFirstSize)
        return *first;
    QRawFont sized = *first;
    sized.setPixelSize(pixelSize);
    return *sizes().insert(pixelSize, sized);
}

quint32 glyphIndex(const QRawFont &font, char32_t codepoint)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QString::fromUcs4(&codepoint, 1));
    return glyphs.isEmpty() ? 0 : glyphs.first();
}

} // namespace

QString resourcePath()
{
    return QStringLiteral(":/icons/fontawesome-webfont.ttf");
}

QRawFont carriedFont(int pixelSize)
{
    return rawFont(pixelSize);
}

bool draws(char32_t codepoint)
{
    static QHash<char32_t, bool> known;
    if (const auto found = known.constFind(codepoint); found != known.cend())
        return *found;
    const QRawFont &raw = rawFont(16);
    const quint32 glyph = raw.isValid() && raw.supportsCharacter(codepoint) ? glyphIndex(raw, codepoint) : 0;
    // The glyph's box, not its outline: an empty glyph has none, and the box
    // is read from the metrics without building a path.
    const bool drawn = glyph != 0 && !raw.boundingRect(glyph).isEmpty();
    known.insert(codepoint, drawn);
    return drawn;
}

void paint(QPainter &painter, const QRectF &box, Icon icon, int pixelSize, const QColor &color)
{
    const auto codepoint = static_cast<char32_t>(icon);
    if (!draws(codepoint)) {
        qWarning("IconFont: the icon font has no glyph for U+%04X", unsigned(codepoint));
        return;
    }
    const QRawFont &raw = rawFont(pixelSize);
    const quint32 glyph = glyphIndex(raw, codepoint);
    const qreal advance = raw.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x();
    // Centred as a line of text would be: the advance across, ascent and
    // descent down, so icons sit where the text-drawn ones always did.
    const qreal x = box.left() + (box.width() - advance) / 2;
    const qreal baseline = box.top() + (box.height() - (raw.ascent() + raw.descent())) / 2 + raw.ascent();
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.drawGlyphRun(QPointF(x, baseline), run);
    painter.restore();
}

QPixmap pixmap(Icon icon, int pixelSize, const QColor &color)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(pixelSize, pixelSize) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, pixelSize, pixelSize), icon, pixelSize, color);
    return pm;
}

QIcon icon(Icon glyph, int pixelSize, const QColor &color)
{
    return QIcon(pixmap(glyph, pixelSize, color));
}

QString html(Icon icon, int pixelSize, const QColor &color)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixmap(icon, pixelSize, color).toImage().save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%2\" style=\"vertical-align: middle;\">")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(pixelSize);
}

} // namespace IconFont

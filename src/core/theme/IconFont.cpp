#include "core/theme/IconFont.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

namespace IconFont {

QString text(Icon icon)
{
    return QString(QChar(static_cast<char16_t>(icon)));
}

QFont font(int pixelSize)
{
    QFont f(QStringLiteral("FontAwesome"));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

bool draws(char32_t codepoint)
{
    static QHash<char32_t, bool> known;
    if (const auto found = known.constFind(codepoint); found != known.cend())
        return *found;
    const QRawFont raw = QRawFont::fromFont(font(16));
    bool drawn = raw.isValid() && raw.familyName() == font(16).family() && raw.supportsCharacter(codepoint);
    if (drawn) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&codepoint, 1));
        drawn = !glyphs.isEmpty() && glyphs.first() != 0 && !raw.pathForGlyph(glyphs.first()).isEmpty();
    }
    known.insert(codepoint, drawn);
    return drawn;
}

QPixmap pixmap(Icon icon, int pixelSize, const QColor &color)
{
    if (!draws(static_cast<char32_t>(icon)))
        qWarning("IconFont: the icon font has no glyph for U+%04X", unsigned(icon));
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(pixelSize, pixelSize) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font(pixelSize));
    p.setPen(color);
    p.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, text(icon));
    return pm;
}

QIcon icon(Icon glyph, int pixelSize, const QColor &color)
{
    return QIcon(pixmap(glyph, pixelSize, color));
}

} // namespace IconFont

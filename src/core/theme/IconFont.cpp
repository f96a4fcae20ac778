#include "core/theme/IconFont.h"

#include <QGuiApplication>
#include <QPainter>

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

QPixmap pixmap(Icon icon, int pixelSize, const QColor &color)
{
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

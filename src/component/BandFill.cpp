#include "component/BandFill.h"

#include <algorithm>

#include <QBrush>
#include <QPainter>
#include <QRectF>

namespace BandFill {

namespace {
constexpr int kRows = 64;
}

void fillRect(QPainter &painter, const QRectF &rect, const QBrush &brush)
{
    // Split on the whole rows the engine rounds the rect's edges to, so that
    // no row is filled twice or left out.
    const QRectF r = rect.normalized();
    const int top = qRound(r.top());
    const int bottom = qRound(r.bottom());
    if (bottom - top <= kRows) {
        painter.fillRect(r, brush);
        return;
    }
    for (int y = top; y < bottom; y += kRows)
        painter.fillRect(QRectF(r.left(), y, r.width(), std::min(kRows, bottom - y)), brush);
}

} // namespace BandFill

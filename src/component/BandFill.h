#pragma once

class QBrush;
class QPainter;
class QRectF;

namespace BandFill {

// QPainter::fillRect in bands of fewer rows than Qt's raster engine hands to
// its thread pool (96 spans or more): a card's shadow or a screen's backdrop
// would otherwise start the pool's threads during the first paint, which costs
// more than the fills themselves. The pixels are those of one fillRect.
void fillRect(QPainter &painter, const QRectF &rect, const QBrush &brush);

} // namespace BandFill

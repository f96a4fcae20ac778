#pragma once

#include <QString>

class PdfCanvas;

// The signature line that vouchers and marksheets share: a black rule
// 0.5 pt thick, 2 pt of space and an 8 pt caption centred under it.
// `lineLength` differs per document (100 pt on most, 110 on the income
// voucher). Thread of the canvas's painter.
namespace PdfSignatureBlock {

// Height the block takes for the canvas's fonts.
qreal height(const PdfCanvas &canvas);

// Width the block takes: the longer of the line and the caption.
qreal width(const PdfCanvas &canvas, const QString &caption, qreal lineLength = 100);

// Draws the block centred on `centreX` with its line at `top`; does not move
// the canvas cursor. Returns the block's height.
qreal draw(PdfCanvas &canvas, qreal centreX, qreal top, const QString &caption, qreal lineLength = 100);

} // namespace PdfSignatureBlock

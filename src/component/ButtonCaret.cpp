/*
 * Lays a caret label over a button by giving the button a layout of its own, in which a stretch
 * pushes the label to the right edge while the button still paints its own text.
 */
#include "component/ButtonCaret.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "core/theme/IconFont.h"

namespace ButtonCaret {

namespace {
constexpr auto kCaretDownIcon = static_cast<IconFont::Icon>(0xf0d7);
} // namespace

void attach(QPushButton *button, const QColor &color)
{
    auto *caret = new QLabel(button);
    caret->setObjectName(QStringLiteral("caret"));
    caret->setPixmap(IconFont::pixmap(kCaretDownIcon, 12, color));
    // Presses and hovering over the caret go to the button beneath, so it stays part of the click
    // area.
    caret->setAttribute(Qt::WA_TransparentForMouseEvents);
    caret->setStyleSheet(QStringLiteral("background: transparent; border: none; padding: 0;"));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 10, 0);
    row->addStretch(1);
    row->addWidget(caret, 0, Qt::AlignVCenter);
    // The layout would otherwise make its own small size the button's minimum.
    row->setSizeConstraint(QLayout::SetNoConstraint);
}

} // namespace ButtonCaret

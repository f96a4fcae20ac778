/*
 * Draws a checkable button as a pill whose colour and knob position follow isChecked(), while
 * QAbstractButton handles the clicks, the keys and the state.
 */
#include "features/settings/screens/ToggleSwitch.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QColor onColor, QWidget *parent) : QAbstractButton(parent), m_on(onColor)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? m_on : QColor(0xBD, 0xBD, 0xBD));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 40 by 22 the knob is 18 across: x is 2 when off and 40 - 18 - 2 = 20 when on.
    const qreal d = height() - 4;
    const qreal x = isChecked() ? width() - d - 2 : 2;
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 50), 1));
    p.drawEllipse(QRectF(x, 2, d, d));
}

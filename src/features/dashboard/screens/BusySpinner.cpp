#include "features/dashboard/screens/BusySpinner.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(int diameter, QColor color, qreal strokeWidth, QWidget *parent)
    : QWidget(parent), m_color(color), m_stroke(strokeWidth), m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(16);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal inset = m_stroke / 2 + 0.5;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor track = m_color;
    track.setAlphaF(0.2);
    // In quarters: a whole ring is enough spans for the raster engine to start
    // its thread pool during the first paint. The quarters meet on the centre's
    // row and column, so the pixels are the ring's.
    p.setPen(QPen(track, m_stroke, Qt::SolidLine, Qt::FlatCap));
    for (int quarter = 0; quarter < 4; ++quarter)
        p.drawArc(box, quarter * 90 * 16, 90 * 16);
    QPen arc(m_color, m_stroke);
    arc.setCapStyle(Qt::RoundCap);
    p.setPen(arc);
    p.drawArc(box, -m_angle * 16, 100 * 16);
}

void BusySpinner::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

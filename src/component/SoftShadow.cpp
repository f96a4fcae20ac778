#include "component/SoftShadow.h"

#include <algorithm>

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "component/BandFill.h"

namespace {

constexpr int kStops = 8;

// Share of the colour at u of the way from the fade's outer edge (0) to its
// inner edge (1): the S-shaped edge a Gaussian blur gives a straight edge.
qreal strength(qreal u)
{
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

QColor faded(QColor colour, qreal share)
{
    colour.setAlphaF(float(colour.alphaF() * share));
    return colour;
}

void setFade(QGradient &g, const QColor &colour, qreal from, qreal to)
{
    // from..to: the gradient's positions of the fade's inner and outer edges.
    for (int k = 0; k <= kStops; ++k) {
        const qreal u = qreal(k) / kStops;
        g.setColorAt(std::clamp(from + (to - from) * u, 0.0, 1.0), faded(colour, strength(1 - u)));
    }
}

} // namespace

SoftShadow *SoftShadow::attach(QWidget *card, const Look &look)
{
    // Without a parent the shadow would be a window of its own.
    Q_ASSERT(card->parentWidget());
    if (!card->parentWidget())
        return nullptr;
    auto *shadow = new SoftShadow(card, look);
    QObject::connect(card, &QObject::destroyed, shadow, &QObject::deleteLater);
    return shadow;
}

QRect SoftShadow::extent(const QRect &card, const Look &look)
{
    const int h = (look.blur + 1) / 2;
    return card.translated(look.offset).adjusted(-h, -h, h, h);
}

SoftShadow::SoftShadow(QWidget *card, const Look &look) : QWidget(card->parentWidget()), m_card(card), m_look(look)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    card->installEventFilter(this);
    follow();
}

bool SoftShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (m_card && watched == m_card) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            follow();
            break;
        default:
            break;
        }
    }
    return false;
}

void SoftShadow::follow()
{
    QWidget *parent = m_card->parentWidget();
    if (!parent) {
        hide();
        return;
    }
    if (parent != parentWidget())
        setParent(parent);
    setGeometry(extent(m_card->geometry(), m_look));
    stackUnder(m_card);
    setVisible(!m_card->isHidden());
}

void SoftShadow::paintEvent(QPaintEvent *)
{
    const int h = (m_look.blur + 1) / 2;
    const int r = std::max(m_look.radius, 0);
    // The shadow's shape in this widget: the card's rect, moved by the offset.
    const QRectF shape = QRectF(rect()).adjusted(h, h, -h, -h);
    if (shape.width() < 2 * r || shape.height() < 2 * r)
        return;
    const QColor colour = m_look.colour;
    const qreal xl = shape.left() + r, xr = shape.right() + 1 - r;
    const qreal yt = shape.top() + r, yb = shape.bottom() + 1 - r;
    const QRectF outer = rect();

    QPainter p(this);
    p.setPen(Qt::NoPen);
    BandFill::fillRect(p, QRectF(QPointF(xl, yt), QPointF(xr, yb)), colour);

    // Corners: the fade runs from r - h to r + h around each corner's centre.
    const qreal reach = r + h;
    const qreal inner = reach > 0 ? std::max<qreal>(r - h, 0) / reach : 0;
    const QPointF centres[] = {{xl, yt}, {xr, yt}, {xl, yb}, {xr, yb}};
    const QRectF corners[] = {QRectF(QPointF(outer.left(), outer.top()), QPointF(xl, yt)),
                              QRectF(QPointF(xr, outer.top()), QPointF(outer.right() + 1, yt)),
                              QRectF(QPointF(outer.left(), yb), QPointF(xl, outer.bottom() + 1)),
                              QRectF(QPointF(xr, yb), QPointF(outer.right() + 1, outer.bottom() + 1))};
    for (int i = 0; i < 4; ++i) {
        QRadialGradient g(centres[i], reach);
        setFade(g, colour, inner, 1);
        BandFill::fillRect(p, corners[i], g);
    }

    // Sides: a straight fade across each edge, from h inside to h outside.
    const auto side = [&](const QRectF &band, QPointF in, QPointF out) {
        QLinearGradient g(in, out);
        setFade(g, colour, 0, 1);
        BandFill::fillRect(p, band, g);
    };
    side(QRectF(QPointF(xl, outer.top()), QPointF(xr, yt)), {0, shape.top() + h}, {0, outer.top()});
    side(QRectF(QPointF(xl, yb), QPointF(xr, outer.bottom() + 1)), {0, shape.bottom() + 1 - h},
         {0, outer.bottom() + 1});
    side(QRectF(QPointF(outer.left(), yt), QPointF(xl, yb)), {shape.left() + h, 0}, {outer.left(), 0});
    side(QRectF(QPointF(xr, yt), QPointF(outer.right() + 1, yb)), {shape.right() + 1 - h, 0},
         {outer.right() + 1, 0});
}

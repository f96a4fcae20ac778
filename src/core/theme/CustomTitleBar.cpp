/*
 * Draws the window's title bar and turns mouse input on it into window actions. The buttons only
 * report clicks; the bar's constructor connects them to whatever top-level window holds the bar. A
 * drag runs from press through move to release: past a small threshold the window system is asked
 * to take over, and if it declines the bar moves the window itself from the positions saved at the
 * press. Each button keeps a hover flag and a background colour, which an animation brings into
 * line with the flag.
 */
#include "core/theme/CustomTitleBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>
#include <QWindow>

#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"

namespace {

// The constant "LIVE" decoration: a glowing green dot and the word.
class LiveBadge : public QWidget {
public:
    explicit LiveBadge(QWidget *parent) : QWidget(parent) { setFixedSize(52, 20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Painted from back to front: the translucent pill, the glow, then the solid dot over the
        // glow. The corner radius of 10 is half the badge's height, which makes the ends round.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 30));
        p.drawRoundedRect(rect(), 10, 10);
        const QPointF centre(11, height() / 2.0);
        QRadialGradient glow(centre, 7);
        glow.setColorAt(0, QColor(0x4A, 0xDE, 0x80, 180));
        // The glow reaches alpha 0 at radius 7, the radius of the ellipse it fills, so no edge
        // shows.
        glow.setColorAt(1, QColor(0x4A, 0xDE, 0x80, 0));
        p.setBrush(glow);
        p.drawEllipse(centre, 7, 7);
        p.setBrush(QColor(0x4A, 0xDE, 0x80));
        p.drawEllipse(centre, 3.5, 3.5);
        QFont f = font();
        f.setPixelSize(11);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(20, 0, width() - 22, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("LIVE"));
    }
};
} // namespace

TitleBarButton::TitleBarButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent), m_kind(kind), m_fade(new QVariantAnimation(this))
{
    // As tall as the bar and equal to sizeHint(); change these together.
    setFixedSize(46, 40);
    setCursor(Qt::ArrowCursor);
    // A click on a window button leaves the keyboard focus in the field that had it.
    setFocusPolicy(Qt::NoFocus);
    m_fade->setDuration(100);
    // After construction only this handler changes m_background, so painting needs no knowledge of
    // the animation.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_background = value.value<QColor>();
        update();
    });
}

QColor TitleBarButton::hoverBackground() const
{
    return m_kind == Kind::Close ? QColor(0xE8, 0x11, 0x23, 204) : QColor(255, 255, 255, 26);
}

void TitleBarButton::setHovered(bool hovered)
{
    // A repeated call with the same state must not restart a running fade.
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    const QColor base = hoverBackground();
    // The hover colour at alpha 0, not Qt::transparent, which is black at alpha 0. Halfway to the
    // close button's red this gives (232, 17, 35, 102); from transparent black it would be a muddy
    // (116, 8, 17, 102).
    const QColor clear(base.red(), base.green(), base.blue(), 0);
    m_fade->stop();
    // A fade cut short goes on from the colour now showing, so a pointer that leaves early causes
    // no jump.
    m_fade->setStartValue(m_background.alpha() == 0 ? clear : m_background);
    m_fade->setEndValue(hovered ? base : clear);
    m_fade->start();
    // The glyph's colour follows the flag at once, without waiting for the fade.
    update();
}

void TitleBarButton::enterEvent(QEnterEvent *event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void TitleBarButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void TitleBarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), m_background);
    QPen pen(m_hovered ? QColor(Qt::white) : QColor(255, 255, 255, 179), 1.2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A 16-px glyph box in the middle of the button.
    const QRectF box(width() / 2.0 - 5.5, height() / 2.0 - 5.5, 11, 11);
    switch (m_kind) {
    case Kind::Minimise:
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        break;
    case Kind::Maximise:
        // Drawn half a pixel inside the box: on a 46 by 40 button the box spans x from 17.5 to
        // 28.5, the square from 18 to 28.
        p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case Kind::Close:
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
        break;
    }
}

CustomTitleBar::CustomTitleBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("customTitleBar"));
    setFixedHeight(40);
    // paintEvent() fills the whole bar, so no style sheet background is wanted.
    setAttribute(Qt::WA_StyledBackground, false);

    auto *row = new QHBoxLayout(this);
    // No right margin, so the close button reaches the window's edge.
    row->setContentsMargins(14, 0, 0, 0);
    row->setSpacing(10);

    auto *icon = new QLabel(this);
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::School, 18, Qt::white));
    row->addWidget(icon);

    auto *title = new QLabel(QStringLiteral("Kolvane - Nepal"), this);
    title->setObjectName(QStringLiteral("titleBarTitle"));
    QFont titleFont = title->font();
    // A size in points replaces the pixel size the label took from the theme's font.
    titleFont.setPointSize(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(title);
    row->addWidget(new LiveBadge(this));
    row->addStretch(1);

    auto *minimise = new TitleBarButton(TitleBarButton::Kind::Minimise, this);
    minimise->setObjectName(QStringLiteral("titleBarMinimise"));
    auto *maximise = new TitleBarButton(TitleBarButton::Kind::Maximise, this);
    maximise->setObjectName(QStringLiteral("titleBarMaximise"));
    auto *close = new TitleBarButton(TitleBarButton::Kind::Close, this);
    close->setObjectName(QStringLiteral("titleBarClose"));
    // A layout of its own with no spacing, or the row's 10 pixels would part the buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(minimise);
    buttons->addWidget(maximise);
    buttons->addWidget(close);
    row->addLayout(buttons);

    // window() is looked up at each click, so the bar may be built before it is placed in its
    // window.
    connect(minimise, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
    connect(maximise, &QAbstractButton::clicked, this, [this] { toggleMaximised(window()); });
    connect(close, &QAbstractButton::clicked, this, [this] { window()->close(); });
}

void CustomTitleBar::toggleMaximised(QWidget *window)
{
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

void CustomTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(0, 0, 0, height());
    const QColor deepGreen = AppTheme::primary();
    QColor top = deepGreen;
    top.setAlphaF(0.95);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, deepGreen);
    p.fillRect(rect(), gradient);
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0, 0, 0, 60));
}

void CustomTitleBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_manualDrag = false;
        // Both positions stay fixed for the whole drag. Each move is reckoned from them and not
        // from the last event, so no error adds up.
        m_pressGlobal = event->globalPosition().toPoint();
        m_windowOrigin = window()->pos();
    }
    QWidget::mousePressEvent(event);
}

void CustomTitleBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const QPoint delta = event->globalPosition().toPoint() - m_pressGlobal;
    if (m_manualDrag) {
        // With the window first at (200, 200) and the pointer moved by (30, 15), the window goes
        // to (230, 215).
        window()->move(m_windowOrigin + delta);
        return;
    }
    // Keeps a slightly shaky click from moving the window. At a drag distance of 10, a shift of
    // (6, 3) counts as 9 and does nothing.
    if (delta.manhattanLength() < QApplication::startDragDistance())
        return;
    // The window manager moves the window where it can; elsewhere we follow the pointer.
    QWindow *handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) {
        // The window system now owns the drag and the release may not arrive here, so the press is
        // ended at once.
        m_pressed = false;
        return;
    }
    // From here on moves skip the threshold, so the window also follows the pointer back to where
    // it was pressed.
    m_manualDrag = true;
    window()->move(m_windowOrigin + delta);
}

void CustomTitleBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_manualDrag = false;
    QWidget::mouseReleaseEvent(event);
}

void CustomTitleBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        toggleMaximised(window());
    // Qt's default handler calls mousePressEvent(), which records a new press. It comes after the
    // toggle, and the next release clears it.
    QWidget::mouseDoubleClickEvent(event);
}

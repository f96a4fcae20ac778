/*
 * Draws a strip that slides between an open and a closed width and whose body is rebuilt on
 * demand. A subclass connects the toggle, calls slide() for the width and resetBody() for the
 * content; the two do not call each other.
 */
#include "features/students/screens/RecentSidebar.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kOpenWidth = 280;
constexpr int kClosedWidth = 60;
} // namespace

RecentSidebar::RecentSidebar(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    // A plain QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(u"QWidget#%1 { background: #ffffff; border-left: 1px solid #e3e8ee; }"_s.arg(objectName));
    setFixedWidth(kOpenWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 12, 10, 12);
    m_toggle = new QToolButton;
    m_toggle->setObjectName(u"sidebarToggle"_s);
    m_toggle->setAutoRaise(true);
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_body = new QWidget;
    layout->addWidget(m_body, 1);
    m_animation = new QPropertyAnimation(this, "minimumWidth", this);
    m_animation->setDuration(300);
    // The animation moves the minimum width; the maximum follows at each step, so the width stays
    // fixed throughout the slide.
    connect(m_animation, &QPropertyAnimation::valueChanged, this,
            [this](const QVariant &v) { setMaximumWidth(v.toInt()); });
}

void RecentSidebar::slide(bool expanded)
{
    m_animation->stop();
    // Starts from the present width, so a toggle halfway through turns round without a jump.
    m_animation->setStartValue(width());
    m_animation->setEndValue(expanded ? kOpenWidth : kClosedWidth);
    m_animation->start();
}

QVBoxLayout *RecentSidebar::resetBody(bool expanded, const QString &heading, int spacing)
{
    // The layout goes first, as a widget takes a new one only when it has none.
    delete m_body->layout();
    // Only direct children are listed, since each takes its own descendants with it.
    qDeleteAll(m_body->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    m_body->setVisible(expanded);
    if (!expanded)
        return nullptr;
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(spacing);
    auto *title = new QLabel(heading);
    title->setObjectName(u"cardTitle"_s);
    layout->addWidget(title);
    return layout;
}

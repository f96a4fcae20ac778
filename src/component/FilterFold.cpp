#include "component/FilterFold.h"

#include <QEvent>

using namespace Qt::StringLiterals;

FilterFold::FilterFold(QWidget *parent) : QToolButton(parent)
{
    setObjectName(u"filtersToggle"_s);
    setText(u"Filters"_s);
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setArrowType(Qt::RightArrow);
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"Show or hide the filters"_s);
    setStyleSheet(u"QToolButton { border: 1px solid #cfd6de; border-radius: 6px; padding: 6px 10px; background: #ffffff; }"
                  "QToolButton:checked { background: #e8f3ee; color: #1b4332; }"_s);
    connect(this, &QToolButton::toggled, this, &FilterFold::update);
}

void FilterFold::addFolded(QWidget *widget)
{
    m_folded << widget;
    update();
}

void FilterFold::setFolding(bool folding)
{
    m_foldBelow = 0;
    m_compact = folding;
    update();
}

void FilterFold::foldBelow(int height, QWidget *page)
{
    m_foldBelow = height;
    if (m_page)
        m_page->removeEventFilter(this);
    m_page = page;
    if (m_page)
        m_page->installEventFilter(this);
    watchSlotOf(m_page);
    update();
}

void FilterFold::setActiveCount(qsizetype count)
{
    setText(count > 0 ? u"Filters (%1)"_s.arg(count) : u"Filters"_s);
}

bool FilterFold::eventFilter(QObject *watched, QEvent *event)
{
    // The room is what the page's slot has: a page taller than its slot
    // would never learn that the window got shorter.
    if (watched == m_page && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        watchSlotOf(m_page);
    if ((watched == m_page || watched == m_slot) && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        update();
    return QToolButton::eventFilter(watched, event);
}

void FilterFold::watchSlotOf(QWidget *page)
{
    QWidget *slot = page ? page->parentWidget() : nullptr;
    if (slot == m_slot)
        return;
    if (m_slot)
        m_slot->removeEventFilter(this);
    m_slot = slot;
    if (m_slot)
        m_slot->installEventFilter(this);
}

void FilterFold::update()
{
    const QWidget *room = m_slot ? m_slot.data() : m_page.data();
    if (m_foldBelow > 0)
        m_compact = !room || room->height() < m_foldBelow;
    const bool open = !m_compact || isChecked();
    // A widget not yet placed would open as a window of its own if shown.
    const auto show = [](QWidget *w, bool visible) {
        if (w && (!visible || w->parentWidget()))
            w->setVisible(visible);
    };
    show(this, m_compact);
    setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    for (const QPointer<QWidget> &w : std::as_const(m_folded))
        show(w, open);
}

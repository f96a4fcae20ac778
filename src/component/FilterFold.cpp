#include "component/FilterFold.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include "component/BarFlowLayout.h"

using namespace Qt::StringLiterals;

FilterFold::FilterFold(const QString &caption, QWidget *panel, QWidget *parent)
    : QToolButton(parent), m_caption(caption), m_panel(panel)
{
    setObjectName(u"filtersToggle"_s);
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setArrowType(Qt::RightArrow);
    setCursor(Qt::PointingHandCursor);
    setToolTip(u"Show or hide the filters"_s);
    if (!m_panel) {
        // A child until the page places it: a panel without a parent is a
        // window of its own while its filters go in.
        m_panel = new QWidget(this);
        m_panel->setObjectName(u"filterPanel"_s);
        m_flow = new BarFlowLayout(m_panel);
        m_flow->setContentsMargins(0, 0, 0, 0);
        m_flow->setSpacing(8);
    }
    m_panel->hide();
    m_folded << m_panel;
    connect(this, &QToolButton::toggled, this, &FilterFold::update);
    updateCaption();
}

QComboBox *FilterFold::addFilter(const QString &objectName, const QString &caption)
{
    auto *box = new QComboBox;
    box->setObjectName(objectName);
    box->setMinimumWidth(110);
    addWidget(captioned(box, caption, m_flow->spacing()));
    watch(box);
    return box;
}

QWidget *FilterFold::captioned(QComboBox *box, const QString &caption, int spacing)
{
    if (caption.isEmpty())
        return box;
    // Caption and box in one piece, so a wrapping bar never parts them.
    auto *pair = new QWidget;
    auto *pairLayout = new QHBoxLayout(pair);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    pairLayout->setSpacing(spacing);
    auto *label = new QLabel(caption);
    label->setProperty("muted", true);
    pairLayout->addWidget(label);
    pairLayout->addWidget(box);
    return pair;
}

void FilterFold::addWidget(QWidget *widget, int stretch)
{
    Q_ASSERT(m_flow);
    m_flow->addWidget(widget, stretch);
}

void FilterFold::watch(QComboBox *box)
{
    m_boxes << box;
    connect(box, &QComboBox::currentIndexChanged, this, &FilterFold::updateCaption);
    // A box refilled with its signals blocked (and its choice put back) says
    // nothing; its model does, and the count is taken once the refill is done.
    QAbstractItemModel *model = box->model();
    connect(model, &QAbstractItemModel::modelReset, this, &FilterFold::updateCaption, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::rowsInserted, this, &FilterFold::updateCaption, Qt::QueuedConnection);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &FilterFold::updateCaption, Qt::QueuedConnection);
    updateCaption();
}

void FilterFold::addFolded(QWidget *widget)
{
    m_folded << widget;
    update();
}

void FilterFold::setActiveCount(qsizetype count)
{
    m_extra = count;
    updateCaption();
}

int FilterFold::activeCount() const
{
    int active = int(m_extra);
    for (const QComboBox *box : m_boxes)
        active += box->currentIndex() > 0 ? 1 : 0;
    return active;
}

void FilterFold::updateCaption()
{
    const int active = activeCount();
    setText(active == 0 ? m_caption : u"%1 (%2)"_s.arg(m_caption).arg(active));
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
    // A widget not yet placed would open as a window of its own if shown;
    // the fold's own panel is its child until the page places it.
    const auto show = [this](QWidget *w, bool visible) {
        if (w && (!visible || (w->parentWidget() && w->parentWidget() != this)))
            w->setVisible(visible);
    };
    show(this, m_compact);
    setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    for (const QPointer<QWidget> &w : std::as_const(m_folded))
        show(w, open);
}

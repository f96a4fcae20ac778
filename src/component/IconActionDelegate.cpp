#include "component/IconActionDelegate.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPersistentModelIndex>
#include <QToolTip>

#include "component/RowWindowModel.h"

namespace {
constexpr int kBox = 26;
constexpr int kGap = 4;
constexpr int kIcon = 16;

// A row whose model says it is still on its way has no buttons yet.
bool rowRead(const QModelIndex &index)
{
    const QVariant read = index.data(RowWindowModel::RowReadRole);
    return !read.isValid() || read.toBool();
}
} // namespace

IconActionDelegate::IconActionDelegate(const QList<Action> &actions, QObject *parent)
    : QStyledItemDelegate(parent), m_actions(actions)
{
    if (auto *view = qobject_cast<QAbstractItemView *>(parent)) {
        if (view->focusPolicy() == Qt::NoFocus)
            view->setFocusPolicy(Qt::StrongFocus);
        view->installEventFilter(this);
    }
}

QRect IconActionDelegate::iconRect(const QRect &cell, int action, int count)
{
    const int width = count * kBox + (count - 1) * kGap;
    const int left = cell.center().x() - width / 2 + 1;
    return QRect(left + action * (kBox + kGap), cell.center().y() - kBox / 2 + 1, kBox, kBox);
}

void IconActionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!rowRead(index))
        return;
    for (int i = 0; i < m_actions.size(); ++i) {
        const QRect box = iconRect(option.rect, i, int(m_actions.size()));
        const int pad = (kBox - kIcon) / 2;
        painter->drawPixmap(box.adjusted(pad, pad, -pad, -pad),
                            IconFont::pixmap(m_actions.at(i).icon, kIcon, m_actions.at(i).color));
    }
    // The keyboard's place: the view draws no mark of its own on a cell of icons.
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        painter->setBrush(Qt::NoBrush);
        const int chosen = std::clamp(m_chosen, 0, int(m_actions.size()) - 1);
        painter->drawRoundedRect(QRectF(iconRect(option.rect, chosen, int(m_actions.size()))).adjusted(1, 1, -1, -1), 5, 5);
        painter->restore();
    }
}

int IconActionDelegate::actionAt(const QRect &cell, const QPoint &at) const
{
    for (int i = 0; i < m_actions.size(); ++i)
        if (iconRect(cell, i, int(m_actions.size())).contains(at))
            return i;
    return -1;
}

bool IconActionDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease && rowRead(index)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int action = mouse->button() == Qt::LeftButton ? actionAt(option.rect, mouse->position().toPoint()) : -1;
        if (action >= 0) {
            trigger(action, index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void IconActionDelegate::trigger(int action, const QModelIndex &index)
{
    QMetaObject::invokeMethod(
        this,
        [this, action, at = QPersistentModelIndex(index)] {
            if (at.isValid())
                emit triggered(action, at);
        },
        Qt::QueuedConnection);
}

bool IconActionDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // While the view is being destroyed it is no longer a view.
    auto *view = qobject_cast<QAbstractItemView *>(watched);
    if (!view)
        return false;
    // Whatever the view was made with, the keyboard reaches the actions.
    if (event->type() == QEvent::Polish && view->focusPolicy() == Qt::NoFocus)
        view->setFocusPolicy(Qt::StrongFocus);
    if (event->type() != QEvent::KeyPress || m_actions.isEmpty())
        return false;
    // A key an open editor or a cell's own control let through (Return ending
    // a typed value) belongs to that edit, not to the row's actions.
    if (!view->hasFocus())
        return false;
    const QModelIndex current = view->currentIndex();
    if (!current.isValid() || !rowRead(current))
        return false;
    int column = -1;
    for (int c = 0; c < view->model()->columnCount(current.parent()) && column < 0; ++c)
        if (view->itemDelegateForIndex(current.siblingAtColumn(c)) == this)
            column = c;
    if (column < 0)
        return false;
    const bool onActions = current.column() == column;
    const int last = int(m_actions.size()) - 1;
    m_chosen = std::clamp(m_chosen, 0, last);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        trigger(onActions ? m_chosen : 0, current.siblingAtColumn(column));
        return true;
    case Qt::Key_Space:
        if (!onActions)
            return false;
        trigger(m_chosen, current);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Across the cell's icons first, then on to the next cell.
        const int step = key->key() == Qt::Key_Right ? 1 : -1;
        if (!onActions) {
            // Coming in from the left starts at the first icon, from the right at the last.
            m_chosen = step > 0 ? 0 : last;
            return false;
        }
        if (m_chosen + step < 0 || m_chosen + step > last) {
            const QModelIndex next = view->model()->index(current.row(), column + step, current.parent());
            return !next.isValid(); // at the table's edge the choice stays
        }
        m_chosen += step;
        view->update(current);
        return true;
    }
    default:
        return false;
    }
}

bool IconActionDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const int action = event->type() == QEvent::ToolTip ? actionAt(option.rect, event->pos()) : -1;
    if (action >= 0 && rowRead(index)) {
        QToolTip::showText(event->globalPos(), m_actions.at(action).tooltip, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

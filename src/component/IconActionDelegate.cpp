#include "component/IconActionDelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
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
            QMetaObject::invokeMethod(
                this,
                [this, action, at = QPersistentModelIndex(index)] {
                    if (at.isValid())
                        emit triggered(action, at);
                },
                Qt::QueuedConnection);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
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

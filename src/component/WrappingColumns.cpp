#include "component/WrappingColumns.h"

#include <algorithm>

#include <QBoxLayout>
#include <QResizeEvent>

WrappingColumns::WrappingColumns(QWidget *parent) : QWidget(parent)
{
    m_row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row->setContentsMargins(0, 0, 0, 0);
}

QSize WrappingColumns::minimumSizeHint() const
{
    int widest = 0;
    for (int i = 0; i < m_row->count(); ++i)
        widest = std::max(widest, m_row->itemAt(i)->minimumSize().width());
    const QMargins m = m_row->contentsMargins();
    return {widest + m.left() + m.right(), m_row->minimumSize().height()};
}

bool WrappingColumns::event(QEvent *event)
{
    const bool done = QWidget::event(event);
    // A column's text grew at the same width (a payable figure, a wallet
    // line): side by side it would now squeeze its captions.
    if (event->type() == QEvent::LayoutRequest)
        arrange(width());
    return done;
}

void WrappingColumns::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

void WrappingColumns::arrange(int width)
{
    // What the columns ask for side by side, measured while they are side by
    // side: narrower than that they stack rather than squeeze their texts.
    if (m_row->direction() == QBoxLayout::LeftToRight)
        m_sideBySide = m_row->sizeHint().width();
    const auto direction = width < m_sideBySide ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (direction != m_row->direction()) {
        m_row->setDirection(direction);
        // The height it asks of its parent changes with the direction.
        updateGeometry();
    }
}

#include "core/theme/KeyboardReach.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

namespace {

QAbstractItemView *viewOfViewport(QObject *viewport)
{
    auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parent()) : nullptr;
    return view && view->viewport() == viewport ? view : nullptr;
}

bool takesFocus(const QWidget *w) { return w->focusPolicy() != Qt::NoFocus; }

// The controls of one cell a Tab reaches on their own: a control that takes
// the focus carries the parts inside it (a chooser's box, a field's button).
void appendStops(QWidget *cell, QList<QWidget *> *stops)
{
    if (takesFocus(cell)) {
        stops->append(cell);
        return;
    }
    for (QWidget *child : cell->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            appendStops(child, stops);
    }
}

// The cells' widgets in the order a reader meets them: row by row, each row
// left to right as the headers show them. The look ends at the last of them,
// so one editor open in a long list costs the rows above it.
QList<QWidget *> cellsInOrder(QAbstractItemView *view)
{
    QList<QWidget *> cells;
    const QAbstractItemModel *model = view->model();
    const qsizetype placed = view->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size();
    if (!model || placed == 0)
        return cells;
    const QModelIndex root = view->rootIndex();
    const int rows = model->rowCount(root);
    const int columns = model->columnCount(root);
    auto *table = qobject_cast<QTableView *>(view);
    for (int r = 0; r < rows; ++r) {
        const int row = table ? table->verticalHeader()->logicalIndex(r) : r;
        for (int c = 0; c < columns; ++c) {
            const int column = table ? table->horizontalHeader()->logicalIndex(c) : c;
            if (QWidget *cell = view->indexWidget(model->index(row, column, root)))
                cells << cell;
        }
        if (cells.size() == placed)
            break;
    }
    return cells;
}

} // namespace

void KeyboardReach::install(QApplication &app)
{
    if (app.findChild<KeyboardReach *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new KeyboardReach(&app));
}

void KeyboardReach::chainCells(QAbstractItemView *view)
{
    QList<QWidget *> stops;
    for (QWidget *cell : cellsInOrder(view))
        appendStops(cell, &stops);
    if (stops.isEmpty())
        return;
    // After the view's own controls that follow it (a header's tick box); a
    // view that takes no focus itself puts them where it stands.
    QWidget *previous = view;
    if (takesFocus(view)) {
        QWidget *viewport = view->viewport();
        for (QWidget *w = view->nextInFocusChain(); w != view && view->isAncestorOf(w); w = w->nextInFocusChain()) {
            if (takesFocus(w) && !viewport->isAncestorOf(w))
                previous = w;
        }
    } else {
        do
            previous = previous->previousInFocusChain();
        while (previous != view && (!takesFocus(previous) || view->isAncestorOf(previous)));
        if (previous == view)
            return;
    }
    for (QWidget *stop : std::as_const(stops)) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void KeyboardReach::chainPending()
{
    const QList<QPointer<QAbstractItemView>> views = std::exchange(m_pending, {});
    for (const QPointer<QAbstractItemView> &view : views) {
        if (view)
            chainCells(view);
    }
}

bool KeyboardReach::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        // Before the view is first shown, whoever made it and wherever.
        if (auto *view = qobject_cast<QAbstractItemView *>(watched))
            view->setTabKeyNavigation(false);
        else if (auto *box = qobject_cast<QPlainTextEdit *>(watched))
            box->setTabChangesFocus(true);
        else if (auto *text = qobject_cast<QTextEdit *>(watched))
            text->setTabChangesFocus(true);
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // A cell's widget lands at the end of the window's Tab order.
        if (!static_cast<QChildEvent *>(event)->child()->isWidgetType())
            break;
        if (QAbstractItemView *view = viewOfViewport(watched); view && !m_pending.contains(view)) {
            if (m_pending.isEmpty())
                QMetaObject::invokeMethod(this, &KeyboardReach::chainPending, Qt::QueuedConnection);
            m_pending << view;
        }
        break;
    default:
        break;
    }
    return false;
}

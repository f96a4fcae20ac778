/*
 * Shows the full text of a cut table cell or header section as a tooltip. One event filter on the
 * application picks out tooltip events sent to an item view's viewport, finds the cell or section
 * under the pointer and asks wholeTextIfCut() for its text. A null answer lets the event go on to
 * the view.
 */
#include "core/theme/CutTextTips.h"

#include <climits>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

void CutTextTips::install(QApplication &app)
{
    // The filter is a child of the application, which both marks it as installed and deletes it at
    // the end.
    if (app.findChild<CutTextTips *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app.installEventFilter(new CutTextTips(&app));
}

QString CutTextTips::wholeTextIfCut(const QAbstractItemView *view, const QModelIndex &index)
{
    // A widget in the cell is its own to show.
    if (!index.isValid() || view->indexWidget(index))
        return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return {};
    // Null for lists and trees, which are judged by width alone.
    const auto *table = qobject_cast<const QTableView *>(view);
    // A table's cell rectangle already lies inside its grid line.
    const QRect cell = view->visualRect(index);
    const QSize hint = view->sizeHintForIndex(index);
    if (hint.width() <= cell.width())
        return {};
    if (table && table->wordWrap() && text.contains(u' ')) {
        // A wrapping cell is cut only when its lines are too many for it.
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
        // What the hint adds to the bare text: a hint of 112 for text 100 wide leaves 12, so a
        // cell of 80 wraps its text at 68.
        const int padding = std::max(0, hint.width() - metrics.horizontalAdvance(text));
        // Despite the name this is a height in pixels, measured with no limit downwards.
        const int lines = metrics.boundingRect(QRect(0, 0, std::max(1, cell.width() - padding), INT_MAX),
                                               Qt::TextWordWrap, text)
                              .height();
        // The hint's height beyond one line counts as vertical padding: two lines of 16 with 8 of
        // padding just fit a row of 40.
        if (lines + std::max(0, hint.height() - metrics.height()) <= cell.height())
            return {};
    }
    return text;
}

QString CutTextTips::wholeTextIfCut(const QHeaderView *header, int logical)
{
    if (logical < 0 || !header->model() || header->isSectionHidden(logical))
        return {};
    const QString text = header->model()->headerData(logical, header->orientation()).toString();
    if (text.isEmpty() || header->sectionSize(logical) >= header->sectionSizeHint(logical))
        return {};
    return text;
}

bool CutTextTips::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of every object, so the cheap test comes first; the widget test
    // makes the cast below valid.
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *viewport = static_cast<QWidget *>(watched);
    auto *view = qobject_cast<QAbstractItemView *>(viewport->parentWidget());
    if (!view || view->viewport() != viewport || !view->model())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    QString text;
    QRect area;
    // A header is an item view too, but has no cell indexes to find, so it must be tested for
    // first.
    if (auto *header = qobject_cast<QHeaderView *>(view)) {
        const int logical = header->logicalIndexAt(help->pos());
        // A tooltip of the model's own is the header's to show.
        if (logical < 0 || header->model()->headerData(logical, header->orientation(), Qt::ToolTipRole).isValid())
            return false;
        text = wholeTextIfCut(header, logical);
        const int start = header->sectionViewportPosition(logical);
        area = header->orientation() == Qt::Horizontal
                   ? QRect(start, 0, header->sectionSize(logical), viewport->height())
                   : QRect(0, start, viewport->width(), header->sectionSize(logical));
    } else {
        const QModelIndex index = view->indexAt(help->pos());
        if (!index.isValid() || index.data(Qt::ToolTipRole).isValid())
            return false;
        text = wholeTextIfCut(view, index);
        area = view->visualRect(index);
    }
    // A cell that fits: the view's own handling hides any tooltip shown.
    if (text.isNull())
        return false;
    // The area is in viewport coordinates; the tip goes away when the pointer leaves it.
    QToolTip::showText(help->globalPos(), text, viewport, area);
    // Stops the event here, or the view's own handling would hide the tip again.
    return true;
}

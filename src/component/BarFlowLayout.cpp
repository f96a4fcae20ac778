/*
 * Lays items out from left to right and wraps onto a new row what no longer fits. Each entry pairs
 * an item with its stretch, and every insertion goes through insertEntry, which drops the
 * remembered height. Measuring and placing share arrange(), so both break rows at the same points:
 * heightForWidth calls it without moving anything, setGeometry calls it to place the items. The
 * layout owns its items until takeAt hands one over.
 */
#include "component/BarFlowLayout.h"

#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

namespace {

// A control that may not shrink (a button's text, a pair of date boxes) keeps
// its preferred width even where a style sheet lowered its minimum; the bar
// wraps it onto the next row instead of cutting its text.
int narrowest(QLayoutItem *item)
{
    const int minimum = item->minimumSize().width();
    const QWidget *widget = item->widget();
    if (widget && !(widget->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag))
        return std::max(minimum, item->sizeHint().width());
    return minimum;
}

// A hidden widget's item asks for nothing; what the widget would ask for shown.
QSize shownMinimum(const QWidget *widget)
{
    // Each axis is decided alone: a set minimum of 120 by 0 with a hint of 80 by 24 gives 120 by
    // 24. A hint of -1, Qt's sign for none, counts as 0.
    const QSize set = widget->minimumSize();
    const QSize hint = widget->minimumSizeHint();
    return QSize(set.width() > 0 ? set.width() : std::max(hint.width(), 0),
                 set.height() > 0 ? set.height() : std::max(hint.height(), 0));
}

// The maximum is applied last and wins: hint 50, minimum 80 and maximum 60 give 60.
QSize shownHint(const QWidget *widget)
{
    return widget->sizeHint().expandedTo(shownMinimum(widget)).boundedTo(widget->maximumSize());
}

} // namespace

BarFlowLayout::BarFlowLayout(QWidget *parent) : QLayout(parent) {}

BarFlowLayout::~BarFlowLayout()
{
    // takeAt shortens the list, so index 0 reaches every item until it returns null. Deleting an
    // item leaves its widget alone.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void BarFlowLayout::addWidget(QWidget *widget, int stretch)
{
    insertWidget(int(m_entries.size()), widget, stretch);
}

void BarFlowLayout::insertWidget(int index, QWidget *widget, int stretch)
{
    // Gives the widget the layout's parent widget as its own parent and takes it out of any layout
    // it was in.
    addChildWidget(widget);
    // The V2 item keeps the widget's sizes until the widget says they changed.
    insertEntry(index, new QWidgetItemV2(widget), stretch);
}

void BarFlowLayout::addStretch(int stretch)
{
    insertEntry(int(m_entries.size()), new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum),
                stretch);
}

void BarFlowLayout::addItem(QLayoutItem *item)
{
    insertEntry(int(m_entries.size()), item, 0);
}

void BarFlowLayout::insertEntry(int index, QLayoutItem *item, int stretch)
{
    // An index outside the list goes to the nearer end, so -1 inserts at the front.
    index = std::clamp(index, 0, int(m_entries.size()));
    m_entries.insert(index, Entry{item, stretch});
    invalidate();
}

int BarFlowLayout::count() const
{
    return int(m_entries.size());
}

QLayoutItem *BarFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *BarFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    QLayoutItem *item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations BarFlowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool BarFlowLayout::hasHeightForWidth() const
{
    return true;
}

int BarFlowLayout::heightForWidth(int width) const
{
    // Only the last width asked for is remembered; -1 marks the height as stale. The rectangle can
    // have no height because arrange() reads only its width when measuring.
    if (m_hfwWidth != width) {
        m_hfwHeight = arrange(QRect(0, 0, width, 0), false);
        m_hfwWidth = width;
    }
    return m_hfwHeight;
}

int BarFlowLayout::heightForWidthShowing(int width, const QList<QWidget *> &widgets) const
{
    // Goes past the remembered height, which holds for the widgets shown now and not for the ones
    // supposed here.
    return arrange(QRect(0, 0, width, 0), false, widgets);
}

void BarFlowLayout::invalidate()
{
    // Qt calls this when an item's size needs change; without the reset heightForWidth would go on
    // giving the old height.
    m_hfwWidth = -1;
    QLayout::invalidate();
}

QSize BarFlowLayout::minimumSize() const
{
    // As narrow as the widest single item: everything else can wrap.
    QSize size;
    // Items 80, 200 and 120 wide give 200 plus margins. The height is that of the tallest single
    // item; what wrapping adds comes from heightForWidth.
    for (const Entry &entry : m_entries)
        if (!entry.item->isEmpty())
            size = size.expandedTo(QSize(narrowest(entry.item), entry.item->minimumSize().height()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize BarFlowLayout::sizeHint() const
{
    // One row, as a box layout would ask for.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const Entry &entry : m_entries) {
        if (entry.item->isEmpty())
            continue;
        const QSize hint = entry.item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // Gaps lie only between shown items: three of 100 with a spacing of 8 ask for 316 plus
    // margins.
    if (shown > 1)
        width += spacing() * (shown - 1);
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void BarFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height the items take at rect's width; places them when apply.
int BarFlowLayout::arrange(const QRect &rect, bool apply, const QList<QWidget *> &alsoShown) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = std::max(spacing(), 0);
    const int available = std::max(area.width(), 1);

    struct Placed {
        QLayoutItem *item;
        int stretch;
        int minimum;
        int hint;
        int height;
    };
    // Rows are filled by minimum widths, as a box layout squeezes its items
    // before it gives up; only what cannot fit even then moves down a row.
    QList<QList<Placed>> rows(1);
    int used = 0;
    for (const Entry &entry : m_entries) {
        const QWidget *widget = entry.item->widget();
        const bool measuredShown = entry.item->isEmpty() && widget && alsoShown.contains(widget);
        if (entry.item->isEmpty() && !measuredShown)
            continue;
        const QSize itemHint = measuredShown ? shownHint(widget) : entry.item->sizeHint();
        const int narrowestWidth = !measuredShown ? narrowest(entry.item)
            : widget->sizePolicy().horizontalPolicy() & QSizePolicy::ShrinkFlag
            ? shownMinimum(widget).width()
            : std::max(shownMinimum(widget).width(), itemHint.width());
        // An item that needs more than the whole bar is capped to it, so it fits on a row of its
        // own.
        const int minimum = std::min(narrowestWidth, available);
        const int hint = std::max(itemHint.width(), minimum);
        // A stretch that opens a row would only push the row's items right.
        const bool spacer = entry.item->spacerItem() != nullptr;
        // With 300 available and a gap of 10, items of minimum 120 bring the row to 120, then 250;
        // a third would need 380 and opens the next row.
        if (!rows.last().isEmpty() && used + gap + minimum > available) {
            if (spacer)
                continue;
            rows.append(QList<Placed>());
            used = 0;
        }
        used += (rows.last().isEmpty() ? 0 : gap) + minimum;
        rows.last().append(Placed{entry.item, entry.stretch, minimum, hint, itemHint.height()});
    }

    int y = area.y();
    bool firstRow = true;
    for (const QList<Placed> &row : std::as_const(rows)) {
        if (row.isEmpty())
            continue;
        if (!firstRow)
            y += gap;
        firstRow = false;
        int hints = 0;
        int shrinkable = 0;
        int rowHeight = 0;
        int stretchSum = 0;
        for (const Placed &p : row) {
            hints += p.hint;
            shrinkable += p.hint - p.minimum;
            rowHeight = std::max(rowHeight, p.height);
            stretchSum += p.stretch;
        }
        const int room = available - gap * int(row.size() - 1);
        if (apply) {
            // At most one of these two is above zero. The deficit cannot exceed what the row can
            // give up, because the row was filled so that its minimums fit.
            int spare = std::max(room - hints, 0);
            int deficit = std::max(hints - room, 0);
            int x = area.x();
            for (const Placed &p : row) {
                int width = p.hint;
                if (deficit > 0 && shrinkable > 0) {
                    // Shares the deficit by how far each item can shrink. Taking each cut off the
                    // totals lets the last item absorb the rounding: a deficit of 10 over slacks
                    // of 30 and 10 cuts 7, then 3.
                    const int cut = int(qint64(deficit) * (p.hint - p.minimum) / shrinkable);
                    width -= cut;
                    deficit -= cut;
                    shrinkable -= p.hint - p.minimum;
                } else if (spare > 0 && stretchSum > 0 && p.stretch > 0) {
                    // The same running division: 100 spare over stretches 1 and 2 adds 33, then
                    // 67.
                    const int extra = spare * p.stretch / stretchSum;
                    width += extra;
                    spare -= extra;
                    stretchSum -= p.stretch;
                }
                // An item keeps its own height within the row and is centred: 20 high in a row of
                // 30 starts 5 down.
                const int height = std::min(rowHeight, std::max(p.height, p.item->minimumSize().height()));
                const int top = y + (rowHeight - height) / 2;
                p.item->setGeometry(QRect(x, top, width, height));
                x += width + gap;
            }
        }
        y += rowHeight;
    }
    const QMargins m = contentsMargins();
    // The area began inside the margins, so both are added back for the height of the whole bar.
    return y - area.y() + m.top() + m.bottom();
}

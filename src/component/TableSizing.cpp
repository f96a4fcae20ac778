#include "component/TableSizing.h"

#include <algorithm>

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace {

// Watches the table's width and flips its reading columns between sharing
// the spare width (Stretch) and holding their floor (Interactive, so the
// header grows past the viewport and the table scrolls).
class FloorKeeper : public QObject {
public:
    FloorKeeper(QTableView *table, QList<int> columns, int floor)
        : QObject(table), m_table(table), m_columns(std::move(columns)), m_floor(floor)
    {
        setObjectName(QStringLiteral("columnFloorKeeper"));
        table->viewport()->installEventFilter(this);
        connect(table->horizontalHeader(), &QHeaderView::sectionCountChanged, this, &FloorKeeper::apply);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_table->viewport())
            apply();
        return QObject::eventFilter(watched, event);
    }

    void setColumns(QList<int> columns, int floor)
    {
        m_columns = std::move(columns);
        m_floor = floor;
    }

    void apply()
    {
        QHeaderView *header = m_table->horizontalHeader();
        int others = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (!header->isSectionHidden(c) && !m_columns.contains(c))
                others += header->sectionSize(c);
        }
        int need = 0;
        for (int c : std::as_const(m_columns)) {
            if (c < header->count() && !header->isSectionHidden(c))
                need += floorOf(c);
        }
        const bool roomy = m_table->viewport()->width() - others >= need;
        for (int c : std::as_const(m_columns)) {
            if (c >= header->count())
                continue;
            if (roomy) {
                header->setSectionResizeMode(c, QHeaderView::Stretch);
            } else {
                header->setSectionResizeMode(c, QHeaderView::Interactive);
                header->resizeSection(c, floorOf(c));
            }
        }
    }

private:
    int floorOf(int column) const
    {
        return std::max(m_floor, m_table->horizontalHeader()->sectionSizeHint(column));
    }

    QTableView *m_table;
    QList<int> m_columns;
    int m_floor;
};

} // namespace

namespace TableSizing {

void stretchWithFloor(QTableView *table, const QList<int> &columns, int floor)
{
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A table that rebuilds its columns calls this again: one keeper each.
    // (FloorKeeper has no meta-object of its own: it is found by its name.)
    auto *keeper = static_cast<FloorKeeper *>(
        table->findChild<QObject *>(QStringLiteral("columnFloorKeeper"), Qt::FindDirectChildrenOnly));
    if (keeper)
        keeper->setColumns(columns, floor);
    else
        keeper = new FloorKeeper(table, columns, floor);
    keeper->apply();
}

void fitHeaders(QHeaderView *header)
{
    for (int c = 0; c < header->count(); ++c) {
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(c);
        if (mode == QHeaderView::Interactive || mode == QHeaderView::Fixed)
            header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
    }
}

void keepRowsInView(QTableView *table, int rows, int rowHeight)
{
    // A header given a fixed height (two-line captions) is that tall whatever it hints.
    const QHeaderView *top = table->horizontalHeader();
    const int header = top->isHidden() ? 0 : std::max(top->sizeHint().height(), top->minimumHeight());
    const int scrollBar = table->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    table->setMinimumHeight(header + rows * rowHeight + scrollBar + 2 * table->frameWidth());
}

} // namespace TableSizing

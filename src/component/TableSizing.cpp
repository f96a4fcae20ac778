#include "component/TableSizing.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QRegularExpression>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace TableSizing {

bool keepsInView(const QString &headerText)
{
    // The words of the program's money and action headers ("PAID", "Net
    // Due", "Unit Price", "ACTIONS"); one list, which the page gallery
    // checks every table against. A bare "TOTAL" is a marks sheet's.
    static const QRegularExpression words(
        QStringLiteral("\\b(actions?|view|edit|amount|paid|payable|paying|due|balance|subtotal|credit|debit|"
                       "fee|basic|cut|net|value|price|scholar|salary|received|opening|remaining|discount|fine|"
                       "dr|cr)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return headerText.contains(words);
}

void keepInView(QTableView *table, const QList<int> &columns)
{
    QVariantList kept;
    for (int c : columns)
        kept << c;
    table->setProperty("keptColumns", kept);
}

bool isKept(const QTableView *table, int column)
{
    const QAbstractItemModel *model = table->model();
    return (model && keepsInView(model->headerData(column, Qt::Horizontal).toString())) ||
           table->property("keptColumns").toList().contains(column);
}

bool isFigure(const QString &text)
{
    // Digits (Devanagari too) with a date's, a time's or an amount's
    // separators, after an optional currency word.
    static const QRegularExpression figure(
        QStringLiteral("^(?:(?:NPR|Npr\\.?|Rs\\.?)\\s*)?[-+(]?[0-9\\x{0966}-\\x{096F}][0-9\\x{0966}-\\x{096F}.,:/()%\\s-]*$"));
    return figure.match(text.trimmed()).hasMatch();
}

} // namespace TableSizing

namespace {

// A reading column squeezed below its floor still shows this much of a name.
constexpr int kReadingLeast = 96;
// The rows looked at for widgets in their cells: more than any page holds.
constexpr int kRowsWalked = 500;
// Rows read to tell a column of dates or figures: a page's worth.
constexpr int kFiguresRead = 50;

// Watches the table's width and shares it out: the reading columns take the
// spare width (Stretch) down to their floor; below that the money and action
// columns keep theirs while the others give way (Interactive at a computed
// width), and only past that does the header grow past the viewport and the
// table scroll.
class FloorKeeper : public QObject {
public:
    FloorKeeper(QTableView *table, QList<int> columns, int floor)
        : QObject(table), m_table(table), m_viewport(table->viewport()), m_columns(std::move(columns)), m_floor(floor)
    {
        setObjectName(QStringLiteral("columnFloorKeeper"));
        table->viewport()->installEventFilter(this);
        connect(table->horizontalHeader(), &QHeaderView::sectionCountChanged, this, &FloorKeeper::apply);
        // Columns sized to their contents change as rows come and go.
        m_later.setSingleShot(true);
        m_later.setInterval(0);
        connect(&m_later, &QTimer::timeout, this, &FloorKeeper::apply);
        watchModel();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Compared by address only: the viewport's last events come while the
        // table is being torn down and is no longer a table.
        if (watched == m_viewport && event->type() == QEvent::Resize)
            apply();
        return QObject::eventFilter(watched, event);
    }

    void setColumns(QList<int> columns, int floor)
    {
        m_columns = std::move(columns);
        m_floor = floor;
        // The page has set its columns' modes and widths afresh.
        m_given.clear();
        watchModel();
    }

    void apply()
    {
        // Measured anew each time: rows and their widgets may have changed.
        m_least.clear();
        QHeaderView *header = m_table->horizontalHeader();
        const QAbstractItemModel *model = m_table->model();
        QList<int> reading, giving, keeping;
        int kept = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            if (m_columns.contains(c)) {
                reading << c;
            } else if (model && TableSizing::isKept(m_table, c)) {
                keeping << c;
                kept += naturalOf(c);
            } else {
                giving << c;
            }
        }
        int spare = m_table->viewport()->width() - kept;
        int naturalGiving = 0, leastGiving = 0;
        for (int c : std::as_const(giving)) {
            naturalGiving += naturalOf(c);
            leastGiving += std::min(naturalOf(c), leastOf(c));
        }
        int floors = 0, leastReading = 0;
        for (int c : std::as_const(reading)) {
            floors += floorOf(c);
            leastReading += std::min(floorOf(c), std::max(kReadingLeast, leastOf(c)));
        }

        if (spare >= naturalGiving + floors) {
            for (int c : std::as_const(giving))
                giveBack(c);
            for (int c : std::as_const(keeping))
                giveBack(c);
            for (int c : std::as_const(reading))
                header->setSectionResizeMode(c, QHeaderView::Stretch);
            return;
        }
        // The text columns give way first, each in proportion to what it
        // can spare, then the reading columns below their floors.
        const int fromGiving = std::clamp(naturalGiving + floors - spare, 0, naturalGiving - leastGiving);
        share(giving, naturalGiving - leastGiving, fromGiving, [this](int c) { return naturalOf(c); },
              [this](int c) { return std::min(naturalOf(c), leastOf(c)); });
        spare -= naturalGiving - fromGiving;
        if (spare >= floors) {
            for (int c : std::as_const(keeping))
                giveBack(c);
            for (int c : std::as_const(reading))
                header->setSectionResizeMode(c, QHeaderView::Stretch);
            return;
        }
        const int fromReading = std::min(floors - spare, floors - leastReading);
        share(reading, floors - leastReading, fromReading, [this](int c) { return floorOf(c); },
              [this](int c) { return std::min(floorOf(c), std::max(kReadingLeast, leastOf(c))); });
        spare -= floors - fromReading;
        if (spare >= 0) {
            for (int c : std::as_const(keeping))
                giveBack(c);
            return;
        }
        // Still short (a column of figures keeps its digits): the reading
        // columns give way down to their header text, their names elided,
        // before a money or action column leaves the view.
        int atReading = 0, bareReading = 0;
        for (int c : std::as_const(reading)) {
            atReading += header->sectionSize(c);
            bareReading += std::min(header->sectionSize(c), leastOf(c));
        }
        if (atReading > bareReading) {
            const int take = std::min(-spare, atReading - bareReading);
            share(reading, atReading - bareReading, take, [header](int c) { return header->sectionSize(c); },
                  [this, header](int c) { return std::min(header->sectionSize(c), leastOf(c)); });
            spare += take;
            if (spare >= 0) {
                for (int c : std::as_const(keeping))
                    giveBack(c);
                return;
            }
        }
        // Last, a money or action column a page made roomier than it needs
        // comes down to its figures and buttons, whole.
        int leastKept = 0;
        for (int c : std::as_const(keeping))
            leastKept += std::min(naturalOf(c), neededOf(c));
        share(keeping, kept - leastKept, std::min(-spare, kept - leastKept), [this](int c) { return naturalOf(c); },
              [this](int c) { return std::min(naturalOf(c), neededOf(c)); });
    }

private:
    struct Given {
        QHeaderView::ResizeMode mode;
        int size;
    };

    void watchModel()
    {
        QAbstractItemModel *model = m_table->model();
        if (!model || model == m_watched)
            return;
        m_watched = model;
        const auto later = [this] { m_later.start(); };
        connect(model, &QAbstractItemModel::modelReset, this, later);
        connect(model, &QAbstractItemModel::rowsInserted, this, later);
        connect(model, &QAbstractItemModel::rowsRemoved, this, later);
        connect(model, &QAbstractItemModel::headerDataChanged, this, later);
    }

    // Takes `take` pixels from the columns, each in proportion to what it
    // has above its least width; the last one takes the rounding.
    template<typename Full, typename Least>
    void share(const QList<int> &columns, int room, int take, Full full, Least least)
    {
        QHeaderView *header = m_table->horizontalHeader();
        int left = take;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int c = columns.at(i);
            const int own = full(c) - least(c);
            const int part = i + 1 == columns.size() ? left : (room > 0 ? int(qint64(take) * own / room) : 0);
            const int width = full(c) - std::clamp(part, 0, own);
            left -= full(c) - width;
            if (!m_given.contains(c) && !m_columns.contains(c))
                m_given.insert(c, {header->sectionResizeMode(c), header->sectionSize(c)});
            header->setSectionResizeMode(c, QHeaderView::Interactive);
            header->resizeSection(c, width);
        }
    }

    // A column that gave way, back at the mode and width the page gave it.
    void giveBack(int column)
    {
        const auto given = m_given.constFind(column);
        if (given == m_given.cend())
            return;
        QHeaderView *header = m_table->horizontalHeader();
        header->setSectionResizeMode(column, given->mode);
        if (given->mode != QHeaderView::ResizeToContents && given->mode != QHeaderView::Stretch)
            header->resizeSection(column, given->size);
        m_given.erase(given);
    }

    // What a column asks for when there is room: the width the page gave
    // it, or its contents' for a column sized to them.
    int naturalOf(int column) const
    {
        const QHeaderView *header = m_table->horizontalHeader();
        const auto given = m_given.constFind(column);
        const QHeaderView::ResizeMode mode = given != m_given.cend() ? given->mode : header->sectionResizeMode(column);
        if (mode == QHeaderView::ResizeToContents)
            return std::max(header->sectionSizeHint(column), static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(column));
        return given != m_given.cend() ? given->size : header->sectionSize(column);
    }

    // A column gives way no further than its whole header text, nor than a
    // laid-out widget in its cells (a tag, a field, buttons) can shrink: its
    // layout holds it at its minimum, and it would spill into the next
    // column. A lone label is cut at the cell's edge instead.
    int leastOf(int column) const
    {
        // Asked several times a column while one width is shared out, and
        // each answer walks every row: once a column each time.
        const auto known = m_least.constFind(column);
        if (known != m_least.cend())
            return *known;
        const QHeaderView *header = m_table->horizontalHeader();
        int least = std::max(header->sectionSizeHint(column), header->minimumSectionSize());
        const QAbstractItemModel *model = m_table->model();
        // Tables with widgets in their cells show a page; a list shown whole
        // has none, and walking its hundreds of thousands of rows on every
        // reset would stall the window.
        const int rows = model ? std::min(model->rowCount(), kRowsWalked) : 0;
        for (int row = 0; row < rows; ++row) {
            const QWidget *cell = m_table->indexWidget(model->index(row, column));
            if (cell && cell->layout())
                least = std::max(least, cell->minimumSizeHint().width());
        }
        // A date or a figure cut would read as another (2083-08-1… is any
        // of ten days): its column keeps the width its cells ask for.
        if (holdsFigures(column))
            least = std::max(least, static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(column));
        m_least.insert(column, least);
        return least;
    }

    // Whether the column's texts, as far as the view shows them, are all
    // dates or figures (an amount with its currency word too).
    bool holdsFigures(int column) const
    {
        const QAbstractItemModel *model = m_table->model();
        if (!model)
            return false;
        const int rows = std::min(model->rowCount(), kFiguresRead);
        bool any = false;
        for (int row = 0; row < rows; ++row) {
            const QString text = model->index(row, column).data(Qt::DisplayRole).toString().trimmed();
            if (text.isEmpty() || text == u"-")
                continue;
            if (!TableSizing::isFigure(text))
                return false;
            any = true;
        }
        return any;
    }

    int floorOf(int column) const { return std::max(m_floor, leastOf(column)); }

    // What a column's cells need to show whole: its widest text or widget
    // among the rows shown.
    int neededOf(int column) const
    {
        return std::max(leastOf(column), static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(column));
    }

    QTableView *m_table;
    const QObject *m_viewport;
    QList<int> m_columns;
    int m_floor;
    QHash<int, Given> m_given;
    mutable QHash<int, int> m_least; // column → leastOf, for one apply()
    QTimer m_later;
    const QAbstractItemModel *m_watched = nullptr;
};

} // namespace

namespace TableSizing {

void stretchWithFloor(QTableView *table, const QList<int> &columns, int floor)
{
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setTextElideMode(Qt::ElideRight);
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

RowFill::RowFill(QTableView *table) : m_header(table->horizontalHeader())
{
    for (int i = 0; i < m_header->count(); ++i) {
        m_modes.append(m_header->sectionResizeMode(i));
        if (m_modes.last() == QHeaderView::ResizeToContents)
            m_header->setSectionResizeMode(i, QHeaderView::Fixed);
    }
}

RowFill::~RowFill()
{
    for (int i = 0; i < m_modes.size() && i < m_header->count(); ++i) {
        if (m_modes.at(i) == QHeaderView::ResizeToContents)
            m_header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    }
}

} // namespace TableSizing

/*
 * Builds the frame of a list page and keeps its parts in step with what the page reports. Both
 * constructors end in build(), which lays out the bar, a stack of three areas (busy, empty, table)
 * and the footer. Clicks on the pager go out as signals, and the page answers with setPaging() and
 * setState(). Two insert positions, m_leading and m_barInsert, keep the bar's widgets in order
 * however late they are added. Once foldFilters() has been called, updateFold() decides from the
 * list's size whether the filters stay in the bar.
 */
#include "component/DataListComponent.h"

#include <algorithm>

#include "component/BarFlowLayout.h"
#include "component/TableSizing.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A page of rows: what a short window must still show of a list whose
// filters fold away.
constexpr int kRowsInView = 8;
// Space between the bar, the table and the footer; setCompact() switches between the two values,
// and updateFold() reads the one in force from the column.
constexpr int kGap = 14;
constexpr int kCompactGap = 6;
} // namespace

DataListComponent::Page DataListComponent::pageOf(qsizetype total, int rowsPerPage, int pageIndex)
{
    return ListPage::of(total, rowsPerPage, pageIndex);
}

DataListComponent::DataListComponent(QWidget *parent)
    : QWidget(parent), m_showingFormat(QStringLiteral("Showing %1 to %2 of %3 entries")),
      m_pageFormat(QStringLiteral("%1"))
{
    // Keeps the item table under its own type as well, for table(). The model constructor leaves
    // m_table null, so shared code here has to go through m_view.
    m_table = new QTableWidget;
    build(m_table);
}

DataListComponent::DataListComponent(QAbstractItemModel *model, QWidget *parent)
    : QWidget(parent), m_showingFormat(QStringLiteral("Showing %1 to %2 of %3 entries")),
      m_pageFormat(QStringLiteral("%1"))
{
    auto *view = new QTableView;
    // setModel() does not take ownership, so the model's lifetime remains the concern of whoever
    // created it.
    view->setModel(model);
    build(view);
}

// Runs once, from a constructor. Widgets are created without a parent and get one when their
// layout or stack is attached to this widget.
void DataListComponent::build(QTableView *view)
{
    m_view = view;
    setObjectName(QStringLiteral("dataList"));
    auto *column = new QVBoxLayout(this);
    m_column = column;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);

    auto *barCard = new QFrame;
    m_barCard = barCard;
    barCard->setObjectName(QStringLiteral("card"));
    // The bar wraps onto more rows on a narrow page rather than widening it.
    m_bar = new BarFlowLayout(barCard);
    m_bar->setContentsMargins(14, 10, 14, 10);
    m_bar->setSpacing(10);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(220);
    m_bar->addWidget(m_search, 2);
    // The bar starts as search, stretch, export bar. Filters are inserted from position 1 on,
    // between the search and this stretch, so the export bar stays last.
    m_bar->addStretch(1);
    m_export = new DataExportComponent(QString(), {}, {}, {});
    m_export->setObjectName(QStringLiteral("exportBar"));
    m_bar->addWidget(m_export);
    column->addWidget(barCard);

    m_body = new QHBoxLayout;
    m_body->setSpacing(12);
    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("tableArea"));
    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    // An empty range makes the progress bar run without a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(220);
    spinner->setTextVisible(false);
    busyLayout->addStretch();
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    busyLayout->addStretch();
    // The order of the addWidget() calls on the stack fixes the indexes setState() uses: 0 busy, 1
    // empty note, 2 table.
    m_stack->addWidget(busy);
    m_empty = new QLabel(QStringLiteral("No records found."));
    m_empty->setObjectName(QStringLiteral("emptyLabel"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setProperty("muted", true);
    m_stack->addWidget(m_empty);
    m_view->verticalHeader()->hide();
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    // The hidden vertical header still sets the row height, and updateFold() reads it back from
    // there when it works out how much room the rows need.
    m_view->verticalHeader()->setDefaultSectionSize(48);
    TableSizing::keepRowsInView(m_view, 5, 48);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_view->setTextElideMode(Qt::ElideRight);
    auto *tableBox = new QWidget;
    m_tableColumn = new QVBoxLayout(tableBox);
    m_tableColumn->setContentsMargins(0, 0, 0, 0);
    m_tableColumn->setSpacing(8);
    m_tableColumn->addWidget(m_view, 1);
    m_stack->addWidget(tableBox);
    m_body->addWidget(m_stack, 4);
    column->addLayout(m_body, 1);

    m_footerBar = new QWidget;
    m_footerBar->setObjectName(QStringLiteral("pager"));
    auto *footerRow = new QHBoxLayout(m_footerBar);
    footerRow->setContentsMargins(0, 0, 0, 0);
    m_footer = new QLabel;
    m_footer->setObjectName(QStringLiteral("pageFooter"));
    m_footer->setProperty("muted", true);
    footerRow->addWidget(m_footer, 1);
    m_rowsCaption = new QLabel;
    m_rows = new QComboBox;
    m_rows->setObjectName(QStringLiteral("rowsPerPage"));
    // The choice stays hidden until setRowsPerPageChoices() supplies some entries.
    m_rowsCaption->hide();
    m_rows->hide();
    connect(m_rows, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when the box has no current entry, and there is then no row count to
        // report.
        if (index >= 0)
            emit rowsPerPageChanged(m_rows->itemData(index).toInt());
    });
    footerRow->addWidget(m_rowsCaption);
    footerRow->addWidget(m_rows);
    m_prev = new QToolButton;
    m_prev->setObjectName(QStringLiteral("prevPageButton"));
    m_prev->setText(QStringLiteral("‹"));
    m_prev->setToolTip(QStringLiteral("Previous page"));
    // The click is passed on as a signal and changes nothing here; the page number moves when the
    // page calls setPaging().
    connect(m_prev, &QToolButton::clicked, this, &DataListComponent::previousPageRequested);
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("pageNumber"));
    m_pageLabel->setStyleSheet(QStringLiteral("font-weight: 700; padding: 0 10px;"));
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_next = new QToolButton;
    m_next->setObjectName(QStringLiteral("nextPageButton"));
    m_next->setText(QStringLiteral("›"));
    m_next->setToolTip(QStringLiteral("Next page"));
    connect(m_next, &QToolButton::clicked, this, &DataListComponent::nextPageRequested);
    footerRow->addWidget(m_prev);
    footerRow->addWidget(m_pageLabel);
    footerRow->addWidget(m_next);
    column->addWidget(m_footerBar);
}

// Inserts the box and its caption as one item, so they wrap and fold together. The first filter
// goes in at position 1 and moves m_barInsert to 2, where the next one lands. A filter added after
// foldFilters() is handed to the fold button here; earlier ones are handed over by foldFilters()
// itself.
QComboBox *DataListComponent::addFilter(const QString &objectName, const QString &caption)
{
    auto *box = new QComboBox;
    box->setObjectName(objectName);
    box->setMinimumWidth(110);
    m_filterBoxes.append(box);
    QWidget *pair = FilterFold::captioned(box, caption, m_bar->spacing());
    m_filterItems.append(pair);
    m_bar->insertWidget(m_barInsert++, pair);
    if (m_foldButton) {
        m_foldButton->addFolded(pair);
        m_foldButton->watch(box);
    }
    updateFold();
    return box;
}

void DataListComponent::foldFilters()
{
    // A second call would add another button and shift the insert position again, so it does
    // nothing.
    if (m_foldButton)
        return;
    m_foldButton = new FilterFold;
    for (QWidget *item : std::as_const(m_filterItems))
        m_foldButton->addFolded(item);
    for (QComboBox *box : std::as_const(m_filterBoxes))
        m_foldButton->watch(box);
    // Right after the search, so the filters it opens follow it.
    m_bar->insertWidget(m_leading + 1, m_foldButton);
    // The button pushes the filters one place to the right, so the next insert position moves too:
    // with two filters in the bar it goes from 3 to 4.
    ++m_barInsert;
    updateFold();
}

// Changes the column's gap and the bar's top and bottom margins. Both enter the height sum in
// updateFold(), so the fold is decided afresh afterwards.
void DataListComponent::setCompact(bool compact)
{
    const int gap = compact ? kCompactGap : kGap;
    m_column->setSpacing(gap);
    m_bar->setContentsMargins(14, compact ? 6 : 10, 14, compact ? 6 : 10);
    updateFold();
}

void DataListComponent::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFold();
}

// Adds up the height needed by the bar with its filters out, kRowsInView table rows and the
// footer, and folds the filters when the list is shorter than that. Does nothing for a list that
// did not ask for folding.
void DataListComponent::updateFold()
{
    if (!m_foldButton)
        return;
    // The bar as it would be with every filter out, measured without
    // bringing the folded ones out: a widget shown lays out every layout
    // up to the window at once, which resizes this list again from within
    // its own resize, and so on until the stack runs out.
    // A fold button on show counts too, so a list stays folded until the
    // filters fit with room to spare rather than flip at one height.
    QList<QWidget *> foldedItems;
    for (QWidget *item : std::as_const(m_filterItems)) {
        // isHidden() tells whether the widget itself was hidden. isVisible() would also be false
        // for filters that are merely waiting for their window to be shown.
        if (item->isHidden())
            foldedItems.append(item);
    }
    const QMargins frame = m_barCard->contentsMargins();
    // The card's own margins come off the width before the bar is measured, because they decide
    // where it wraps, and go back onto the height afterwards.
    const int barHeight = m_bar->heightForWidthShowing(width() - frame.left() - frame.right(), foldedItems) + frame.top()
        + frame.bottom();
    QHeaderView *header = m_view->horizontalHeader();
    const int headerHeight = header->isHidden() ? 0 : std::max(header->sizeHint().height(), header->minimumHeight());
    // With the default row height of 48 the rows take 8 * 48 = 384; a header of 40 and a frame of
    // 1 make that 426.
    const int table = headerHeight + kRowsInView * m_view->verticalHeader()->defaultSectionSize()
        + 2 * m_view->frameWidth();
    // A footer on show costs its own height plus the gap above it; a hidden one costs nothing.
    const int footer = m_footerBar->isHidden() ? 0 : m_footerBar->sizeHint().height() + m_column->spacing();
    // For example, a bar of 56, a gap of 14, a table of 426 and a footer of 30 + 14 need 540 in
    // all: a list 539 high folds, one 540 high does not.
    const bool folded = height() < barHeight + m_column->spacing() + table + footer;

    m_foldButton->setFolding(folded);
}


// Widgets added here are not handed to the fold button, so they stay in the bar when the filters
// fold.
void DataListComponent::addBarWidget(QWidget *widget, bool beforeSearch)
{
    if (beforeSearch) {
        m_bar->insertWidget(m_leading++, widget);
        // A widget in front of the search shifts everything behind it. After the first one the
        // search sits at position 1 and the next filter belongs at 2, not 1.
        ++m_barInsert;
        return;
    }
    m_bar->insertWidget(m_barInsert++, widget);
}

void DataListComponent::fillFilter(QComboBox *box, const QString &allLabel, const QStringList &options,
                                   const std::optional<QString> &value)
{
    // Clearing and refilling moves the current index, which would otherwise signal a filter change
    // for every load of the options.
    const QSignalBlocker block(box);
    box->clear();
    // The "All" entry carries an invalid QVariant, so a reader can tell "no filter" from an option
    // whose text is empty.
    box->addItem(allLabel, QVariant());
    for (const QString &option : options)
        box->addItem(option, option);
    // A filter whose value no option holds still filters; the box shows "All".
    const int index = value ? box->findData(*value) : 0;
    box->setCurrentIndex(index < 0 ? 0 : index);
}

void DataListComponent::setExportSource(const QString &title, const QStringList &headers,
                                        DataExportComponent::RowSource source)
{
    m_export->setRowSource(title, headers, std::move(source));
}

void DataListComponent::setAsyncExportSource(const QString &title, const QStringList &headers,
                                             DataExportComponent::AsyncRowSource source)
{
    m_export->setAsyncRowSource(title, headers, std::move(source));
}

void DataListComponent::setRowFeedSource(const QString &title, const QStringList &headers,
                                         DataExportComponent::RowFeedSource source)
{
    m_export->setRowFeedSource(title, headers, std::move(source));
}

void DataListComponent::addSidePanel(QWidget *panel, int stretch)
{
    // The stretch is weighed against the table area's 4, so a panel with stretch 1 asks for about
    // a fifth of the width.
    m_body->addWidget(panel, stretch);
}

void DataListComponent::setBarVisible(bool visible)
{
    m_barCard->setVisible(visible);
}

void DataListComponent::addAboveTable(QWidget *widget)
{
    // The view is the last item of this column, so each new widget goes directly above it and
    // below those added before. They share the table's stack area and are out of sight while the
    // list is loading or empty.
    m_tableColumn->insertWidget(m_tableColumn->count() - 1, widget);
}

void DataListComponent::setState(State state)
{
    m_state = state;
    // The indexes follow the order in which build() filled the stack; change the two together.
    m_stack->setCurrentIndex(state == State::Loading ? 0 : state == State::Empty ? 1 : 2);
}

void DataListComponent::setRowsPerPageChoices(const QList<int> &choices, const QString &caption,
                                              const QString &choiceFormat)
{
    // Refilling the box must not look like the user picking a page size.
    const QSignalBlocker block(m_rows);
    m_rows->clear();
    // Zero and negative choices are both stored as 0, the value setRowsPerPage() looks up for
    // "All" and the one rowsPerPageChanged reports.
    for (int rows : choices)
        m_rows->addItem(rows <= 0 ? QStringLiteral("All") : choiceFormat.arg(rows), rows <= 0 ? 0 : rows);
    m_rowsCaption->setText(caption);
    m_rowsCaption->setVisible(!choices.isEmpty());
    m_rows->setVisible(!choices.isEmpty());
}

void DataListComponent::setRowsPerPage(int rows)
{
    // Negative counts are looked up as 0, matching how the choices were stored. A count that is
    // not among the choices leaves the box as it was.
    const int index = m_rows->findData(std::max(rows, 0));
    if (index < 0)
        return;
    const QSignalBlocker block(m_rows);
    m_rows->setCurrentIndex(index);
}

// The new wording appears with the next setPaging(); only the page label's visibility changes at
// once.
void DataListComponent::setFooterFormats(const QString &showing, const QString &page)
{
    m_showingFormat = showing;
    m_pageFormat = page;
    m_pageLabel->setVisible(!page.isEmpty());
}

// page counts from 0 and is shown from 1, while firstRow and lastRow are printed as given: 11, 20
// and 42 read "Showing 11 to 20 of 42 entries".
void DataListComponent::setPaging(int firstRow, int lastRow, qsizetype total, int page, int pageCount,
                                  bool hasPrevious, bool hasNext)
{
    m_footer->setText(m_showingFormat.arg(firstRow).arg(lastRow).arg(total));
    // An empty format shows no page number (and has no place for one).
    if (!m_pageFormat.isEmpty()) {
        QString pageText = m_pageFormat.arg(page + 1);
        // The page count is filled in only where the format has a place for it, since
        // QString::arg() warns about a missing one. An empty list still reads as one page: "%1 /
        // %2" with page 0 and count 0 gives "1 / 1".
        if (m_pageFormat.contains(QLatin1String("%2")))
            pageText = pageText.arg(std::max(pageCount, 1));
        m_pageLabel->setText(pageText);
    }
    m_prev->setEnabled(hasPrevious);
    m_next->setEnabled(hasNext);
    // Pages that set their filter boxes quietly redraw through here.
    if (m_foldButton)
        m_foldButton->recount();
}

void DataListComponent::setPaging(const Page &page)
{
    setPaging(page.firstShown(), page.lastShown(), page.total, page.index, page.count, page.hasPrevious(),
              page.hasNext());
}

void DataListComponent::setPagerVisible(bool visible)
{
    // Takes the rows-per-page choice away with the rest of the footer; setPageButtonsVisible()
    // leaves that choice alone.
    m_footerBar->setVisible(visible);
}

void DataListComponent::setPageButtonsVisible(bool visible)
{
    m_footer->setVisible(visible);
    m_prev->setVisible(visible);
    m_next->setVisible(visible);
    // Showing the buttons again must not bring back a page label whose format is empty.
    m_pageLabel->setVisible(visible && !m_pageFormat.isEmpty());
}

/*
 * Shows the rows of one database table in a dialog, a page at a time, and writes them to a
 * workbook on request. fetch() reads the whole table into an immutable shared row set, showPage()
 * cuts the current page out of it, and InspectorPageModel presents that slice to the table widget.
 * Paging therefore works on rows already in memory, while a refresh or another choice in the
 * drop-down reads the database again. The export holds the same row set through its own pointer,
 * so a refresh can replace the view's set while a workbook is being built.
 */
#include "features/settings/screens/dev/DatabaseInspectorView.h"

#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/media/StudentMediaService.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/DesktopServices.h"
#include "features/dashboard/screens/BusySpinner.h"

// Takes a window of count rows that starts at first. The whole model is reset because another
// table can change the columns as well as the rows. The caller must keep first + count within the
// source's rows, since data() adds the offset without checking it against the source.
void InspectorPageModel::setPage(std::shared_ptr<const DatabaseInspector::TableRows> source, qsizetype first,
                                 qsizetype count)
{
    beginResetModel();
    m_source = std::move(source);
    m_first = first;
    m_count = count;
    endResetModel();
}

int InspectorPageModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent gives 0 because the rows of a flat table have no children. Without a source
    // the model is empty too, which is its state until the first setPage().
    return parent.isValid() || !m_source ? 0 : static_cast<int>(m_count);
}

int InspectorPageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : static_cast<int>(m_source->columns.size());
}

QVariant InspectorPageModel::data(const QModelIndex &index, int role) const
{
    // The tooltip gets the same text as the cell, so a value cut off by the column width can still
    // be read by hovering.
    if (!m_source || !index.isValid() || index.row() >= m_count || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // The index counts within the page, the source within the table: with m_first at 20, row 3 of
    // the page is row 23 of the source. A row with fewer values than there are columns shows "-"
    // in the cells it lacks.
    const QVariantList &row = m_source->rows.at(m_first + index.row());
    return index.column() < row.size() ? DatabaseInspector::viewText(row.at(index.column())) : QStringLiteral("-");
}

QVariant InspectorPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_source)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_source->columns.size() ? m_source->columns.at(section) : QVariant();
    // Row numbers start at 1 and run through the whole table: on a page whose m_first is 20, the
    // first row is labelled 21.
    return static_cast<qlonglong>(m_first + section + 1);
}

namespace {
const QColor kDark(0x0F, 0x17, 0x2A);
}

// Lays out the bar, the stacked pages and the message bar, then connects the signals and queues
// the first fetch(). The DatabaseHelper is held by reference and must outlive the dialog.
DatabaseInspectorView::DatabaseInspectorView(DatabaseHelper &db, const QString &table, const QStringList &tables,
                                             QWidget *parent)
    : QDialog(parent), m_db(db), m_tables(tables), m_current(table)
{
    setObjectName(QStringLiteral("databaseInspectorView"));
    setWindowTitle(QStringLiteral("Database Inspector"));
    setMinimumSize(800, 500);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("inspectorBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#inspectorBar { background: #0F172A; } #inspectorBar QLabel { color: white; }"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(18, 10, 18, 10);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("inspectorTitle"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    barLayout->addWidget(m_title, 1);
    m_tableChoice = new QComboBox;
    m_tableChoice->setObjectName(QStringLiteral("tableChoice"));
    for (const QString &name : m_tables)
        m_tableChoice->addItem(name.toUpper(), name);
    // The drop-down is filled and set before its signal is connected further down, so these
    // changes start no fetch. A table that is not in the list gives index -1, which leaves the
    // drop-down without a selection while m_current still names the table.
    m_tableChoice->setCurrentIndex(static_cast<int>(m_tables.indexOf(table)));
    barLayout->addWidget(m_tableChoice);
    auto *exportButton = new QPushButton(IconFont::icon(static_cast<IconFont::Icon>(0xf019), 14, Qt::white),
                                         QStringLiteral("EXPORT EXCEL"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    exportButton->setStyleSheet(QStringLiteral("QPushButton { background: #16A34A; color: white; border-radius: 6px; "
                                               "font-weight: bold; padding: 6px 14px; }"));
    barLayout->addWidget(exportButton);
    m_openExports = new QPushButton(QStringLiteral("OPEN"));
    m_openExports->setObjectName(QStringLiteral("openExportsButton"));
    m_openExports->setToolTip(QStringLiteral("Open the exports folder"));
    m_openExports->setVisible(false);
    barLayout->addWidget(m_openExports);
    auto *refresh = new QPushButton(IconFont::icon(static_cast<IconFont::Icon>(0xf021), 14, Qt::white), QString());
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setFlat(true);
    barLayout->addWidget(refresh);
    auto *close = new QPushButton(QStringLiteral("CLOSE"));
    close->setObjectName(QStringLiteral("closeButton"));
    barLayout->addWidget(close);
    outer->addWidget(bar);

    // The page numbers used by fetch() and showPage() follow from the order of the addWidget
    // calls: 0 spinner, 1 "Table is empty", 2 the rows.
    m_stack = new QStackedWidget;
    auto *busy = new QWidget;
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(36, kDark, 4.0), 0, Qt::AlignCenter);
    m_stack->addWidget(busy);
    auto *empty = new QLabel(QStringLiteral("Table is empty"));
    empty->setObjectName(QStringLiteral("emptyLabel"));
    empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(empty);
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(18, 14, 18, 10);
    m_liveHeader = new QLabel;
    m_liveHeader->setObjectName(QStringLiteral("liveHeader"));
    m_liveHeader->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    pageLayout->addWidget(m_liveHeader);
    m_model = new InspectorPageModel(this);
    // The shared list's table and pager; the view has no search, its bar stays off.
    m_list = new DataListComponent(m_model);
    m_list->setBarVisible(false);
    // Waiting and empty tables have their own pages in m_stack, so the shared list is put in its
    // Rows state once and left there.
    m_list->setState(DataListComponent::State::Rows);
    m_table = m_list->view();
    m_table->setObjectName(QStringLiteral("inspectorTable"));
    m_table->horizontalHeader()->setDefaultSectionSize(180);
    m_table->horizontalHeader()->setMinimumSectionSize(180);
    m_table->horizontalHeader()->setStretchLastSection(false);
    // The row numbers count on across pages (the model's vertical header).
    m_table->verticalHeader()->show();
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setWordWrap(false);
    m_list->setRowsPerPageChoices({10, 20, 50, 100}, QStringLiteral("Rows per page:"));
    pageLayout->addWidget(m_list, 1);
    m_stack->addWidget(page);
    outer->addWidget(m_stack, 1);
    m_bar = new MessageBar;
    m_bar->setObjectName(QStringLiteral("inspectorMessageBar"));
    outer->addWidget(m_bar);

    connect(m_tableChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The index is -1 when nothing is selected. Comparing with m_current avoids a second read
        // when the selection lands on the table that is already current.
        if (index < 0 || m_tableChoice->itemData(index).toString() == m_current)
            return;
        m_current = m_tableChoice->itemData(index).toString();
        fetch();
    });
    connect(refresh, &QPushButton::clicked, this, &DatabaseInspectorView::fetch);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(exportButton, &QPushButton::clicked, this, &DatabaseInspectorView::exportWorkbook);
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_pageSize = rows;
        // A page number means other rows once the size changes: page 3 starts at row 30 with 10
        // rows a page, but at row 150 with 50. Paging therefore starts over at the first page.
        m_page = 0;
        showPage();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        if (m_page > 0) {
            --m_page;
            showPage();
        }
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        // Moves on if the next page would hold at least one row. With 25 rows and 10 a page, page
        // 1 may advance because 20 < 25, but page 2 may not because 30 is past the end. Before the
        // first read there is no source and the request is ignored.
        if (m_source && (m_page + 1) * m_pageSize < m_source->rows.size()) {
            ++m_page;
            showPage();
        }
    });
    connect(m_openExports, &QPushButton::clicked, this, [] {
        DesktopServices::openFile(QDir(StudentMediaService::baseDataFolder()).filePath(QStringLiteral("exports")));
    });

    // From the event loop: a fast read must not finish inside the constructor.
    QMetaObject::invokeMethod(this, &DatabaseInspectorView::fetch, Qt::QueuedConnection);
}

// Starts a read of the current table and returns at once; the callbacks finish the work. The
// spinner page is chosen while no rows have been loaded yet; later reads leave the present page up
// until the new rows arrive.
void DatabaseInspectorView::fetch()
{
    m_title->setText(QStringLiteral("Database: ") + m_current.toUpper());
    if (!m_source)
        m_stack->setCurrentIndex(0);
    // The name is copied because m_current can change while the read is under way. If A is
    // requested and then B, A's late answer no longer matches m_current and is dropped without a
    // fetched signal, so it cannot cover B's rows.
    const QString table = m_current;
    await(
        m_db.run([table](SqlConnection &c) { return DatabaseInspector::readTable(c, table); }),
        [this, table](DatabaseInspector::TableRows rows) {
            if (table != m_current)
                return;
            // A new set is made instead of changing the old one in place: the model and a running
            // export may still hold the old rows, which live until the last holder lets go.
            m_source = std::make_shared<const DatabaseInspector::TableRows>(std::move(rows));
            m_page = 0;
            showPage();
            emit fetched();
        },
        [this](std::exception_ptr error) {
            qWarning().noquote() << QStringLiteral("Error fetching rows: ") + errorText(error);
            emit fetched();
        },
        this);
}

// Brings the model, header and pager in line with m_source, m_page and m_pageSize, so callers
// change those first and then call this.
void DatabaseInspectorView::showPage()
{
    if (!m_source)
        return;
    const qsizetype total = m_source->rows.size();
    if (total == 0) {
        // The model is given the new, empty set as well, so it lets go of the previous table's
        // rows instead of keeping them behind the label.
        m_model->setPage(m_source, 0, 0);
        m_stack->setCurrentIndex(1);
        return;
    }
    const DataListComponent::Page page = DataListComponent::pageOf(total, m_pageSize, int(m_page));
    // The index that pageOf() returns is stored back, so m_page and the pager agree. The page's
    // end is exclusive: a start of 20 and an end of 25 give the model 5 rows.
    m_page = page.index;
    m_model->setPage(m_source, page.start, page.end - page.start);
    m_liveHeader->setText(QStringLiteral("Live Data: ") + m_current);
    m_list->setPaging(page);
    m_stack->setCurrentIndex(2);
}

// Exports the row set in memory, not a fresh read, and covers the whole table instead of the
// visible page. With no rows loaded, or no folder to write to, it returns without a message or an
// exportFinished signal.
void DatabaseInspectorView::exportWorkbook()
{
    if (!m_source || m_source->rows.isEmpty())
        return;
    // The media folder comes first; the user's download folder stands in when no media folder is
    // set.
    QString base = StudentMediaService::baseDataFolder();
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (base.isEmpty())
        return;
    // The worker gets copies of what it needs and does not touch the dialog's members. The shared
    // pointer keeps the rows alive and unchanged even if a refresh replaces m_source meanwhile.
    const auto source = m_source;
    const QString table = m_current;
    const qint64 ms = Clock::nowDateTime().toMSecsSinceEpoch();
    // The workbook grows with the table: it is built off the UI thread.
    auto future = QtConcurrent::run([source, table, base, ms](QPromise<QString> &promise) {
        try {
            promise.addResult(DatabaseInspector::exportWorkbook(*source, table, base, ms));
        } catch (...) {
            // The exception is put into the future, so it leaves the worker thread and can be
            // reported in the message bar.
            promise.setException(std::current_exception());
        }
    });
    await(
        future,
        [this](const QString &path) {
            // The path is stored and the OPEN button shown before exportFinished goes out, so a
            // listener can already read lastExport().
            m_lastExport = path;
            m_openExports->setVisible(true);
            m_bar->showSuccess(QStringLiteral("Saved to Media Root: exports/") + QFileInfo(path).fileName(), 60000);
            emit exportFinished();
        },
        [this](std::exception_ptr error) {
            qWarning().noquote() << QStringLiteral("Export failed: ") + errorText(error);
            m_bar->showError(QStringLiteral("Export failed: ") + errorText(error));
            emit exportFinished();
        },
        this);
}

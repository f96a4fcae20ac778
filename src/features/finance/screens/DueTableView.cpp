/*
 * Shows students with outstanding dues as a paged, searchable table with tick boxes, and writes
 * due notices to PDF for the ticked students or for one row. Data flows one way: reload takes the
 * controller's rows into m_allRows, a filter produces m_shown as indexes into that list, and
 * showPage hands one page of those indexes to the model. The model borrows the row list and the
 * ticked ids by pointer, so this widget must reset or refresh it after changing either. Ticks are
 * kept by student id, which lets them outlast paging and searching until the next reload clears
 * them.
 */
#include "features/finance/screens/DueTableView.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "component/DataExportComponent.h"
#include "component/DataListComponent.h"
#include "component/TableSizing.h"
#include "component/FileDialogs.h"
#include "core/media/StudentMediaService.h"
#include "core/theme/IconFont.h"
#include "core/utils/Clock.h"
#include "core/utils/DesktopServices.h"
#include "core/utils/FileNames.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/controllers/DueReportController.h"
#include "features/finance/screens/FeePdfSaving.h"
#include "features/finance/utils/DueExportHelper.h"
#include "features/finance/utils/DueTableExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kPdfIcon = static_cast<IconFont::Icon>(0xf1c1);
constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);
// The order must match the heads list in headerData. ColumnCount is not a column: it stays last so
// that its value is the number of columns.
enum Column { Tick, Roll, Name, Grade, Section, Status, TotalDue, Actions, ColumnCount };
// Above the largest numbered page size of 50, so only a page longer than 60 rows is measured from
// part of its rows.
constexpr int kSizedRows = 60;

// The text test is needed beside isNull because a variant holding an empty string is not null, yet
// would leave the cell blank.
QString orDash(const QVariant &v)
{
    return v.isNull() || v.toString().isEmpty() ? u"-"_s : v.toString();
}
} // namespace

// The shown rows of the table, with their ticks.
class DueTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Borrows both lists and copies only the page's indexes, so the caller must keep the lists
    // alive and call this again when the rows are replaced. The swap sits between beginResetModel
    // and endResetModel because a view may otherwise go on using model indexes from the old page.
    void setRows(const QList<QVariantMap> *all, const QList<int> &shown, const QStringList *selection)
    {
        beginResetModel();
        m_all = all;
        m_shown = shown;
        m_selection = selection;
        endResetModel();
    }
    // The ticks live in the borrowed selection list, so a view cannot notice a change there until
    // the model announces it.
    void refreshTicks()
    {
        // On an empty page the last row would be -1 and give invalid indexes, so nothing is
        // emitted.
        if (rowCount() > 0)
            emit dataChanged(index(0, Tick), index(rowCount() - 1, Tick), {Qt::CheckStateRole});
    }
    // Turns a row of the page into a row of the full list: with m_shown holding 4, 7 and 9, row 1
    // is entry 7 of m_all. The row must be below rowCount(), and the reference ends when the full
    // list is replaced.
    const QVariantMap &rowAt(int row) const { return m_all->at(m_shown.at(row)); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent has no children because the table is flat. Until the first setRows there
        // is no row list, and the table counts as empty.
        return parent.isValid() || !m_all ? 0 : static_cast<int>(m_shown.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList heads{QString(), u"ROLL"_s,   u"NAME"_s,      u"GRADE"_s,
                                       u"SEC"_s,  u"STATUS"_s, u"TOTAL DUE"_s, u"ACTIONS"_s};
        // value() gives an empty string for a section past the list, where at() would assert. The
        // first head is empty because the select-all box lies over it.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return heads.value(section);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The checkable flag is what makes the standard delegate turn a click into a setData call
        // with the check state.
        if (index.column() == Tick)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const QVariantMap &row = rowAt(index.row());
        // Looked up by id on each call, so the model holds no tick state that could drift from the
        // view's selection. The search is linear in the number of ticked students.
        const bool ticked = m_selection->contains(row.value(u"student_id"_s).toString());
        // Answered for the Tick column alone: a check state returned for another column would draw
        // a box there too.
        if (role == Qt::CheckStateRole && index.column() == Tick)
            return ticked ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::BackgroundRole && ticked)
            return QColor(0xE8, 0xF5, 0xE9);
        if (role == Qt::ForegroundRole && index.column() == TotalDue)
            return kRed;
        if (role == Qt::FontRole && index.column() == TotalDue) {
            // Sets only the weight. The standard delegate resolves the rest, such as family and
            // size, from the view's own font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case Roll:
            return orDash(row.value(u"roll_no"_s));
        case Name:
            return row.value(u"first_name"_s).toString() + u' ' + row.value(u"last_name"_s).toString();
        case Grade:
            return orDash(row.value(u"current_grade"_s));
        case Section:
            return orDash(row.value(u"current_section"_s));
        case Status: {
            // A row without a status is shown as ACTIVE, not as a dash.
            const QString status = row.value(u"status"_s).toString();
            return status.isEmpty() ? u"ACTIVE"_s : status.toUpper();
        }
        case TotalDue:
            return u"Npr. "_s + MoneyText::grouped(row.value(u"total_outstanding"_s).toDouble(), 0);
        default:
            return {};
        }
    }

    // Changes nothing itself: it reports the tick through onTick, whose handler updates the
    // selection and then calls refreshTicks. That call emits dataChanged, so it is not emitted
    // here. Returns false for other roles and columns, and while no handler is set.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole || index.column() != Tick || !onTick)
            return false;
        // The value carries the check state as a number, 2 for Qt::Checked, and other states count
        // as not ticked.
        onTick(rowAt(index.row()).value(u"student_id"_s).toString(),
               value.toInt() == static_cast<int>(Qt::Checked));
        return true;
    }

    std::function<void(const QString &, bool)> onTick;

private:
    const QList<QVariantMap> *m_all = nullptr;
    QList<int> m_shown;
    const QStringList *m_selection = nullptr;
};

namespace {
// The ACTIONS cell: a view button on the left half, a PDF button on the right.
class ActionsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Called with the row within the current page, which rowAt can translate, and with pdf true
    // for the right half of the cell.
    std::function<void(int row, bool pdf)> onClick;

    // The base class paints first so that the green background of a ticked row lies under the
    // icons. For a cell 96 wide starting at x 500 the centre is 547, which puts the eye at 525 and
    // the PDF icon at 553.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QRect r = option.rect;
        const int size = 16;
        const QPoint centre = r.center();
        IconFont::icon(IconFont::Icon::Eye, size, kPrimary)
            .paint(painter, QRect(centre.x() - size - 6, centre.y() - size / 2, size, size));
        IconFont::icon(kPdfIcon, size, kRed).paint(painter, QRect(centre.x() + 6, centre.y() - size / 2, size, size));
    }

    // Acts on the release and splits the cell at its centre, so a click beside an icon still
    // counts for that half. In a cell whose centre is 547, a release at 540 views the details and
    // one at 560 makes the PDF. Events other than a release return false and are left to the view.
    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease || !onClick)
            return false;
        // The cast relies on the event type tested above: a MouseButtonRelease event is a
        // QMouseEvent.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        onClick(index.row(), mouse->position().x() > option.rect.center().x());
        return true;
    }
};
} // namespace

// Builds and connects the widgets first and fills them last, because rebuildFilterBar and reload
// use the list, the model, the export button and the header box. The controller is held by
// reference and must outlive this widget.
DueTableView::DueTableView(DueReportController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(u"dueTableView"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->setSpacing(6);

    m_filterBar = new QFrame;
    m_filterBar->setObjectName(u"dueFilterBar"_s);
    m_filterLayout = new QHBoxLayout(m_filterBar);
    m_filterLayout->setContentsMargins(12, 3, 12, 3);
    column->addWidget(m_filterBar);

    m_model = new DueTableModel(this);
    m_model->onTick = [this](const QString &id, bool ticked) { toggle(id, ticked); };
    m_list = new DataListComponent(m_model);
    m_search = m_list->searchField();
    m_search->setObjectName(u"dueTableSearch"_s);
    m_search->setPlaceholderText(u"Search name or roll..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &DueTableView::runFilter);
    m_exportBar = m_list->exportBar();
    m_exportBar->setObjectName(u"dueExportBar"_s);
    // The rows are the report's, shared with the page: mapped a row at a
    // time as the file is written, off the UI thread.
    m_list->setRowFeedSource(u"Outstanding_Dues_Report"_s, DueTableExportHelper::adminHeaders(), [this](bool all) {
        // Captures the lists by value. Qt's lists share their data until one side is written to,
        // so this costs little, and a reload or search during the export cannot change what is
        // written.
        return [rows = m_allRows, shown = m_shown, all](const PdfTableRowSink &sink) {
            if (all) {
                for (const QVariantMap &row : rows)
                    sink(DueTableExportHelper::mapStudentToRow(row));
                return;
            }
            // Follows the search but not the paging or the ticks: the rows of each page are
            // written.
            for (int i : shown)
                sink(DueTableExportHelper::mapStudentToRow(rows.at(i)));
        };
    });
    m_exportSelected = new QPushButton(IconFont::icon(kPdfIcon, 14, Qt::white), QString());
    m_exportSelected->setObjectName(u"exportSelectedButton"_s);
    m_exportSelected->setProperty("primary", true);
    m_exportSelected->hide();
    connect(m_exportSelected, &QPushButton::clicked, this, [this] { exportNotices(true); });
    m_list->addBarWidget(m_exportSelected);
    m_list->emptyLabel()->setText(u"No outstanding dues found"_s);
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Rows:"_s);
    m_list->setRowsPerPage(m_rowsPerPage);
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_rowsPerPage = rows;
        // The same page number means other rows at another size: page index 3 starts at row 45
        // with 15 a page, but at row 150 with 50.
        m_page = 0;
        showPage();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        // Not bounded here: showPage passes the number to pageOf and stores the index it gets
        // back.
        --m_page;
        showPage();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        ++m_page;
        showPage();
    });

    m_table = m_list->view();
    m_table->setObjectName(u"dueTable"_s);
    // Slim rows: a short window shows a page of debtors, not a handful.
    m_table->verticalHeader()->setDefaultSectionSize(34);
    TableSizing::keepRowsInView(m_table, 8, 34);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setAlternatingRowColors(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Sized from a page's worth of rows, not a thousand: under "All" every
    // debtor of the school is a row, and the largest dues come first.
    m_table->horizontalHeader()->setResizeContentsPrecision(kSizedRows);
    // Fixed because the header box is placed by pixels over this column; resizing it to its
    // contents could slide the box over the next heading.
    m_table->horizontalHeader()->setSectionResizeMode(Tick, QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(Tick, 44);
    m_table->horizontalHeader()->setSectionResizeMode(Actions, QHeaderView::Fixed);
    m_table->horizontalHeader()->resizeSection(Actions, 96);
    TableSizing::stretchWithFloor(m_table, {Name}, 180);
    auto *actions = new ActionsDelegate(m_table);
    actions->onClick = [this](int row, bool pdf) {
        // A copy, because rowAt returns a reference into m_allRows, and a receiver of the signal
        // might cause a reload that replaces those rows.
        const QVariantMap data = m_model->rowAt(row);
        if (pdf)
            exportNotices(false, data);
        else
            emit viewDetailsRequested(data);
    };
    m_table->setItemDelegateForColumn(Actions, actions);
    m_headerBox = new QCheckBox(m_table->horizontalHeader());
    m_headerBox->setObjectName(u"selectAllBox"_s);
    m_headerBox->move(14, 10);
    // Replaces the whole selection with the students the search shows, on all pages: with 120
    // shown at 50 a page, 120 are ticked. Ticks on students hidden by the search are dropped.
    // Listens to clicked, not toggled, so that selectionChanged can set the box without coming
    // back here.
    connect(m_headerBox, &QCheckBox::clicked, this, [this](bool ticked) {
        m_selection.clear();
        if (ticked) {
            for (int i : std::as_const(m_shown))
                m_selection.append(m_allRows.at(i).value(u"student_id"_s).toString());
        }
        selectionChanged();
    });
    column->addWidget(m_list, 1);

    connect(&m_controller, &DueReportController::filtersChanged, this, &DueTableView::rebuildFilterBar);
    // A failed load leaves the previous rows on screen.
    connect(&m_controller, &DueReportController::loadingChanged, this, [this] { showState(); });
    connect(&m_controller, &DueReportController::dataChanged, this, &DueTableView::reload);
    rebuildFilterBar();
    reload();
}

// Rebuilds the bar from nothing, so it can run whenever the filters or the number of shown rows
// change. The count follows the table's own search as well, while the chips name the controller's
// filters only.
void DueTableView::rebuildFilterBar()
{
    // takeAt gives up the layout item but leaves its widget alive, so both are deleted. A stretch
    // has no widget, and deleting null does nothing.
    while (QLayoutItem *item = m_filterLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const int n = static_cast<int>(m_shown.size());
    auto *count = StudentScreenStyle::badge(u"%1 %2"_s.arg(n).arg(n == 1 ? u"STUDENT"_s : u"STUDENTS"_s),
                                            u"#2D6A4F"_s, u"#E8F5E9"_s);
    count->setObjectName(u"dueCountBadge"_s);
    m_filterLayout->addWidget(count);
    QStringList chips;
    if (const auto g = m_controller.grade())
        chips << u"Grade: "_s + *g;
    if (const auto s = m_controller.section())
        chips << u"Sec: "_s + *s;
    if (!m_controller.search().isEmpty())
        chips << u"Search: "_s + m_controller.search();
    if (const auto st = m_controller.status())
        chips << u"Status: "_s + *st;
    const bool active = !chips.isEmpty();
    m_filterBar->setStyleSheet(active ? u"#dueFilterBar { background: #FFF8E1; border: 1px solid #FFE082; border-radius: 6px; }"_s
                                      : u"#dueFilterBar { background: #F5F5F5; border-radius: 6px; }"_s);
    if (active) {
        for (const QString &chip : std::as_const(chips)) {
            QLabel *label = StudentScreenStyle::badge(chip, u"#6D4C00"_s, u"#FFECB3"_s);
            label->setObjectName(u"filterChip"_s);
            m_filterLayout->addWidget(label);
        }
        m_filterLayout->addStretch();
        auto *clear = new QPushButton(IconFont::icon(kCloseIcon, 12, kRed), u"CLEAR"_s);
        clear->setObjectName(u"clearFiltersButton"_s);
        connect(clear, &QPushButton::clicked, &m_controller, &DueReportController::clearFilters);
        m_filterLayout->addWidget(clear);
    } else {
        auto *all = new QLabel(u"Showing all records"_s);
        all->setObjectName(u"showingAllLabel"_s);
        all->setProperty("muted", true);
        m_filterLayout->addWidget(all);
        m_filterLayout->addStretch();
    }
}

void DueTableView::reload()
{
    // From here until setShownRows resets the model, its page indexes belong to the old rows and
    // may lie past the end of the new list. The event loop must not run in between, or a repaint
    // could read them.
    m_allRows = m_controller.rows();
    QList<int> shown;
    shown.reserve(m_allRows.size());
    for (int i = 0; i < m_allRows.size(); ++i)
        shown.append(i);
    // A search from the report that finds one student arrives ticked, ready
    // for its notice.
    m_selection.clear();
    if (!m_controller.search().isEmpty() && m_allRows.size() == 1)
        m_selection.append(m_allRows.first().value(u"student_id"_s).toString());
    // Makes a filter still running over the old rows out of date; its indexes would point at the
    // wrong students in the new list.
    ++m_filterGeneration;
    setShownRows(shown);
    selectionChanged();
}

// Matches the query, ignoring case, against the full name or the roll number. An empty query is
// contained in each text, so clearing the field brings all rows back.
void DueTableView::runFilter(const QString &query)
{
    // Filters may finish out of order while the user types. Each takes a number, and its result is
    // used only if no later filter or reload has raised the counter since.
    const quint64 generation = ++m_filterGeneration;
    const QString needle = query.toLower();
    // The list can hold every student of the school: filtered off the UI thread.
    onUi(QtConcurrent::run([rows = m_allRows, needle] {
        QList<int> shown;
        for (int i = 0; i < rows.size(); ++i) {
            const QVariantMap &row = rows.at(i);
            const QString name = (row.value(u"first_name"_s).toString() + u' ' + row.value(u"last_name"_s).toString()).toLower();
            if (name.contains(needle) || row.value(u"roll_no"_s).toString().toLower().contains(needle))
                shown.append(i);
        }
        return shown;
    })).then(whileAlive(this, [this, generation](const QList<int> &shown) {
        if (generation == m_filterGeneration)
            setShownRows(shown);
    }));
}

// The one place where m_shown changes. It returns to the first page, since the old page may not
// exist in the new list, and refreshes what depends on the count: the badge and the header box.
void DueTableView::setShownRows(const QList<int> &shown)
{
    m_shown = shown;
    m_page = 0;
    showPage();
    rebuildFilterBar();
    selectionChanged();
}

// Hands the model just the indexes of the current page: with start 100 and end 120, mid copies 20
// of them. m_page takes the index from pageOf, so later steps count from the page really shown.
void DueTableView::showPage()
{
    const DataListComponent::Page page = DataListComponent::pageOf(m_shown.size(), m_rowsPerPage, m_page);
    m_page = page.index;
    m_model->setRows(&m_allRows, m_shown.mid(page.start, page.end - page.start), &m_selection);
    m_list->setPaging(page);
    showState();
}

// Loading is tested first, so an empty list is not announced as having no dues while its rows are
// still on the way.
void DueTableView::showState()
{
    m_list->setState(m_controller.loading() ? DataListComponent::State::Loading
                     : m_shown.isEmpty()    ? DataListComponent::State::Empty
                                            : DataListComponent::State::Rows);
}

void DueTableView::toggle(const QString &studentId, bool ticked)
{
    // Removing first keeps an id from being listed twice, which would spoil the counts in
    // selectionChanged. A student ticked again moves to the end.
    m_selection.removeAll(studentId);
    if (ticked)
        m_selection.append(studentId);
    selectionChanged();
}

// Must follow each change to m_selection: it brings the tick column, the export button with its
// count, and the header box into line.
void DueTableView::selectionChanged()
{
    m_model->refreshTicks();
    m_exportSelected->setVisible(!m_selection.isEmpty());
    m_exportSelected->setText(u"Export (%1)"_s.arg(m_selection.size()));
    // The test for shown rows matters because with none shown and none ticked the counts are
    // equal, and the box would appear ticked. setChecked does not emit clicked, so the selection
    // is left alone.
    m_headerBox->setChecked(!m_shown.isEmpty() && m_selection.size() == m_shown.size());
}

// With bulk set, exports the ticked students and ignores single; otherwise exports single alone.
// m_exporting lets one export run at a time, and a request made meanwhile is dropped.
void DueTableView::exportNotices(bool bulk, const QVariantMap &single)
{
    if (m_exporting)
        return;
    QList<QVariantMap> students;
    if (bulk) {
        // Report order (highest due first), ticked rows hidden by the search included.
        for (const QVariantMap &row : std::as_const(m_allRows)) {
            if (m_selection.contains(row.value(u"student_id"_s).toString()))
                students.append(row);
        }
    } else if (!single.isEmpty()) {
        students.append(single);
    }
    // Leaves before m_exporting is set. The flag is cleared only by the callback at the end of an
    // export, so setting it first would block later exports.
    if (students.isEmpty())
        return;

    m_exporting = true;
    const QString prefix =
        bulk ? u"Bulk_Dues_"_s
             : u"Due_"_s + FileNames::safePart(students.first().value(u"first_name"_s).toString()) + u'_';
    // The first ten characters of an ISO 8601 text are its date. It is taken once here, so notices
    // drawn across midnight carry the same day.
    const QString today = NepaliDateTime::fromDateTime(Clock::nowDateTime()).toIso8601String().left(10);
    // Each notice is read and drawn in turn on a pool thread, straight into
    // the file: the notices of every debtor are never held at once.
    FeePdfSaving::Build build = [school = m_controller.schoolInfoRead(), records = m_controller.noticeRecords(students),
                                 n = students.size(), today](QIODevice &out, const FeePdfSaving::Progress &progress) {
        progress(u"Fetching school profile..."_s);
        // Both readers were obtained from the controller on the UI thread and are captured by
        // value. The build captures no pointer to this widget, so it does not touch the widget
        // from the pool thread.
        const QVariantMap info = school();
        const QString logoName = info.value(u"logo_path"_s).toString();
        // A missing logo name or a failed read ends as an empty array, so the notices are still
        // written.
        const QByteArray logo =
            logoName.isEmpty() ? QByteArray() : StudentMediaService::decryptImageNow(logoName).value_or(QByteArray());
        qsizetype done = 0;
        DueExportHelper::writeDueReport(
            out, logo, info,
            [&](const PdfRowSink &sink) {
                records([&](const QVariantMap &student) {
                    // Both names go in through a single arg call, which fills its markers in one
                    // pass: a "%4" inside a first name is not mistaken for the place of the last
                    // name.
                    progress(u"Processing %1 of %2\n%3 %4"_s.arg(++done).arg(n).arg(
                        student.value(u"first_name"_s).toString(), student.value(u"last_name"_s).toString()));
                    sink(student);
                });
            },
            today);
    };
    // The final callback ignores its error argument and clears m_exporting in either case, so a
    // failed export can be tried again.
    FeePdfSaving::buildSaveAndOpen(
        this,
        {u"Building PDF document..."_s, u"Save Due Report"_s,
         [prefix] { return prefix + Clock::nowDateTime().toString(u"yyyyMMdd_HHmmss"_s) + u".pdf"_s; }, u"the due notices"_s},
        std::move(build), [this](const std::exception_ptr &) { m_exporting = false; });
}

/*
 * Shows a day's attendance as a filtered, paged table for the kind of people it is given. The
 * widgets hold no state of their own worth keeping: a user's choice goes to the controller, whose
 * changed signal brings refresh, and refresh redraws the page from the controller. Rows reach the
 * table through a window function, so a long list is turned into cells piece by piece. The
 * constructor builds and connects everything before it starts the controller.
 */
#include "features/attendance/screens/AttendanceListScreen.h"

#include <algorithm>

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/ButtonCaret.h"
#include "component/DataListComponent.h"
#include "component/FilterFold.h"
#include "component/MessageBar.h"
#include "component/RowWindowModel.h"
#include "component/TableSizing.h"
#include "core/theme/IconFont.h"
#include "features/attendance/controllers/AttendanceListController.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "features/attendance/utils/AttendanceRules.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {

constexpr auto kBoltIcon = static_cast<IconFont::Icon>(0xf0e7);
constexpr auto kDownloadIcon = static_cast<IconFont::Icon>(0xf019);
constexpr auto kUploadIcon = static_cast<IconFont::Icon>(0xf093);
constexpr int kNameColumn = 1;
// Slim rows: the initial circle and the badge still have room.
constexpr int kRowHeight = 36;

// The component's filter boxes offer "All" as their empty value.
void fillChoices(QComboBox *box, const QStringList &choices, const QString &current)
{
    // The first choice is dropped because the box adds its own "All": from "All", "1", "2" only
    // "1" and "2" are passed on. A current choice of "All" goes in as no value.
    DataListComponent::fillFilter(box, AttendanceRules::kAll, choices.mid(1),
                                  current == AttendanceRules::kAll ? std::nullopt : std::optional(current));
}

} // namespace

AttendanceListScreen::AttendanceListScreen(DatabaseHelper &db, const AttendanceKind &kind, MarkCallback onMark,
                                           QWidget *parent)
    : QWidget(parent), m_onMark(std::move(onMark))
{
    setObjectName(u"attendancePage"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(AttendanceWidgets::pageStyle());
    // Created before any other part, since header() and the filter callbacks read from it.
    m_controller = new AttendanceListController(db, kind, NepaliDateTime::now(), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pageStack = new QStackedWidget(this);
    // Index 0 is the spinner and index 1 the content; refresh switches by these numbers.
    m_pageStack->addWidget(AttendanceWidgets::spinner(m_pageStack));
    auto *content = new QWidget(m_pageStack);
    m_pageStack->addWidget(content);
    outer->addWidget(m_pageStack);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 8);
    column->setSpacing(8);
    column->addWidget(header(content));

    // The status is taken to be the last header, so seven headers put it in column 6.
    const int statusColumn = int(kind.listHeaders.size()) - 1;
    // A person's cells, then the day's status drawn by the badge.
    m_model = new RowWindowModel(
        kind.listHeaders,
        [statusColumn](const QVariantMap &row, int column, int role) -> QVariant {
            switch (role) {
            case Qt::DisplayRole:
                // The status column returns no text, otherwise it would be available for drawing
                // beside the badge. A row with too few cells shows blanks, as value() tolerates an
                // index past the end.
                return column < statusColumn ? row.value(u"cells"_s).toStringList().value(column) : QVariant();
            case AttendanceTableModel::StatusRole:
                return row.value(u"status"_s);
            case AttendanceTableModel::IdRole:
                return row.value(u"id"_s);
            case Qt::FontRole:
                return RowWindowModel::boldFont(column == 0);
            default:
                return {};
            }
        },
        this);
    m_model->setTickColumn(false);
    m_list = new DataListComponent(m_model, content);
    m_list->exportBar()->hide(); // these lists have no export
    m_list->searchField()->setPlaceholderText(kind.searchHint);
    connect(m_list->searchField(), &QLineEdit::textChanged, m_controller, &AttendanceListController::setSearch);
    m_first = m_list->addFilter(kind.firstSelection.objectName, kind.firstSelection.caption);
    m_second = m_list->addFilter(kind.secondSelection.objectName, kind.secondSelection.caption);
    // The activated signal comes only from the user's choice, not from code. Refresh can therefore
    // refill both boxes without calling the controller again and starting a loop. "All" arrives
    // here as empty text.
    connect(m_first, &QComboBox::activated, this, [this] { m_controller->setFirst(m_first->currentData().toString()); });
    connect(m_second, &QComboBox::activated, this,
            [this] { m_controller->setSecond(m_second->currentData().toString()); });
    auto *datePair = new QWidget;
    auto *dateLayout = new QHBoxLayout(datePair);
    dateLayout->setContentsMargins(0, 0, 0, 0);
    auto *dateCaption = new QLabel(u"Date"_s, datePair);
    dateCaption->setProperty("muted", true);
    // The first callback asks the controller for the day when it is called, so the field needs no
    // copy that could fall behind.
    m_date = AttendanceWidgets::dateField(
        u"dateField"_s, datePair, [this] { return m_controller->day(); },
        [this](const NepaliDateTime &d) { m_controller->setDay(d); });
    ButtonCaret::attach(m_date, QColor(0x54, 0x6E, 0x7A));
    // Keeps the date text clear of the caret attached above.
    m_date->setProperty("baseStyle", u"QPushButton { padding-right: %1px; }"_s.arg(ButtonCaret::kRoom));
    dateLayout->addWidget(dateCaption);
    dateLayout->addWidget(m_date);
    m_list->addBarWidget(datePair);
    m_filtersToggle = new FilterFold;
    m_filtersToggle->setFixedHeight(AttendanceWidgets::kFieldHeight);
    m_list->addBarWidget(m_filtersToggle);
    // Both selections have captions, so each box sits in a caption pair.
    m_filtersToggle->addFolded(m_first->parentWidget());
    m_filtersToggle->addFolded(m_second->parentWidget());
    // A chip only reports its key; the controller decides which keys are on. Each one also joins
    // the fold, so it is put away with the two selections.
    for (QToolButton *chip :
         AttendanceWidgets::chips(kind.withLate, [this](const QString &key) { m_controller->toggleChip(key); }, nullptr)) {
        m_list->addBarWidget(chip);
        m_filtersToggle->addFolded(chip);
    }

    QTableView *table = m_list->view();
    table->setObjectName(u"attendanceTable"_s);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    TableSizing::keepRowsInView(table, 5, kRowHeight);
    // The table doesn't own its delegates, so it is passed as their parent and they are deleted
    // with it.
    table->setItemDelegateForColumn(kNameColumn, new NameDelegate(table));
    table->setItemDelegateForColumn(statusColumn, new StatusBadgeDelegate(kind.withLate, table));
    // This sets the mode of all sections at once, so it has to come before the special modes of
    // the name and status columns, which it would otherwise undo.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns fit the rows in view: under "All" the rest are not read yet.
    table->horizontalHeader()->setResizeContentsPrecision(0);
    TableSizing::stretchWithFloor(table, {kNameColumn});
    TableSizing::fitHeaders(table->horizontalHeader());
    table->horizontalHeader()->setSectionResizeMode(statusColumn, QHeaderView::Fixed);
    // The width holds because the column was made Fixed just before; under ResizeToContents the
    // header would work it out again.
    table->setColumnWidth(statusColumn, 130);
    m_list->emptyLabel()->setText(kind.emptyText);
    // The 0 is the choice that shows all rows on one page.
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Rows per page: "_s);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 records"_s, u"Page %1 of %2"_s);
    // The list says 0 for all rows and the controller is given -1, while 30 passes unchanged.
    // Refresh relies on this when it tests for a size above zero.
    connect(m_list, &DataListComponent::rowsPerPageChanged, m_controller,
            [this](int rows) { m_controller->setRowsPerPage(rows == 0 ? -1 : rows); });
    // No limit is checked here; refresh tells the list through setPaging whether there is a page
    // before or after.
    connect(m_list, &DataListComponent::previousPageRequested, m_controller,
            [this] { m_controller->setPageIndex(m_controller->pageIndex() - 1); });
    connect(m_list, &DataListComponent::nextPageRequested, m_controller,
            [this] { m_controller->setPageIndex(m_controller->pageIndex() + 1); });
    column->addWidget(m_list, 1);

    m_messages = new MessageBar(content);
    column->addWidget(m_messages);

    connect(m_controller, &AttendanceListController::changed, this, &AttendanceListScreen::refresh);
    connect(m_controller, &AttendanceListController::loadFailed, m_messages,
            [this](const QString &text) { m_messages->showError(text); });
    // Gives the page its first content from the controller's initial state. Refresh touches the
    // subtitle, filters, date field, fold, model and list, so it can't run before all of them
    // exist.
    refresh();
    m_filtersToggle->foldBelow(TableSizing::kRoomyHeight, this);
    // Comes last so that the changed and loadFailed signals already have their receivers when
    // loading begins.
    m_controller->start();
}

// Builds the title row and sets m_subtitle, which refresh writes to, so the constructor has to
// call this before its first refresh.
QWidget *AttendanceListScreen::header(QWidget *parent)
{
    const AttendanceKind &kind = m_controller->kind();
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(kind.listTitle);
    title->setObjectName(u"pageTitle"_s);
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(u"headerLine"_s);
    m_subtitle->setProperty("muted", true);
    titles->addWidget(title);
    titles->addWidget(m_subtitle);
    // The buttons move under the titles rather than widen the page.
    BarFlowLayout *row = StudentScreenStyle::headingBar(titles);
    // Only kinds that have the bulk dialog get its button; for the others the row holds just the
    // mark button.
    if (kind.hasBulkDialog) {
        auto *bulk = new QPushButton(IconFont::icon(kBoltIcon, 14, QColor(0x52, 0x60, 0x6d)), u"BULK ACTIONS"_s);
        bulk->setObjectName(u"bulkActionsButton"_s);
        bulk->setProperty("outlined", true);
        connect(bulk, &QPushButton::clicked, this, &AttendanceListScreen::openBulkDialog);
        AttendanceWidgets::fitText(bulk, bulk->text());
        row->addWidget(bulk);
    }
    auto *mark = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 14, Qt::white), kind.markButton);
    mark->setObjectName(u"markAttendanceButton"_s);
    mark->setProperty("primary", true);
    // The selection and day are read at the click, so the callback gets what the page shows then.
    // Without a callback the click does nothing.
    connect(mark, &QPushButton::clicked, this, [this] {
        if (m_onMark)
            m_onMark(m_controller->first(), m_controller->second(), m_controller->day());
    });
    AttendanceWidgets::fitText(mark, mark->text());
    row->addWidget(mark);
    // The layout sits on a widget of its own, and that widget is what the page must own and lay
    // out, not the layout.
    row->parentWidget()->setParent(parent);
    return row->parentWidget();
}

// Redraws everything from the controller and keeps nothing from the previous call, so it can run
// after any change and in any number.
void AttendanceListScreen::refresh()
{
    const auto *c = m_controller;
    const AttendanceKind &kind = c->kind();
    m_pageStack->setCurrentIndex(c->isFilterLoading() ? 0 : 1);
    // The three texts are filled in by one arg call. With chained calls, a "%2" inside a class
    // name would be taken as a place to fill.
    m_subtitle->setText(kind.headerLine.arg(c->first(), c->second(), c->updatedLabel()));
    fillChoices(m_first, c->firstChoices(), c->first());
    fillChoices(m_second, c->secondChoices(), c->second());
    AttendanceWidgets::fitText(m_date, AttendanceWidgets::dayText(c->day()));
    // Each comparison adds 0 or 1: class "5", section "All" and two chips on give 1 + 0 + 2 = 3.
    const qsizetype active = (c->first() != AttendanceRules::kAll) + (c->second() != AttendanceRules::kAll)
                             + c->chipKeys().size();
    m_filtersToggle->setActiveCount(active);

    QTableView *table = m_list->view();
    // Columns 2 and 3 are hidden and shown as a pair, and hiding them leaves the status column's
    // index as it was.
    table->setColumnHidden(2, !c->showsGroupColumns());
    table->setColumnHidden(3, !c->showsGroupColumns());
    // Rows are made only as they come into view: "All" is a whole school.
    const QList<AttendancePerson> rows = c->visibleRows();
    // The rows and statuses are captured by value, because the model may ask for a window after
    // the controller has moved on. The range is cut to the list: with 10 rows, offset 8 and limit
    // 5 give rows 8 and 9. A person without a status gets an empty one.
    const auto window = [rows, statuses = c->statuses()](int offset, int limit) {
        RowWindowModel::Window w;
        const int end = std::min(int(rows.size()), offset + limit);
        for (int i = std::max(0, offset); i < end; ++i) {
            const AttendancePerson &p = rows.at(i);
            w.rows << QVariantMap{{u"id"_s, p.id}, {u"cells"_s, p.listCells}, {u"status"_s, statuses.value(p.id)}};
        }
        return w;
    };
    // A page of limited size is built whole. Without a limit the model gets the total count and a
    // first window, and asks for further ones as needed; the rows are already in memory, so the
    // future it receives is finished at once.
    if (c->rowsPerPage() > 0)
        m_model->showRows(window(0, int(rows.size())));
    else
        m_model->showWindowed(
            int(rows.size()), [window](int offset, int limit) { return QtFuture::makeReadyFuture(window(offset, limit)); },
            window(0, RowWindowModel::kWindowRows));
    // Loading is tested first, so an empty list that is still being read isn't reported as having
    // no records.
    m_list->setState(c->isLoading() ? DataListComponent::State::Loading
                                    : rows.isEmpty() ? DataListComponent::State::Empty
                                                     : DataListComponent::State::Rows);
    // The total is the number of people in the whole list, not of the rows on this page. Page
    // indexes start at 0: with 3 pages, index 0 allows only next, index 1 both, and index 2 only
    // previous.
    m_list->setPaging(c->firstShown(), c->lastShown(), c->people().size(), c->pageIndex(), c->pageCount(),
                      c->pageIndex() >= 1, c->pageIndex() < c->pageCount() - 1);
}

void AttendanceListScreen::openBulkDialog()
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"bulkDialog"_s);
    // Each opening makes a new dialog, so it has to delete itself on closing or they would pile up
    // under the page.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Bulk Attendance Action"_s);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QLabel(u"Bulk Attendance Action"_s, dialog);
    title->setObjectName(u"markTitle"_s);
    layout->addWidget(title);
    // Captures by reference, which holds because it is only called while this function runs; the
    // click connection inside keeps just the button and dialog pointers.
    const auto entry = [&](const QString &name, IconFont::Icon icon, const QColor &color, const QString &text,
                           const QString &subtitle) {
        auto *button = new QPushButton(IconFont::icon(icon, 18, color), text + u"\n"_s + subtitle, dialog);
        button->setObjectName(name);
        button->setStyleSheet(u"QPushButton { text-align: left; padding: 10px 14px; border: none; }"
                              "QPushButton:hover { background: #f1f5f4; }"_s);
        connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
        layout->addWidget(button);
    };
    entry(u"downloadListEntry"_s, kDownloadIcon, QColor(0x19, 0x76, 0xD2), u"Download Student List (CSV)"_s,
          u"Get Excel-ready list for manual marking"_s);
    auto *line = new QFrame(dialog);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    entry(u"uploadMarkedEntry"_s, kUploadIcon, QColor(0x2D, 0x6A, 0x4F), u"Upload Marked Attendance"_s,
          u"Select your filled CSV file"_s);
    // open() returns at once instead of waiting for an answer, so the load below starts while the
    // dialog is still showing.
    dialog->open();
    m_controller->load();
}

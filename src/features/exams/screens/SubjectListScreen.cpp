/*
 * Builds a two-tab subject page and keeps its library table in step with a SubjectListController.
 * Search, paging and page size changes go from the widgets to the controller, and its changed
 * signal brings control back to refresh(), which redraws the badge, the paging bar and the table
 * from what the controller holds. Adding and editing go through a modal, deleting through a
 * question and an awaited call whose failure is shown in the message bar. The constructor has to
 * create the controller, the badge and the list before refresh() first runs.
 */
#include "features/exams/screens/SubjectListScreen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "features/exams/controllers/SubjectListController.h"
#include "features/exams/screens/AddSubjectModal.h"
#include "features/exams/screens/ClassSubjectSetupScreen.h"
#include "features/exams/utils/SubjectExport.h"
#include "features/exams/utils/SubjectLibraryRules.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
// Raw glyph codes cast to the enum type, so that the icon functions accept them like the named
// icons.
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
} // namespace

SubjectListScreen::SubjectListScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    // Buttons as tall as the fields beside them, not the theme's full height.
    StudentScreenStyle::stylePage(this, u"subjectListScreen"_s, u" QPushButton { min-height: 0px; min-width: 0px; }"_s);
    // Created before the widgets because the connections below use m_controller as sender or
    // receiver. As a child of the screen it is destroyed with it.
    m_controller = new SubjectListController(db, this);

    auto *column = new QVBoxLayout(this);
    // Slim margins and gaps: a short window still shows a page of subjects.
    column->setContentsMargins(24, 10, 24, 8);
    column->setSpacing(8);
    column->addLayout(StudentScreenStyle::pageHeading(u"Subject Management"_s,
                                                      u"Configure the master library and assign to specific classes"_s));
    // Widgets made here without a parent get one when they are added to a layout or a tab, so none
    // is deleted by hand.
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(u"subjectTabs"_s);

    auto *library = new QWidget;
    auto *lib = new QVBoxLayout(library);
    lib->setContentsMargins(0, 8, 0, 0);
    lib->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(u"Subject List"_s);
    title->setStyleSheet(u"font-weight: bold; font-size: 15px;"_s);
    titleRow->addWidget(title);
    m_total = new QLabel;
    m_total->setObjectName(u"subjectTotalBadge"_s);
    m_total->setStyleSheet(u"QLabel { background: #e3f2fd; color: #1565c0; border-radius: 8px; padding: 1px 8px; font-size: 11px; }"_s);
    titleRow->addWidget(m_total);
    titleRow->addStretch();
    lib->addLayout(titleRow);

    m_list = new DataListComponent;
    m_list->setCompact(true);
    QLineEdit *search = m_list->searchField();
    search->setObjectName(u"subjectSearchField"_s);
    search->setPlaceholderText(u"Search subjects..."_s);
    search->setToolTip(u"Search Library"_s);
    search->addAction(IconFont::icon(IconFont::Icon::Search, 14, QColor(0x9a, 0xa5, 0xb1)), QLineEdit::LeadingPosition);
    connect(search, &QLineEdit::textChanged, m_controller, &SubjectListController::onSearchChanged);
    auto *add = new QPushButton(IconFont::icon(kPlusIcon, 14, Qt::white), u"New"_s);
    add->setObjectName(u"newSubjectButton"_s);
    add->setProperty("primary", true);
    connect(add, &QPushButton::clicked, this, [this] { openSubject(std::nullopt); });
    m_list->addBarWidget(add);
    m_list->exportBar()->setObjectName(u"subjectExportBar"_s);
    // The library is one query's answer: the current and the full export are the same rows.
    m_list->setExportSource(u"Subject_Library"_s, SubjectExport::libraryHeaders(),
                            [this](bool) { return SubjectExport::libraryRows(m_controller->subjects()); });
    QTableWidget *table = m_list->table();
    table->setObjectName(u"subjectTable"_s);
    // The column order is a contract with refresh(), which fills columns 0 to 3 with items and
    // puts the buttons in column 4. The widths below use the same indexes.
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({u"SL"_s, u"Code"_s, u"Name"_s, u"Credits"_s, u"Action"_s});
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The tint of every second row is the page's own.
    table->setAlternatingRowColors(false);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    // Column 2, the name, gets no width here; it is handed to stretchWithFloor() with 200 instead.
    header->resizeSection(0, 50);
    header->resizeSection(1, 140);
    header->resizeSection(3, 80);
    header->resizeSection(4, 90);
    TableSizing::fitHeaders(header);
    TableSizing::stretchWithFloor(table, {2}, 200);
    // A first set of choices for zero subjects. Each refresh() replaces it with the controller's
    // own.
    m_list->setRowsPerPageChoices(SubjectLibraryRules::pageSizeChoices(0), u"Rows per page:"_s);
    connect(m_list, &DataListComponent::rowsPerPageChanged, m_controller, &SubjectListController::setRowsPerPage);
    // The target is worked out from the controller's page at the time of the click: from page 3,
    // previous asks for 2 and next for 4.
    connect(m_list, &DataListComponent::previousPageRequested, m_controller,
            [this] { m_controller->setPage(m_controller->page() - 1); });
    connect(m_list, &DataListComponent::nextPageRequested, m_controller,
            [this] { m_controller->setPage(m_controller->page() + 1); });
    lib->addWidget(m_list, 1);
    m_tabs->addTab(library, IconFont::icon(IconFont::Icon::Book, 14, kPrimary), u"Library"_s);

    m_assignments = new ClassSubjectSetupScreen(db);
    m_tabs->addTab(m_assignments, IconFont::icon(IconFont::Icon::Documents, 14, kPrimary), u"Assignments"_s);
    column->addWidget(m_tabs, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    connect(m_controller, &SubjectListController::changed, this, &SubjectListScreen::refresh);
    // The zero timer starts the first load from the event loop, after the constructor has
    // returned, so the creator can still connect to the controller. With this as context, the call
    // is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { m_controller->refreshList(); });
    // Draws the controller's state at once, so the badge and paging bar are filled before the load
    // has run.
    refresh();
}

void SubjectListScreen::refresh()
{
    // Counts the subjects() list, not the page: the badge and the paging bar need the total, while
    // the table below gets pageSubjects() only.
    const int count = int(m_controller->subjects().size());
    m_total->setText(QString::number(count) + u" Total"_s);
    // The choices go in before the chosen value, so that the value is applied to the new set.
    m_list->setRowsPerPageChoices(m_controller->rowsPerPageChoices(), u"Rows per page:"_s);
    m_list->setRowsPerPage(m_controller->rowsPerPage());
    m_list->setPaging(m_controller->pageFirstRow(), m_controller->pageLastRow(), count, m_controller->page(),
                      m_controller->pageCount(), m_controller->hasPrevious(), m_controller->hasNext());
    // Loading is tested before the count, so a first load with nothing yet does not show as an
    // empty library.
    m_list->setState(m_controller->isLoading() ? DataListComponent::State::Loading
                         : count == 0         ? DataListComponent::State::Empty
                                              : DataListComponent::State::Rows);

    QTableWidget *table = m_list->table();
    const QList<QVariantMap> rows = m_controller->pageSubjects();
    // One line per subject, in the order code, name, credits. The loop pairs cells.at(i) with
    // rows.at(i), so both must keep the same order and length.
    const QList<QStringList> cells = SubjectExport::libraryRows(rows);
    // Turns the 1-based first row into an offset: a page starting at row 11 gives 10, and its
    // lines are numbered 11, 12 and so on. The max keeps an empty page, with first row 0, from
    // going to -1.
    const int first = std::max(0, m_controller->pageFirstRow() - 1);
    // Shrinking removes surplus rows with their contents; in the rows that stay, setItem() and
    // setCellWidget() replace and delete the old ones.
    table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows.at(i);
        const QStringList &line = cells.at(i);
        auto *sl = new QTableWidgetItem(QString::number(first + i + 1));
        auto *code = new QTableWidgetItem(line.at(0));
        QFont bold = code->font();
        bold.setBold(true);
        code->setFont(bold);
        code->setForeground(QColor(0x15, 0x65, 0xc0));
        auto *credits = new QTableWidgetItem(line.at(2));
        credits->setTextAlignment(Qt::AlignCenter);
        table->setItem(i, 0, sl);
        table->setItem(i, 1, code);
        table->setItem(i, 2, new QTableWidgetItem(line.at(1)));
        table->setItem(i, 3, credits);
        // The tint follows the position in the whole list, not on the page: with an offset of 5,
        // the first line drawn is already tinted. The inner loop stops before column 4, which has
        // a widget and no item to colour.
        if ((first + i) % 2 == 1) {
            for (int c = 0; c < 4; ++c)
                table->item(i, c)->setBackground(QColor(0x15, 0x65, 0xc0, 8));
        }
        QToolButton *edit = StudentScreenStyle::iconButton(u"editSubjectButton"_s, IconFont::Icon::Pencil, kPrimary, u"Edit"_s);
        // The row is captured by value, because the local list is gone by the time of the click.
        // The modal therefore gets the subject as it was drawn.
        connect(edit, &QToolButton::clicked, this, [this, row] { openSubject(row); });
        QToolButton *remove = StudentScreenStyle::iconButton(u"deleteSubjectButton"_s, kTrashIcon, kRed, u"Delete"_s);
        const QString id = row.value(u"id"_s).toString();
        const QString name = row.value(u"name"_s).toString();
        connect(remove, &QToolButton::clicked, this, [this, id, name] { confirmDelete(id, name); });
        // The buttons have the same object name in each line; this property tells which subject a
        // button belongs to.
        edit->setProperty("subjectName", name);
        remove->setProperty("subjectName", name);
        table->setCellWidget(i, 4, StudentScreenStyle::actionCell({edit, remove}));
    }
}

void SubjectListScreen::openSubject(const std::optional<QVariantMap> &subject)
{
    // No value means a new subject, a row means an edit. The list is read again only when the
    // modal reports success.
    if (AddSubjectModal::show(m_controller, this, subject))
        m_controller->refreshList();
}

void SubjectListScreen::confirmDelete(const QString &id, const QString &name)
{
    const auto answer = MessageBoxes::confirm(this, u"Delete "_s + name + u"?"_s,
                                              u"Removing this from the library will affect future setups."_s, u"Delete"_s,
                                              u"Cancel"_s);
    // Anything but Yes, including a dismissed question, leaves the subject alone.
    if (answer != QMessageBox::Yes)
        return;
    // Success does nothing here: the table is redrawn only when the controller emits changed. The
    // message bar is used for failure alone.
    await(
        m_controller->deleteSubject(id), [] {},
        [this](const std::exception_ptr &error) { m_messages->showError(u"Error deleting: "_s + errorText(error)); }, this);
}

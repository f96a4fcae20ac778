/*
 * Shows the family list with its search, paging and row actions, and beside it the profile and
 * linked students of the chosen family. The controller owns the rows; its changed signal leads to
 * refresh, which redraws the table, state and footer from its getters. The side panels depend on
 * the screen's own state instead: m_selected, m_linked and m_loadingStudents are set first and
 * showPanels then rebuilds both panels from them. Database work runs on the worker, and its
 * results come back only while the screen lives. Deleting and importing end in a new load, so the
 * table shows what is stored.
 */
#include "features/parents/screens/ParentListScreen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "component/BarFlowLayout.h"
#include "component/DataListComponent.h"
#include "component/DataImportComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/backup/UnifiedBackupHelper.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "core/theme/IconFont.h"
#include "core/utils/CsvCodec.h"
#include "core/utils/ImportTemplates.h"
#include "core/utils/WhileAlive.h"
#include "features/parents/controllers/ParentListController.h"
#include "features/parents/data/ParentRepository.h"
#include "features/parents/utils/ParentImportHelper.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);
constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);
constexpr auto kUserPlusIcon = static_cast<IconFont::Icon>(0xf234);

// Only a null string becomes a dash. Text stored as empty stays blank.
QString dash(const QString &v)
{
    return v.isNull() ? u"-"_s : v;
}

// Builds a white card with icon, title, optional close button and rule. It returns the frame
// without a parent, so the caller must add it to a layout or widget; body receives the inner
// layout that the caller fills and clears. The close button exists only when a pointer for it is
// passed, and connecting it is left to the caller.
QFrame *panel(const QString &objectName, IconFont::Icon icon, const QString &title, QVBoxLayout **body,
              QToolButton **close = nullptr)
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    // The selector names this one object. A plain QFrame rule would also reach the labels and the
    // line inside, since they are frames too, and give each a border.
    frame->setStyleSheet(u"QFrame#%1 { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 10px; }"_s.arg(objectName));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 16);
    auto *head = new QHBoxLayout;
    auto *glyph = new QLabel;
    glyph->setPixmap(IconFont::pixmap(icon, 16, kPrimary));
    head->addWidget(glyph);
    auto *label = new QLabel(title);
    label->setStyleSheet(u"font-weight: 700; color: #1b4332;"_s);
    // The stretch of 1 makes the title take the free width and pushes the close button to the
    // right edge.
    head->addWidget(label, 1);
    if (close) {
        *close = StudentScreenStyle::iconButton(objectName + u"Close"_s, kCloseIcon, kGrey, u"Close"_s);
        head->addWidget(*close);
    }
    layout->addLayout(head);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: #e3e8ee;"_s);
    layout->addWidget(line);
    *body = new QVBoxLayout;
    // The body is a layout of its own, so clearing it leaves the title and the rule standing.
    layout->addLayout(*body);
    // Takes up the spare height, so short content stays at the top.
    layout->addStretch();
    return frame;
}

// Empties a layout, nested layouts included, but keeps the layout itself for refilling.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Removal waits for the event loop, so a widget that is still handling its own click is
        // not destroyed under it.
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *child = item->layout())
            clearLayout(child);
        // takeAt hands the item over to the caller. For a nested layout the item is the layout
        // itself, so this frees it after its content was cleared.
        delete item;
    }
}
}

// Builds the page from top to bottom, connects it to the controller and starts the first load. The
// three callbacks may be empty; each is tested before it is called.
ParentListScreen::ParentListScreen(std::function<void()> onRegister, std::function<void(const ParentModel &)> onEdit,
                                   std::function<void(const QString &, const QString &, const QString &)> onNavigateToStudent,
                                   QWidget *parent)
    : QWidget(parent), m_onRegister(std::move(onRegister)), m_onEdit(std::move(onEdit)),
      m_onNavigateToStudent(std::move(onNavigateToStudent))
{
    setObjectName(u"parentListScreen"_s);
    setStyleSheet(StudentScreenStyle::pageStyle());
    // Made before the widgets, since the connections below need it. As a child of the screen it
    // goes away with it.
    m_controller = new ParentListController(DatabaseHelper::instance(), this);

    auto *column = new QVBoxLayout(this);
    // Slim margins and rows: a short window still shows a page of families.
    column->setContentsMargins(24, 10, 24, 8);
    column->setSpacing(8);

    // Header
    BarFlowLayout *header = StudentScreenStyle::headingBar(
        StudentScreenStyle::pageHeading(u"Parental Management"_s, u"Manage guardian details and student-parent links"_s));
    // Three callbacks serve the import: one offers the template, one parses the chosen file and
    // one stores the parsed rows.
    auto *import = new DataImportComponent(
        u"Bulk Import"_s,
        [this] {
            // Failing to save or open the template shows in the message bar. The bar is created
            // further down, but this runs only on a click, when the page is complete.
            try {
                ImportTemplates::saveAndOpen(ParentImportHelper::kTemplateFileName, ParentImportHelper::generateTemplate());
            } catch (const AppError &e) {
                m_messages->showError(e.message());
            }
        },
        std::function<QFuture<QList<CsvRecord>>(const QString &)>([](const QString &path) {
            // Parsing runs on a pool thread, so a large file does not hold up the window. The path
            // is captured by value because the call returns before the parsing ends.
            return QtConcurrent::run([path] { return ParentImportHelper::parseParentCsv(path); });
        }),
        std::function<QFuture<ImportResult>(const QList<CsvRecord> &)>([this](const QList<CsvRecord> &rows) { return importRows(rows); }));
    import->setObjectName(u"importButton"_s);
    header->addWidget(import);
    auto *registerButton = new QPushButton(IconFont::icon(kUserPlusIcon, 16, Qt::white), u"Register Parent"_s);
    registerButton->setObjectName(u"registerButton"_s);
    registerButton->setProperty("primary", true);
    StudentScreenStyle::fitToRow(registerButton);
    connect(registerButton, &QPushButton::clicked, this, [this] {
        if (m_onRegister)
            m_onRegister();
    });
    header->addWidget(registerButton);
    column->addWidget(header->parentWidget());

    m_list = new DataListComponent;
    m_list->setCompact(true);
    m_search = m_list->searchField();
    m_search->setPlaceholderText(u"Search Name or Phone..."_s);
    m_search->setFixedWidth(280);
    // Each edit starts a search at once; the controller sees to it that only the latest result is
    // shown.
    connect(m_search, &QLineEdit::textChanged, m_controller, &ParentListController::setSearchText);
    // Export rows are made from the controller's rows only when an export is asked for.
    m_list->setExportSource(u"Parent_Report"_s, ParentExportHelper::fullHeaders(), [this](bool all) {
        return ParentExportHelper::mapParentData(all ? m_controller->allParents()
                                                     : m_controller->filteredParents().toList());
    });
    m_list->emptyLabel()->setText(u"No parents found."_s);

    m_table = m_list->table();
    m_table->setObjectName(u"parentTable"_s);
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({u"Father's Name"_s, u"Phone"_s, u"Actions"_s});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The action column keeps its fixed width for the three buttons, while the name and the phone
    // share the rest.
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
    m_table->setColumnWidth(2, 130);
    m_table->horizontalHeader()->setFixedHeight(40);
    m_table->setAlternatingRowColors(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->setStyleSheet(u"QTableWidget::item:selected { background: rgba(45, 106, 79, 26); color: #1f2933; }"_s);
    // fillTable puts pageRows into the table in order, so the table's row number is the index into
    // the same list.
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int) {
        const QList<ParentModel> rows = m_controller->pageRows();
        // Guards against a row number that no longer exists in the controller's current page.
        if (row >= 0 && row < rows.size())
            select(rows.at(row));
    });

    QToolButton *close = nullptr;
    m_profilePanel = panel(u"profilePanel"_s, IconFont::Icon::IdCard, u"Parent Profile"_s, &m_profileBody, &close);
    connect(close, &QToolButton::clicked, this, &ParentListScreen::closePanels);
    m_studentsPanel = panel(u"studentsPanel"_s, IconFont::Icon::School, u"Linked Students"_s, &m_studentsBody);
    m_list->addSidePanel(m_profilePanel, 3);
    m_list->addSidePanel(m_studentsPanel, 3);
    // Both stay hidden until a family is chosen; showPanels decides from then on.
    m_profilePanel->hide();
    m_studentsPanel->hide();

    m_list->footerLabel()->setObjectName(u"footerLabel"_s);
    m_list->pageLabel()->setObjectName(u"pageLabel"_s);
    m_list->setRowsPerPageChoices({15, 30, 50}, u"Rows:"_s);
    connect(m_list, &DataListComponent::rowsPerPageChanged, m_controller, &ParentListController::setRowsPerPage);
    connect(m_list, &DataListComponent::previousPageRequested, m_controller, &ParentListController::previousPage);
    connect(m_list, &DataListComponent::nextPageRequested, m_controller, &ParentListController::nextPage);
    column->addWidget(m_list, 1);

    m_messages = new MessageBar;
    column->addWidget(m_messages);

    // Connected before load, which emits changed at once through setLoading. refresh then uses the
    // list, the table and the message bar, so all of them must exist by this point.
    connect(m_controller, &ParentListController::changed, this, &ParentListScreen::refresh);
    m_controller->load();
    refresh();
}

// Redraws the list from the controller's getters. It runs on each changed signal, so it must not
// itself set anything in the controller that emits changed.
void ParentListScreen::refresh()
{
    const qsizetype total = m_controller->filteredParents().size();
    if (!m_controller->loadError().isEmpty())
        m_messages->showError(m_controller->loadError());
    // Loading is tested before the empty case, so the first load does not claim that no parents
    // were found.
    if (m_controller->isLoading())
        m_list->setState(DataListComponent::State::Loading);
    else if (total == 0)
        m_list->setState(DataListComponent::State::Empty);
    else
        m_list->setState(DataListComponent::State::Rows);
    fillTable();
    m_list->setPaging(m_controller->firstRow(), m_controller->lastRow(), total, m_controller->currentPage(), 0,
                      m_controller->canGoPrevious(), m_controller->canGoNext());
}

// Rebuilds the visible page: two text cells and a cell with buttons per family. It also runs when
// the selection changes, because the shading is part of the cells.
void ParentListScreen::fillTable()
{
    const QList<ParentModel> rows = m_controller->pageRows();
    const bool canDelete = m_controller->canDelete();
    // Drops surplus rows when the new page is shorter. The items and widgets set below take the
    // place of the old ones, which the table owns and removes.
    m_table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const ParentModel &p = rows.at(i);
        auto *name = new QTableWidgetItem(dash(p.fatherName));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        m_table->setItem(i, 0, name);
        m_table->setItem(i, 1, new QTableWidgetItem(p.phone));
        // Compared by id because m_selected is a copy; after a reload the same family is a
        // different object with perhaps other values.
        const bool selected = m_selected && m_selected->id == p.id;
        // The chosen row gets the stronger tint with alpha 26, other odd rows a faint one with
        // alpha 4, and even rows plain white.
        const QColor shade = selected ? QColor(0x2D, 0x6A, 0x4F, 26) : (i % 2 ? QColor(0x2D, 0x6A, 0x4F, 4) : QColor(Qt::white));
        // Only columns 0 and 1 hold items. Column 2 has a cell widget and no item, so going on to
        // 2 would dereference a null pointer.
        for (int c = 0; c < 2; ++c)
            m_table->item(i, c)->setBackground(shade);

        auto *view = StudentScreenStyle::iconButton(u"viewButton"_s, IconFont::Icon::Eye, kPrimary, u"View"_s);
        // The family is captured by value, as the rows list ends with this method while the button
        // lives on.
        connect(view, &QToolButton::clicked, this, [this, p] { select(p); });
        auto *edit = StudentScreenStyle::iconButton(u"editButton"_s, IconFont::Icon::Pencil, kOrange, u"Edit"_s);
        connect(edit, &QToolButton::clicked, this, [this, p] {
            if (m_onEdit)
                m_onEdit(p);
        });
        // The permission is fixed when the row is drawn; confirmDelete asks the controller again
        // at the click.
        auto *remove = StudentScreenStyle::permittedButton(u"deleteButton"_s, kTrashIcon, kRed, u"Delete Record"_s,
                                                           canDelete, u"Access Denied: You do not have permission"_s);
        connect(remove, &QToolButton::clicked, this, [this, p] { confirmDelete(p); });
        m_table->setCellWidget(i, 2, StudentScreenStyle::actionCell({view, edit, remove}));
    }
}

// Opens the panels at once with the profile and a busy bar, then fills in the students when the
// worker has read them.
void ParentListScreen::select(const ParentModel &parent)
{
    m_selected = parent;
    m_loadingStudents = true;
    // Otherwise the students of the family chosen before could appear under the new one.
    m_linked.clear();
    showPanels();
    fillTable();
    const QString id = parent.id;
    onUi(DatabaseHelper::instance()
        .run([id](SqlConnection &c) { return StudentRepository(c, RecordConventions::kSchoolKey).getStudentsByParentId(id); }))
        .then(whileAlive(this, [this, id](const QList<StudentModel> &students) {
            // The answer may come late. If A is chosen and then B, the answer for A finds B's id
            // in m_selected and is dropped; after closing, m_selected is empty and it is dropped
            // as well.
            if (!m_selected || m_selected->id != id)
                return;
            m_linked = students;
            m_loadingStudents = false;
            showPanels();
        }))
        .onFailed(whileAlive(this, [this] {
            m_linked.clear();
            m_loadingStudents = false;
            showPanels();
        }));
}

// Rebuilds both panels from the screen's state, so callers set m_selected, m_linked and
// m_loadingStudents before calling it. Without a selection the panels are hidden and left empty.
void ParentListScreen::showPanels()
{
    const bool open = m_selected.has_value();
    m_profilePanel->setVisible(open);
    m_studentsPanel->setVisible(open);
    clearLayout(m_profileBody);
    clearLayout(m_studentsBody);
    if (!open)
        return;
    const ParentModel &p = *m_selected;
    const QList<QPair<QString, QString>> items = {
        {u"Father Name"_s, p.fatherName}, {u"Mother Name"_s, p.motherName},       {u"Guardian Name"_s, p.guardianName},
        {u"Contact Phone"_s, p.phone},    {u"Email Address"_s, p.email},          {u"Residential Address"_s, p.address}};
    // Missing values keep their caption and show a dash, so the profile has the same six entries
    // for each family.
    for (const auto &[label, value] : items) {
        auto *caption = new QLabel(label);
        caption->setStyleSheet(u"color: #8a96a3; font-size: 11px;"_s);
        auto *text = new QLabel(dash(value));
        text->setObjectName(u"profileValue"_s);
        text->setWordWrap(true);
        text->setStyleSheet(u"font-weight: 600;"_s);
        m_profileBody->addWidget(caption);
        m_profileBody->addWidget(text);
    }

    if (m_loadingStudents) {
        auto *busy = new QProgressBar;
        // Equal minimum and maximum make the bar run without showing a percentage, since the
        // length of the read is unknown.
        busy->setRange(0, 0);
        m_studentsBody->addWidget(busy);
        return;
    }
    // Reached only once loading is over, so an empty list here is not mistaken for one still being
    // read.
    if (m_linked.isEmpty()) {
        auto *none = new QLabel(u"No linked students"_s);
        none->setObjectName(u"noLinkedStudents"_s);
        none->setProperty("muted", true);
        m_studentsBody->addWidget(none);
        return;
    }
    for (const StudentModel &s : m_linked) {
        auto *row = new QPushButton;
        row->setObjectName(u"linkedStudent"_s);
        row->setStyleSheet(u"QPushButton { text-align: left; border: none; border-bottom: 1px solid #e3e8ee; "
                           "border-radius: 0; padding: 8px 4px; }"_s);
        // The four values go in through one arg call, which replaces all places in a single pass.
        // With chained calls a "%3" inside a name would be taken for a place to fill.
        row->setText(u"%1 %2\nRoll: %3 | Class: %4   ›"_s.arg(s.firstName, s.lastName, s.rollNo.value_or(QString()),
                                                            s.grade.value_or(QString())));
        // Each button keeps its own copy of the student, because m_linked may be replaced while
        // the button is still there.
        connect(row, &QPushButton::clicked, this, [this, s] {
            if (m_onNavigateToStudent)
                m_onNavigateToStudent(s.rollNo.value_or(QString()), s.grade.value_or(QString()),
                                      s.section.value_or(QString()));
        });
        m_studentsBody->addWidget(row);
    }
}

void ParentListScreen::closePanels()
{
    // Clearing the selection also makes a student read still under way drop its answer.
    m_selected.reset();
    m_linked.clear();
    showPanels();
    // Takes the selection's shade off the row.
    fillTable();
}

// Deletes a family after checking the right and asking the user. The work runs on the database
// worker, and the list is read again afterwards rather than edited in place.
void ParentListScreen::confirmDelete(const ParentModel &parent)
{
    // Checked here as well as on the button, so the refusal holds whatever state the button was
    // drawn in.
    if (!m_controller->canDelete()) {
        m_messages->showError(u"Access Denied: You do not have permission to delete records."_s, 4000);
        return;
    }
    const auto answer = MessageBoxes::confirm(
        this, u"Delete Parent"_s,
        u"Are you sure you want to remove "_s + parent.fatherName
            + u"? This will not delete the students, but they will become unlinked."_s,
        u"Delete"_s);
    // Any answer other than Yes, closing the box included, leaves the family as it is.
    if (answer != QMessageBox::Yes)
        return;
    // The job outlives this call, so it gets its own copy of the id and not the reference.
    const QString id = parent.id;
    onUi(DatabaseHelper::instance()
        .run([id](SqlConnection &c) { return ParentRepository(c).deleteParent(id); }))
        .then(whileAlive(this, [this](int) {
            if (m_selected && !m_controller->allParents().isEmpty())
                closePanels();
            m_controller->load();
        }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            m_messages->showError(QString::fromUtf8(e.what()));
        }));
}

// Stores the parsed rows and returns a future for the import component. The future ends with the
// counts, or with an AppError whose text is also shown in the message bar.
QFuture<ImportResult> ParentListScreen::importRows(const QList<CsvRecord> &rows)
{
    // Nothing to store: the caller gets zero counts at once, with no backup and no reload.
    if (rows.isEmpty())
        return QtFuture::makeReadyFuture(ImportResult{});
    // Shows the list as busy during the import. Both outcomes below must end this state, one
    // through load and the other directly.
    m_controller->setLoading(true);
    const QString base = StudentMediaService::baseDataFolder();
    // QPromise can only be moved, but the success and the failure handler both need it, so they
    // share it through a pointer.
    auto promise = std::make_shared<QPromise<ImportResult>>();
    // The promise must be started before a result or an exception is put into it.
    promise->start();
    onUi(DatabaseHelper::instance()
        .run([rows, base](SqlConnection &c) {
            // The snapshot goes first, so the families as they were can be
            // restored; it is made here, on the worker, from the stored rows.
            QList<QStringList> snapshot{ParentExportHelper::fullHeaders()};
            // Read before processImport changes anything and in the same job, so the backup holds
            // the families as they were. The header row is already in the list and stays first.
            snapshot += ParentExportHelper::mapParentData(ParentRepository(c).getAllParents());
            UnifiedBackupHelper::createAutomaticBackup(u"parents"_s, CsvCodec::registryText(snapshot), base);
            return ParentImportHelper::processImport(c, rows);
        }))
        .then(whileAlive(this, [this, promise](const ImportResult &result) {
            m_controller->load();
            // An import that stored nothing counts as failed. With 0 added and 3 skipped the
            // message gives the reasons for skipping; with 0 added and 2 updated it is a success.
            if (result.added + result.updated == 0) {
                const QString error = result.skipped > 0
                    ? u"No family was imported: "_s + result.skippedSummary()
                    : u"No family was imported: no row has a \"Parent Phone*\" value."_s;
                m_messages->showError(u"Import failed: "_s + error);
                // The caller waits on the future and not on the message bar, so the failure has to
                // reach it this way too.
                promise->setException(std::make_exception_ptr(AppError(error)));
            } else {
                m_messages->showSuccess(u"Import Complete: %1 new, %2 updated. Backup created."_s.arg(result.added).arg(result.updated));
                promise->addResult(result);
            }
            promise->finish();
        }))
        .onFailed(whileAlive(this, [this, promise](const std::exception &e) {
            const QString error = QString::fromUtf8(e.what());
            m_messages->showError(u"Import failed: "_s + error);
            // No load was started on this path, so the busy state has to be ended by hand.
            m_controller->setLoading(false);
            promise->setException(std::make_exception_ptr(AppError(error)));
            promise->finish();
        }));
    return promise->future();
}

/*
 * Shows the school's students as a filtered, paged table with actions for viewing, editing, status
 * changes, deletion, import and export. StudentListController holds the rows, filters and page;
 * widgets pass the user's input to it, and its changed signal brings control back to rebuild(),
 * which redraws filters, table and paging from the controller's state. Access rights arrive
 * separately and later, and trigger the same rebuild. Table cells are kept from page to page, so
 * row buttons and photo labels must find out at the time of use which student they stand for.
 */
#include "features/students/screens/StudentListScreen.h"

#include <tuple>

#include <QComboBox>
#include <QHash>
#include <QtConcurrent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/TableSizing.h"
#include "component/DataImportComponent.h"
#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/database/DatabaseHelper.h"
#include "core/media/StudentMediaService.h"
#include "core/utils/AppError.h"
#include "core/utils/AppRoot.h"
#include "core/utils/WhileAlive.h"
#include "core/theme/IconFont.h"
#include "features/auth/data/AuthService.h"
#include "features/students/controllers/StudentListController.h"
#include "features/students/screens/StudentProfileDialog.h"
#include "features/students/screens/StudentScreenStyle.h"
#include "features/students/screens/StudentStatusDialog.h"
#include "features/students/utils/StudentExportHelper.h"
#include "features/students/utils/StudentImportHelper.h"

using namespace Qt::StringLiterals;

constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);
constexpr auto kDotCircleIcon = static_cast<IconFont::Icon>(0xf192);
constexpr auto kCircleOutlineIcon = static_cast<IconFont::Icon>(0xf10c);
constexpr auto kExchangeIcon = static_cast<IconFont::Icon>(0xf0ec);

namespace {

// A fixed list, unlike the grades, sections and batches, which the controller supplies: the status
// filter offers all five even when no loaded student has one of them.
const QStringList &statuses()
{
    static const QStringList names{u"active"_s, u"passed_out"_s, u"terminated"_s, u"left"_s, u"hold"_s};
    return names;
}

const QString kDenied = u"Access Denied: Missing Permission"_s;
// Which photo (and of which load) a row's picture label shows or waits for.
constexpr char kPhotoKey[] = "photoKey";

// The order is that of the header labels set in buildUi, which also sets the column count to 7; a
// new column needs all three changed together.
enum Column { PhotoColumn, RollColumn, NameColumn, ClassColumn, BatchColumn, PhoneColumn, ActionsColumn };

// Made once a kind: each of a page's sixty buttons shares its pictures,
// which go with the application, not after it at exit.
QHash<QString, QIcon> &actionIcons()
{
    static QHash<QString, QIcon> icons;
    // A static's initialiser runs once, so the clearing routine is registered a single time. The
    // routine calls actionIcons() again, but only when the application object is going down, long
    // after both statics are made.
    [[maybe_unused]] static const bool dropped = [] {
        qAddPostRoutine([] { actionIcons().clear(); });
        return true;
    }();
    return icons;
}

QToolButton *actionButton(const QString &objectName, IconFont::Icon glyph, const QString &tooltip, bool enabled,
                          const QString &colour)
{
    // The cache key is the object name alone: the glyph and colour of the first call under a name
    // hold for all later ones. A button with another look needs another name.
    QHash<QString, QIcon> &icons = actionIcons();
    auto found = icons.find(objectName);
    if (found == icons.end()) {
        QIcon icon(IconFont::pixmap(glyph, 15, QColor(colour)));
        // A grey picture of its own for the disabled state, so a refused action looks the same
        // whatever its colour.
        icon.addPixmap(IconFont::pixmap(glyph, 15, QColor(0xc3, 0xc9, 0xd1)), QIcon::Disabled);
        found = icons.insert(objectName, icon);
    }
    auto *b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(*found);
    b->setIconSize(QSize(15, 15));
    b->setToolTip(tooltip);
    b->setEnabled(enabled);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setFixedSize(30, 28);
    // The colour comes from the page's style sheet by this property: a style
    // sheet of its own on each of a page's sixty buttons cost most of a page turn.
    b->setProperty("tone", colour);
    return b;
}

// The row buttons' look, set once on the page.
QString actionButtonStyle()
{
    // The selector asks whether the tone property is there, not what it holds, so it leaves out
    // tool buttons without one, such as the photo toggle.
    return u"QToolButton[tone] { border-radius: 6px; }"
           "QToolButton[tone]:hover { background: #eef2f7; }"_s;
}

} // namespace

// Supplies the real sources of the user row and the photos and leaves the rest to the other
// constructor, which accepts any loaders. db is captured by reference and must outlive the page.
StudentListScreen::StudentListScreen(DatabaseHelper &db, std::function<void()> onRegister,
                                     std::function<void(const StudentModel &)> onEdit,
                                     const std::optional<QString> &initialSearch,
                                     const std::optional<QString> &initialGrade,
                                     const std::optional<QString> &initialSection, QWidget *parent)
    : StudentListScreen(
          db, std::move(onRegister), std::move(onEdit), initialSearch, initialGrade, initialSection,
          [&db] { return AuthService(AppRoot::instance().cloudClient(), db).getCurrentUser(); },
          [](const QString &name) {
              // A photo that cannot be had becomes an empty byte array, which showPhoto takes as a
              // sign to keep the avatar.
              return onUi(StudentMediaService::decryptImage(name)).then(
                  [](const std::optional<QByteArray> &bytes) { return bytes.value_or(QByteArray()); });
          },
          parent)
{
}

// The order of steps matters. The controller must exist before buildUi, which connects to it and
// reads its state; the widgets must exist before changed is connected, since rebuild() uses them;
// and init comes after the connections, so that what it signals is received.
StudentListScreen::StudentListScreen(DatabaseHelper &db, std::function<void()> onRegister,
                                     std::function<void(const StudentModel &)> onEdit,
                                     const std::optional<QString> &initialSearch,
                                     const std::optional<QString> &initialGrade,
                                     const std::optional<QString> &initialSection, UserLoader userLoader,
                                     PhotoLoader photoLoader, QWidget *parent)
    : QWidget(parent), m_onRegister(std::move(onRegister)), m_onEdit(std::move(onEdit)),
      m_photoLoader(std::move(photoLoader))
{
    setObjectName(u"studentListScreen"_s);
    m_controller = new StudentListController(db, this);
    buildUi();
    connect(m_controller, &StudentListController::changed, this, &StudentListScreen::rebuild);
    connect(m_controller, &StudentListController::searchTextReset, this, [this](const QString &text) {
        // setText does not emit textEdited, the signal buildUi listens to, so the reset does not
        // return to the controller as typing. Setting an equal text is avoided because it would
        // move the cursor.
        if (m_search->text() != text)
            m_search->setText(text);
    });
    connect(m_controller, &StudentListController::loadFailed, this,
            [this](const QString &message) { m_messageBar->showError(message); });
    m_controller->init(initialGrade, initialSearch, initialSection);

    // Until the user row arrives m_access counts as not loaded, and the actions that need a right
    // stay disabled. Without a loader they remain so.
    if (userLoader) {
        onUi(userLoader())
            .then(whileAlive(this, [this](const std::optional<QVariantMap> &row) {
                m_access = RegistryAccess::fromUserRow(row);
                rebuild();
            }))
            .onFailed(whileAlive(this, [this](const std::exception &) {
                // A failed read is treated like a user without a row, and the rebuild brings the
                // buttons in line with that.
                m_access = RegistryAccess::fromUserRow(std::nullopt);
                rebuild();
            }));
    }
}

// Builds the widgets once; what changes with data or rights is left to rebuild(), called at the
// end so that the page has a consistent state before the first load.
void StudentListScreen::buildUi()
{
    setStyleSheet(StudentScreenStyle::pageStyle() + actionButtonStyle());
    // One placeholder picture, made once and shared by the photo labels of all rows.
    m_avatar = StudentScreenStyle::personAvatar(36);
    auto *root = new QVBoxLayout(this);
    // Slim margins, folded filters and slimmer rows: a short window still
    // shows a page of students.
    root->setContentsMargins(24, 10, 24, 8);
    root->setSpacing(8);

    // The buttons move under the heading rather than cut their captions.
    BarFlowLayout *header = StudentScreenStyle::headingBar(
        StudentScreenStyle::pageHeading(u"Student Management"_s, u"View, filter, and manage your student database"_s));
    // rebuild() enables or disables this wrapper rather than the import button: a disabled parent
    // disables its children, and the button's own state is left alone.
    m_importSlot = new QWidget;
    m_importSlot->setObjectName(u"importSlot"_s);
    new QHBoxLayout(m_importSlot);
    m_importSlot->layout()->setContentsMargins(0, 0, 0, 0);
    auto *importButton = new DataImportComponent(
        u"Bulk Import"_s,
        std::function<void()>([this] {
            // An exception must not leave a handler that Qt's event loop calls, so a failed
            // template ends as a message.
            try {
                StudentExportHelper::saveAndOpenSheet(StudentImportHelper::generateTemplate());
            } catch (const std::exception &e) {
                m_messageBar->showError(QString::fromUtf8(e.what()));
            }
        }),
        std::function<QFuture<QList<CsvRecord>>(const QString &)>([](const QString &path) {
            // Parsing runs on a pool thread and keeps the page responsive. The path is copied into
            // the job, as the reference may be gone by the time it runs.
            return QtConcurrent::run([path] { return StudentImportHelper::parseUnifiedCsv(path); });
        }),
        std::function<QFuture<ImportResult>(const QList<CsvRecord> &)>(
            [this](const QList<CsvRecord> &rows) { return importRows(rows); }));
    importButton->setObjectName(u"importButton"_s);
    m_importSlot->layout()->addWidget(importButton);
    m_photoToggle = new QToolButton;
    m_photoToggle->setObjectName(u"photoToggle"_s);
    m_photoToggle->setCheckable(true);
    m_photoToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_photoToggle->setCursor(Qt::PointingHandCursor);
    // The click has already flipped the button's check mark; rebuildFilters sets it again from the
    // controller, whose value decides.
    connect(m_photoToggle, &QToolButton::clicked, m_controller, &StudentListController::togglePhotoVisibility);
    // With the page's actions, so the search bar keeps to one row.
    header->addWidget(m_photoToggle);
    header->addWidget(m_importSlot);
    m_registerButton = new QPushButton(u"+  Register Student"_s);
    m_registerButton->setObjectName(u"registerButton"_s);
    m_registerButton->setProperty("primary", true);
    m_registerButton->setCursor(Qt::PointingHandCursor);
    StudentScreenStyle::fitToRow(m_registerButton);
    connect(m_registerButton, &QPushButton::clicked, this, [this] {
        if (m_onRegister)
            m_onRegister();
    });
    header->addWidget(m_registerButton);
    root->addWidget(header->parentWidget());

    m_list = new DataListComponent;
    m_list->setCompact(true);
    m_list->foldFilters();
    m_search = m_list->searchField();
    m_search->setPlaceholderText(u"Search Name, Roll No..."_s);
    m_search->setMinimumWidth(170);
    connect(m_search, &QLineEdit::textEdited, m_controller, &StudentListController::setSearchQuery);
    // Each filter is handed a plain callable, not a member-function pointer:
    // GCC 12's vptr check miscompiles `(m_controller->*setter)(...)`.
    auto makeFilter = [&](const QString &name, auto setFilter) {
        QComboBox *box = m_list->addFilter(name);
        // activated comes from a choice by the user and not from setCurrentIndex, so bringing a
        // box in line with the controller does not set the filter again.
        connect(box, &QComboBox::activated, this, [box, setFilter](int index) {
            // The "All" entry carries no data and becomes nullopt, meaning no filter. An empty
            // text would be a filter value, so the two are kept apart.
            const QVariant value = box->itemData(index);
            setFilter(value.isNull() ? std::nullopt : std::optional<QString>(value.toString()));
        });
        return box;
    };
    // The lambdas below copy this pointer, so they do not depend on a local that ends with
    // buildUi.
    StudentListController *controller = m_controller;
    m_grade = makeFilter(u"gradeFilter"_s,
                         [controller](const std::optional<QString> &v) { controller->setGradeFilter(v); });
    m_section = makeFilter(u"sectionFilter"_s,
                           [controller](const std::optional<QString> &v) { controller->setSectionFilter(v); });
    m_batch = makeFilter(u"batchFilter"_s,
                         [controller](const std::optional<QString> &v) { controller->setBatchFilter(v); });
    m_status = makeFilter(u"statusFilter"_s,
                          [controller](const std::optional<QString> &v) { controller->setStatusFilter(v); });
    m_clearFilters = new QPushButton(IconFont::icon(kCloseIcon, 12, QColor(0x64, 0x74, 0x8b)), u"Clear"_s);
    m_clearFilters->setObjectName(u"clearFiltersButton"_s);
    m_clearFilters->setProperty("flat", true);
    connect(m_clearFilters, &QPushButton::clicked, m_controller, &StudentListController::resetFilters);
    m_list->addBarWidget(m_clearFilters);
    // Export rows are made from the controller's rows only when an export is asked for.
    m_list->setExportSource(u"Student_Report"_s, StudentExportHelper::fullHeaders(), [this](bool all) {
        // "All" exports the loaded students regardless of filters; otherwise the filtered ones go
        // out, from all pages and not just the one on show.
        return StudentExportHelper::mapStudentData(all ? m_controller->allStudents()
                                                       : m_controller->filteredStudents().toList());
    });

    m_table = m_list->table();
    m_table->setObjectName(u"studentTable"_s);
    m_table->setColumnCount(7);
    m_table->setHorizontalHeaderLabels(
        {u"Photo"_s, u"Roll"_s, u"Full Name"_s, u"Class/Sec"_s, u"Batch"_s, u"Guardian Phone"_s, u"Actions"_s});
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setShowGrid(false);
    // Room for the photo and no more.
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *h = m_table->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    // Narrow enough that the smallest window shows every column.
    m_table->setColumnWidth(PhotoColumn, 56);
    m_table->setColumnWidth(RollColumn, 60);
    m_table->setColumnWidth(ClassColumn, 90);
    m_table->setColumnWidth(BatchColumn, 70);
    m_table->setColumnWidth(PhoneColumn, 130);
    m_table->setColumnWidth(ActionsColumn, 136);
    TableSizing::fitHeaders(h);
    TableSizing::stretchWithFloor(m_table, {NameColumn}, 150);
    // Neither step checks its range here: rebuild() tells the list through setPaging whether there
    // is a page before or after the current one.
    connect(m_list, &DataListComponent::previousPageRequested, this,
            [this] { m_controller->setCurrentPage(m_controller->currentPage() - 1); });
    connect(m_list, &DataListComponent::nextPageRequested, this,
            [this] { m_controller->setCurrentPage(m_controller->currentPage() + 1); });
    root->addWidget(m_list, 1);

    m_messageBar = new MessageBar(this);
    m_messageBar->setObjectName(u"messageBar"_s);
    root->addWidget(m_messageBar);
    rebuild();
}

// Runs the import through the controller and reports the counts. The returned future carries the
// result on to the import button; a failure is not caught here, so it reaches the button through
// the same future.
QFuture<ImportResult> StudentListScreen::importRows(const QList<QMap<QString, QString>> &rows)
{
    // The message bar is reached through a guarded pointer, as the user may leave the page while a
    // long import is running.
    QPointer<StudentListScreen> self(this);
    return onUi(m_controller->processBulkImport(rows))
        .then(whileAlive(this, [self](const StudentImportHelper::Result &r) {
        if (self)
            self->m_messageBar->showSuccess(
                u"Import successful. %1 added, %2 updated."_s.arg(r.added).arg(r.updated), 4000);
        return r;
    }));
}

// Works in two parts: the options are refilled once for each load, while the selected entries are
// matched with the controller on each call, because a reset or an initial filter changes them
// without a click in the box.
void StudentListScreen::rebuildFilters()
{
    // The options change only with a load; a filter or a page turn keeps them.
    if (m_filledForLoad != m_controller->loadGeneration()) {
        // Remembers the load these options belong to; paging and typing leave the number unchanged
        // and skip the refill.
        m_filledForLoad = m_controller->loadGeneration();
        DataListComponent::fillFilter(m_grade, u"All Class"_s, m_controller->availableGrades(),
                                      m_controller->gradeFilter());
        DataListComponent::fillFilter(m_section, u"All Sec"_s, m_controller->availableSections(),
                                      m_controller->sectionFilter());
        DataListComponent::fillFilter(m_batch, u"All Batch"_s, m_controller->availableBatches(),
                                      m_controller->batchFilter());
        DataListComponent::fillFilter(m_status, u"All Status"_s, statuses(), m_controller->statusFilter());
    }
    // Keep each box on the controller's value (a reset clears them all).
    for (const auto &[box, value] :
         {std::pair{m_grade, m_controller->gradeFilter()}, std::pair{m_section, m_controller->sectionFilter()},
          std::pair{m_batch, m_controller->batchFilter()}, std::pair{m_status, m_controller->statusFilter()}}) {
        // No filter selects entry 0, the "All" line. A value that is not among the options gives
        // -1 and falls back to that line too, so the box is never left blank.
        const int index = value ? box->findData(*value) : 0;
        // Stops the box's signals while it is set, since this is the controller's value coming
        // back and not a new choice.
        const QSignalBlocker block(box);
        box->setCurrentIndex(index < 0 ? 0 : index);
    }
    m_clearFilters->setVisible(m_controller->hasActiveFilter());
    const bool photos = m_controller->showPhotos();
    m_photoToggle->setChecked(photos);
    m_photoToggle->setText(u"Photos"_s);
    m_photoToggle->setIcon(IconFont::icon(photos ? kDotCircleIcon : kCircleOutlineIcon, 14,
                                          QColor(0x2d, 0x6a, 0x4f)));
    m_photoToggle->setToolTip(photos ? u"Hide photos"_s : u"Show photos"_s);
}

// Brings the whole page in line with the controller and the access rights. It can be called at any
// time after buildUi has made the widgets, and runs for each change the controller signals, so it
// should stay cheap.
void StudentListScreen::rebuild()
{
    const bool loaded = m_access.isLoaded();
    const bool mayRegister = loaded && m_access.has(u"reg_admission"_s);
    m_registerButton->setEnabled(mayRegister);
    m_registerButton->setToolTip(mayRegister ? QString() : kDenied);
    // Import also waits for a running load, while registering, which only calls the owner's
    // callback, does not.
    m_importSlot->setEnabled(mayRegister && !m_controller->isLoading());
    rebuildFilters();
    m_list->setState(m_controller->isLoading() ? DataListComponent::State::Loading : DataListComponent::State::Rows);
    // The table is hidden behind the busy sign while loading: its rows wait for the load.
    if (!m_controller->isLoading())
        rebuildTable();
    // The two last arguments say whether there is a page before and after. With 40 matches and 15
    // as the last row on show, 15 < 40 offers the next page; at 40 of 40 it does not. Pages count
    // from 0, so page 0 has none before it.
    m_list->setPaging(m_controller->pageFirstRow(), m_controller->pageLastRow(),
                      m_controller->filteredStudents().size(), m_controller->currentPage(), m_controller->pageCount(),
                      m_controller->currentPage() >= 1,
                      m_controller->pageLastRow() < m_controller->filteredStudents().size());
}

// Puts the avatar into the row at once and replaces it when the photo arrives. The key stored on
// the label ties each answer to its request, since labels are reused for other students.
void StudentListScreen::showPhoto(int row, const StudentModel &student)
{
    auto *label = qobject_cast<QLabel *>(m_table->cellWidget(row, PhotoColumn));
    if (!label) {
        label = new QLabel;
        label->setAlignment(Qt::AlignCenter);
        m_table->setCellWidget(row, PhotoColumn, label);
    }
    // A row keeps its picture while it shows the same photo of the same load;
    // a reload asks again, since a photo may have been replaced meanwhile.
    const QString name = orText(student.photoPath);
    // For example "a.jpg|3" for load 3. After the next load the key ends in 4, no longer matches,
    // and the photo is requested again.
    const QString key = name + u'|' + QString::number(m_controller->loadGeneration());
    if (label->property(kPhotoKey).toString() == key)
        return;
    // Written before the request, so an answer still on its way for the former student finds
    // another key and is ignored.
    label->setProperty(kPhotoKey, key);
    // Clears away the former student's picture; it also remains when there is no photo name, the
    // load fails or the bytes are no picture.
    label->setPixmap(m_avatar);
    if (name.isEmpty() || !m_photoLoader)
        return;
    // The label may be deleted while the photo loads, for instance when a shorter page removes its
    // row.
    QPointer<QLabel> target(label);
    onUi(m_photoLoader(name)).then(whileAlive(this, [target, key](const QByteArray &bytes) {
        // The row may show another student by the time the photo comes.
        QImage image;
        // The order of the tests matters: the label must still exist before its key is read, and
        // decoding, the costly step, comes last.
        if (target && target->property(kPhotoKey).toString() == key && !bytes.isEmpty() && image.loadFromData(bytes))
            target->setPixmap(StudentScreenStyle::roundPicture(image, 36));
    }));
}

// Called once for a row that has no buttons yet. The three actions that need a right start
// disabled and without a tooltip; rebuildTable finds them by object name and sets both.
void StudentListScreen::addRowActions(int row)
{
    auto *view = actionButton(u"viewAction"_s, IconFont::Icon::Eye, u"View Profile"_s, true, u"#2563eb"_s);
    auto *status = actionButton(u"statusAction"_s, kExchangeIcon, {}, false, u"#d97706"_s);
    auto *edit = actionButton(u"editAction"_s, IconFont::Icon::Pencil, {}, false, u"#2d6a4f"_s);
    auto *del = actionButton(u"deleteAction"_s, IconFont::Icon::Trash, {}, false, u"#dc2626"_s);
    // The buttons stay with the row from page to page: each acts on the
    // student the row shows when it is clicked, taken as a copy since the
    // action may reload the page under it.
    const auto on = [this, row](QToolButton *button, void (StudentListScreen::*act)(const StudentModel &)) {
        connect(button, &QToolButton::clicked, this, [this, row, act] {
            // The row number is fixed when the buttons are made, while m_pageRows changes with the
            // page, so the index is checked at each click.
            if (row < m_pageRows.size()) {
                const StudentModel student = m_pageRows.at(row);
                (this->*act)(student);
            }
        });
    };
    on(view, &StudentListScreen::showProfile);
    on(status, &StudentListScreen::changeStatus);
    on(edit, &StudentListScreen::editStudent);
    on(del, &StudentListScreen::confirmDelete);
    m_table->setCellWidget(row, ActionsColumn, StudentScreenStyle::actionCell({view, status, edit, del}, 2, true));
}

// Creates the cell's item at the first use and later only replaces its text, so the name's bold
// font has to be set just once.
void StudentListScreen::setCellText(int row, int column, const QString &text)
{
    QTableWidgetItem *item = m_table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        if (column == NameColumn) {
            QFont bold = item->font();
            bold.setWeight(QFont::DemiBold);
            item->setFont(bold);
        }
        m_table->setItem(row, column, item);
    }
    // Unchanged texts are left alone by the item: no redraw for them.
    item->setText(text);
    // The tooltip gives the full text where a narrow column cuts it short.
    item->setToolTip(text);
}

// Fills the table with the current page, reusing cells, buttons and photo labels that are already
// there. Rights are worked out once before the loop, as they are the same for all rows.
void StudentListScreen::rebuildTable()
{
    const bool photos = m_controller->showPhotos();
    m_table->setColumnHidden(PhotoColumn, !photos);
    // Replaced before the rows are drawn: the button handlers look up their student here, so this
    // list and the table must show the same page.
    m_pageRows = m_controller->pageStudents();
    const bool mayChange = m_access.isLoaded() && m_access.has(u"reg_admission"_s);
    const bool mayStatus = m_access.isLoaded() && m_access.has(u"can_update_status"_s);
    const bool mayDelete = m_access.isLoaded() && m_access.has(u"can_delete_all"_s);
    // The rows' cells are kept and given the new page's texts: making a row's
    // widgets anew (each styled through the page's style sheet) was most of
    // the time of a page turn, a keystroke or an open.
    const int rows = static_cast<int>(m_pageRows.size());
    // Rows beyond the new count are removed along with their items and widgets; if a later page is
    // longer, the loop makes them again.
    m_table->setRowCount(rows);
    const QString dash = u"-"_s;
    for (int row = 0; row < rows; ++row) {
        const StudentModel &s = m_pageRows.at(row);
        if (photos)
            showPhoto(row, s);
        setCellText(row, RollColumn, orText(s.rollNo, dash));
        setCellText(row, NameColumn, s.fullName());
        // Grade "10" with section "A" reads "10-A"; without a section it reads "10--", the second
        // dash standing for the missing value.
        setCellText(row, ClassColumn, orText(s.grade, dash) + u'-' + orText(s.section, dash));
        setCellText(row, BatchColumn, orText(s.batch, dash));
        setCellText(row, PhoneColumn, s.guardianPhone);
        if (!m_table->cellWidget(row, ActionsColumn))
            addRowActions(row);
        QWidget *cell = m_table->cellWidget(row, ActionsColumn);
        // Set again on each pass, because the rights may arrive after the buttons were made.
        // Viewing is not listed, as it needs no right.
        for (const auto &[name, allowed, tip] :
             {std::tuple{u"statusAction"_s, mayStatus, u"Change Status"_s},
              std::tuple{u"editAction"_s, mayChange, u"Edit Student"_s},
              std::tuple{u"deleteAction"_s, mayDelete, u"Delete Student"_s}}) {
            // The names must match those given in addRowActions, since the button found is used
            // without a null check.
            auto *button = cell->findChild<QToolButton *>(name);
            button->setEnabled(allowed);
            button->setToolTip(allowed ? tip : kDenied);
        }
    }
}

// The form itself belongs to the page's owner; without a callback the click does nothing.
void StudentListScreen::editStudent(const StudentModel &student)
{
    if (m_onEdit)
        m_onEdit(student);
}

void StudentListScreen::showProfile(const StudentModel &student)
{
    // Handing over the page's own loader makes the profile read photos from the same source as the
    // table.
    StudentProfileDialog::present(this, student, m_photoLoader);
}

void StudentListScreen::changeStatus(const StudentModel &student)
{
    // Asks for the right again at the time of the action and does not rely on the button's state
    // alone.
    if (!m_access.has(u"can_update_status"_s))
        return;
    // The dialog calls back after this method has returned, when the student reference is no
    // longer valid, so the id is copied into the lambda.
    StudentStatusDialog::present(this, student,
                              [this, id = student.id](const QString &status, const QString &remarks,
                                                      const std::optional<QString> &exitDate) {
                                  return onUi(m_controller->updateStatus(id, status, remarks, exitDate))
                                      .onFailed(whileAlive(this, [this](const std::exception &e) {
                                          m_messageBar->showError(QString::fromUtf8(e.what()));
                                          // Thrown again after the message is shown: a handler
                                          // that returned normally would turn the failure into a
                                          // success for the dialog that awaits this future.
                                          throw AppError(QString::fromUtf8(e.what()));
                                      }));
                              });
}

// Deletes after a check of the right and a confirmation. The question box runs its own event loop,
// in which the page may reload; the student stays valid because the click handler passes its own
// copy.
void StudentListScreen::confirmDelete(const StudentModel &student)
{
    if (!m_access.has(u"can_delete_all"_s)) {
        m_messageBar->showError(u"Access Denied: You do not have permission to delete records."_s, 4000);
        return;
    }
    // Cancel is the default button, so a hasty Enter deletes nothing.
    const auto answer = MessageBoxes::question(this, u"Delete Student"_s, u"Remove "_s + student.firstName + u'?',
                                               QMessageBox::Cancel | QMessageBox::Yes, QMessageBox::Cancel);
    // Any answer but Yes, including closing the box, leaves the record alone.
    if (answer != QMessageBox::Yes)
        return;
    // Only a failure is handled here, by showing its message; on success nothing is reported in
    // the bar.
    onUi(m_controller->deleteStudent(student.id)).onFailed(whileAlive(this, [this](const std::exception &e) {
        m_messageBar->showError(QString::fromUtf8(e.what()));
    }));
}

/*
 * Builds the staff directory page and turns its clicks into controller calls, dialogs and database
 * jobs. The page works as a loop: a filter, page button, photo toggle or finished job calls
 * reload(), the controller emits changed, and refresh() picks the loading, empty or rows state and
 * has fillTable() rebuild the rows. The controller holds filters, paging and loaded staff; the
 * widgets show them, and the row buttons carry copies of their record. Deletes and imports run as
 * jobs on m_db, whose callbacks report in the message bar and reload.
 */
#include "features/staff/screens/StaffListScreen.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "component/TableSizing.h"
#include "component/BarFlowLayout.h"
#include "component/DataListComponent.h"
#include "component/DataImportComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "component/PageRoom.h"
#include "core/backup/UnifiedBackupHelper.h"
#include "core/database/DatabaseHelper.h"
#include "core/media/StudentMediaService.h"
#include "core/theme/IconFont.h"
#include "core/utils/CsvCodec.h"
#include "core/utils/ImportTemplates.h"
#include "core/utils/WhileAlive.h"
#include "features/staff/controllers/StaffListController.h"
#include "features/staff/data/StaffRepository.h"
#include "features/staff/screens/StaffProfileModal.h"
#include "features/staff/screens/StaffStatusDialog.h"
#include "features/staff/utils/StaffImportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
// The constructor reads this settings key and togglePhotos() writes it, so the choice outlives the
// screen. Under a changed key the stored choice is no longer found and photos show again by
// default.
const QString kPhotoKey = u"show_staff_photos"_s;
const QColor kPrimary(0x2D, 0x6A, 0x4F);
// Below this width the header's buttons no longer fit beside the heading.
constexpr int kNarrowHeader = 800;
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);
constexpr auto kSwapIcon = static_cast<IconFont::Icon>(0xf021);
constexpr auto kFilterOffIcon = static_cast<IconFont::Icon>(0xf00d);
constexpr auto kUserPlusIcon = static_cast<IconFont::Icon>(0xf234);
constexpr auto kImageIcon = static_cast<IconFont::Icon>(0xf03e);

// Null and empty text both become "-", since isEmpty() is true for either.
QString dash(const QString &v)
{
    return v.isEmpty() ? u"-"_s : v;
}

// Centres vertically only: the content stays at the left at its own width and the stretch takes
// the rest of the cell. The box has no parent until setCellWidget() takes it over.
QWidget *centred(QWidget *content)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch();
    return box;
}

// The text gets the full colour and the background the same colour at alpha 28 of 255, a tint of
// about 11%. For kBlue that is #1976d2 on rgba(25, 118, 210, 28).
QString tagStyle(const QColor &c)
{
    return u"QLabel { color: %1; background: rgba(%2, %3, %4, 28); border-radius: 4px; padding: 2px 4px; "
           "font-size: 11px; font-weight: 700; }"_s.arg(c.name())
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

QLabel *tag(const QString &text, const QColor &c)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(tagStyle(c));
    return label;
}
} // namespace

// Uses the shared database. The other constructor lets the caller choose one; it is kept by
// reference, so it has to outlive the screen.
StaffListScreen::StaffListScreen(std::function<void(std::optional<StaffModel>)> onOpenForm, QWidget *parent)
    : StaffListScreen(DatabaseHelper::instance(), std::move(onOpenForm), parent)
{
}

StaffListScreen::StaffListScreen(DatabaseHelper &db, std::function<void(std::optional<StaffModel>)> onOpenForm,
                                 QWidget *parent)
    : QWidget(parent), m_db(db), m_onOpenForm(std::move(onOpenForm))
{
    setObjectName(u"staffListScreen"_s);
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(StudentScreenStyle::pageStyle()
                  + u"QWidget#staffListScreen { background: #f8faf9; }"
                    "QComboBox[active=\"true\"] { border: 1px solid #2d6a4f; background: #e8f3ee; font-weight: 600; }"_s);
    m_controller = new StaffListController(m_db, this);
    // Photos are on until the user has switched them off once.
    m_showPhotos = QSettings().value(kPhotoKey, true).toBool();

    // Slim margins, folded filters and slimmer rows: a short window still
    // shows a page of staff.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 6, 24, 6);
    column->setSpacing(8);

    // Header
    // The buttons move under the heading rather than widen a narrow page.
    QVBoxLayout *heading = StudentScreenStyle::pageHeading(u"Staff Directory"_s,
                                                           u"Manage employee records and system access"_s);
    heading->setSpacing(2);
    BarFlowLayout *header = StudentScreenStyle::headingBar(heading);
    m_photoToggle = new QToolButton;
    m_photoToggle->setObjectName(u"photoToggle"_s);
    m_photoToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_photoToggle->setIcon(IconFont::icon(kImageIcon, 14, kPrimary));
    connect(m_photoToggle, &QToolButton::clicked, this, &StaffListScreen::togglePhotos);
    header->addWidget(m_photoToggle);
    auto *import = new DataImportComponent(
        u"Import Staff"_s,
        [this] {
            // m_messages is created further down, but this lambda reads the member at click time,
            // when it is set. A failed save is reported in the bar instead of escaping from the
            // click handler.
            try {
                ImportTemplates::saveAndOpen(StaffImportHelper::kTemplateFileName, StaffImportHelper::generateTemplate());
            } catch (const AppError &e) {
                m_messages->showError(e.message());
            }
        },
        std::function<QFuture<QList<CsvRecord>>(const QString &)>([](const QString &path) {
            // Parsing runs on the global thread pool so a large file does not freeze the window.
            // The lambda takes its own copy of the path and touches no widget.
            return QtConcurrent::run([path] { return StaffImportHelper::parseStaffCsv(path); });
        }),
        std::function<QFuture<ImportResult>(const QList<CsvRecord> &)>([this](const QList<CsvRecord> &rows) { return importRows(rows); }));
    import->setObjectName(u"importButton"_s);
    header->addWidget(import);
    auto *registerButton = new QPushButton(IconFont::icon(kUserPlusIcon, 16, Qt::white), u"REGISTER STAFF"_s);
    registerButton->setObjectName(u"registerButton"_s);
    registerButton->setProperty("primary", true);
    StudentScreenStyle::fitToRow(registerButton);
    connect(registerButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a screen built without a callback ignores the
        // click.
        if (m_onOpenForm)
            m_onOpenForm(std::nullopt);
    });
    header->addWidget(registerButton);
    column->addWidget(header->parentWidget());

    m_list = new DataListComponent;
    m_list->setCompact(true);
    m_list->foldFilters();
    m_search = m_list->searchField();
    m_search->setPlaceholderText(u"Search staff..."_s);
    m_search->setMinimumWidth(170);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &StaffListScreen::applyFilters);
    const auto addFilter = [&](const QString &name, const QString &caption, const QStringList &options) {
        QComboBox *combo = m_list->addFilter(name, caption);
        // The items go in before the connection is made. Adding to an empty combo selects "All"
        // and emits currentTextChanged, which would run applyFilters() while the later combos are
        // still null pointers.
        combo->addItems(options);
        connect(combo, &QComboBox::currentTextChanged, this, &StaffListScreen::applyFilters);
        return combo;
    };
    m_status = addFilter(u"statusFilter"_s, u"Status"_s,
                         {u"All"_s, u"active"_s, u"resigned"_s, u"retired"_s, u"on_leave"_s, u"terminated"_s});
    m_type = addFilter(u"typeFilter"_s, u"Type"_s, {u"All"_s, u"Teaching"_s, u"Non-Teaching"_s});
    m_shift = addFilter(u"shiftFilter"_s, u"Shift"_s, {u"All"_s, u"Day"_s, u"Morning"_s, u"Evening"_s});
    m_role = addFilter(u"roleFilter"_s, u"Role"_s, {u"All"_s, u"Admin"_s, u"Accountant"_s, u"HOD"_s});
    m_clear = StudentScreenStyle::iconButton(u"clearFiltersButton"_s, kFilterOffIcon, kRed, u"Clear All Filters"_s);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Without the blockers each field that changes would start its own reload, up to five in a
        // row. They stay silent to the end of the lambda, and the one applyFilters() call below
        // does the work.
        const QSignalBlocker b1(m_search), b2(m_status), b3(m_type), b4(m_shift), b5(m_role);
        m_search->clear();
        // Index 0 is "All" in the four option lists; applyFilters() relies on the same position to
        // tell an unset filter.
        for (QComboBox *c : {m_status, m_type, m_shift, m_role})
            c->setCurrentIndex(0);
        applyFilters();
    });
    m_clear->hide();
    m_list->addBarWidget(m_clear);
    // Export rows are made from the controller's rows only when an export is asked for.
    m_list->setExportSource(u"Staff_List"_s, StaffExportHelper::fullHeaders(), [this](bool all) {
        // With all false the export takes the whole filtered list, not just the page on screen.
        return StaffExportHelper::mapStaffToData(all ? m_controller->allStaff() : m_controller->filtered().toList());
    });
    m_list->emptyLabel()->setText(u"No records match your filters"_s);

    m_table = m_list->table();
    m_table->setObjectName(u"staffTable"_s);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Room for the photo and no more.
    m_table->verticalHeader()->setDefaultSectionSize(40);

    m_list->footerLabel()->setObjectName(u"showingLabel"_s);
    m_list->pageLabel()->setObjectName(u"pageLabel"_s);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3"_s, u"Page %1 of %2"_s);
    m_list->setRowsPerPageChoices({15, 30, 50}, u"Rows per page: "_s);
    // The list component only reports what was asked for; the page size and page index live in the
    // controller, so the three handlers here change it first and reload afterwards.
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_controller->setRowsPerPage(rows);
        reload();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_controller->previousPage();
        reload();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        m_controller->nextPage();
        reload();
    });
    column->addWidget(m_list, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    // Connected after the widgets exist, because refresh() uses the toggle, the list, the table
    // and the message bar without null checks. The toggle also gets its caption there, not at
    // creation.
    connect(m_controller, &StaffListController::changed, this, &StaffListScreen::refresh);
    m_controller->loadPermissions();
    reload();
}

// Results do not come back from this call: the controller's changed signal leads to refresh(),
// which draws them. It is also the slot for a saved status.
void StaffListScreen::reload()
{
    m_controller->reload();
}

// Reads the five fields afresh on each change, so no filter state is kept here. It marks the
// combos in use, shows the clear button when something is set, and hands the filters over before
// reloading.
void StaffListScreen::applyFilters()
{
    StaffListController::Filters f;
    f.search = m_search->text();
    f.status = m_status->currentText();
    f.type = m_type->currentText();
    f.shift = m_shift->currentText();
    f.role = m_role->currentText();
    for (QComboBox *c : {m_status, m_type, m_shift, m_role}) {
        // Choosing "resigned" gives index 2, so that combo turns active and takes the green border
        // from the page style; "All" gives 0 and the plain look.
        c->setProperty("active", c->currentIndex() > 0);
        // A changed dynamic property does not restyle a widget by itself. Unpolish and polish make
        // the style evaluate the active="true" selector again.
        c->style()->unpolish(c);
        c->style()->polish(c);
    }
    m_clear->setVisible(!f.isDefault());
    // The filters must be set before the reload, or the list would be read with the previous ones.
    m_controller->setFilters(f);
    reload();
}

// Switches the layout at kNarrowHeader: a page width of 799 gives an icon-only toggle and side
// margins of 8, while 800 gives the caption and 24. The margins set in the constructor are just
// the starting values.
void StaffListScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // On the narrowest window the toggle is its icon alone, so the header's
    // buttons stay beside the heading and the list keeps a page of rows.
    const bool narrow = PageRoom::width(this) < kNarrowHeader;
    m_photoToggle->setToolButtonStyle(narrow ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // Slimmer sides too, so the actions column stays in view beside the others.
    const int side = narrow ? 8 : 24;
    layout()->setContentsMargins(side, 6, side, 6);
}

// Saves the choice at once, then reloads; the photo column appears or goes when refresh() rebuilds
// the table.
void StaffListScreen::togglePhotos()
{
    m_showPhotos = !m_showPhotos;
    QSettings().setValue(kPhotoKey, m_showPhotos);
    reload();
}

// Draws the controller's current state. The toggle caption is set before the early returns, so it
// is right while loading and on an empty list too.
void StaffListScreen::refresh()
{
    m_photoToggle->setText(m_showPhotos ? u"HIDE PHOTOS"_s : u"SHOW PHOTOS"_s);
    m_photoToggle->setToolTip(m_photoToggle->text());
    if (m_controller->isLoading()) {
        m_list->setState(DataListComponent::State::Loading);
        return;
    }
    // A load error does not end the method: the message goes to the bar and the table area still
    // follows the rows the controller holds.
    if (!m_controller->loadError().isEmpty())
        m_messages->showError(u"Could not load staff: "_s + m_controller->loadError());
    // Counts the matches over the whole filtered list, so an empty result here also covers filters
    // that match nobody.
    const qsizetype total = m_controller->filtered().size();
    if (total == 0) {
        m_list->setState(DataListComponent::State::Empty);
        return;
    }
    fillTable();
    // The page index counts from zero. With 3 pages, index 0 has only a next page, index 1 has
    // both neighbours and index 2 only a previous one, which is what the last two arguments say.
    m_list->setPaging(m_controller->firstRow(), m_controller->lastRow(), total, m_controller->pageIndex(),
                      m_controller->pageCount(), m_controller->pageIndex() > 0,
                      m_controller->pageIndex() < m_controller->pageCount() - 1);
    m_list->setState(DataListComponent::State::Rows);
}

// Returns at once with the generic avatar, and the photo replaces it when decryption ends. A
// record without a path, or bytes that are no readable image, simply keep the avatar.
QWidget *StaffListScreen::photoCell(const StaffModel &staff)
{
    auto *label = new QLabel;
    label->setObjectName(u"photoCell"_s);
    label->setFixedSize(36, 36);
    label->setPixmap(StudentScreenStyle::personAvatar(36));
    if (!staff.photoPath.isEmpty()) {
        // A reload can discard this label while its photo is still being decrypted. The QPointer
        // turns null then, so the callback does not write to a deleted widget.
        QPointer<QLabel> target(label);
        onUi(StudentMediaService::decryptImage(staff.photoPath))
            .then(whileAlive(this, [target](const std::optional<QByteArray> &bytes) {
            if (!target || !bytes)
                return;
            const QImage image = QImage::fromData(*bytes);
            if (!image.isNull())
                target->setPixmap(StudentScreenStyle::roundPicture(image, 36));
        }));
    }
    return centred(label);
}

// Rebuilds headers and cells from nothing on each refresh, because the number of columns depends
// on m_showPhotos: 9 with photos, 8 without.
void StaffListScreen::fillTable()
{
    QStringList headers{u"ID"_s};
    if (m_showPhotos)
        headers << u"PHOTO"_s;
    headers << u"NAME"_s << u"CATEGORY"_s << u"SHIFT"_s << u"DESIGNATION"_s << u"CONTACT"_s << u"ROLES"_s << u"ACTIONS"_s;
    m_table->clear();
    // The column count comes before the labels, since labels beyond the existing columns are
    // ignored.
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    auto *head = m_table->horizontalHeader();
    head->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Comes after the resize mode for the whole header, which would otherwise overwrite these two
    // columns. Their positions are looked up by name because the photo column moves them: NAME is
    // 1 or 2, DESIGNATION 4 or 5.
    TableSizing::stretchWithFloor(m_table, {int(headers.indexOf(u"NAME"_s)), int(headers.indexOf(u"DESIGNATION"_s))},
                                   140);

    const QList<StaffModel> rows = m_controller->pageRows();
    // Permissions are read once per fill, so a change shows on the buttons at the next refresh.
    const bool canStatus = m_controller->hasPermission(u"can_update_status"_s);
    const bool canDelete = m_controller->hasPermission(u"can_delete_all"_s);
    m_table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const StaffModel &s = rows.at(i);
        // Running column number: cells must be added in the order of the headers, and the optional
        // photo cell shifts those after it by one.
        int c = 0;
        m_table->setItem(i, c++, new QTableWidgetItem(dash(s.staffNo)));
        if (m_showPhotos)
            m_table->setCellWidget(i, c++, photoCell(s));
        auto *name = new QTableWidgetItem(s.firstName + u' ' + s.lastName);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        m_table->setItem(i, c++, name);
        // A null type counts as "Teaching" and gets a blue tag; a type such as "Non-Teaching" gets
        // an orange one.
        const QString type = s.staffType.isNull() ? u"Teaching"_s : s.staffType;
        m_table->setCellWidget(i, c++, centred(tag(type.toUpper(), type == u"Teaching"_s ? kBlue : kOrange)));
        auto *shift = new QLabel(s.shift.isNull() ? u"Day"_s : s.shift);
        shift->setStyleSheet(u"QLabel { border: 1px solid #cfd6de; border-radius: 4px; padding: 1px 4px; font-size: 11px; }"_s);
        m_table->setCellWidget(i, c++, centred(shift));
        m_table->setItem(i, c++, new QTableWidgetItem(s.designation.isNull() ? u"-"_s : s.designation));
        m_table->setItem(i, c++, new QTableWidgetItem(s.phone.isNull() ? u"-"_s : s.phone));

        auto *roles = new QWidget;
        roles->setObjectName(u"rolesCell"_s);
        auto *rl = new QHBoxLayout(roles);
        rl->setContentsMargins(2, 0, 2, 0);
        rl->setSpacing(4);
        if (s.isAdmin)
            rl->addWidget(tag(u"ADM"_s, kRed));
        if (s.isAccountant)
            rl->addWidget(tag(u"ACC"_s, QColor(0x2e, 0x7d, 0x32)));
        if (s.isHod)
            rl->addWidget(tag(u"HOD"_s, QColor(0x7b, 0x1f, 0xa2)));
        // The dash appears only when none of the three flags above added a tag.
        if (!s.isAdmin && !s.isAccountant && !s.isHod)
            rl->addWidget(new QLabel(u"-"_s));
        rl->addStretch();
        m_table->setCellWidget(i, c++, roles);

        auto *status = StudentScreenStyle::permittedButton(u"statusButton"_s, kSwapIcon, kPrimary, u"Update Status"_s,
                                                           canStatus, u"No Permission"_s);
        // s refers to an element of the local rows list, but the capture copies the whole record,
        // so the button stays usable after this method returns. It acts on the values from this
        // fill.
        connect(status, &QToolButton::clicked, this, [this, s] { openStatus(s); });
        auto *view = StudentScreenStyle::iconButton(u"viewButton"_s, IconFont::Icon::Eye, kBlue, u"View Profile"_s);
        connect(view, &QToolButton::clicked, this, [this, s] { StaffProfileModal::present(this, s); });
        auto *edit = StudentScreenStyle::iconButton(u"editButton"_s, IconFont::Icon::Pencil, kOrange, u"Edit"_s);
        connect(edit, &QToolButton::clicked, this, [this, s] {
            if (m_onOpenForm)
                m_onOpenForm(s);
        });
        auto *remove = StudentScreenStyle::permittedButton(u"deleteButton"_s, kTrashIcon, kRed, u"Delete Staff"_s,
                                                           canDelete, u"No Permission"_s);
        connect(remove, &QToolButton::clicked, this, [this, s] { confirmDelete(s); });
        m_table->setCellWidget(i, c++, StudentScreenStyle::actionCell({status, view, edit, remove}, 2));
    }
}

// Only a saved status triggers a reload; a dialog closed without saving leaves the table as it is.
void StaffListScreen::openStatus(const StaffModel &staff)
{
    auto *dialog = StaffStatusDialog::present(this, staff, m_db);
    connect(dialog, &StaffStatusDialog::statusSaved, this, &StaffListScreen::reload);
}

// Asks first, deletes in a database job, then reloads whether the job worked or failed.
void StaffListScreen::confirmDelete(const StaffModel &staff)
{
    const auto answer = MessageBoxes::confirm(this, u"Confirm Delete"_s,
                                              u"Are you sure you want to delete "_s + staff.firstName + u"?"_s,
                                              u"Delete"_s, u"Cancel"_s);
    if (answer != QMessageBox::Yes)
        return;
    // The job runs after this method has returned, so it takes its own copy of the id instead of
    // the reference.
    const QString id = staff.id;
    onUi(m_db.run([id](SqlConnection &c) {
            // Zero affected rows would otherwise pass as success. The exception sends it to the
            // failure handler, which shows the text.
            if (StaffRepository(c).deleteStaff(id) == 0)
                throw AppError(u"This staff record no longer exists."_s);
        }))
        .then(whileAlive(this, [this] { reload(); }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            m_messages->showError(u"Could not delete staff: "_s + QString::fromUtf8(e.what()));
            // Reloads here too, so a record that is already gone also leaves the table.
            reload();
        }));
}

// Runs an import and gives the caller a future of its own instead of the job's. That lets a job
// that ran without error but changed no row still end as an error for the import button. No rows
// at all give a default result at once, with no job and no message.
QFuture<ImportResult> StaffListScreen::importRows(const QList<CsvRecord> &rows)
{
    if (rows.isEmpty())
        return QtFuture::makeReadyFuture(ImportResult{});
    const QString base = StudentMediaService::baseDataFolder();
    // QPromise can only be moved, and both handlers below need it, hence the shared pointer.
    auto promise = std::make_shared<QPromise<ImportResult>>();
    promise->start();
    onUi(m_db.run([rows, base](SqlConnection &c) {
            // The staff as they were go to a snapshot before any row changes;
            // the snapshot's own failure does not stop the import.
            try {
                // The header row goes first and the data uses the export mapping, so a snapshot
                // has the same columns as an export.
                QList<QStringList> snapshot{StaffExportHelper::fullHeaders()};
                snapshot += StaffExportHelper::mapStaffToData(StaffRepository(c).getAllStaff());
                UnifiedBackupHelper::createAutomaticBackup(u"staff"_s, CsvCodec::registryText(snapshot), base);
            } catch (const std::exception &e) {
                qWarning().noquote() << u"Staff snapshot failed: "_s + QString::fromUtf8(e.what());
            }
            return StaffImportHelper::processImport(c, rows);
        }))
        .then(whileAlive(this, [this, promise](const ImportResult &result) {
            // Judged by rows changed, not rows skipped. 0 added, 0 updated and 3 skipped is an
            // error carrying the skip summary; 0 added, 2 updated and 5 skipped is a success.
            if (result.added + result.updated == 0) {
                const QString error = result.skipped > 0
                    ? u"No staff member was added or updated: "_s + result.skippedSummary()
                    : u"No staff member was added or updated."_s;
                m_messages->showError(u"Error during import: "_s + error);
                promise->setException(std::make_exception_ptr(AppError(error)));
            } else {
                m_messages->showSuccess(u"Imported %1 new, updated %2 staff."_s.arg(result.added).arg(result.updated));
                promise->addResult(result);
            }
            // Both handlers must reach finish(). A promise dropped without it cancels the caller's
            // future instead of completing it.
            promise->finish();
            reload();
        }))
        .onFailed(whileAlive(this, [this, promise](const std::exception &e) {
            const QString error = QString::fromUtf8(e.what());
            m_messages->showError(u"Error during import: "_s + error);
            promise->setException(std::make_exception_ptr(AppError(error)));
            promise->finish();
            // The list is read again after a failure as well, so it shows what the database holds
            // now.
            reload();
        }));
    return promise->future();
}

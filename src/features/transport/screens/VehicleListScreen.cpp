/*
 * Draws the fleet table and runs the actions on its rows. A change in the search field or a filter
 * goes to loadData(), which asks the controller for matching vehicles and keeps the answer in
 * m_rows. refresh() then cuts the current page out of m_rows and hands it to fillTable(), so
 * turning pages or learning the user's permissions redraws without a new fetch. A recorded sale, a
 * damage report or a saved edit comes back through loadData(), which also returns to the first
 * page.
 */
#include "features/transport/screens/VehicleListScreen.h"

#include <memory>

#include <QComboBox>
#include <QPointer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppRoot.h"
#include "core/utils/WhileAlive.h"
#include "features/auth/data/AuthService.h"
#include "features/students/screens/StudentScreenStyle.h"
#include "features/transport/controllers/TransportController.h"
#include "features/transport/screens/TransportStyle.h"
#include "features/transport/screens/VehicleDialogs.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kTagIcon = static_cast<IconFont::Icon>(0xf02b);
constexpr auto kWarningIcon = static_cast<IconFont::Icon>(0xf071);
constexpr auto kClearIcon = static_cast<IconFont::Icon>(0xf00d);

// The status is lowered first, so the texts compared here must stay in lower case: "Out of
// Service" matches "out of service". Any other text gets the grey at the end.
QColor chipColour(const QString &status)
{
    const QString s = status.toLower();
    if (s == u"active")
        return QColor(0xFF4CAF50);
    if (s == u"maintenance")
        return QColor(0xFFFF9800);
    if (s == u"out of service")
        return QColor(0xFFF44336);
    return QColor(0xFF9E9E9E);
}

// The chip and its cell are made without a parent; the table takes ownership when fillTable() sets
// the cell widget.
QWidget *statusChip(const QString &status)
{
    const QColor c = chipColour(status);
    auto *chip = new QLabel(status);
    chip->setObjectName(u"statusChip"_s);
    chip->setAlignment(Qt::AlignCenter);
    // Each arg() fills every place that bears its number, so the three colour parts serve both
    // background and border. "Active" gives #4caf50 for the text and 76, 175, 80 for the rest;
    // alpha runs to 255, so 26 is about a tenth and 128 about half.
    chip->setStyleSheet(u"color: %1; font-size: 11pt; font-weight: 700; background: rgba(%2, %3, %4, 26); "
                        "border: 1px solid rgba(%2, %3, %4, 128); border-radius: 10px; padding: 2px 8px;"_s
                            .arg(c.name())
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
    // A cell widget is stretched over its whole cell. The wrapper takes that stretch, and the
    // spacer after the chip keeps the chip at its own width on the left.
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(chip, 0, Qt::AlignVCenter);
    layout->addStretch();
    return cell;
}
} // namespace

VehicleListScreen::VehicleListScreen(QWidget *parent)
    : VehicleListScreen(
          DatabaseHelper::instance(),
          [] { return AuthService(AppRoot::instance().cloudClient(), DatabaseHelper::instance()).getCurrentUser(); },
          parent)
{
}

// The widgets are built and filled before their signals are connected, and the first load comes
// last, since loadData() and refresh() use the list, both filters and the clear button.
VehicleListScreen::VehicleListScreen(DatabaseHelper &db, UserLoader loadUser, QWidget *parent)
    : QWidget(parent), m_db(db)
{
    setObjectName(u"vehicleListScreen"_s);
    setStyleSheet(StudentScreenStyle::pageStyle());
    m_controller = new TransportController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);
    column->addLayout(StudentScreenStyle::pageHeading(u"Transport Fleet Management"_s,
                                                      u"Monitor vehicle status, drivers, and maintenance"_s));

    m_list = new DataListComponent;
    m_list->searchField()->setPlaceholderText(u"Name, Plate, Driver..."_s);
    // Leaves room for both filters and the export bar at the smallest window.
    m_list->searchField()->setMinimumWidth(150);
    m_type = m_list->addFilter(u"typeFilter"_s, u"Type"_s);
    // refresh() and the clear button take index 0 to mean no filter, so the "All" entry has to
    // stay first in both boxes.
    DataListComponent::fillFilter(m_type, u"All"_s, {u"Bus"_s, u"Van"_s, u"Car"_s, u"Other"_s}, std::nullopt);
    m_status = m_list->addFilter(u"statusFilter"_s, u"Status"_s);
    DataListComponent::fillFilter(m_status, u"All"_s, {u"Active"_s, u"Maintenance"_s, u"Out of Service"_s},
                                  std::nullopt);
    m_clear = StudentScreenStyle::iconButton(u"clearFilters"_s, kClearIcon, QColor(0xFFF44336), u"Clear filters"_s);
    m_list->addBarWidget(m_clear);
    // Reads m_rows when it runs, so the export follows the latest load and covers all pages, not
    // just the one shown.
    m_list->setExportSource(u"Transport_Report"_s, exportHeaders(), [this](bool) {
        QList<QStringList> rows;
        rows.reserve(m_rows.size());
        for (const QVariantMap &row : std::as_const(m_rows))
            rows << exportRow(row);
        return rows;
    });
    m_list->emptyLabel()->setText(u"No vehicles found matching filters."_s);
    QTableWidget *table = m_list->table();
    table->setObjectName(u"vehicleTable"_s);
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(
        {u"Vehicle Name"_s, u"Plate Number"_s, u"Type"_s, u"Driver"_s, u"Status"_s, u"Actions"_s});
    // This call sets every column, so it must come after the column count and before the calls for
    // single columns, which it would otherwise undo. Name and plate are the two left stretching.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Fixed);
    table->setColumnWidth(5, 140);
    // The driver's name and phone and the status chip are cell widgets: their
    // columns are as wide as the widest shown, whole; the names share the rest.
    for (int column : {2, 3, 4})
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table->verticalHeader()->setDefaultSectionSize(48);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 entries"_s, u"%1"_s);
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Rows:"_s);
    // The list's "All" choice (0) is held as -1: every loaded row on one page.
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_rowsPerPage = rows > 0 ? rows : -1;
        // An old page number may lie past the end at the new size: with 40 vehicles, page index 2
        // starts at row 30 by 15s but at row 100 by 50s.
        m_page = 0;
        refresh();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, m_page - 1);
        refresh();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        ++m_page;
        refresh();
    });
    column->addWidget(m_list, 1);
    m_messages = new MessageBar;
    column->addWidget(m_messages);

    // Connected only now, so filling the boxes above starts no loads. From here each edit of the
    // search text starts a fetch.
    connect(m_list->searchField(), &QLineEdit::textChanged, this, &VehicleListScreen::loadData);
    connect(m_type, &QComboBox::currentIndexChanged, this, &VehicleListScreen::loadData);
    connect(m_status, &QComboBox::currentIndexChanged, this, &VehicleListScreen::loadData);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        {
            // Without the blockers each field that changes would start its own load, up to three
            // before the one below. The inner braces end the blocking before that load.
            const QSignalBlocker a(m_list->searchField()), b(m_type), c(m_status);
            m_list->searchField()->clear();
            m_type->setCurrentIndex(0);
            m_status->setCurrentIndex(0);
        }
        loadData();
    });

    loadData();
    if (loadUser) {
        // The user and the vehicles may arrive in either order. Permissions are read while rows
        // are built, so the rows must be rebuilt once the access is known.
        onUi(loadUser()).then(whileAlive(this, [this](const std::optional<QVariantMap> &user) {
            m_access = RegistryAccess::fromUserRow(user);
            refresh();
        }));
    }
}

// Paired with exportRow() by position alone: a column added, moved or dropped here needs the same
// change there.
QStringList VehicleListScreen::exportHeaders()
{
    return {u"Vehicle Name"_s, u"Plate Number"_s, u"Type"_s,       u"Driver Name"_s,
            u"Driver Phone"_s, u"Status"_s,       u"Last Updated"_s};
}

QStringList VehicleListScreen::exportRow(const QVariantMap &v)
{
    using TransportStyle::orDefault;
    return {orDefault(v, u"vehicle_name"_s, u"-"_s), orDefault(v, u"plate_number"_s, u"-"_s),
            orDefault(v, u"vehicle_type"_s, u"-"_s), orDefault(v, u"driver_name"_s, u"-"_s),
            orDefault(v, u"driver_phone"_s, u"-"_s), orDefault(v, u"status"_s, u"Active"_s),
            orDefault(v, u"updated_at"_s, u"-"_s)};
}

// Answers no until the access has been loaded, so rows drawn before the user is known offer no
// edit, sale or damage report.
bool VehicleListScreen::hasPermission(const QString &key) const
{
    return m_access.isLoaded() && m_access.has(key);
}

// Shows the loading state at once, then replaces m_rows when the fetch ends. The earlier rows stay
// in m_rows until then.
void VehicleListScreen::loadData()
{
    m_loading = true;
    refresh();
    // The entry without data stands for "All". The controller is given that as the word "All" for
    // the type but as an empty optional for the status.
    const QString type = m_type->currentData().isNull() ? u"All"_s : m_type->currentData().toString();
    const QVariant status = m_status->currentData();
    onUi(m_controller
        ->fetchVehicles(m_list->searchField()->text(), type,
                        status.isNull() ? std::nullopt : std::optional<QString>(status.toString())))
        .then(whileAlive(this, [this] {
            // The future carries no rows; they are read from the controller. m_loading must be
            // cleared before refresh(), or the list would stay in its loading state.
            m_rows = m_controller->vehicles();
            m_page = 0;
            m_loading = false;
            refresh();
        }));
}

// Redraws from m_rows and the paging fields alone. With 40 vehicles, 15 a page and m_page 2, start
// is 30 and end is 40, shown as 31 to 40 of 40, with a previous page and no next one.
void VehicleListScreen::refresh()
{
    m_clear->setVisible(!m_list->searchField()->text().isEmpty() || m_type->currentIndex() > 0
                        || m_status->currentIndex() > 0);
    const int total = int(m_rows.size());
    const int start = m_rowsPerPage < 0 ? 0 : m_page * m_rowsPerPage;
    const int end = m_rowsPerPage < 0 ? total : std::min(start + m_rowsPerPage, total);
    // A start past the last row makes the difference negative; mid() would read a negative length
    // as "up to the end", so it is held at zero.
    fillTable(m_rows.mid(start, std::max(0, end - start)));
    // Rounds up: 40 vehicles by 15 give 54 / 15 = 3 pages, and no vehicles give 0. The -1 for "all
    // rows" is handled first and never reaches the division.
    const int pages = m_rowsPerPage < 0 ? 1 : (total + m_rowsPerPage - 1) / m_rowsPerPage;
    m_list->setPaging(total == 0 ? 0 : start + 1, total == 0 ? 0 : end, total, m_page, pages, m_page > 0, end < total);
    // Loading goes before the empty check, so the "no vehicles found" text does not show while an
    // answer is still awaited.
    if (m_loading)
        m_list->setState(DataListComponent::State::Loading);
    else
        m_list->setState(m_rows.isEmpty() ? DataListComponent::State::Empty : DataListComponent::State::Rows);
}

// Rebuilds every row it is given. The table owns the items and cell widgets, and setting a new one
// in a cell disposes of the old.
void VehicleListScreen::fillTable(const QList<QVariantMap> &rows)
{
    using TransportStyle::orDefault;
    QTableWidget *table = m_list->table();
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &row = rows.at(r);
        auto *name = new QTableWidgetItem(orDefault(row, u"vehicle_name"_s, u"-"_s));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        table->setItem(r, 0, name);
        table->setItem(r, 1, new QTableWidgetItem(orDefault(row, u"plate_number"_s, u"-"_s)));
        table->setItem(r, 2, new QTableWidgetItem(orDefault(row, u"vehicle_type"_s, u"-"_s)));
        // The label shows rich text, so name and phone are escaped, or a "<" in them would be read
        // as markup. Both go into one arg() call, which keeps a "%2" typed in a name from being
        // replaced by the phone.
        auto *driver = new QLabel(u"%1<br><span style=\"font-size:10pt; color:#6b7280\">%2</span>"_s.arg(
            orDefault(row, u"driver_name"_s, u"-"_s).toHtmlEscaped(), row.value(u"driver_phone"_s).toString().toHtmlEscaped()));
        driver->setContentsMargins(6, 0, 6, 0);
        table->setCellWidget(r, 3, driver);
        table->setCellWidget(r, 4, statusChip(orDefault(row, u"status"_s, u"Active"_s)));

        auto *view = StudentScreenStyle::iconButton(u"viewButton"_s, IconFont::Icon::Eye, QColor(0xFF607D8B),
                                                    u"View Details"_s);
        // The handlers capture the row by value: the reference points into a page list that is
        // gone by the time a button is clicked.
        connect(view, &QToolButton::clicked, this, [this, row] {
            auto *dialog = new VehicleViewModal(row, this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
        const QString denied = u"Access Denied"_s;
        auto *edit = StudentScreenStyle::permittedButton(u"editButton"_s, IconFont::Icon::Pencil, QColor(0xFF2196F3),
                                                         u"Edit Vehicle"_s, hasPermission(u"trans_edit_vehicle"_s), denied);
        connect(edit, &QToolButton::clicked, this, [this, row] {
            auto *dialog = new EditVehicleModal(m_db, row, [this] { loadData(); }, this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
        auto *sell = StudentScreenStyle::permittedButton(u"sellButton"_s, kTagIcon, QColor(0xFFFF9800),
                                                         u"Sell / Dispose"_s, hasPermission(u"trans_sell_vehicle"_s), denied);
        connect(sell, &QToolButton::clicked, this, [this, row] { openSellVehicleModal(row); });
        auto *damage = StudentScreenStyle::permittedButton(u"damageButton"_s, kWarningIcon, QColor(0xFFF44336),
                                                           u"Report Damage"_s, hasPermission(u"trans_damage_vehicle"_s),
                                                           denied);
        connect(damage, &QToolButton::clicked, this, [this, row] { openDamageModal(row); });
        table->setCellWidget(r, 5, StudentScreenStyle::actionCell({view, edit, sell, damage}));
    }
}

// Checks the permission itself, since it is public and can be called without the button.
void VehicleListScreen::openSellVehicleModal(const QVariantMap &row)
{
    if (!hasPermission(u"trans_sell_vehicle"_s)) {
        m_messages->showError(u"Access Denied: You do not have permission to sell vehicles."_s);
        return;
    }
    // The handler closes the dialog it belongs to, so it learns the dialog after construction.
    auto self = std::make_shared<QPointer<SellVehicleModal>>();
    // Runs from inside the dialog, with row and self held by value. accept() closes the dialog,
    // but WA_DeleteOnClose deletes it only later from the event loop, so this handler and the sale
    // it was handed last to the end of the call. The QPointer owns nothing, so the dialog and its
    // handler do not keep each other alive.
    const auto onConfirm = [this, row, self](const SellVehicleModal::Sale &sale) {
        if (*self)
            (*self)->accept();
        const QString name = row.value(u"vehicle_name"_s).toString();
        // The dialog is already closed when the result arrives, so success and failure are both
        // told in the screen's message bar.
        onUi(m_controller
            ->sellVehicle(row.value(u"asset_id"_s).toString(), sale.paymentMethod, sale.referenceNo, sale.remarks,
                          sale.soldTo, sale.price, row.value(u"id"_s).toString()))
            .then(whileAlive(this, [this, name](bool sold) {
                if (sold) {
                    loadData();
                    m_messages->showSuccess(name + u" marked as sold."_s);
                } else {
                    m_messages->showError(u"Sale not recorded: "_s + m_controller->lastError());
                }
            }));
    };
    auto *dialog = new SellVehicleModal(row, onConfirm, this);
    *self = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void VehicleListScreen::openDamageModal(const QVariantMap &row)
{
    if (!hasPermission(u"trans_damage_vehicle"_s)) {
        m_messages->showError(u"Access Denied: You do not have permission to report damage."_s);
        return;
    }
    const QString name = row.value(u"vehicle_name"_s).toString();
    const auto answer = MessageBoxes::confirm(
        this, u"Mark Out of Service?"_s,
        u"Setting '"_s + name + u"' to 'Out of Service' will pause all related transport fees.\n\n"
                                 "This action cannot be revoked. Proceed?"_s,
        u"Confirm"_s);
    // Any answer but Yes, closing the box included, leaves the vehicle as it was.
    if (answer != QMessageBox::Yes)
        return;
    // The rows are reloaded only on success; on failure the table stays as it is and the
    // controller's last error is shown.
    onUi(m_controller->markVehicleAsDamaged(row.value(u"asset_id"_s).toString(), row.value(u"id"_s).toString()))
        .then(whileAlive(this, [this, name](bool done) {
            if (done) {
                loadData();
                m_messages->showInfo(name + u" is now out of service"_s);
            } else {
                m_messages->showError(u"Damage report not saved: "_s + m_controller->lastError());
            }
        }));
}

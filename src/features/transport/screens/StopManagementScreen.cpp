/*
 * Shows the stops in a paged table and opens the dialogs that add, edit or view one. Fresh data
 * comes through loadData(), which the constructor, a change of the vehicle filter and a saved edit
 * call. It copies the controllers' results into m_vehicleRows and m_stopRows, and refresh() draws
 * the current page from the copied stops without another fetch. The paging buttons only change
 * m_page and call refresh(), so m_page, m_stopRows and m_loading must be up to date before it
 * runs.
 */
#include "features/transport/screens/StopManagementScreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/students/screens/StudentScreenStyle.h"
#include "features/transport/controllers/StopController.h"
#include "features/transport/controllers/TransportController.h"
#include "features/transport/screens/StopDialogs.h"
#include "features/transport/screens/TransportStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kPageSize = 15;
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
} // namespace

StopManagementScreen::StopManagementScreen(QWidget *parent) : StopManagementScreen(DatabaseHelper::instance(), parent)
{
}

StopManagementScreen::StopManagementScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(u"stopManagementScreen"_s);
    setStyleSheet(StudentScreenStyle::pageStyle());
    m_vehicles = new TransportController(db, this);
    m_stops = new StopController(RecordConventions::kSchoolKey, db, {}, this);

    auto *column = new QVBoxLayout(this);
    // Slim margins: a short window still shows a page of stops.
    column->setContentsMargins(24, 10, 24, 8);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addLayout(StudentScreenStyle::pageHeading(u"Route & Stop Management"_s,
                                                      u"Manage transport stops, pricing, and schedules"_s),
                      1);
    auto *add = new QPushButton(IconFont::icon(kPlusIcon, 14, Qt::white), u"New Stop"_s);
    add->setObjectName(u"newStopButton"_s);
    add->setProperty("primary", true);
    StudentScreenStyle::fitToRow(add);
    connect(add, &QPushButton::clicked, this, [this] { openEditModal(std::nullopt); });
    header->addWidget(add, 0, Qt::AlignTop);
    column->addLayout(header);

    m_list = new DataListComponent;
    m_list->setCompact(true);
    m_list->searchField()->hide();
    m_filter = m_list->addFilter(u"vehicleFilter"_s, u"Vehicle Filter"_s);
    // Added before the signal is connected below: the first item selects itself, and loadData()
    // would otherwise run before the table is set up.
    m_filter->addItem(u"All Vehicles"_s, u"All"_s);
    m_filter->setMinimumWidth(180);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &StopManagementScreen::loadData);
    // Reads m_stopRows when the export runs, so it covers the loaded stops and not just the
    // visible page. The cells must keep the order of the headings given here.
    m_list->setExportSource(u"Route_Stops"_s, {u"Stop Name"_s, u"Vehicle"_s, u"Monthly Fee"_s, u"Time"_s}, [this](bool) {
        QList<QStringList> rows;
        rows.reserve(m_stopRows.size());
        for (const QVariantMap &s : std::as_const(m_stopRows))
            rows << QStringList{s.value(u"stop_name"_s).toString(), s.value(u"vehicle_name"_s).toString(),
                                MoneyText::shortest(s.value(u"monthly_fee"_s).toDouble()),
                                s.value(u"arrival_time"_s).toString()};
        return rows;
    });
    m_list->emptyLabel()->setText(QString());
    QTableWidget *table = m_list->table();
    table->setObjectName(u"stopTable"_s);
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({u"Stop Name"_s, u"Vehicle"_s, u"Monthly Fee"_s, u"Time"_s, u"Actions"_s});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The mode set above applies to every column, so the exceptions have to come after it.
    table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Fixed);
    table->setColumnWidth(4, 100);
    // The vehicle's chip (a cell widget), the fee and the time whole; the stop's name takes the rest.
    for (int column : {1, 2, 3})
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    table->verticalHeader()->setDefaultSectionSize(44);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 entries"_s, u"%1"_s);
    m_list->pageLabel()->hide();
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, m_page - 1);
        refresh();
    });
    // The upper bound is not checked here: refresh() tells the list through end < total whether a
    // further page exists, and draws no rows for a page past the end.
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        ++m_page;
        refresh();
    });
    column->addWidget(m_list, 1);
    loadData();
}

void StopManagementScreen::loadData()
{
    // Set before refresh(), which picks the Loading state from it and meanwhile still draws the
    // rows of the previous load.
    m_loading = true;
    refresh();
    const QString vehicleId = m_filter->currentData().toString();
    m_vehicles->fetchVehicles();
    onUi(m_stops->fetchStops(vehicleId)).then(whileAlive(this, [this] {
        m_vehicleRows = m_vehicles->vehicles();
        m_stopRows = m_stops->stops();
        // The filter's entries follow the loaded vehicles; its choice stays.
        const QString chosen = m_filter->currentData().toString();
        {
            // Removing and adding entries can change the current index; without the blocker that
            // would call loadData() again from inside its own result, over and over.
            const QSignalBlocker block(m_filter);
            while (m_filter->count() > 1)
                m_filter->removeItem(1);
            for (const QVariantMap &v : std::as_const(m_vehicleRows))
                m_filter->addItem(v.value(u"vehicle_name"_s).toString(), v.value(u"id"_s).toString());
            // findData gives -1 for a vehicle no longer listed, which max turns into entry 0, the
            // one the loop above keeps.
            m_filter->setCurrentIndex(std::max(0, m_filter->findData(chosen)));
        }
        // The new list may be shorter, so the old page could lie past its end; a reload starts
        // from the first page.
        m_page = 0;
        m_loading = false;
        refresh();
    }));
}

void StopManagementScreen::openEditModal(const std::optional<QVariantMap> &stop)
{
    // The name suggestions come from the stops now held, those of the last load under its filter.
    auto *dialog = new EditStopModal(m_db, stop, m_vehicleRows, m_stopRows, [this] { loadData(); }, this);
    // open() returns at once, so the dialog lives on the heap and deletes itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void StopManagementScreen::refresh()
{
    const int total = int(m_stopRows.size());
    const int start = m_page * kPageSize;
    const int end = std::min(start + kPageSize, total);
    QTableWidget *table = m_list->table();
    // With 32 stops, page 2 has start 30 and end 32, so 2 rows; page 3 would give 45 and 32, and
    // max turns the negative count into 0.
    table->setRowCount(std::max(0, end - start));
    for (int i = start; i < end; ++i) {
        const QVariantMap &row = m_stopRows.at(i);
        const int r = i - start;
        auto *name = new QTableWidgetItem(row.value(u"stop_name"_s).toString());
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        table->setItem(r, 0, name);
        auto *chip = new QLabel(TransportStyle::orDefault(row, u"vehicle_name"_s, u"-"_s));
        chip->setStyleSheet(u"color: #2D6A4F; background: rgba(45, 106, 79, 26); border-radius: 8px; padding: 2px 8px;"_s);
        // The table stretches a cell widget over its cell; the wrapper takes up that stretch so
        // the chip keeps its own width.
        auto *chipCell = new QWidget;
        auto *chipLayout = new QHBoxLayout(chipCell);
        chipLayout->setContentsMargins(4, 0, 4, 0);
        chipLayout->addWidget(chip, 0, Qt::AlignVCenter);
        chipLayout->addStretch();
        table->setCellWidget(r, 1, chipCell);
        auto *fee = new QTableWidgetItem(u"NPR "_s + MoneyText::shortest(row.value(u"monthly_fee"_s).toDouble()));
        fee->setForeground(QColor(0xFF2E7D32));
        table->setItem(r, 2, fee);
        table->setItem(r, 3, new QTableWidgetItem(TransportStyle::orDefault(row, u"arrival_time"_s, u"-"_s)));
        auto *view = StudentScreenStyle::iconButton(u"viewButton"_s, IconFont::Icon::Eye, QColor(0xFF757575), u"View"_s);
        // The row is captured by value: a reload replaces m_stopRows, and a reference into it
        // could dangle by the time of the click.
        connect(view, &QToolButton::clicked, this, [this, row] {
            auto *dialog = new ViewStopModal(row, this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
        auto *edit = StudentScreenStyle::iconButton(u"editButton"_s, IconFont::Icon::Pencil, QColor(0xFF2196F3), u"Edit"_s);
        connect(edit, &QToolButton::clicked, this, [this, row] { openEditModal(row); });
        table->setCellWidget(r, 4, StudentScreenStyle::actionCell({view, edit}));
    }
    // Positions are counted from 1 for the reader: 32 stops on page 2 show 31 to 32, and an empty
    // list shows 0 to 0 instead of 1 to 0.
    m_list->setPaging(total == 0 ? 0 : start + 1, total == 0 ? 0 : end, total, m_page, 0, m_page > 0, end < total);
    // Without stops the table keeps its headings.
    m_list->setState(m_loading ? DataListComponent::State::Loading : DataListComponent::State::Rows);
}

/*
 * Shows the ledger of other incomes, filtered by date span, payment method and search text, one
 * page at a time. The controls write into m_filter, m_page or m_rowsPerPage and then call load(),
 * which does nothing until handleLoadData() has set m_loaded. load() counts and reads the rows
 * through the windowed list, and its callbacks update the page and call render() to bring the
 * list's state and footer into line. The export reads the same filter, and a newly saved income
 * widens the date span and reloads.
 */
#include "features/finance/screens/OtherIncomeScreen.h"

#include <tuple>

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/IconActionDelegate.h"
#include "component/NepaliDatePicker.h"
#include "component/RowWindowModel.h"
#include "component/WindowedList.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/screens/OtherIncomeDialog.h"
#include "features/finance/screens/ReceiptUIHelper.h"
#include "features/finance/utils/OtherIncomeExportHelper.h"
#include "features/finance/utils/VoucherText.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kPlus = static_cast<IconFont::Icon>(0xf067);
constexpr auto kSync = static_cast<IconFont::Icon>(0xf021);
constexpr auto kCaretDown = static_cast<IconFont::Icon>(0xf0d7);
const QColor kGreen(0x2E, 0x7D, 0x32);
// The order has to match the header texts given to the model in the constructor, since
// incomeCell() and the table set-up address columns by these values.
enum Column { Date, Category, ReceivedFrom, Method, Amount, Actions };
constexpr NepaliDateTime kFirstPick(2070, 1, 1);
constexpr NepaliDateTime kLastPick(2095, 1, 1);

// Keeps year, month and day and drops any time of day, so the ledger's bounds are whole days.
NepaliDateTime dayOf(const NepaliDateTime &d) { return NepaliDateTime(d.year(), d.month(), d.day()); }

// Answers the model for one cell: text, colour and font. Missing text shows as "-", and the
// Actions column returns nothing here because a delegate is set for it.
QVariant incomeCell(const QVariantMap &row, int column, int role)
{
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Date: {
            const QVariant date = row.value(u"income_date"_s);
            return date.toString().isEmpty() ? u"-"_s : VoucherText::bsDate(date, u"y-MM-dd"_s, u"-"_s);
        }
        case Category:
            return VoucherText::orText(row.value(u"category"_s), u"-"_s);
        case ReceivedFrom:
            return VoucherText::orText(row.value(u"received_from"_s), u"-"_s);
        case Method:
            return VoucherText::orText(row.value(u"payment_method"_s), u"-"_s);
        case Amount:
            return u"Rs "_s + MoneyText::thousands(row.value(u"amount"_s).toDouble());
        default:
            return {};
        }
    case Qt::ForegroundRole:
        return column == Amount ? QVariant(kGreen) : QVariant();
    case Qt::FontRole:
        return RowWindowModel::boldFont(column == Amount);
    default:
        return {};
    }
}
} // namespace

OtherIncomeScreen::OtherIncomeScreen(QWidget *parent) : OtherIncomeScreen(DatabaseHelper::instance(), parent) {}

// The 1-1-1 dates only fill the members until the setters at the end of the constructor replace
// them. Those setters write to the day labels and the list, so they must stay after both are
// created.
OtherIncomeScreen::OtherIncomeScreen(DatabaseHelper &db, QWidget *parent)
    : QWidget(parent), m_db(db), m_from(1, 1, 1), m_to(1, 1, 1)
{
    StudentScreenStyle::stylePage(
        this, u"otherIncomeScreen"_s,
        u"QPushButton[dateTile=\"true\"] { background: white; border: 1px solid #E0E0E0; border-radius: 8px; "
        "padding: 0; text-align: left; }"_s);
    m_controller = new OtherIncomeController(db, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addLayout(StudentScreenStyle::pageHeading(u"Other Revenue Ledger"_s, u"Manage non-fee school incomes"_s));
    header->addStretch();
    auto *add = new QPushButton(IconFont::icon(kPlus, 13, Qt::white), u"New Income"_s);
    add->setObjectName(u"newIncomeButton"_s);
    add->setProperty("primary", true);
    header->addWidget(add, 0, Qt::AlignTop);
    column->addLayout(header);

    m_model = new RowWindowModel(
        {u"Date (BS)"_s, u"Category"_s, u"Received From"_s, u"Method"_s, u"Amount"_s, u"Actions"_s},
        [](const QVariantMap &row, int column, int role) { return incomeCell(row, column, role); }, this);
    m_model->setTickColumn(false);
    m_rows = new WindowedList(db, m_model, this);
    m_list = new DataListComponent(m_model);
    m_list->searchField()->setPlaceholderText(u"Search records..."_s);
    m_list->searchField()->addAction(IconFont::icon(IconFont::Icon::Search, 13, QColor(0x75, 0x75, 0x75)),
                                     QLineEdit::LeadingPosition);
    m_list->searchField()->setFixedWidth(250);
    // A small grey caption over the day, with a drop-down arrow.
    auto tile = [this](const QString &name, const QString &caption) {
        auto *button = new QPushButton;
        button->setObjectName(name);
        button->setProperty("dateTile", true);
        button->setFixedHeight(44);
        button->setMinimumWidth(104);
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(10, 3, 8, 3);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *small = new QLabel(caption);
        small->setStyleSheet(u"color: #757575; font-size: 10px; background: transparent;"_s);
        auto *day = new QLabel;
        day->setObjectName(name + u"Day"_s);
        day->setStyleSheet(u"font-weight: 700; background: transparent;"_s);
        texts->addWidget(small);
        texts->addWidget(day);
        row->addLayout(texts);
        row->addStretch();
        auto *arrow = new QLabel;
        arrow->setPixmap(IconFont::pixmap(kCaretDown, 12, QColor(0x61, 0x61, 0x61)));
        arrow->setStyleSheet(u"background: transparent;"_s);
        row->addWidget(arrow);
        // The labels lie on top of the button and would otherwise take the mouse themselves; this
        // lets a click anywhere on the tile reach the button.
        for (QWidget *w : {static_cast<QWidget *>(small), static_cast<QWidget *>(day), static_cast<QWidget *>(arrow)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_list->addBarWidget(button);
        return std::pair{button, day};
    };
    std::tie(m_fromTile, m_fromDay) = tile(u"fromDateTile"_s, u"From"_s);
    std::tie(m_toTile, m_toDay) = tile(u"toDateTile"_s, u"To"_s);
    m_method = m_list->addFilter(u"methodFilter"_s);
    // Filled before currentTextChanged is connected, so adding the items does not count as a
    // choice by the user.
    m_method->addItems({u"All"_s, u"Cash"_s, u"Bank"_s});
    m_method->setFixedSize(120, 40);
    auto *viewData = new QPushButton(IconFont::icon(kSync, 13, Qt::white), u"View Data"_s);
    viewData->setObjectName(u"viewDataButton"_s);
    viewData->setProperty("primary", true);
    m_list->addBarWidget(viewData);
    // The caption rides inside the export bar so a wrapping bar never parts them.
    auto *exportCaption = new QLabel(u"Export:"_s);
    exportCaption->setProperty("muted", true);
    if (auto *bar = qobject_cast<QBoxLayout *>(m_list->exportBar()->layout()))
        bar->insertWidget(0, exportCaption);

    QTableView *table = m_list->view();
    table->setObjectName(u"incomeTable"_s);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The call above sets the mode for every section, so the fixed width for Actions has to come
    // after it.
    table->horizontalHeader()->setSectionResizeMode(Actions, QHeaderView::Fixed);
    table->horizontalHeader()->resizeSection(Actions, 80);
    table->horizontalHeader()->setFixedHeight(45);
    auto *view = new IconActionDelegate({{IconFont::Icon::Eye, QColor(0x60, 0x7D, 0x8B), u"View"_s}}, table);
    table->setItemDelegateForColumn(Actions, view);
    connect(view, &IconActionDelegate::triggered, this, [this](int, const QModelIndex &index) {
        // rowAt() gives a pointer that may be null, in which case the click is ignored.
        if (const QVariantMap *row = m_model->rowAt(index.row()))
            showDetails(*row);
    });
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Rows:"_s);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 entries"_s, u"%1"_s);
    m_list->emptyLabel()->setText(u"Select filters and click sync to view records"_s);
    m_list->setState(DataListComponent::State::Empty);
    column->addWidget(m_list, 1);

    connect(add, &QPushButton::clicked, this, &OtherIncomeScreen::showAddIncomeDialog);
    connect(viewData, &QPushButton::clicked, this, &OtherIncomeScreen::handleLoadData);
    connect(m_list->searchField(), &QLineEdit::textChanged, this, [this](const QString &text) {
        // Runs on each change of the text. The filter is stored even before the first "View Data",
        // so that first load already respects it.
        m_filter.search = text;
        m_page = 0;
        load();
    });
    connect(m_method, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        m_filter.method = text;
        m_page = 0;
        load();
    });
    connect(m_fromTile, &QPushButton::clicked, this, [this] {
        if (const auto picked = NepaliDatePicker::pick(this, m_from, kFirstPick, kLastPick))
            setFromDate(*picked);
    });
    connect(m_toTile, &QPushButton::clicked, this, [this] {
        if (const auto picked = NepaliDatePicker::pick(this, m_to, kFirstPick, kLastPick))
            setToDate(*picked);
    });
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_rowsPerPage = rows;
        // The old index would point at other rows under the new size: index 2 starts at row 31
        // with 15 rows a page, but at row 101 with 50.
        m_page = 0;
        load();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, m_page - 1);
        load();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        // No upper limit is tested here; load() replaces m_page with the index that comes back
        // with the rows.
        ++m_page;
        load();
    });

    // The first span runs from the first of the current Bikram Sambat month to today, so on the
    // 17th it covers days 1 to 17.
    const NepaliDateTime today = dayOf(NepaliDateTime::now());
    setFromDate(NepaliDateTime(today.year(), today.month(), 1));
    setToDate(today);
    render();
}

// Keeps the date, the filter's Gregorian copy and the tile's label in step. The export source is
// set again because its title is made from m_from.
void OtherIncomeScreen::setFromDate(const NepaliDateTime &date)
{
    m_from = dayOf(date);
    m_filter.from = m_from.toGregorianDate();
    m_fromDay->setText(m_from.format(u"dd MMM"_s));
    updateExportSource();
    m_page = 0;
    load();
}

// Unlike the start date this leaves the export source alone: the title does not use m_to, and the
// feed reads m_filter when it is called.
void OtherIncomeScreen::setToDate(const NepaliDateTime &date)
{
    m_to = dayOf(date);
    m_filter.to = m_to.toGregorianDate();
    m_toDay->setText(m_to.format(u"dd MMM"_s));
    m_page = 0;
    load();
}

// The title is fixed at the time of this call, while the lambda looks at m_loaded and m_filter
// each time it runs. Filter changes therefore reach the export without another call.
void OtherIncomeScreen::updateExportSource()
{
    m_list->setRowFeedSource(OtherIncomeExportHelper::titleStem(m_from), OtherIncomeExportHelper::getOtherIncomeHeaders(),
                             [this](bool all) {
                                 // Nothing is listed before "View Data", so nothing is exported.
                                 return m_loaded ? OtherIncomeController::exportFeed(m_db, m_filter, all)
                                                 : pdfTableRowsOf({});
                             });
}

void OtherIncomeScreen::handleLoadData()
{
    // Must be set before load(), which returns at once while it is false.
    m_loaded = true;
    m_page = 0;
    load(true);
}

void OtherIncomeScreen::load(bool fresh)
{
    if (!m_loaded)
        return;
    // Marks this request as the newest. If typing starts loads 7 and 8 and 7 finishes last, 7 no
    // longer equals m_generation and its rows are dropped.
    const quint64 generation = ++m_generation;
    // Only an explicit "View Data" shows the loading state; paging and filter changes leave the
    // present rows on view until the new ones arrive.
    if (fresh)
        m_list->setState(DataListComponent::State::Loading);
    const int rowsPerPage = m_rowsPerPage;
    // Both queries hold their own copy of the filter, so count and rows agree even if the user
    // changes a control before they run.
    const auto count = [filter = m_filter](SqlConnection &c) { return OtherIncomeRepository(c).countLedger(filter); };
    const auto rows = [filter = m_filter](SqlConnection &c, int limit, int offset) {
        return OtherIncomeRepository(c).getLedgerRows(filter, limit, offset);
    };
    // A failed read keeps the rows shown before it.
    await(
        m_rows->load(rowsPerPage, m_page, count, rows),
        [this, generation, rowsPerPage, rows](const WindowedList::Loaded &loaded) {
            if (generation != m_generation)
                return;
            m_total = int(loaded.page.total);
            m_page = loaded.page.index;
            m_rows->show(loaded, rowsPerPage, rows);
            render();
            emit rowsShown();
        },
        [this, generation](const std::exception_ptr &error) {
            // A failure is logged even for an outdated request, but only the newest one may touch
            // the list. Its render() also takes the list out of the loading state.
            qWarning().noquote() << u"Error fetching other income: "_s + errorText(error);
            if (generation == m_generation)
                render();
        },
        this);
}

void OtherIncomeScreen::render()
{
    // Before the first "View Data" the total counts as 0 and the list keeps its hint text.
    const DataListComponent::Page page = DataListComponent::pageOf(m_loaded ? m_total : 0, m_rowsPerPage, m_page);
    m_list->setState(m_loaded ? DataListComponent::State::Rows : DataListComponent::State::Empty);
    m_list->setPaging(page);
}

void OtherIncomeScreen::showAddIncomeDialog()
{
    OtherIncomeDialog dialog(*m_controller, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The rows from the first page, with the window widened so the new
        // row is among them.
        const NepaliDateTime saved = dayOf(dialog.transactionDate());
        const QDate day = saved.toGregorianDate();
        // Only the bound that the new day falls outside is moved. With a span of the 10th to the
        // 15th, an income dated the 20th moves the end to the 20th and leaves the start.
        if (day < m_from.toGregorianDate())
            setFromDate(saved);
        if (day > m_to.toGregorianDate())
            setToDate(saved);
        // Also needed when the day was already inside the span, or when nothing had been loaded
        // yet. A load started by the setters above is overtaken by this one through m_generation.
        handleLoadData();
    }
}

// The row is a reference to data held by the model. Everything is read from it before exec(),
// whose event loop can deliver a finished load that replaces the rows, so keep new reads ahead of
// that call.
void OtherIncomeScreen::showDetails(const QVariantMap &row)
{
    QDialog sheet(this);
    sheet.setObjectName(u"incomeDetailsSheet"_s);
    sheet.setWindowTitle(u"Income Details"_s);
    sheet.setMinimumWidth(380);
    auto *column = new QVBoxLayout(&sheet);
    auto value = [&row](const char *name) { return VoucherText::orText(row.value(QLatin1StringView(name)), u"-"_s); };
    const QList<std::pair<QString, QString>> lines{
        {u"Date (BS)"_s, VoucherText::bsDate(row.value(u"income_date"_s), u"y-MM-dd"_s, u"-"_s)},
        {u"Category"_s, value("category")},
        {u"Received From"_s, value("received_from")},
        {u"Method"_s, value("payment_method")},
        {u"Reference No"_s, value("reference_no")},
        {u"Remarks"_s, value("remarks")},
    };
    for (const auto &[label, text] : lines)
        column->addWidget(ReceiptUIHelper::buildItemRow(label, text));
    column->addWidget(ReceiptUIHelper::buildTotalSection(row.value(u"amount"_s).toDouble()));
    sheet.exec();
}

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
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/NepaliDatePicker.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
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
constexpr int kAllRows = 999999;
const QColor kGreen(0x2E, 0x7D, 0x32);
constexpr NepaliDateTime kFirstPick(2070, 1, 1);
constexpr NepaliDateTime kLastPick(2095, 1, 1);

NepaliDateTime dayOf(const NepaliDateTime &d) { return NepaliDateTime(d.year(), d.month(), d.day()); }
} // namespace

OtherIncomeScreen::OtherIncomeScreen(QWidget *parent) : OtherIncomeScreen(DatabaseHelper::instance(), parent) {}

OtherIncomeScreen::OtherIncomeScreen(DatabaseHelper &db, QWidget *parent)
    : QWidget(parent), m_from(1, 1, 1), m_to(1, 1, 1)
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

    m_list = new DataListComponent;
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
        for (QWidget *w : {static_cast<QWidget *>(small), static_cast<QWidget *>(day), static_cast<QWidget *>(arrow)})
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_list->addBarWidget(button);
        return std::pair{button, day};
    };
    std::tie(m_fromTile, m_fromDay) = tile(u"fromDateTile"_s, u"From"_s);
    std::tie(m_toTile, m_toDay) = tile(u"toDateTile"_s, u"To"_s);
    m_method = m_list->addFilter(u"methodFilter"_s);
    m_method->addItems({u"All"_s, u"Cash"_s, u"Bank"_s});
    m_method->setFixedSize(120, 40);
    auto *view = new QPushButton(IconFont::icon(kSync, 13, Qt::white), u"View Data"_s);
    view->setObjectName(u"viewDataButton"_s);
    view->setProperty("primary", true);
    m_list->addBarWidget(view);
    // The caption rides inside the export bar so a wrapping bar never parts them.
    auto *exportCaption = new QLabel(u"Export:"_s);
    exportCaption->setProperty("muted", true);
    if (auto *bar = qobject_cast<QBoxLayout *>(m_list->exportBar()->layout()))
        bar->insertWidget(0, exportCaption);

    QTableWidget *table = m_list->table();
    table->setObjectName(u"incomeTable"_s);
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels(
        {u"Date (BS)"_s, u"Category"_s, u"Received From"_s, u"Method"_s, u"Amount"_s, u"Actions"_s});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setFixedHeight(45);
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Rows:"_s);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 entries"_s, u"%1"_s);
    m_list->emptyLabel()->setText(u"Select filters and click sync to view records"_s);
    m_list->setState(DataListComponent::State::Empty);
    column->addWidget(m_list, 1);

    connect(add, &QPushButton::clicked, this, &OtherIncomeScreen::showAddIncomeDialog);
    connect(view, &QPushButton::clicked, this, &OtherIncomeScreen::handleLoadData);
    connect(m_list->searchField(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter.search = text;
        refilter();
    });
    connect(m_method, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        m_filter.method = text;
        refilter();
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
        m_rowsPerPage = rows == 0 ? kAllRows : rows;
        m_page = 0;
        redraw();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, m_page - 1);
        redraw();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        ++m_page;
        redraw();
    });
    connect(m_controller, &OtherIncomeController::changed, this, [this] {
        if (m_controller->isLoading())
            redraw();
        else
            refilter();
    });

    const NepaliDateTime today = dayOf(NepaliDateTime::now());
    setFromDate(NepaliDateTime(today.year(), today.month(), 1));
    setToDate(today);
    redraw();
}

void OtherIncomeScreen::setFromDate(const NepaliDateTime &date)
{
    m_from = dayOf(date);
    m_filter.from = m_from.toGregorianDate();
    m_fromDay->setText(m_from.format(u"dd MMM"_s));
    updateExportSource();
    refilter();
}

void OtherIncomeScreen::setToDate(const NepaliDateTime &date)
{
    m_to = dayOf(date);
    m_filter.to = m_to.toGregorianDate();
    m_toDay->setText(m_to.format(u"dd MMM"_s));
    refilter();
}

void OtherIncomeScreen::updateExportSource()
{
    m_list->setExportSource(OtherIncomeExportHelper::titleStem(m_from), OtherIncomeExportHelper::getOtherIncomeHeaders(),
                            [this](bool all) {
                                return OtherIncomeExportHelper::flattenOtherIncomeData(
                                    all ? m_controller->incomes() : m_filtered);
                            });
}

void OtherIncomeScreen::handleLoadData()
{
    m_loaded = true;
    m_controller->fetchIncomes();
}

void OtherIncomeScreen::refilter()
{
    m_page = 0;
    const quint64 generation = ++m_filterGeneration;
    await(
        m_controller->applyFilter(m_filter),
        [this, generation](const QList<QVariantMap> &rows) {
            if (generation != m_filterGeneration)
                return;
            m_filtered = rows;
            redraw();
            emit rowsShown();
        },
        [](const std::exception_ptr &) {}, this);
}

void OtherIncomeScreen::redraw()
{
    const int total = m_loaded ? int(m_filtered.size()) : 0;
    const int start = std::min(m_page * m_rowsPerPage, total);
    const int end = int(std::min<qint64>(qint64(start) + m_rowsPerPage, total));
    QTableWidget *table = m_list->table();
    table->setRowCount(end - start);
    QFont bold = table->font();
    bold.setBold(true);
    for (int i = start; i < end; ++i) {
        const QVariantMap &row = m_filtered.at(i);
        const int r = i - start;
        const QVariant date = row.value(u"income_date"_s);
        table->setItem(r, 0, new QTableWidgetItem(date.toString().isEmpty()
                                                      ? u"-"_s
                                                      : VoucherText::bsDate(date, u"y-MM-dd"_s, u"-"_s)));
        table->setItem(r, 1, new QTableWidgetItem(VoucherText::orText(row.value(u"category"_s), u"-"_s)));
        table->setItem(r, 2, new QTableWidgetItem(VoucherText::orText(row.value(u"received_from"_s), u"-"_s)));
        table->setItem(r, 3, new QTableWidgetItem(VoucherText::orText(row.value(u"payment_method"_s), u"-"_s)));
        auto *amount = new QTableWidgetItem(u"Rs "_s + MoneyText::thousands(row.value(u"amount"_s).toDouble()));
        amount->setForeground(kGreen);
        amount->setFont(bold);
        table->setItem(r, 4, amount);
        auto *view = StudentScreenStyle::iconButton(u"viewIncomeButton"_s, IconFont::Icon::Eye, QColor(0x60, 0x7D, 0x8B),
                                                    u"View"_s);
        connect(view, &QToolButton::clicked, this, [this, row] { showDetails(row); });
        table->setCellWidget(r, 5, StudentScreenStyle::actionCell({view}));
    }
    if (!m_loaded)
        m_list->setState(DataListComponent::State::Empty);
    else if (m_controller->isLoading())
        m_list->setState(DataListComponent::State::Loading);
    else
        m_list->setState(DataListComponent::State::Rows);
    m_list->setPaging(total == 0 ? 0 : start + 1, end, total, m_page, 0, m_page >= 1, end < total);
}

void OtherIncomeScreen::showAddIncomeDialog()
{
    OtherIncomeDialog dialog(*m_controller, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The save reloaded the rows; show them from the first page, with the
        // window widened so the new row is among them.
        m_loaded = true;
        const NepaliDateTime saved = dayOf(dialog.transactionDate());
        const QDate day = saved.toGregorianDate();
        if (day < m_from.toGregorianDate())
            setFromDate(saved);
        if (day > m_to.toGregorianDate())
            setToDate(saved);
        refilter();
    }
}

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

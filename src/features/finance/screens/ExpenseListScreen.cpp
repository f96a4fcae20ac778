/*
 * Builds a read-only page of expenses and leaves fetching, filtering and summing to
 * ExpenseListController. The widgets write the user's choices into m_filter, m_rowsPerPage and
 * m_page, which go to the controller through showPage() or setView(). The controller answers with
 * its changed signal, whose handler refills the category box, takes over the page index and calls
 * redraw(). Until handleLoadData() sets m_loaded, redraw() shows a prompt and a zero total, even
 * though the constructor already starts a fetch.
 */
#include "features/finance/screens/ExpenseListScreen.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/DataListComponent.h"
#include "component/FilterFold.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Decimal.h"
#include "core/utils/ListPage.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/students/screens/StudentScreenStyle.h"
#include "features/finance/utils/ExpenseListExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kCalendarIcon = static_cast<IconFont::Icon>(0xf133);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kVoidGrey(0x9A, 0xA5, 0xB1);

// Gives "-" when the written time is invalid or the conversion throws AppError. Catching it here
// keeps one unconvertible row from stopping the redraw of the whole page.
QString bsDate(const SqlRow &row)
{
    const QDateTime written = ExpenseListExportHelper::writtenAt(row);
    if (!written.isValid())
        return u"-"_s;
    try {
        return toNepaliDateTime(written).format(u"yyyy-MM-dd"_s);
    } catch (const AppError &) {
        return u"-"_s;
    }
}

QString money(double value)
{
    return u"Rs "_s + MoneyText::thousands(value);
}

// The fallback replaces a null value only; an empty string is returned as it is and leaves the
// cell blank.
QString textOr(const QVariant &value, const QString &fallback)
{
    return value.isNull() ? fallback : value.toString();
}
} // namespace

ExpenseListScreen::ExpenseListScreen(QWidget *parent) : ExpenseListScreen(DatabaseHelper::instance(), parent) {}

// Defaults go into the boxes before their signals are connected, and every connection is made
// before the first fetch, so no default starts a query and no changed signal is missed. The export
// callback keeps a reference to db, which therefore has to outlive this screen.
ExpenseListScreen::ExpenseListScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"expenseListScreen"_s);
    m_controller = new ExpenseListController(db, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 2, 16, 8);
    column->setSpacing(4);

    // The title, the filters' fold and the total share a line, and the
    // filters fold away, so the smallest window still shows a page of rows.
    // On a narrow window the total moves under the title rather than widen the page.
    auto *headBar = new QWidget;
    auto *head = new BarFlowLayout(headBar);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(12);
    auto *title = new QLabel(u"Expense Log"_s);
    title->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    head->addWidget(title);
    auto *fold = new FilterFold;
    head->addWidget(fold);
    auto *band = new QFrame;
    band->setObjectName(u"totalBand"_s);
    band->setStyleSheet(u"QFrame#totalBand { background: #1B4332; border-radius: 10px; } QLabel { color: white; }"_s);
    auto *bandLine = new QHBoxLayout(band);
    bandLine->setContentsMargins(18, 4, 18, 4);
    auto *caption = new QLabel(u"FILTERED VIEW TOTAL"_s);
    caption->setStyleSheet(u"font-weight: 700; letter-spacing: 1px;"_s);
    bandLine->addWidget(caption);
    bandLine->addStretch();
    m_total = new QLabel(u"NPR "_s + MoneyText::thousands(0.0));
    m_total->setObjectName(u"totalLabel"_s);
    m_total->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
    bandLine->addWidget(m_total);
    head->addWidget(band, 1);
    column->addWidget(headBar);

    auto *filterBar = new QWidget;
    filterBar->setObjectName(u"expenseFilters"_s);
    auto *filters = new BarFlowLayout(filterBar);
    filters->setContentsMargins(0, 0, 0, 0);
    filters->setSpacing(8);
    auto dateButton = [filters](const QString &name) {
        auto *button = new QPushButton(IconFont::icon(kCalendarIcon, 13, Qt::white), QString());
        button->setObjectName(name);
        filters->addWidget(button);
        return button;
    };
    m_fromButton = dateButton(u"fromDateButton"_s);
    m_toButton = dateButton(u"toDateButton"_s);
    m_category = new QComboBox;
    m_category->setObjectName(u"expenseCategoryFilter"_s);
    m_category->setMinimumWidth(110);
    m_category->addItem(u"All"_s);
    filters->addWidget(m_category);
    m_status = new QComboBox;
    m_status->setObjectName(u"expenseStatusFilter"_s);
    m_status->addItems({u"All"_s, u"Active"_s, u"Void"_s});
    // Chosen before the handlers are connected, so it does not write m_filter.status. The filter's
    // own starting status has to agree with it, or the box and the list would differ.
    m_status->setCurrentText(u"Active"_s);
    filters->addWidget(m_status);
    filters->addStretch(1);
    column->addWidget(filterBar);
    fold->addFolded(filterBar);
    // The dates always hold a range; the boxes count once moved off their default.
    const auto countSet = [this, fold] {
        // Active is the resting value of the status box, so choosing All there counts as a set
        // filter. A picked category with the status on Void gives 2; category All with status
        // Active gives 0.
        fold->setActiveCount(int(m_category->currentIndex() > 0) + int(m_status->currentText() != u"Active"_s));
    };
    connect(m_category, &QComboBox::currentIndexChanged, this, countSet);
    connect(m_status, &QComboBox::currentIndexChanged, this, countSet);

    m_list = new DataListComponent;
    m_list->searchField()->setPlaceholderText(u"Search Paid To..."_s);
    m_list->searchField()->setFixedWidth(180);
    auto *load = new QPushButton(u"LOAD"_s);
    load->setObjectName(u"loadButton"_s);
    load->setProperty("primary", true);
    // As tall as the search beside it, so the bar keeps to one row.
    StudentScreenStyle::slimButton(load);
    m_list->addBarWidget(load);
    // The callback reads m_filter when the export runs, not now, so the export follows the filters
    // in force at that moment.
    m_list->setRowFeedSource(u"Expense_Report"_s, ExpenseListExportHelper::headers(), [this, &db](bool all) {
        return ExpenseListController::exportFeed(db, m_filter, all);
    });
    QTableWidget *table = m_list->table();
    table->setObjectName(u"expenseTable"_s);
    table->setColumnCount(6);
    // Slim rows, and room for eight of them, so a short window shows a page
    // of the log rather than a sliver.
    table->verticalHeader()->setDefaultSectionSize(34);
    // The 34 repeats the section size set above, so change both together; eight such rows take 272
    // pixels.
    TableSizing::keepRowsInView(table, 8, 34);
    table->setHorizontalHeaderLabels({u"DATE (BS)"_s, u"PAID TO"_s, u"CATEGORY"_s, u"AMOUNT"_s, u"STATUS"_s, u"VIEW"_s});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // This has to follow the call above, which sets the mode of all columns and would undo a
    // single column's setting.
    table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    m_list->setRowsPerPageChoices({15, 30, 50, 100}, u"Show:"_s);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 entries"_s, u"%1"_s);
    column->addWidget(m_list, 1);

    connect(m_list->searchField(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_filter.search = text;
        refilter();
    });
    connect(m_category, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        m_filter.category = text.isEmpty() ? u"All"_s : text;
        refilter();
    });
    connect(m_status, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        m_filter.status = text;
        refilter();
    });
    connect(m_fromButton, &QPushButton::clicked, this, [this] {
        // The calendar opens on the filter's date, or on today when it has none. A cancelled
        // dialog gives an invalid date and leaves the filter as it was.
        const QDate picked = pickDate(m_filter.from.value_or(NepaliDateTime::now().toGregorianDate()));
        if (picked.isValid())
            setFromDate(picked);
    });
    connect(m_toButton, &QPushButton::clicked, this, [this] {
        const QDate picked = pickDate(m_filter.to.value_or(NepaliDateTime::now().toGregorianDate()));
        if (picked.isValid())
            setToDate(picked);
    });
    connect(load, &QPushButton::clicked, this, &ExpenseListScreen::handleLoadData);
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_rowsPerPage = rows;
        // A new page size changes which rows a page holds, so the old index would land elsewhere:
        // index 2 starts at row 31 with 15 rows a page, but at row 61 with 30.
        m_page = 0;
        showPage();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, m_page - 1);
        showPage();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        // No upper limit is checked here; the changed handler later replaces m_page with the
        // controller's own index.
        ++m_page;
        showPage();
    });
    connect(m_controller, &ExpenseListController::changed, this, [this] {
        const QString current = m_filter.category;
        {
            // Without the blocker, clear() would send an empty text to the category handler, which
            // would set the filter to All, return to page 0 and ask the controller for a page from
            // inside its own signal.
            const QSignalBlocker block(m_category);
            m_category->clear();
            m_category->addItem(u"All"_s);
            m_category->addItems(m_controller->categoryNames());
            // A value missing from the list shows the first entry but still filters.
            m_category->setCurrentIndex(std::max(0, m_category->findText(current)));
        }
        // While a load runs, m_page keeps the page just asked for; the controller's index is taken
        // over only when none is running.
        if (!m_controller->isLoading())
            m_page = m_controller->pageIndex();
        redraw();
    });

    // Invalid dates change no filter and start no query; these calls only write the button texts
    // from what m_filter already holds.
    setFromDate({});
    setToDate({});
    redraw();
    // fetchExpenses() takes no arguments, so the filter, page size and page have to be handed over
    // first.
    m_controller->setView(m_filter, m_rowsPerPage, m_page);
    m_controller->fetchExpenses();
}

// A valid date is stored and applied from the first page. An invalid one only rewrites the button
// text, so a date once set cannot be cleared through this method. The filter keeps the Gregorian
// date; only the label is converted to the Nepali calendar.
void ExpenseListScreen::setFromDate(const QDate &date)
{
    if (date.isValid())
        m_filter.from = date;
    m_fromButton->setText(u"F: "_s
                          + (m_filter.from ? NepaliDateTime::fromGregorianDate(*m_filter.from).format(u"yyyy-MM-dd"_s)
                                           : u"YYYY-MM-DD"_s));
    if (date.isValid())
        refilter();
}

void ExpenseListScreen::setToDate(const QDate &date)
{
    if (date.isValid())
        m_filter.to = date;
    m_toButton->setText(u"T: "_s
                        + (m_filter.to ? NepaliDateTime::fromGregorianDate(*m_filter.to).format(u"yyyy-MM-dd"_s)
                                       : u"YYYY-MM-DD"_s));
    if (date.isValid())
        refilter();
}

// Returns an invalid QDate when the dialog is cancelled or closed, so callers must test the
// result. exec() blocks until then, which lets the dialog live on the stack, and the calendar is
// read before the dialog destroys it.
QDate ExpenseListScreen::pickDate(const QDate &initial)
{
    QDialog dialog(this);
    dialog.setObjectName(u"gregorianDatePicker"_s);
    dialog.setWindowTitle(u"Select Date"_s);
    auto *column = new QVBoxLayout(&dialog);
    auto *calendar = new QCalendarWidget;
    calendar->setMinimumDate(QDate(2020, 1, 1));
    calendar->setMaximumDate(NepaliDateTime::now().toGregorianDate());
    calendar->setSelectedDate(initial);
    column->addWidget(calendar);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    return dialog.exec() == QDialog::Accepted ? calendar->selectedDate() : QDate();
}

void ExpenseListScreen::handleLoadData()
{
    // Has to be set before redraw(), which would otherwise go on showing the prompt. It stays set,
    // so later filter changes show their results without another press of the button.
    m_loaded = true;
    m_page = 0;
    redraw();
    m_controller->setView(m_filter, m_rowsPerPage, m_page);
    m_controller->fetchExpenses();
}

// A changed filter returns to the first page because the old index may lie past the new result:
// index 3 at 15 rows a page starts at row 46, which 12 matches do not reach.
void ExpenseListScreen::refilter()
{
    m_page = 0;
    showPage();
}

// Only sends the request; the table changes when the controller's changed signal leads to
// redraw().
void ExpenseListScreen::showPage()
{
    m_controller->showPage(m_filter, m_rowsPerPage, m_page);
}

void ExpenseListScreen::redraw()
{
    // Nothing is counted or summed until the user loads the data.
    m_total->setText(u"NPR "_s + MoneyText::thousands(m_loaded ? m_controller->matchTotal() : Decimal()));
    const qsizetype total = m_loaded ? m_controller->matchCount() : 0;
    // The conditional yields a temporary list, and binding it to a const reference keeps it alive
    // to the end of this method.
    const QList<SqlRow> &rows = m_loaded ? m_controller->pageRows() : QList<SqlRow>();
    // Takes the controller's index rather than m_page, so the footer describes the page the rows
    // came from and not one still being asked for.
    const ListPage page = ListPage::of(total, m_rowsPerPage, m_controller->pageIndex());
    QTableWidget *table = m_list->table();
    table->setRowCount(int(rows.size()));
    QFont bold = table->font();
    bold.setBold(true);
    for (int r = 0; r < rows.size(); ++r) {
        const SqlRow &row = rows.at(r);
        table->setItem(r, 0, new QTableWidgetItem(bsDate(row)));
        table->setItem(r, 1, new QTableWidgetItem(textOr(row.value(u"paid_to"_s), u"-"_s)));
        table->setItem(r, 2, new QTableWidgetItem(textOr(row.value(u"category_name"_s), u"-"_s)));
        const bool isVoid = ExpenseRepository::isVoid(row);
        auto *amount = new QTableWidgetItem(money(row.value(u"amount"_s).toDouble()));
        amount->setForeground(isVoid ? kVoidGrey : kRed);
        QFont amountFont = bold;
        amountFont.setStrikeOut(isVoid);
        amount->setFont(amountFont);
        table->setItem(r, 3, amount);
        // A void row reads VOID whatever its status column holds; for other rows a null status
        // reads Active.
        auto *status = new QTableWidgetItem(isVoid ? u"VOID"_s : textOr(row.value(u"status"_s), u"Active"_s));
        if (isVoid) {
            status->setForeground(kRed);
            status->setFont(bold);
        }
        table->setItem(r, 4, status);
        auto *view = new QToolButton;
        view->setObjectName(u"viewExpenseButton"_s);
        view->setAutoRaise(true);
        view->setIcon(IconFont::icon(IconFont::Icon::Eye, 15, QColor(0x2D, 0x6A, 0x4F)));
        // The lambda keeps its own copy of the row, because the button lives on in the table after
        // the loop's reference is gone.
        connect(view, &QToolButton::clicked, this, [this, row] { showDetails(row); });
        table->setCellWidget(r, 5, view);
    }
    // The loading state appears only after the user has pressed the button; the constructor's own
    // fetch runs behind the prompt.
    if (m_controller->isLoading() && m_loaded) {
        m_list->setState(DataListComponent::State::Loading);
    } else if (!m_loaded) {
        m_list->emptyLabel()->setText(u"Set filters and click Load Data"_s);
        m_list->setState(DataListComponent::State::Empty);
    } else {
        m_list->setState(DataListComponent::State::Rows);
    }
    m_list->setPaging(page);
}

// The values are copied into labels before exec(), so a reload while the sheet is open does not
// change what it shows.
void ExpenseListScreen::showDetails(const SqlRow &row)
{
    QDialog sheet(this);
    sheet.setObjectName(u"expenseDetailsSheet"_s);
    sheet.setWindowTitle(u"Details"_s);
    sheet.setMinimumWidth(360);
    auto *column = new QVBoxLayout(&sheet);
    auto *title = new QLabel(u"Details: "_s + row.value(u"paid_to"_s).toString());
    title->setObjectName(u"detailsTitle"_s);
    title->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    column->addWidget(title);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    // Category and Method have no fallback here, so a null leaves them blank, while the table
    // shows "-" for a null category.
    const QList<std::pair<QString, QString>> lines{
        {u"Category"_s, row.value(u"category_name"_s).toString()},
        {u"Amount"_s, money(row.value(u"amount"_s).toDouble())},
        {u"Method"_s, row.value(u"payment_method"_s).toString()},
        {u"Date (BS)"_s, bsDate(row)},
        {u"Status"_s, ExpenseRepository::isVoid(row) ? u"VOID"_s : textOr(row.value(u"status"_s), u"Active"_s)},
    };
    for (const auto &[label, value] : lines) {
        auto *line = new QHBoxLayout;
        auto *l = new QLabel(label);
        l->setProperty("muted", true);
        line->addWidget(l);
        line->addStretch();
        auto *v = new QLabel(value);
        v->setStyleSheet(u"font-weight: 700;"_s);
        line->addWidget(v);
        column->addLayout(line);
    }
    sheet.exec();
}

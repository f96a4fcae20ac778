/*
 * Shows the finance statement for a range of Nepali months, with a second tab for other income.
 * The controller holds the range and the report; its changed signal leads to refresh(), which
 * writes every figure again, and its failed signal puts the message in the bar. The panes are
 * built once, and each amount label is registered in m_amounts under its report key, so refresh()
 * needs no knowledge of the layout. Only the expense breakdown is rebuilt each time, as its rows
 * depend on the data. The month buttons change the controller's range and leave the labels to
 * refresh().
 */
#include "features/finance/screens/IncomeExpenditureScreen.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/WrappingColumns.h"
#include "component/DataExportComponent.h"
#include "component/FlowLayout.h"
#include "core/theme/IconFont.h"
#include "component/MessageBar.h"
#include "component/NepaliMonthPicker.h"
#include "component/ButtonCaret.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/Decimal.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/FinanceReportController.h"
#include "features/finance/screens/OtherIncomeScreen.h"
#include "features/finance/utils/FinanceReportExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kRefreshIcon = static_cast<IconFont::Icon>(0xf021);

namespace {

const QString kGreen = u"#4CAF50"_s;
const QString kBlue = u"#2196F3"_s;
const QString kRed = u"#F44336"_s;
const QString kGrey = u"#9E9E9E"_s;
const QString kBlueGrey = u"#607D8B"_s;
const QString kIndigo = u"#3F51B5"_s;
const QString kDeepPurple = u"#673AB7"_s;
const QString kBlack = u"#000000"_s;
const QString kDarkOrange = u"#E65100"_s;
const QString kOrange = u"#F57C00"_s;

// Gives a new line on each call, since a widget can sit in only one place; the object name lets
// the page style reach them all.
QFrame *rule()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(u"paneRule"_s);
    return line;
}

// Stored dates are Gregorian while the clerk reads Nepali months, so the date is converted before
// formatting. The time of day plays no part.
QString monthLabel(const QDateTime &when)
{
    return NepaliDateTime::fromGregorianDate(when.date()).format(u"MMMM y"_s);
}

// Empties the layout but keeps it, so m_breakdown can be filled again. A nested layout is emptied
// first by recursion, because deleting a layout does not delete the widgets it arranges.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deleted at once, so the pane never holds two generations of rows.
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // For a nested layout the item is the layout itself, so this line frees it; for a widget
        // it frees only the wrapper, the widget having been deleted above.
        delete item;
    }
}

} // namespace

IncomeExpenditureScreen::IncomeExpenditureScreen(QWidget *parent)
    : IncomeExpenditureScreen(DatabaseHelper::instance(), parent)
{
}

// Order matters here: the statement tab is built before the first refresh(), which writes to its
// buttons, stack and export box, and the controller's signals are connected before loadReport(),
// so that its outcome is not missed. The database must outlive the screen, as the tab handler
// below keeps a pointer to it.
IncomeExpenditureScreen::IncomeExpenditureScreen(DatabaseHelper &db, QWidget *parent)
    : QWidget(parent), m_controller(new FinanceReportController(db, this))
{
    // The %1 is the right padding of the month buttons, filled with the room ButtonCaret needs, so
    // that the month text does not run under the caret.
    StudentScreenStyle::stylePage(
        this, u"incomeExpenditureScreen"_s,
        u"QLabel#lineTag { color: #757575; background: #EEEEEE; border-radius: 4px; padding: 1px 6px; "
        "font-size: 10px; font-weight: 700; }"
        "QPushButton#startMonthButton, QPushButton#endMonthButton { background: white; border: 1px solid #CFD8DC; "
        "border-radius: 6px; padding: 6px %1px 6px 12px; font-weight: 600; }"
        "QLabel#statusVerified { color: #2E7D32; font-weight: 700; font-size: 11px; }"
        "QLabel#statusGenerated { color: #757575; font-size: 10px; }"
        "QProgressBar#breakdownBar { background: #ECEFF1; border: none; border-radius: 3px; }"
        "QProgressBar#breakdownBar::chunk { background: #1B4332; border-radius: 3px; }"_s.arg(ButtonCaret::kRoom));

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->addLayout(StudentScreenStyle::pageHeading(u"Finance Manager"_s,
                                                        u"Comprehensive Ledger & Revenue Tracking"_s));
    titleRow->addStretch(1);
    auto *refreshButton = new QToolButton;
    refreshButton->setObjectName(u"refreshButton"_s);
    refreshButton->setIcon(IconFont::icon(kRefreshIcon, 16, QColor(0x2D, 0x6A, 0x4F)));
    refreshButton->setToolTip(u"Refresh"_s);
    titleRow->addWidget(refreshButton, 0, Qt::AlignTop);
    root->addLayout(titleRow);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    root->addWidget(m_messages);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(u"financeTabs"_s);
    m_tabs->addTab(makeStatementTab(), u"Financial Statement"_s);
    // The other-income screen is built when its tab is first shown: opening
    // the statement does not pay for a page the clerk may never look at.
    auto *otherIncome = new QWidget;
    otherIncome->setObjectName(u"otherIncomeTab"_s);
    auto *otherIncomeLayout = new QVBoxLayout(otherIncome);
    otherIncomeLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs->addTab(otherIncome, u"Other Income"_s);
    root->addWidget(m_tabs, 1);
    // Connected after both tabs are added, so the change of index caused by adding the first one
    // does not reach it. The empty-layout test makes the other-income screen once; later visits
    // find it in place.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this, db = &db, otherIncome, otherIncomeLayout](int index) {
        if (m_tabs->widget(index) == otherIncome && otherIncomeLayout->isEmpty())
            otherIncomeLayout->addWidget(new OtherIncomeScreen(*db));
    });

    connect(refreshButton, &QToolButton::clicked, m_controller, &FinanceReportController::loadReport);
    // A click on the first tab reloads the statement even when it is already showing, which
    // currentChanged would not report. Switching tabs by keyboard does not pass through here.
    connect(m_tabs->tabBar(), &QTabBar::tabBarClicked, this, [this](int index) {
        if (index == 0)
            m_controller->loadReport();
    });
    connect(m_controller, &FinanceReportController::changed, this, &IncomeExpenditureScreen::refresh);
    connect(m_controller, &FinanceReportController::failed, this,
            [this](const QString &message) { m_messages->showError(message); });

    // Fills the labels from the controller's starting state, so the month buttons have text before
    // the report arrives.
    refresh();
    m_controller->loadReport();
}

// Builds the filter row and, beneath it, a stack with the busy page at 0 and the panes at 1;
// refresh() selects between them by those numbers. The button, stack and export members are set
// here, and m_amounts through makePanes().
QWidget *IncomeExpenditureScreen::makeStatementTab()
{
    auto *tab = new QWidget;
    tab->setObjectName(u"statementTab"_s);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(12);

    auto *filters = new QWidget;
    filters->setObjectName(u"statementFilters"_s);
    // The filter groups wrap onto further lines when the window is too narrow for one row. The
    // export label and its buttons share a box so that they wrap together.
    auto *flow = new FlowLayout(filters, 10);
    flow->setContentsMargins(0, 0, 0, 0);

    m_startButton = new QPushButton;
    m_startButton->setObjectName(u"startMonthButton"_s);
    m_endButton = new QPushButton;
    m_endButton->setObjectName(u"endMonthButton"_s);
    // The emoji calendar is missing from the embedded fonts; the icon font has one.
    for (QPushButton *button : {m_startButton, m_endButton}) {
        button->setIcon(IconFont::icon(IconFont::Icon::Calendar, 14, QColor(0x2D, 0x6A, 0x4F)));
        ButtonCaret::attach(button, QColor(0x54, 0x6E, 0x7A));
    }
    auto *arrow = new QLabel(u"→"_s);
    flow->addWidget(m_startButton);
    flow->addWidget(arrow);
    flow->addWidget(m_endButton);

    auto *exportBox = new QWidget;
    auto *exportRow = new QHBoxLayout(exportBox);
    exportRow->setContentsMargins(0, 0, 0, 0);
    auto *exportLabel = new QLabel(u"EXPORT STATEMENT:"_s);
    exportLabel->setStyleSheet(u"font-weight: 700; font-size: 11px; color: #546E7A;"_s);
    exportRow->addWidget(exportLabel);
    // Starts with headers but no name or rows; refresh() supplies those with setData() each time
    // the report changes.
    m_export = new DataExportComponent(QString(), FinanceReportExportHelper::getHeaders(), {}, {});
    m_export->setObjectName(u"statementExport"_s);
    exportRow->addWidget(m_export);
    flow->addWidget(exportBox);

    auto *status = new QWidget;
    auto *statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    auto *verified = new QLabel(u"STATUS: VERIFIED"_s);
    verified->setObjectName(u"statusVerified"_s);
    auto *generated = new QLabel(u"GEN: "_s + NepaliDateTime::now().toGregorianDate().toString(u"yyyy-MM-dd"_s));
    generated->setObjectName(u"statusGenerated"_s);
    statusColumn->addWidget(verified);
    statusColumn->addWidget(generated);
    flow->addWidget(status);
    layout->addWidget(filters);

    m_stack = new QStackedWidget;
    m_stack->setObjectName(u"statementStack"_s);
    auto *busyPage = new QWidget;
    auto *busyLayout = new QVBoxLayout(busyPage);
    auto *busy = new QProgressBar;
    busy->setObjectName(u"busyIndicator"_s);
    // Equal minimum and maximum put the bar in its moving, indeterminate state, since the progress
    // of the load is not known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setMaximumWidth(240);
    busyLayout->addStretch(1);
    busyLayout->addWidget(busy, 0, Qt::AlignHCenter);
    busyLayout->addStretch(1);
    m_stack->addWidget(busyPage);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"statementPanes"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(makePanes());
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack, 1);

    connect(m_startButton, &QPushButton::clicked, this, [this] {
        // The picker opens at the current start month. It gives no value when nothing is picked,
        // and then the range and the report stay as they are.
        if (const auto month = NepaliMonthPicker::pick(this, NepaliDateTime::fromGregorianDate(m_controller->startDate().date())))
            pickStartMonth(*month);
    });
    connect(m_endButton, &QPushButton::clicked, this, [this] {
        if (const auto month = NepaliMonthPicker::pick(this, NepaliDateTime::fromGregorianDate(m_controller->endDate().date())))
            pickEndMonth(*month);
    });
    return tab;
}

// Makes a titled card and returns its frame for the column, while the inner widget comes back
// through body. The lines belong in the inner widget's layout, which is always the QVBoxLayout
// installed here.
QWidget *IncomeExpenditureScreen::makePane(const QString &title, QWidget **body)
{
    QWidget *inner = nullptr;
    QFrame *frame = StudentScreenStyle::card(title, &inner);
    frame->setObjectName(u"card"_s);
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(rule());
    *body = inner;
    return frame;
}

// Adds a row of name, tag and right-aligned amount. The key must match the report's key exactly,
// because refresh() looks the value up by it, and it must be unique on the page: a second line
// with the same key would replace the first in m_amounts, and the first would then never be given
// a figure.
void IncomeExpenditureScreen::addLine(QVBoxLayout *layout, const QString &name, const QString &tag,
                                      const QString &key, const QString &colour, bool total)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *nameLabel = new QLabel(name);
    // A total is bold in both its name and its amount; other lines have a normal name and a
    // slightly lighter amount.
    if (total)
        nameLabel->setStyleSheet(u"font-weight: 700;"_s);
    auto *tagLabel = new QLabel(tag);
    tagLabel->setObjectName(u"lineTag"_s);
    // Left empty here; the text comes from refresh().
    auto *amount = new QLabel;
    amount->setObjectName(u"amount_"_s + key);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setStyleSheet(u"color: %1; font-weight: %2;"_s.arg(colour, total ? u"700"_s : u"600"_s));
    row->addWidget(nameLabel);
    row->addWidget(tagLabel);
    row->addStretch(1);
    row->addWidget(amount);
    layout->addLayout(row);
    // The map only refers to the label; the pane that holds it owns it.
    m_amounts.insert(key, amount);
}

// Lays the cards out in two columns and registers every amount line. Each makePane() call points
// body at the new card, so the addLine() calls after it go to that card until the next makePane();
// moving a line across such a call moves it to another card.
QWidget *IncomeExpenditureScreen::makePanes()
{
    auto *panes = new WrappingColumns;
    QBoxLayout *grid = panes->columns();
    grid->setSpacing(16);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    left->setSpacing(16);
    right->setSpacing(16);

    QWidget *body = nullptr;
    // The cast succeeds because makePane() gives each body a QVBoxLayout; with another layout type
    // it would yield null and addLine() would crash.
    auto lines = [&](QWidget *b) { return qobject_cast<QVBoxLayout *>(b->layout()); };

    left->addWidget(makePane(u"REVENUE & OPERATING EXPENDITURE"_s, &body));
    addLine(lines(body), u"Earned Fee Income"_s, u"REVENUE"_s, u"fee_income"_s, kGreen, false);
    addLine(lines(body), u"Internal Wallet Usage"_s, u"TRANS"_s, u"internal_wallet_transfer"_s, kBlue, false);
    addLine(lines(body), u"Misc. Revenue / Sales"_s, u"INCOME"_s, u"other_income"_s, kGreen, false);
    lines(body)->addWidget(rule());
    // This key also supplies the total against which refresh() has the breakdown shares worked
    // out.
    addLine(lines(body), u"Total Operating Expenses"_s, u"OUTFLOW"_s, u"total_expense"_s, kRed, true);

    left->addWidget(makePane(u"LIQUID FUND RECONCILIATION"_s, &body));
    addLine(lines(body), u"Opening Cash Balance"_s, u"B/F"_s, u"opening_cash"_s, kGrey, false);
    addLine(lines(body), u"Fresh Cash Inflow"_s, u"IN (+)"_s, u"cash_received"_s, kGreen, false);
    addLine(lines(body), u"Cash Paid Out"_s, u"OUT (-)"_s, u"cash_paid"_s, kRed, false);
    addLine(lines(body), u"Final Cash in Hand"_s, u"NET"_s, u"net_cash"_s, kBlueGrey, true);
    lines(body)->addWidget(rule());
    addLine(lines(body), u"Opening Bank Balance"_s, u"B/F"_s, u"opening_bank"_s, kGrey, false);
    addLine(lines(body), u"Bank Deposits Received"_s, u"IN (+)"_s, u"bank_received"_s, kGreen, false);
    addLine(lines(body), u"Bank Paid Out"_s, u"OUT (-)"_s, u"bank_paid"_s, kRed, false);
    addLine(lines(body), u"Closing Bank Balance"_s, u"NET"_s, u"net_bank"_s, kIndigo, true);

    left->addWidget(makePane(u"CURRENT LIABILITIES (PAYABLES)"_s, &body));
    addLine(lines(body), u"Net Salary Debt"_s, u"C/F DEBT"_s, u"salary_payable"_s, kRed, false);
    addLine(lines(body), u"Student Advance Credits"_s, u"LIABILITY"_s, u"student_credits"_s, kDeepPurple, false);
    addLine(lines(body), u"Total Payables"_s, u"TOTAL"_s, u"total_liabilities"_s, kBlack, true);
    // Takes up the spare height, so the cards stay at the top when the other column is taller.
    left->addStretch(1);

    right->addWidget(makePane(u"FIXED ASSETS LEDGER"_s, &body));
    addLine(lines(body), u"Opening Inventory"_s, u"B/F"_s, u"asset_opening_value"_s, kGrey, false);
    addLine(lines(body), u"Purchases"_s, u"ADD"_s, u"asset_acquisitions"_s, kBlue, false);
    addLine(lines(body), u"Sales"_s, u"LESS"_s, u"asset_disposals"_s, kRed, false);
    addLine(lines(body), u"Net Valuation"_s, u"C/F"_s, u"asset_inventory_value"_s, kIndigo, true);

    right->addWidget(makePane(u"STUDENT RECEIVABLES (DUES)"_s, &body));
    addLine(lines(body), u"Previous Arrears"_s, u"B/F DUE"_s, u"arrears_dues"_s, kDarkOrange, false);
    addLine(lines(body), u"Period Fee Dues"_s, u"NEW DUE"_s, u"period_dues"_s, kOrange, false);
    lines(body)->addWidget(rule());
    addLine(lines(body), u"Total Outstanding"_s, u"ASSET"_s, u"total_outstanding"_s, kDarkOrange, true);

    right->addWidget(makePane(u"EXPENSE BREAKDOWN (%)"_s, &body));
    // An inner layout of its own, so that rebuildBreakdown() can clear the rows without touching
    // the card's rule above them.
    m_breakdown = new QVBoxLayout;
    m_breakdown->setSpacing(6);
    lines(body)->addLayout(m_breakdown);
    right->addStretch(1);

    // Even halves: at the smallest window the right column's amounts fit.
    grid->addLayout(left, 1);
    grid->addLayout(right, 1);
    return panes;
}

// Replaces the breakdown with one text line and one bar per category, each as a share of
// totalExpense.
void IncomeExpenditureScreen::rebuildBreakdown(double totalExpense)
{
    clearLayout(m_breakdown);
    // Also keeps the division below from having a zero divisor. An empty report lands here too, as
    // refresh() passes 0.0 for a missing total.
    if (totalExpense == 0.0) {
        auto *none = new QLabel(u"No expenses recorded."_s);
        none->setObjectName(u"noExpensesLabel"_s);
        none->setStyleSheet(u"color: #757575;"_s);
        m_breakdown->addWidget(none);
        return;
    }
    const QVariantList rows = m_controller->reportData().value(u"expense_breakdown"_s).toList();
    for (const QVariant &entry : rows) {
        const QVariantMap row = entry.toMap();
        // A category of 250 in a total of 2000 gives 250 * 100 / 2000 = 12.5. This binary value
        // sets the bar; the text uses it only when the exact route below is not available.
        const double share = row.value(u"total"_s).toDouble() * 100.0 / totalExpense;
        auto *line = new QHBoxLayout;
        auto *name = new QLabel(row.value(u"category"_s).toString());
        name->setObjectName(u"breakdownName"_s);
        // The conversion may yield no value, which is why the result is tested before use. With
        // both present, the quotient is rounded to one decimal, so 1 out of 3 shows as 33.3%.
        const auto exactTotal = Decimal::fromDouble(row.value(u"total"_s).toDouble());
        const auto exactExpense = Decimal::fromDouble(totalExpense);
        // Multiplied before dividing and rounded once, as a hand check gives.
        const QString shareText = exactTotal && exactExpense && exactExpense->sign() != 0
            ? MoneyText::fixed(Decimal::quotient(*exactTotal * 100, *exactExpense, 1), 1)
            : MoneyText::fixed(share, 1);
        auto *percent = new QLabel(shareText + u"%"_s);
        percent->setObjectName(u"breakdownShare"_s);
        line->addWidget(name);
        line->addStretch(1);
        line->addWidget(percent);
        m_breakdown->addLayout(line);
        auto *bar = new QProgressBar;
        bar->setObjectName(u"breakdownBar"_s);
        // A thousand steps make one step a tenth of a percent, the same precision as the text.
        bar->setRange(0, 1000);
        // A share of 12.5 becomes 125. The bounds matter because QProgressBar ignores a value
        // outside its range: a negative share is drawn as an empty bar and one above 100 as a full
        // bar, while the text still shows the real figure.
        bar->setValue(qBound(0, qRound(share * 10.0), 1000));
        bar->setTextVisible(false);
        bar->setFixedHeight(6);
        m_breakdown->addWidget(bar);
    }
}

// Runs at construction and on each change signalled by the controller. It writes everything even
// while loading, when the panes are hidden behind the busy page.
void IncomeExpenditureScreen::refresh()
{
    const QVariantMap &report = m_controller->reportData();
    m_startButton->setText(monthLabel(m_controller->startDate()));
    m_endButton->setText(monthLabel(m_controller->endDate()));
    m_stack->setCurrentIndex(m_controller->isLoading() ? 0 : 1);
    // A key the report does not have shows as zero, so each line has a figure even before the
    // first report.
    for (auto it = m_amounts.cbegin(); it != m_amounts.cend(); ++it)
        it.value()->setText(u"Npr "_s + MoneyText::thousands(report.value(it.key(), 0.0).toDouble()));
    rebuildBreakdown(report.value(u"total_expense"_s, 0.0).toDouble());
    // The report is flattened into export rows and then turned into text, and the same text rows
    // go to the export box for both of its row arguments.
    const QList<QStringList> rows =
        FinanceReportExportHelper::toTextRows(FinanceReportExportHelper::flattenReportData(report));
    // The file name uses the Gregorian year and month of the start date, unlike the Nepali month
    // on the button.
    m_export->setData(u"Financial_Statement_"_s + m_controller->startDate().toString(u"yyyy-MM"_s),
                      FinanceReportExportHelper::getHeaders(), rows, rows);
}

// The range starts on day 1 of the chosen month, converted to a Gregorian time; the end stays as
// it was. The controller is handed both ends together.
void IncomeExpenditureScreen::pickStartMonth(const NepaliDateTime &month)
{
    m_controller->updateRange(NepaliDateTime(month.year(), month.month(), 1).toDateTime(), m_controller->endDate());
}

// The range must end on the month's last day, but Nepali months differ in length from year to
// year. So the day is found by taking the first of the next month and going back one day, which
// needs no table of lengths here.
void IncomeExpenditureScreen::pickEndMonth(const NepaliDateTime &month)
{
    const bool lastOfYear = month.month() >= 12;
    // Month 12 rolls over: for 2080-12 the next first is 2081-01-01, and a day earlier is the last
    // day of 2080-12. For 2080-05 it is simply 2080-06-01.
    const NepaliDateTime nextFirst(lastOfYear ? month.year() + 1 : month.year(), lastOfYear ? 1 : month.month() + 1, 1);
    // The step back is taken on the Gregorian date, where addDays() handles month and year ends,
    // and the result is converted back to Nepali.
    const NepaliDateTime lastDay = NepaliDateTime::fromGregorianDate(nextFirst.toGregorianDate().addDays(-1));
    // Noon lies twelve hours from either midnight, so a shift of a few hours in the conversion
    // cannot move the end onto a neighbouring day and so change the month on the button.
    const NepaliDateTime noon(lastDay.year(), lastDay.month(), lastDay.day(), 12);
    const QDateTime english = noon.toDateTime();
    qDebug().noquote() << u"--- FIXED DATE DEBUG ---"_s;
    qDebug().noquote() << u"1. Target Month: "_s + QString::number(month.month());
    qDebug().noquote() << u"2. Nepali Noon Object: "_s + noon.toString();
    qDebug().noquote() << u"3. English Conversion: "_s + english.toString(Qt::ISODateWithMs);
    // Converts the result back, so the log shows whether the Nepali day survived the round trip.
    qDebug().noquote() << u"4. Back to Nepali (UI Label Check): "_s + NepaliDateTime::fromDateTime(english).toString();
    qDebug().noquote() << u"------------------------"_s;
    m_controller->updateRange(m_controller->startDate(), english);
}

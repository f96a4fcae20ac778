/*
 * Runs payroll for a range of whole months and lets a clerk set absences and pay staff row by row.
 * The controller holds the report, the search result and the typed amounts; the view keeps the
 * months, the type filter and the page. Generating, changing absences and a finished payment go
 * through runReport, and the controller's changed signal leads back to redraw, which builds the
 * visible rows anew. Because a redraw destroys the widgets in the rows, actions started from a
 * chooser or Pay button wait for the next turn of the event loop.
 */
#include "features/finance/screens/PayrollProcessorView.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/TableSizing.h"
#include "component/BarFlowLayout.h"
#include "component/DataExportComponent.h"
#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "component/NepaliDatePicker.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppError.h"
#include "core/utils/Await.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/utils/PayrollMath.h"
#include "features/finance/utils/StaffLedgerExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kInfoIcon = static_cast<IconFont::Icon>(0xf05a);
constexpr auto kCheckIcon = static_cast<IconFont::Icon>(0xf058);
constexpr auto kArrowIcon = static_cast<IconFont::Icon>(0xf061);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QString kDay = u"yyyy-MM-dd"_s;
constexpr int kPayWidth = 76;

// The order is that of the header labels set in buildUi, and the values index the widths, items
// and cell widgets. ColumnCount stays last so that it equals the number of columns, 8 here.
enum Column { Sn, Name, Type, Basic, AbsCut, NetDue, Paying, Action, ColumnCount };

NepaliDateTime monthStart(const NepaliDateTime &day)
{
    return NepaliDateTime(day.year(), day.month(), 1);
}

// Month lengths differ from year to year in this calendar, so the last day is looked up for the
// given year and month.
NepaliDateTime monthEnd(const NepaliDateTime &day)
{
    return NepaliDateTime(day.year(), day.month(), NepaliDateTime::daysInMonth(day.year(), day.month()));
}

QString rupees(double value)
{
    return MoneyText::thousands(value, 0);
}

// A row's absence days. Sized for the widest count rather than by measuring
// each of its thirty-odd texts, which every row's chooser did at its first
// show and which was most of a page's redraw.
class DayChooser : public QComboBox {
public:
    using QComboBox::QComboBox;

    // ensurePolished comes first so that a font from the style sheet is in place before it is
    // measured. The style then adds the frame and arrow around the text size.
    QSize sizeHint() const override
    {
        ensurePolished();
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QFontMetrics metrics = fontMetrics();
        const QSize text(metrics.horizontalAdvance(u"888 d"_s), metrics.height());
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

QTableWidgetItem *cell(const QString &text, bool bold = false)
{
    auto *item = new QTableWidgetItem(text);
    if (bold) {
        QFont font = item->font();
        font.setBold(true);
        item->setFont(font);
    }
    return item;
}
} // namespace

// The first period is the current month, from its first day to its last. The dates are derived
// from the months in the initialiser list, so the months have to stay declared before the dates in
// the class. The widgets are built before the signal is connected and the months are set, since
// both lead to redraw, which uses the list and the table.
PayrollProcessorView::PayrollProcessorView(StaffLedgerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_startMonth(NepaliDateTime::now()), m_endMonth(m_startMonth),
      m_fromDate(monthStart(m_startMonth)), m_toDate(monthEnd(m_endMonth))
{
    setObjectName(u"payrollProcessor"_s);
    // The rows' labels take their look from here: a sheet of each label's
    // own was parsed and given a style of its own on every redraw.
    setStyleSheet(u"QLabel[payrollCut=\"true\"] { color: #C62828; font-weight: 700; }"
                  "QLabel[payrollReason=\"true\"] { color: #757575; font-size: 11px; }"_s);
    buildUi();
    connect(m_controller, &StaffLedgerController::changed, this, &PayrollProcessorView::redraw);
    setMonths(m_startMonth, m_endMonth);
}

void PayrollProcessorView::buildUi()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(6);

    // The period sits beside the heading and the rest of the bar keeps to
    // one line, so a short window still shows a page of staff.
    // On a narrow window the period moves under the heading rather than widen the page.
    QVBoxLayout *heading = StudentScreenStyle::pageHeading(u"Payroll Processing"_s,
                                                           u"Review attendance and generate salary reports"_s);
    heading->setSpacing(0);
    heading->itemAt(0)->widget()->setStyleSheet(u"font-size: 17px;"_s);
    BarFlowLayout *header = StudentScreenStyle::headingBar(heading);
    column->addWidget(header->parentWidget());

    m_list = new DataListComponent;
    m_fromButton = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 14, QColor(0x2D, 0x6A, 0x4F)), QString());
    m_fromButton->setObjectName(u"fromMonthButton"_s);
    m_fromButton->setProperty("compact", true);
    m_toButton = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 14, QColor(0x2D, 0x6A, 0x4F)), QString());
    m_toButton->setObjectName(u"toMonthButton"_s);
    m_toButton->setProperty("compact", true);
    // The two boxes and their arrow stay together when the bar wraps.
    auto *range = new QWidget;
    range->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto *rangeLine = new QHBoxLayout(range);
    rangeLine->setContentsMargins(0, 0, 0, 0);
    rangeLine->setSpacing(8);
    rangeLine->addWidget(m_fromButton);
    auto *arrow = new QLabel;
    arrow->setPixmap(IconFont::pixmap(kArrowIcon, 13, QColor(0x6b, 0x77, 0x85)));
    rangeLine->addWidget(arrow);
    rangeLine->addWidget(m_toButton);
    header->addWidget(range);
    m_type = new QComboBox;
    m_type->setObjectName(u"staffTypeFilter"_s);
    m_type->setPlaceholderText(u"Type"_s);
    m_type->addItems({u"All Type"_s, u"Teaching"_s, u"Non-Teaching"_s});
    // No entry is selected, so the placeholder shows; m_selectedType is empty then, which lists
    // every type as "All Type" does.
    m_type->setCurrentIndex(-1);
    m_type->setMinimumWidth(110);
    m_list->addBarWidget(m_type, true);
    m_search = m_list->searchField();
    m_search->setPlaceholderText(u"Search Staff..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 13, QColor(0x6b, 0x77, 0x85)),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumWidth(120);
    auto *generate = new QPushButton(u"GENERATE"_s);
    generate->setObjectName(u"generateButton"_s);
    generate->setProperty("primary", true);
    generate->setProperty("compact", true);
    m_list->addBarWidget(generate);
    m_list->exportBar()->setObjectName(u"payrollExport"_s);
    m_list->exportBar()->hide();
    m_list->emptyLabel()->setText(u"Use filters and click Generate"_s);
    m_list->emptyLabel()->setObjectName(u"generatePrompt"_s);

    m_banner = new QFrame;
    m_banner->setObjectName(u"projectionBanner"_s);
    m_banner->setStyleSheet(u"QFrame#projectionBanner { background: #FFF8E1; border-radius: 8px; }"
                            "QFrame#projectionBanner QLabel { color: #FF6F00; font-weight: 700; }"_s);
    auto *bannerLine = new QHBoxLayout(m_banner);
    bannerLine->setContentsMargins(12, 4, 12, 4);
    auto *info = new QLabel;
    info->setPixmap(IconFont::pixmap(kInfoIcon, 15, QColor(0xFF, 0x6F, 0x00)));
    bannerLine->addWidget(info);
    auto *bannerText = new QLabel(u"Future Projection: Calculations are based on today's attendance."_s);
    bannerText->setObjectName(u"projectionText"_s);
    bannerLine->addWidget(bannerText, 1);
    m_list->addAboveTable(m_banner);
    m_table = m_list->table();
    m_table->setObjectName(u"payrollTable"_s);
    m_table->setColumnCount(ColumnCount);
    m_table->setHorizontalHeaderLabels(
        {u"SN"_s, u"Staff Name"_s, u"Type"_s, u"Basic"_s, u"Abs. Cut"_s, u"Net Due"_s, u"Paying"_s, u"Action"_s});
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->setDefaultSectionSize(36);
    TableSizing::keepRowsInView(m_table, 8, 36);
    m_table->horizontalHeader()->setMinimumSectionSize(44);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->setColumnWidth(Sn, 60);
    m_table->setColumnWidth(Type, 110);
    m_table->setColumnWidth(Basic, 100);
    m_table->setColumnWidth(AbsCut, 160);
    m_table->setColumnWidth(NetDue, 110);
    m_table->setColumnWidth(Paying, 110);
    m_table->setColumnWidth(Action, 150);
    // The name a clerk reads takes the spare width but keeps its floor; a
    // narrow window scrolls the table rather than hiding the amounts.
    TableSizing::stretchWithFloor(m_table, {Name}, 180);
    m_list->setRowsPerPageChoices({15, 30, 50}, u"Rows:"_s);
    m_list->setPagerVisible(false);
    m_list->setState(DataListComponent::State::Empty);
    column->addWidget(m_list, 1);

    connect(m_fromButton, &QPushButton::clicked, this, [this] { pickMonth(true); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { pickMonth(false); });
    // Index 0 is "All Type" and becomes no filter. The page returns to the first one, as a shorter
    // list may not reach the old page.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        m_selectedType = index <= 0 ? std::nullopt : std::optional<QString>(m_type->itemText(index));
        m_page = 0;
        redraw();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_page = 0;
        m_controller->filterStaff(text);
    });
    connect(generate, &QPushButton::clicked, this, &PayrollProcessorView::runReport);
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_rowsPerPage = rows;
        m_page = 0;
        redraw();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, m_page - 1);
        redraw();
    });
    // The step is not checked here: redraw replaces m_page with the index that pageOf returns for
    // the current list.
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        ++m_page;
        redraw();
    });
}

// Whatever day the two dates fall on, the period runs from the first day of the start month to the
// last day of the end month. A start of 2081-04-17 and an end of 2081-05-09 give 2081-04-01 up to
// the last day of month 5. No report is run here; that takes runReport.
void PayrollProcessorView::setMonths(const NepaliDateTime &start, const NepaliDateTime &end)
{
    m_startMonth = start;
    m_endMonth = end;
    m_fromDate = monthStart(start);
    m_toDate = monthEnd(end);
    m_fromButton->setText(u"From: "_s + m_startMonth.format(u"MMMM yyyy"_s));
    m_toButton->setText(u"To: "_s + m_endMonth.format(u"MMMM yyyy"_s));
    redraw();
}

// Picks one end of the range and keeps the other. A cancelled picker changes nothing, and the day
// picked counts just for its month, since setMonths widens it.
void PayrollProcessorView::pickMonth(bool start)
{
    const NepaliDateTime &current = start ? m_startMonth : m_endMonth;
    const auto picked = NepaliDatePicker::pick(this, current, NepaliDateTime(2070, 1, 1), NepaliDateTime(2090, 1, 1));
    if (!picked)
        return;
    if (start)
        setMonths(*picked, m_endMonth);
    else
        setMonths(m_startMonth, *picked);
}

void PayrollProcessorView::runReport()
{
    await(
        m_controller->generateReport(m_fromDate, m_toDate), [] {},
        [this](const std::exception_ptr &error) { MessageBar::forWidget(this)->showError(errorText(error)); }, this);
}

void PayrollProcessorView::chooseAbsences(const QString &staffId, int days)
{
    // Later: the chooser that asked is replaced by the redraw this causes.
    QTimer::singleShot(0, this, [this, staffId, days] {
        // The absence count goes in before the new run, so that the run can take it into account.
        // The id and the days are copied, as the chooser may be gone by then.
        m_controller->updateException(staffId, days);
        runReport();
    });
}

// Takes a payment through its checks in order: the typed text must parse as an amount, the amount
// must pass PayrollMath::refusal against what is payable, and the clerk must confirm. A step that
// fails ends the method before anything is sent. The figures are asked for anew instead of being
// read from the table, and they also supply the absences and the cut sent with the payment.
void PayrollProcessorView::startPayment(const StaffModel &staff)
{
    // Optional because it is filled inside the try; past the catch, which returns, it holds a
    // value.
    std::optional<double> amount;
    try {
        amount = InputRules::payment(u"Paying"_s, m_controller->payInputs().value(staff.id)).toDouble();
    } catch (const AppError &e) {
        MessageBar::forWidget(this)->showWarning(e.message());
        return;
    }
    const PayrollFigures figures = m_controller->figures(staff, m_fromDate, m_toDate);
    if (const QString refused = PayrollMath::refusal(*amount, figures.payable); !refused.isEmpty()) {
        MessageBar::forWidget(this)->showError(refused);
        return;
    }
    const QString text = u"Processing: Rs "_s + PayrollMath::groupedText(*amount) + u"\nPeriod: "_s + m_startMonth.format(u"MMMM"_s)
        + u" - "_s + m_endMonth.format(u"MMMM yyyy"_s);
    if (MessageBoxes::confirm(this, u"Clear Balance: "_s + staff.firstName, text, u"Process Payment"_s)
        != QMessageBox::Yes)
        return;
    // The days travel as yyyy-MM-dd text. A successful payment runs the report again, so the row
    // is rebuilt from the controller's figures rather than patched by hand.
    await(
        m_controller->processPayment(figures.absences, m_fromDate.format(kDay), staff, m_toDate.format(kDay),
                                     figures.absenceCut, *amount),
        [this] { runReport(); },
        [this](const std::exception_ptr &error) { MessageBar::forWidget(this)->showError(errorText(error)); }, this);
}

// Narrows the controller's search result by type and keeps its order. The match is exact, so the
// entries of the type box have to be spelled as staffType is.
QList<StaffModel> PayrollProcessorView::shownList() const
{
    if (!m_selectedType)
        return m_controller->filteredStaff();
    QList<StaffModel> shown;
    for (const StaffModel &staff : m_controller->filteredStaff()) {
        if (staff.staffType == *m_selectedType)
            shown.append(staff);
    }
    return shown;
}

// Brings the whole view in line with the controller: the list's state first, then, once a finished
// report is there, the export, the banner and one page of rows. A report not yet generated takes
// precedence over loading when the state is chosen.
void PayrollProcessorView::redraw()
{
    const bool generated = m_controller->isReportGenerated();
    m_list->setState(!generated                   ? DataListComponent::State::Empty
                     : m_controller->isLoading() ? DataListComponent::State::Loading
                                                 : DataListComponent::State::Rows);
    m_list->setPagerVisible(generated);
    m_list->exportBar()->setVisible(generated);
    // A run's rows come with its answer: the spinner covers the table until then.
    if (!generated || m_controller->isLoading())
        return;

    const QString stem = u"Staff_Payroll_"_s + m_startMonth.format(u"MMMM_y"_s);
    // Set on each full redraw so that the file name follows the start month. The data is prepared
    // from the controller when the export asks for it, not from the table, so the page shown does
    // not limit it.
    m_list->setExportSource(stem, StaffLedgerExportHelper::headers(), [this](bool) {
        return StaffLedgerExportHelper::prepareExportData(*m_controller, m_fromDate, m_toDate);
    });
    // For the current month the banner shows until the month's last day; a range wholly in the
    // past has none.
    m_banner->setVisible(m_toDate.isAfter(NepaliDateTime::now()));

    const QList<StaffModel> shown = shownList();
    // pageOf settles the index, which is stored back for the next step to count from. With a start
    // of 30 and an end of 40 the table gets 10 rows, and i = 30 fills row 0 with SN 31.
    const DataListComponent::Page page = DataListComponent::pageOf(shown.size(), m_rowsPerPage, m_page);
    m_page = page.index;
    // Going down to no rows first removes the old items and cell widgets, so fillRow starts from
    // blank cells.
    m_table->setRowCount(0);
    m_table->setRowCount(page.end - page.start);
    for (int i = page.start; i < page.end; ++i)
        fillRow(i - page.start, i + 1, shown.at(i));
    m_list->setPaging(page);
}

// Fills one table row from one set of figures. Once these say paid, the chooser and the amount are
// disabled and a mark takes the button's place. position counts through the whole shown list, row
// only through this page. The table takes over the items and cell widgets set here, and the object
// names end in the staff id to tell the rows' widgets apart.
void PayrollProcessorView::fillRow(int row, int position, const StaffModel &staff)
{
    const PayrollFigures figures = m_controller->figures(staff, m_fromDate, m_toDate);
    m_table->setItem(row, Sn, cell(QString::number(position)));
    m_table->setItem(row, Name, cell(staff.firstName + u' ' + staff.lastName, true));
    m_table->setItem(row, Type, cell(staff.staffType.isEmpty() ? u"N/A"_s : staff.staffType));
    m_table->setItem(row, Basic, cell(rupees(staff.basicSalary)));

    // Each cell's widgets are made in the table's viewport, where the cell
    // puts them: moved there once filled, every style in them was worked out
    // again, and a chooser built its popup list on the way.
    QWidget *viewport = m_table->viewport();
    auto *cutCell = new QWidget(viewport);
    auto *cutLine = new QHBoxLayout(cutCell);
    cutLine->setContentsMargins(3, 2, 3, 2);
    // Rounded to whole rupees, a cut of nothing (or under half a rupee) has no sign.
    const QString cutText = rupees(figures.absenceCut);
    auto *cut = new QLabel(cutText == u"0"_s ? cutText : u"-"_s + cutText, cutCell);
    cut->setObjectName(u"absenceCut_"_s + staff.id);
    cut->setProperty("payrollCut", true);
    cutLine->addWidget(cut, 1);
    auto *chooser = new DayChooser(cutCell);
    chooser->setObjectName(u"absenceChooser_"_s + staff.id);
    // Absences of a range may reach every one of its days.
    const int length = std::max(0, StaffLedgerController::rangeDays(m_fromDate, m_toDate));
    // Both ends are included: a length of 30 gives 31 entries, "0 d" to "30 d". Each entry's index
    // therefore equals its day count, and the activated handler below passes the index on as the
    // days.
    for (int n = 0; n <= length; ++n)
        chooser->addItem(u"%1 d"_s.arg(n), n);
    // A count beyond the range shows as the last entry. Setting the index by code does not emit
    // activated, so filling a row does not start a run.
    chooser->setCurrentIndex(std::clamp(figures.absences, 0, length));
    chooser->setEnabled(!figures.paid);
    connect(chooser, &QComboBox::activated, this,
            [this, id = staff.id](int index) { chooseAbsences(id, index); });
    cutLine->addWidget(chooser);
    m_table->setCellWidget(row, AbsCut, cutCell);

    // To the paisa, as the proposal and the payment count it.
    QTableWidgetItem *due = cell(PayrollMath::groupedText(figures.payable), true);
    due->setForeground(figures.paid || !figures.reason.isEmpty() ? QColor(0x9e, 0x9e, 0x9e) : kGreen);
    m_table->setItem(row, NetDue, due);

    auto *payCell = new QWidget(viewport);
    auto *payLine = new QHBoxLayout(payCell);
    payLine->setContentsMargins(3, 2, 3, 2);
    // The text comes from the inputs the controller keeps, so an amount typed before a redraw is
    // still there after it. textEdited reports only what the user types, not text set by code.
    auto *paying = new QLineEdit(m_controller->payInputs().value(staff.id), payCell);
    paying->setObjectName(u"payingField_"_s + staff.id);
    paying->setFixedWidth(96);
    paying->setEnabled(!figures.paid);
    connect(paying, &QLineEdit::textEdited, this,
            [this, id = staff.id](const QString &text) { m_controller->setPayInput(id, text); });
    payLine->addWidget(paying);
    m_table->setCellWidget(row, Paying, payCell);

    auto *actionCell = new QWidget(viewport);
    auto *actionLine = new QHBoxLayout(actionCell);
    actionLine->setContentsMargins(3, 2, 3, 2);
    if (figures.paid) {
        auto *mark = new QLabel(actionCell);
        mark->setObjectName(u"paidMark_"_s + staff.id);
        mark->setPixmap(IconFont::pixmap(kCheckIcon, 20, kGreen));
        mark->setToolTip(u"Paid"_s);
        actionLine->addWidget(mark);
    } else if (!figures.reason.isEmpty()) {
        // Nothing to pay yet; the absences and amount stay open to change that.
        auto *why = new QLabel(figures.reason, actionCell);
        why->setObjectName(u"payrollReason_"_s + staff.id);
        why->setProperty("payrollReason", true);
        // On two lines within a Pay button's width, so the column stays in view.
        why->setWordWrap(true);
        why->setMaximumWidth(kPayWidth);
        actionLine->addWidget(why, 1);
    } else {
        // Offered only when the row is neither paid nor held back by a reason. Its handler holds a
        // copy of staff, since the list built by redraw is gone by the time of a click.
        auto *pay = new QPushButton(u"Pay"_s, actionCell);
        pay->setObjectName(u"payButton_"_s + staff.id);
        pay->setProperty("primary", true);
        pay->setProperty("compact", true);
        pay->setFixedWidth(kPayWidth);
        // Later, as with the chooser: the payment's redraw replaces this button.
        connect(pay, &QPushButton::clicked, this,
                [this, staff] { QTimer::singleShot(0, this, [this, staff] { startPayment(staff); }); });
        actionLine->addWidget(pay);
    }
    actionLine->addStretch();
    m_table->setCellWidget(row, Action, actionCell);
}

/*
 * Builds a two-tab page of open student dues and keeps it in step with one controller, which holds
 * the rows, the filters and the chosen student. User input goes to that controller as setter or
 * select calls, and its signals lead back into the show methods, which redraw the widgets from its
 * state. The constructor creates the widgets and connects the signals before it starts the first
 * load, because those handlers write straight into the widgets. A student's bills arrive later
 * than the choice itself, so showLedger numbers its requests and drops replies that are out of
 * date. The window height switches the page between a roomy and a slim layout.
 */
#include "features/finance/screens/DueReportScreen.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "component/RowListModel.h"
#include "component/BarFlowLayout.h"
#include "component/MessageBar.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/finance/controllers/DueReportController.h"
#include "features/finance/screens/DueTableView.h"
#include "features/finance/utils/DueExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr int kRowRole = RowListModel::RowRole;
constexpr int kPlaceholderRole = RowListModel::PlaceholderRole;

// Gives a printable text for a database value: null and the empty string both turn into the
// fallback, so a student without a roll number reads "Roll: -".
QString textOf(const QVariant &v, const QString &missing = u"-"_s)
{
    return v.isNull() || v.toString().isEmpty() ? missing : v.toString();
}

// One debtor: a letter badge, the name, "Roll: … | grade | status" and a
// chevron; grey bars while the list loads.
class DebtorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Two lines at their tightest, so a short window keeps a page of debtors.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {220, 48}; }


    // Draws one of three kinds of row: a loading placeholder, a row without a record, or a debtor.
    // The painter is shared by the rows of the view, so each way out restores the state saved at
    // the top.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Content is inset by 10 pixels on both sides, while the selection fill and the divider
        // use the full rectangle and so run from edge to edge.
        const QRect r = option.rect.adjusted(10, 0, -10, 0);
        if (option.state & QStyle::State_Selected)
            p->fillRect(option.rect, QColor(0xE8, 0xF5, 0xE9));
        p->setPen(QColor(0xEE, 0xEE, 0xEE));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        // The 32 pixel circle sits in the middle of the row: in a 48 pixel row starting at 0 the
        // centre is 23, so it covers 7 to 38.
        const QRect circle(r.left(), r.center().y() - 16, 32, 32);
        if (index.data(kPlaceholderRole).toBool()) {
            p->setPen(Qt::NoPen);
            p->setBrush(QColor(0xE0, 0xE0, 0xE0));
            p->drawEllipse(circle);
            // The two bars stand where the name and the detail line will appear. In a 48 pixel row
            // starting at 0 they cover 11 to 20 and 27 to 34, so the list keeps its shape when the
            // real rows replace them.
            p->drawRoundedRect(QRect(circle.right() + 12, r.center().y() - 12, 160, 10), 4, 4);
            p->drawRoundedRect(QRect(circle.right() + 12, r.center().y() + 4, 110, 8), 4, 4);
            p->restore();
            return;
        }
        // A row that carries no record, such as the note of an empty list, is left to the standard
        // delegate. The painter is restored first so that the antialiasing and the pen set above
        // do not leak into that drawing.
        if (!index.data(kRowRole).isValid()) {
            p->restore();
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QVariantMap row = index.data(kRowRole).toMap();
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0xE8, 0xF5, 0xE9));
        p->drawEllipse(circle);
        QFont font = option.font;
        font.setBold(true);
        p->setFont(font);
        p->setPen(kPrimary);
        // An empty first name leaves the badge blank, since left(1) of an empty string is empty.
        p->drawText(circle, Qt::AlignCenter, row.value(u"first_name"_s).toString().left(1).toUpper());
        // Both text lines share this box, one aligned to its top and one to its bottom. It starts
        // 43 pixels in (the 32 pixel badge plus a gap) and is 72 narrower than the row content,
        // which leaves 14 free pixels before the chevron. A change to the badge or chevron size
        // has to be carried over here.
        const QRect text(circle.right() + 12, r.top() + 4, r.width() - circle.width() - 40, r.height() - 8);
        p->setPen(QColor(0x21, 0x21, 0x21));
        p->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                    row.value(u"first_name"_s).toString() + u' ' + row.value(u"last_name"_s).toString());
        // The painter holds its own copy of the font, so the lighter, smaller one counts from the
        // next setFont call on.
        font.setBold(false);
        font = AppTheme::scaled(font, 0.9);
        p->setFont(font);
        p->setPen(QColor(0x75, 0x75, 0x75));
        const QString status = row.value(u"status"_s).toString();
        // The three values go into one arg() call, which replaces the markers in a single pass: a
        // "%2" inside a roll number stays as text. A chain of arg() calls would replace it. A
        // debtor without a status is shown as Active.
        p->drawText(text, Qt::AlignLeft | Qt::AlignBottom,
                    u"Roll: %1 | %2 | %3"_s.arg(textOf(row.value(u"roll_no"_s)), textOf(row.value(u"current_grade"_s)),
                                                 status.isEmpty() ? u"Active"_s : status));
        IconFont::icon(IconFont::Icon::ChevronRight, 12, kGrey)
            .paint(p, QRect(r.right() - 14, r.center().y() - 7, 14, 14));
        p->restore();
    }
};

// The label has no parent yet; it gets one when the caller adds it to a layout.
QLabel *headCell(const QString &text, Qt::Alignment align = Qt::AlignLeft)
{
    auto *label = new QLabel(text);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setStyleSheet(u"font-weight: 700; color: #546E7A; font-size: 11px;"_s);
    return label;
}
} // namespace

// Uses the shared database instance. The other constructor takes a reference that is kept as a
// member, so a database passed there must outlive the screen.
DueReportScreen::DueReportScreen(QWidget *parent) : DueReportScreen(DatabaseHelper::instance(), parent) {}

DueReportScreen::DueReportScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    StudentScreenStyle::stylePage(this, u"dueReportScreen"_s,
                                  u"#dueCard { background: white; border: 1px solid #E0E0E0; border-radius: 8px; }"_s);
    // Has to exist before the tabs are built: buildAnalyticsTab copies this pointer into its
    // filter callbacks, and the bulk table takes a reference to it.
    m_controller = new DueReportController(m_db, this);

    auto *column = new QVBoxLayout(this);
    m_pageColumn = column;
    column->setContentsMargins(24, 8, 24, 12);
    column->setSpacing(8);
    // Title and subtitle on one line: the bulk table keeps the height.
    auto *heading = new QWidget;
    auto *headingLine = new BarFlowLayout(heading);
    headingLine->setContentsMargins(0, 0, 0, 0);
    headingLine->setSpacing(14);
    auto *title = new QLabel(u"FINANCE LEDGER"_s);
    title->setObjectName(u"pageTitle"_s);
    headingLine->addWidget(title);
    auto *subtitle = new QLabel(u"Manage outstanding dues and category-wise breakdowns"_s);
    subtitle->setObjectName(u"pageSubtitle"_s);
    subtitle->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    headingLine->addWidget(subtitle, 1);
    column->addWidget(heading);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(u"dueTabs"_s);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut. The
    // order of the two tabs matters, as the navigate methods address them by index: 0 for this
    // one, 1 for the bulk table.
    m_tabs->addTab(buildAnalyticsTab(), u"ANALYTICS && SEARCH"_s);
    m_table = new DueTableView(*m_controller);
    m_tabs->addTab(m_table, u"BULK TABLE VIEW"_s);
    column->addWidget(m_tabs, 1);
    m_messages = new MessageBar;
    column->addWidget(m_messages);

    connect(m_table, &DueTableView::viewDetailsRequested, this, &DueReportScreen::navigateToDetails);
    connect(m_controller, &DueReportController::listsChanged, this, &DueReportScreen::showLists);
    connect(m_controller, &DueReportController::filtersChanged, this, &DueReportScreen::showFilters);
    // Placeholders while loading; afterwards the new rows, or the previous
    // ones when the load failed.
    connect(m_controller, &DueReportController::loadingChanged, this, &DueReportScreen::showLoading);
    connect(m_controller, &DueReportController::selectionChanged, this, &DueReportScreen::showLedger);
    connect(m_controller, &DueReportController::failed, m_messages,
            [this](const QString &text) { m_messages->showError(text); });
    // Comes last, so that signals sent during the load already find their handlers and the
    // finished widgets.
    m_controller->loadInitialData();
}

// Acts only when the height crosses the threshold. Without the early return, dragging the window
// edge would delete and rebuild the total cards at each step. The roomy margins and spacings below
// repeat the values set while building, because m_slim starts as false and the first roomy resize
// changes nothing; keep both places equal.
void DueReportScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool slim = height() < TableSizing::kRoomyHeight;
    if (slim == m_slim)
        return;
    // On a short window the totals shrink to one line and the gaps around
    // the filters close: a page of debtors shows and no total is lost.
    m_slim = slim;
    m_pageColumn->setContentsMargins(24, slim ? 4 : 8, 24, 12);
    m_tabColumn->setContentsMargins(0, slim ? 4 : 10, 0, 0);
    m_tabColumn->setSpacing(slim ? 6 : 10);
    if (slim)
        m_filters->setContentsMargins(0, 0, 0, 0);
    else
        m_filters->unsetContentsMargins();
    // The direction, margins and font size of a card are fixed when it is created, so the cards
    // are made anew for the other layout.
    showCards();
}

// Builds the first tab and fills the member pointers that resizeEvent and the show methods use
// without a null check, so it must run before any of them. The returned widget has no parent until
// the caller adds it to the tab widget.
QWidget *DueReportScreen::buildAnalyticsTab()
{
    auto *tab = new QWidget;
    auto *column = new QVBoxLayout(tab);
    m_tabColumn = column;
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);

    // The totals wrap to further lines rather than widen a narrow page.
    auto *cardsHost = new QWidget;
    cardsHost->setObjectName(u"dueSummaryCards"_s);
    m_cards = new BarFlowLayout(cardsHost);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(10);
    column->addWidget(cardsHost);

    auto *filterRow = new QWidget;
    auto *filters = new BarFlowLayout(filterRow);
    m_filters = filters;
    // Each combo is handed a plain callable, not a member-function pointer:
    // GCC 12's vptr check miscompiles `(m_controller->*setter)(...)`.
    const auto addCombo = [&](const QString &name, const QString &label, const QStringList &fixed, auto setFilter) {
        auto *combo = new QComboBox;
        combo->setObjectName(name);
        combo->setMinimumWidth(110);
        combo->addItem(u"All "_s + label);
        combo->addItems(fixed);
        // The activated signal comes from a user's choice and not from setCurrentIndex, so
        // showFilters can move the drop-down without setting the filter again. Entry 0 stands for
        // no filter: picking "All Status" sends nullopt, picking "Hold" at index 2 sends "Hold".
        connect(combo, &QComboBox::activated, this, [combo, setFilter](int index) {
            setFilter(index <= 0 ? std::nullopt : std::optional<QString>(combo->itemText(index)));
        });
        filters->addWidget(combo);
        return combo;
    };
    DueReportController *controller = m_controller;
    // Grade and section start with just their "All" entry, and showLists adds the rest from the
    // controller. The status choices are fixed here and are not refilled.
    m_grade = addCombo(u"gradeFilter"_s, u"Grade"_s, {},
                       [controller](const std::optional<QString> &v) { controller->setGrade(v); });
    m_section = addCombo(u"sectionFilter"_s, u"Sec"_s, {},
                         [controller](const std::optional<QString> &v) { controller->setSection(v); });
    m_status = addCombo(u"statusFilter"_s, u"Status"_s, {u"Active"_s, u"Hold"_s, u"Dropped"_s},
                        [controller](const std::optional<QString> &v) { controller->setStatus(v); });
    m_search = new QLineEdit;
    m_search->setObjectName(u"dueSearchField"_s);
    m_search->setPlaceholderText(u"Search by name or roll..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    // The textEdited signal reports typing but not setText, so writing the controller's search
    // text back into the field does not start another search.
    connect(m_search, &QLineEdit::textEdited, m_controller, &DueReportController::setSearch);
    m_search->setMinimumWidth(180);
    filters->addWidget(m_search, 1);
    column->addWidget(filterRow);

    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    // Debtors through a model: a load hands over its rows at once and only
    // the rows in view are painted, however many the school has.
    m_debtors = new RowListModel(
        [](const QVariantMap &row) {
            return row.value(u"first_name"_s).toString() + u' ' + row.value(u"last_name"_s).toString();
        },
        this);
    m_debtors->setEmptyNote(IconFont::icon(IconFont::Icon::Search, 16, kGrey), u"No students found"_s);
    m_list = new QListView;
    m_list->setObjectName(u"debtorList"_s);
    m_list->setMinimumWidth(260);
    m_list->setMaximumWidth(350);
    m_list->setModel(m_debtors);
    m_list->setItemDelegate(new DebtorDelegate(m_list));
    // The view may measure one row and reuse the result, which holds because the delegate's size
    // hint is a constant. A row height that depends on content would need this switched off.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Placeholder rows and rows without a record ignore the click. A debtor row goes to the
    // controller, whose selectionChanged signal then fills the ledger.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.data(kPlaceholderRole).toBool() && index.data(kRowRole).isValid())
            m_controller->select(index.data(kRowRole).toMap());
    });
    body->addWidget(m_list);

    auto *ledgerCard = new QFrame;
    ledgerCard->setObjectName(u"dueCard"_s);
    auto *ledgerColumn = new QVBoxLayout(ledgerCard);
    // Page 0 is the prompt and page 1 the ledger. showLedger switches by these numbers, so the
    // prompt must be added first.
    m_ledgerStack = new QStackedWidget;
    auto *none = new QLabel(u"Select a student from the list to view the ledger"_s);
    none->setObjectName(u"ledgerPlaceholder"_s);
    none->setAlignment(Qt::AlignCenter);
    none->setWordWrap(true);
    none->setProperty("muted", true);
    m_ledgerStack->addWidget(none);

    auto *ledger = new QWidget;
    auto *ledgerLayout = new QVBoxLayout(ledger);
    auto *topRow = new QWidget;
    auto *top = new BarFlowLayout(topRow);
    auto *caption = new QLabel(u"STUDENT STATEMENT"_s);
    caption->setStyleSheet(u"font-weight: 700; color: #546E7A; letter-spacing: 1px;"_s);
    top->addWidget(caption, 1);
    auto *toPrint = new QPushButton(u"GO TO PRINT / EXPORT"_s);
    toPrint->setObjectName(u"goToPrintButton"_s);
    toPrint->setProperty("primary", true);
    // Reads the choice at the time of the click, so the button follows later selections without
    // being connected again.
    connect(toPrint, &QPushButton::clicked, this, [this] {
        if (const auto row = m_controller->selected())
            navigateToTableAndSelect(*row);
    });
    top->addWidget(toPrint);
    ledgerLayout->addWidget(topRow);
    m_ledgerName = new QLabel;
    m_ledgerName->setObjectName(u"ledgerName"_s);
    m_ledgerName->setStyleSheet(u"font-size: 18px; font-weight: 800;"_s);
    ledgerLayout->addWidget(m_ledgerName);
    m_ledgerLine = new QLabel;
    m_ledgerLine->setObjectName(u"ledgerLine"_s);
    m_ledgerLine->setProperty("muted", true);
    ledgerLayout->addWidget(m_ledgerLine);
    auto *rowsHost = new QWidget;
    rowsHost->setObjectName(u"ledgerRows"_s);
    m_ledgerRows = new QGridLayout(rowsHost);
    m_ledgerRows->setContentsMargins(0, 8, 0, 8);
    // Month, class, particulars and amount share the width as 3:2:4:2. Of 1100 pixels they get
    // about 300, 200, 400 and 200, as far as spacing and minimum widths allow.
    for (int c = 0; c < 4; ++c)
        m_ledgerRows->setColumnStretch(c, QList<int>{3, 2, 4, 2}.at(c));
    auto *rowsScroll = new QScrollArea;
    rowsScroll->setWidget(rowsHost);
    // Lets the rows take the full width of the card; without it the inner widget would stay at its
    // preferred size.
    rowsScroll->setWidgetResizable(true);
    rowsScroll->setFrameShape(QFrame::NoFrame);
    ledgerLayout->addWidget(rowsScroll, 1);
    m_ledgerTotal = new QLabel;
    m_ledgerTotal->setObjectName(u"ledgerTotal"_s);
    m_ledgerTotal->setAlignment(Qt::AlignRight);
    m_ledgerTotal->setStyleSheet(u"font-weight: 800; color: #C62828; font-size: 14px;"_s);
    ledgerLayout->addWidget(m_ledgerTotal);
    m_ledgerStack->addWidget(ledger);
    ledgerColumn->addWidget(m_ledgerStack);
    body->addWidget(ledgerCard, 1);
    column->addLayout(body, 1);
    return tab;
}

// Swaps the grade and section choices for the controller's current lists. Removing entries can
// move a drop-down to another one, so showFilters runs afterwards to put the active filters back
// on display.
void DueReportScreen::showLists()
{
    const auto refill = [](QComboBox *combo, const QStringList &items) {
        // Entry 0, the "All" choice, stays; the entry at index 1 is removed until nothing follows
        // it.
        while (combo->count() > 1)
            combo->removeItem(1);
        combo->addItems(items);
    };
    refill(m_grade, m_controller->grades());
    refill(m_section, m_controller->sections());
    showFilters();
}

void DueReportScreen::showFilters()
{
    // A drop-down shows its filter only while it is one of its entries.
    const auto show = [](QComboBox *combo, const std::optional<QString> &value) {
        // An unset filter and one missing from the entries both end at entry 0. With the status
        // filter at "Hold", findText gives 2 and that entry is shown.
        const int at = value ? combo->findText(*value) : -1;
        combo->setCurrentIndex(at > 0 ? at : 0);
    };
    show(m_grade, m_controller->grade());
    show(m_section, m_controller->section());
    show(m_status, m_controller->status());
    // Writes only on a difference, because setText moves the cursor to the end and would disturb
    // someone typing in the middle of the text.
    if (m_search->text() != m_controller->search())
        m_search->setText(m_controller->search());
}

// The start of a load replaces just the debtor rows, with ten grey ones; the totals and the open
// ledger stay until showData runs at the end.
void DueReportScreen::showLoading(bool loading)
{
    if (!loading) {
        showData();
        return;
    }
    m_debtors->showPlaceholders(10);
}

void DueReportScreen::showData()
{
    showCards();
    // The rows go in before the choice is marked, since selectDebtor looks the student up in this
    // model.
    m_debtors->setRows(m_controller->rows());
    selectDebtor();
}

void DueReportScreen::showCards()
{
    // takeAt only detaches an entry, so the widget and its layout item are deleted separately. For
    // an entry without a widget, such as a stretch, the first delete gets null and does nothing.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const auto &[fee, total] : m_controller->summary()) {
        auto *card = new QFrame;
        card->setObjectName(u"dueCard"_s);
        auto *layout = new QBoxLayout(m_slim ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, card);
        if (m_slim) {
            layout->setContentsMargins(8, 0, 8, 0);
            layout->setSpacing(6);
        } else {
            card->setMinimumWidth(150);
        }
        auto *name = new QLabel(fee.toUpper());
        name->setObjectName(u"summaryCaption"_s);
        name->setStyleSheet(u"font-size: 11px; font-weight: 700; color: #546E7A;"_s);
        auto *amount = new QLabel(u"Npr. "_s + MoneyText::grouped(total, 0));
        amount->setObjectName(u"summaryAmount"_s);
        amount->setStyleSheet(u"font-size: %1px; font-weight: 800; color: #C62828;"_s.arg(m_slim ? 13 : 17));
        layout->addWidget(name);
        layout->addWidget(amount);
        m_cards->addWidget(card);
    }
    m_cards->setSpacing(m_slim ? 6 : 10);
    m_cards->addStretch(1);
}

// Finds the chosen student by student_id, as the row number can differ after a reload or a new
// filter. If the student is not among the rows, the highlight goes but the controller's choice and
// the ledger remain. Setting the current index does not emit clicked, so this does not lead back
// into select.
void DueReportScreen::selectDebtor()
{
    const auto chosen = m_controller->selected();
    const int row = chosen ? m_debtors->find(u"student_id"_s, chosen->value(u"student_id"_s)) : -1;
    if (row < 0) {
        m_list->clearSelection();
        return;
    }
    if (m_list->currentIndex().row() != row)
        m_list->setCurrentIndex(m_debtors->index(row));
}

// Runs on a change of the selection. Name, roll line and total come from the chosen row and show
// at once, while the bills are requested and fill the grid when they arrive.
void DueReportScreen::showLedger()
{
    const auto row = m_controller->selected();
    if (!row) {
        m_ledgerStack->setCurrentIndex(0);
        return;
    }
    m_ledgerStack->setCurrentIndex(1);
    // The choice may have come from the bulk table, so the debtor list is brought in line here as
    // well.
    selectDebtor();
    m_ledgerName->setText(
        (row->value(u"first_name"_s).toString() + u' ' + row->value(u"last_name"_s).toString()).toUpper());
    m_ledgerLine->setText(u"Roll No: %1  |  Grade: %2 - %3"_s.arg(textOf(row->value(u"roll_no"_s)),
                                                                  textOf(row->value(u"current_grade"_s)),
                                                                  textOf(row->value(u"current_section"_s))));
    m_ledgerTotal->setText(u"TOTAL OUTSTANDING:  Npr. "_s
                           + MoneyText::grouped(row->value(u"total_outstanding"_s).toDouble(), 2));

    // Clears the previous student's bills before the request, so they do not stand under the new
    // name while it runs.
    while (QLayoutItem *item = m_ledgerRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_ledgerRows->addWidget(headCell(u"MONTH (BS)"_s), 0, 0);
    m_ledgerRows->addWidget(headCell(u"CLASS"_s), 0, 1);
    m_ledgerRows->addWidget(headCell(u"PARTICULARS"_s), 0, 2);
    m_ledgerRows->addWidget(headCell(u"DUE AMT"_s, Qt::AlignRight), 0, 3);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"ledgerLoading"_s);
    // An empty range turns the bar into a busy indicator with no percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumHeight(6);
    spinner->setTextVisible(false);
    m_ledgerRows->addWidget(spinner, 1, 0, 1, 4);
    // The empty row 2 takes the spare height, which keeps the headings and the busy bar at the
    // top.
    m_ledgerRows->setRowStretch(2, 1);

    // Numbers this request, and both handlers compare their copy with the member. If student A
    // gets 5 and B is chosen before A's reply, the member is 6, so A's bills or error are dropped
    // rather than shown under B.
    const quint64 generation = ++m_ledgerGeneration;
    // The reply needs the student's grade later, when the controller may hold another choice, so
    // the row is copied into the handler.
    const QVariantMap student = *row;
    onUi(m_controller->fetchBreakdown(student.value(u"student_id"_s).toString()))
        .then(whileAlive(this,
              [this, generation, student](const QList<QVariantMap> &items) {
                  if (generation != m_ledgerGeneration)
                      return;
                  // The grid lists its items in the order they were added: 0 to 3 are the headings
                  // and 4 is the busy bar. Taking item 4 until four remain clears the body and
                  // keeps the headings, so nothing may be added before them.
                  while (m_ledgerRows->count() > 4) {
                      QLayoutItem *item = m_ledgerRows->takeAt(4);
                      delete item->widget();
                      delete item;
                  }
                  // Row 2 can now hold the second bill and must no longer soak up the spare
                  // height.
                  m_ledgerRows->setRowStretch(2, 0);
                  int r = 1;
                  for (const QVariantMap &bill : items) {
                      const QVariant grade = bill.value(u"student_grade"_s);
                      // A bill shows the grade stored with it, and the student's current grade
                      // only where that value is null. A fee without a name reads "FEE".
                      const QStringList cells{
                          DueExportHelper::formatBillingMonth(bill.value(u"billing_month"_s)),
                          grade.isNull() ? student.value(u"current_grade"_s).toString() : grade.toString(),
                          textOf(bill.value(u"fee_name"_s), u"FEE"_s).toUpper(),
                          MoneyText::grouped(bill.value(u"remaining_balance"_s).toDouble(), 2)};
                      for (int c = 0; c < 4; ++c) {
                          auto *cell = new QLabel(cells.at(c));
                          // Names count bills from zero although grid row 0 holds the headings:
                          // the amount of the first bill, in grid row 1, is ledgerCell_0_3.
                          cell->setObjectName(u"ledgerCell_%1_%2"_s.arg(r - 1).arg(c));
                          cell->setAlignment((c == 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                          m_ledgerRows->addWidget(cell, r, c);
                      }
                      ++r;
                  }
                  m_ledgerRows->setRowStretch(r, 1);
              }))
        .onFailed(whileAlive(this, [this, generation](const std::exception &e) {
            if (generation != m_ledgerGeneration)
                return;
            m_messages->showError(QString::fromUtf8(e.what()));
        }));
}

// Called when the bulk table asks for details. The ledger is filled through the controller's
// selection signal, so this needs only the choice and the switch to tab 0.
void DueReportScreen::navigateToDetails(const QVariantMap &row)
{
    m_controller->select(row);
    m_tabs->setCurrentIndex(0);
}

// The way back from the ledger: the controller is narrowed to the student before tab 1 opens. The
// table is not addressed directly, as it works on the same controller.
void DueReportScreen::navigateToTableAndSelect(const QVariantMap &row)
{
    m_controller->narrowToStudent(row);
    m_tabs->setCurrentIndex(1);
}

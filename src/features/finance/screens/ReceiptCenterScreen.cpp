/*
 * Builds a page of filters, summary cards and tabs, and redraws it from a few state members.
 * Filter handlers store the new value and call refresh(), which decides between the placeholder
 * and the current tab, fills the boxes and cards, and passes the filters on to the tab's view. Two
 * background reads, one for the drop-down lists and one for the summary, take copies of the state
 * they need and end in refresh() as well. Each carries a generation number, so an answer overtaken
 * by a later request is dropped. Tab views are built on first showing and deleted once there is
 * nothing to show.
 */
#include "features/finance/screens/ReceiptCenterScreen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/PageRoom.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/ExpenseRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/OtherIncomeRepository.h"
#include "features/finance/screens/tabs/ExpenseVoucherTab.h"
#include "features/finance/screens/tabs/FeeBookTab.h"
#include "features/finance/screens/tabs/FeesReceiptTab.h"
#include "features/finance/screens/tabs/OtherIncomeTab.h"
#include "features/finance/screens/tabs/WalletHistoryTab.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kBackIcon = static_cast<IconFont::Icon>(0xf060);
constexpr auto kChartIcon = static_cast<IconFont::Icon>(0xf080);
const QString kPrimary = u"#1B4332"_s;
// Narrower than this, the centre's title gives its room to the tabs.
constexpr int kWideTitles = 820;

// The flag is kept apart from the range because an empty range is an answer too: pickDateRange()
// then leaves the dates as they were, just as when the picker returns nothing.
bool g_hasNextRange = false;
std::optional<GregorianDateRange> g_nextRange;

// Gives the first moment of the day in local time, since the income and expense summaries are
// called with date-times where the fee and wallet ones get plain dates. No date stays no date,
// which leaves that end of the range open to the repository.
std::optional<QDateTime> startOf(const std::optional<QDate> &d)
{
    return d ? std::optional<QDateTime>(d->startOfDay()) : std::nullopt;
}

// The style rule selects the frame by its object name, so the name has to be usable in a style
// sheet selector. The frame is returned without a parent; the caller hands it to a layout.
QWidget *card(const QString &label, const QString &value, const QString &objectName)
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    // No fixed minimum: the card is never narrower than its caption and
    // figure, and the row of cards moves under the titles instead.
    frame->setStyleSheet(u"QFrame#%1 { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }"_s.arg(objectName));
    // Caption and figure on one line: a slim row of cards leaves the list
    // its rows on a short window.
    auto *line = new QHBoxLayout(frame);
    line->setContentsMargins(12, 4, 12, 4);
    line->setSpacing(10);
    auto *l = new QLabel(label);
    l->setStyleSheet(u"color: #757575; font-size: 11px; border: none;"_s);
    auto *v = new QLabel(value);
    v->setObjectName(u"cardValue"_s);
    v->setStyleSheet(u"font-weight: 700; font-size: 16px; color: #1B4332; border: none;"_s);
    line->addWidget(l);
    line->addStretch(1);
    line->addWidget(v);
    return frame;
}
} // namespace

// Every widget that refresh() touches must exist before the first call at the end, because it uses
// them without null checks. The database is held by reference and has to outlive the page.
ReceiptCenterScreen::ReceiptCenterScreen(DatabaseHelper &db, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_db(db), m_onBack(std::move(onBack))
{
    StudentScreenStyle::stylePage(
        this, u"receiptCenterScreen"_s,
        u"QPushButton#loadDataButton { background: #1B4332; color: white; font-weight: 700; border-radius: 8px; "
        "padding: 6px 18px; min-height: 24px; }"
        "QTabBar::tab { padding: 5px 14px; margin-right: 4px; border-radius: 16px; color: #455A64; font-weight: 600; "
        "background: transparent; }"
        "QTabBar::tab:selected { background: #1B4332; color: white; }"_s);
    // The page scrolls only on a window shorter than the smallest one; the
    // heading, the filters, the tabs and the cards are kept slim so the
    // smallest window still shows a page of rows.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"receiptCenterScroll"_s);
    // The page follows the width of the scroll area, and with no horizontal bar to fall back on,
    // rows that don't fit have to wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *page = new QWidget;
    page->setObjectName(u"receiptCenterPage"_s);
    scroll->setWidget(page);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 6, 20, 8);
    column->setSpacing(6);

    // Back, both titles and the tabs on one line, the tabs wrapping under
    // the titles when the line is too narrow; the summary cards below.
    auto *titleHolder = new QWidget;
    titleHolder->setObjectName(u"receiptTitleRow"_s);
    auto *titleBar = new BarFlowLayout(titleHolder);
    titleBar->setContentsMargins(0, 0, 0, 0);
    titleBar->setSpacing(10);
    auto *back = new QToolButton;
    back->setObjectName(u"backButton"_s);
    back->setIcon(IconFont::icon(kBackIcon, 16, QColor(kPrimary)));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        // The callback defaults to an empty function, and calling an empty std::function throws.
        if (m_onBack)
            m_onBack();
    });
    titleBar->addWidget(back);
    auto *title = m_centreTitle = new QLabel(u"FINANCE CENTER"_s);
    title->setObjectName(u"financeCenterTitle"_s);
    title->setStyleSheet(u"font-weight: 800; letter-spacing: 1px; color: #1B4332;"_s);
    titleBar->addWidget(title);
    m_heading = new QLabel(u"Financial Records"_s);
    m_heading->setObjectName(u"pageTitle"_s);
    m_heading->setStyleSheet(u"QLabel#pageTitle { font-size: 19px; }"_s);
    titleBar->addWidget(m_heading);
    m_subtitle = new QLabel(u"Search, filter, and review all financial transactions"_s);
    m_subtitle->setObjectName(u"pageSubtitle"_s);
    titleBar->addWidget(m_subtitle);
    titleBar->addStretch(1);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(u"receiptTabs"_s);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    titleBar->addWidget(m_tabs);
    column->addWidget(titleHolder);
    m_cardsArea = new QWidget;
    m_cardsArea->setObjectName(u"summaryCards"_s);
    // The cards wrap rather than widen a narrow page.
    m_cards = new BarFlowLayout(m_cardsArea);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(8);
    column->addWidget(m_cardsArea);

    auto *filters = new QFrame;
    filters->setObjectName(u"receiptFilterBar"_s);
    filters->setStyleSheet(u"QFrame#receiptFilterBar { background: white; border: 1px solid #E0E0E0; border-radius: 10px; }"_s);
    // One row on a wide window, wrapping on a narrow one.
    auto *filterRow = new BarFlowLayout(filters);
    filterRow->setContentsMargins(10, 4, 10, 4);
    filterRow->setSpacing(8);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(u"receiptSearch"_s);
    m_searchField->setPlaceholderText(u"Search ID/Name..."_s);
    m_searchField->addAction(IconFont::icon(IconFont::Icon::Search, 14, QColor(0x75, 0x75, 0x75)), QLineEdit::LeadingPosition);
    m_searchField->setClearButtonEnabled(true);
    // Each edit goes straight to the current tab. A non-empty text is enough for refresh() to show
    // the views without a loaded summary; emptying it again with nothing loaded brings the
    // placeholder back.
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        refresh(true);
    });
    m_searchField->setMinimumWidth(150);
    filterRow->addWidget(m_searchField, 1);
    m_dateButton = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 13, QColor(kPrimary)), u"Select Date"_s);
    m_dateButton->setObjectName(u"dateRangeButton"_s);
    connect(m_dateButton, &QPushButton::clicked, this, &ReceiptCenterScreen::pickDateRange);
    filterRow->addWidget(m_dateButton);
    // The pointer to member lets one handler serve all three boxes. The inner lambda copies box
    // and field because it lives on after the constructor has returned.
    auto combo = [&](const QString &name, std::optional<QString> ReceiptCenterScreen::*field) {
        auto *box = new QComboBox;
        box->setObjectName(name);
        box->setMinimumWidth(100);
        // activated comes from a choice by the user and not from setCurrentIndex(), so refilling
        // the boxes in refresh() can't loop back here. Entry 0 is the "All" entry and clears the
        // filter; with the entries "All Class", "1", "2", index 2 stores "2".
        connect(box, &QComboBox::activated, this, [this, box, field](int index) {
            this->*field = index <= 0 ? std::nullopt : std::optional<QString>(box->itemText(index));
            // The summary no longer matches the filters, so the page falls back to the placeholder
            // until the next load, unless a search text keeps the views open.
            m_loaded = false;
            refresh(true);
        });
        filterRow->addWidget(box);
        return box;
    };
    m_classBox = combo(u"classFilter"_s, &ReceiptCenterScreen::m_class);
    m_sectionBox = combo(u"sectionFilter"_s, &ReceiptCenterScreen::m_section);
    m_categoryBox = combo(u"categoryFilter"_s, &ReceiptCenterScreen::m_category);
    auto *load = new QPushButton(u"LOAD DATA"_s);
    load->setObjectName(u"loadDataButton"_s);
    connect(load, &QPushButton::clicked, this, &ReceiptCenterScreen::loadSummary);
    filterRow->addWidget(load);
    column->addWidget(filters);

    // The order must match the Tab enum, because the tab bar's index is used directly as a Tab
    // value and as the index into m_views: "WALLET" is added third and so gets index 2, which is
    // Wallet.
    for (const QString &name : {u"FEES"_s, u"FEE BOOK"_s, u"WALLET"_s, u"INCOME"_s, u"EXPENSES"_s})
        m_tabs->addTab(name);
    // Connected after the tabs are added, since adding the first one already emits currentChanged.
    // onTabChanged() would then call refresh() while m_content is still null.
    connect(m_tabs, &QTabBar::currentChanged, this, &ReceiptCenterScreen::onTabChanged);

    m_content = new QStackedWidget;
    auto *placeholder = new QWidget;
    placeholder->setObjectName(u"receiptPlaceholder"_s);
    auto *ph = new QVBoxLayout(placeholder);
    ph->addStretch(1);
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(kChartIcon, 48, QColor(0xB0, 0xBE, 0xC5)));
    icon->setAlignment(Qt::AlignCenter);
    ph->addWidget(icon);
    auto *hint = new QLabel(u"Select filters and click 'Load Data' to view records"_s);
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(u"color: #757575;"_s);
    ph->addWidget(hint);
    ph->addStretch(1);
    // Must be added first: refresh() selects the placeholder as index 0 and the tab views as index
    // 1.
    m_content->addWidget(placeholder);
    m_viewStack = new QStackedWidget;
    m_viewStack->setObjectName(u"tabViews"_s);
    m_content->addWidget(m_viewStack);
    column->addWidget(m_content, 1);

    // Draws the page once with empty lists, so it is usable while the drop-down read is still
    // running.
    refresh(false);
    loadDropdowns();
}

void ReceiptCenterScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // On a short window the cards take the subtitle's place beside the titles.
    const bool roomy = height() >= TableSizing::kRoomyHeight;
    m_subtitle->setVisible(roomy);
    // On the narrowest window the page's own title leaves the tabs room
    // beside it; the path above the page names the centre already.
    m_centreTitle->setVisible(PageRoom::width(this) >= kWideTitles);
    // With the subtitle hidden, its text stays reachable as a tooltip on the heading.
    m_heading->setToolTip(roomy ? QString() : m_subtitle->text());
}

// The trim matters when only a category is set: "" and "Rent" give " Rent", which becomes "Rent",
// while "ram" and "Rent" give "ram Rent". Without a category the search text is returned
// untouched, outer spaces included.
QString ReceiptCenterScreen::combinedSearch(const QString &search, const std::optional<QString> &category)
{
    return category ? (search + u" "_s + *category).trimmed() : search;
}

QString ReceiptCenterScreen::cardMoney(double amount)
{
    return u"Npr. "_s + MoneyText::grouped(amount, 0);
}

int ReceiptCenterScreen::currentTab() const { return m_tabs->currentIndex(); }

void ReceiptCenterScreen::setNextDateRange(std::optional<GregorianDateRange> range)
{
    g_hasNextRange = true;
    g_nextRange = std::move(range);
}

// Class, section and category were picked from the old tab's lists and are cleared; the search
// text and the dates carry over to the new tab.
void ReceiptCenterScreen::onTabChanged(int)
{
    m_class.reset();
    m_section.reset();
    m_category.reset();
    m_loaded = false;
    m_itemCount = 0;
    m_total = 0.0;
    m_summary.clear();
    // Disowns a summary read still running for the old tab. Its answer would otherwise put that
    // tab's figures on the new tab's cards and mark the page as loaded.
    ++m_summaryGeneration;
    refresh(true);
    loadDropdowns();
}

// Reads the lists for the current tab and refills the boxes when they arrive. The database work
// gets the tab by value and touches no member of the page.
void ReceiptCenterScreen::loadDropdowns()
{
    const int tab = currentTab();
    const quint64 generation = ++m_listGeneration;
    struct Lists {
        QStringList first, second;
    };
    await(
        m_db.run([tab](SqlConnection &c) {
            Lists lists;
            // Relies on the enum order: Fees, FeeBook and Wallet come first and filter by class
            // and section. The other two tabs have a single category list, so second stays empty
            // for them.
            if (tab <= Wallet) {
                FeeRepository fees(c, RecordConventions::kSchoolKey);
                lists.first = fees.getDistinctGrades();
                lists.second = fees.getDistinctSections();
            } else if (tab == Income) {
                lists.first = OtherIncomeRepository(c).getDistinctCategories();
            } else {
                lists.first = ExpenseRepository(c).getExpenseCategories();
            }
            return lists;
        }),
        [this, tab, generation](const Lists &lists) {
            // Switching tabs quickly starts overlapping reads. If the constructor's read is number
            // 1 and a switch starts number 2, the answer to 1 is ignored even when it comes in
            // last.
            if (generation != m_listGeneration)
                return;
            if (tab <= Wallet) {
                m_classes = lists.first;
                m_sections = lists.second;
            } else {
                m_categories = lists.first;
            }
            // The filters haven't changed, only the choices on offer, so a view that is already
            // open is not given its inputs again.
            refresh(false);
            emit dropdownsShown();
        },
        [](const std::exception_ptr &error) {
            // The lists stay as they were and dropdownsShown is not emitted, so code waiting for
            // that signal gets nothing after a failure.
            qWarning().noquote() << u"Receipt centre lists failed: "_s + errorText(error);
        },
        this);
}

// Copies the tab and all filters into locals first, so the database work uses the values as they
// stood at the click, whatever is edited meanwhile, and needs no access to the page.
void ReceiptCenterScreen::loadSummary()
{
    const int tab = currentTab();
    const quint64 generation = ++m_summaryGeneration;
    const auto from = m_start, to = m_end;
    const auto grade = m_class, section = m_section;
    const QString search = m_search;
    const QString combined = combinedSearch(m_search, m_category);
    await(
        m_db.run([=](SqlConnection &c) -> QVariantMap {
            switch (tab) {
            case Fees:
                return FeeRepository(c, RecordConventions::kSchoolKey).getFeeSummary(from, grade, search, section, to);
            case Wallet:
                return AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletSummary(from, grade, search, section, to);
            case Income:
                return OtherIncomeRepository(c).getIncomeSummary(startOf(from), combined, startOf(to));
            case Expenses:
                return ExpenseRepository(c).getExpenseSummary(startOf(from), combined, startOf(to));
            // The fee book has no summary query. The zero result still takes the normal path, sets
            // m_loaded and so opens the tab, whose card row refresh() keeps hidden.
            default:
                return {{u"count"_s, 0}, {u"total"_s, 0.0}};
            }
        }),
        [this, generation](const QVariantMap &summary) {
            if (generation != m_summaryGeneration)
                return;
            m_summary = summary;
            m_itemCount = summary.value(u"count"_s).toInt();
            m_total = summary.value(u"total"_s).toDouble();
            // Set before refresh(), which reads it to decide whether to show the tab views.
            m_loaded = true;
            refresh(true);
            emit summaryShown();
        },
        [](const std::exception_ptr &error) {
            // m_loaded and the figures keep their earlier values, and summaryShown is not emitted.
            qWarning().noquote() << u"Receipt centre summary failed: "_s + errorText(error);
        },
        this);
}

void ReceiptCenterScreen::pickDateRange()
{
    std::optional<GregorianDateRange> range;
    if (g_hasNextRange) {
        // Cleared at once, so the prepared range answers a single click and the next one opens the
        // picker again.
        g_hasNextRange = false;
        range = g_nextRange;
    } else {
        std::optional<NepaliDateTime> start, end;
        // A stored date may fail to convert to the Nepali calendar. Both ends are then dropped, so
        // the picker opens without a preset instead of with half a range.
        try {
            if (m_start)
                start = NepaliDateTime::fromGregorianDate(*m_start);
            if (m_end)
                end = NepaliDateTime::fromGregorianDate(*m_end);
        } catch (const std::exception &) {
            start.reset();
            end.reset();
        }
        range = NepaliDateRangePicker::pick(this, start, end);
    }
    if (!range)
        return;
    // Just the dates are kept, without the times. Both ends are set together, so a range is either
    // complete or absent.
    m_start = range->start.date();
    m_end = range->end.date();
    m_loaded = false;
    refresh(true);
}

// Rebuilds the box from scratch and then restores the choice. With the items "1", "2", "3" and the
// value "2", indexOf gives 1 and the "All" entry in front shifts it to 2. No value, or one not in
// the list, gives -1, which shows the label as placeholder text.
void ReceiptCenterScreen::fillCombo(QComboBox *box, const QString &label, const QStringList &items,
                                    const std::optional<QString> &value)
{
    // Clearing and refilling changes the current index several times; the blocker keeps those
    // steps from being signalled.
    const QSignalBlocker block(box);
    box->clear();
    box->setPlaceholderText(label);
    box->addItem(u"All "_s + label);
    box->addItems(items);
    const int at = value ? int(items.indexOf(*value)) : -1;
    box->setCurrentIndex(at >= 0 ? at + 1 : -1);
}

// Brings every widget in line with the state members, so handlers change the state first and call
// this afterwards. pushInputs says whether a view that already exists should also get the current
// filters.
void ReceiptCenterScreen::refresh(bool pushInputs)
{
    const int tab = currentTab();
    const bool applied = m_start && m_end;
    m_dateButton->setText(applied ? u"Date Applied"_s : u"Select Date"_s);
    m_dateButton->setStyleSheet(applied ? u"QPushButton { background: #D8F3DC; color: #1B4332; border: 1px solid #1B4332; "
                                          "border-radius: 8px; padding: 4px 12px; min-height: 24px; font-weight: 600; }"_s
                                        : u"QPushButton { border: 1px solid #E0E0E0; border-radius: 8px; padding: 4px 12px; "
                                          "min-height: 24px; }"_s);
    const bool fees = tab <= Wallet;
    m_classBox->setVisible(fees);
    m_sectionBox->setVisible(fees);
    m_categoryBox->setVisible(!fees);
    fillCombo(m_classBox, u"Class"_s, m_classes, m_class);
    fillCombo(m_sectionBox, u"Sec"_s, m_sections, m_section);
    fillCombo(m_categoryBox, u"Category"_s, m_categories, m_category);

    // A finished load or a typed search is enough to show records; filters alone are not.
    const bool showing = m_loaded || !m_search.isEmpty();
    m_cardsArea->setVisible(showing && tab != FeeBook);
    rebuildCards();

    if (!showing) {
        // Deleting the views here means the next load starts with a new view that is given the
        // current filters, not one still holding results for the old ones.
        dropViews();
        m_content->setCurrentIndex(0);
        return;
    }
    m_content->setCurrentIndex(1);
    // A reference to the array slot, so the view created below is stored in m_views and found
    // again on the next refresh.
    QWidget *&view = m_views.at(static_cast<std::size_t>(tab));
    const bool fresh = view == nullptr;
    if (fresh) {
        view = makeTabView(tab);
        m_viewStack->addWidget(view);
    }
    m_viewStack->setCurrentWidget(view);
    // A new view has no filters yet, so it gets them even when the caller passed false. The
    // parameter hides the method of the same name, hence the this-> in the call.
    if (pushInputs || fresh)
        this->pushInputs(tab);
}

void ReceiptCenterScreen::rebuildCards()
{
    // takeAt() hands over the layout item but leaves its widget alive, so both are deleted. The
    // stretch has no widget, and deleting null does nothing. The loop ends when takeAt() returns
    // null on the empty layout.
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A key missing from the summary counts as 0, so the cards can be built before a load or just
    // after a tab change has emptied m_summary.
    auto money = [this](const QString &key) { return cardMoney(m_summary.value(key).toDouble()); };
    const QString items = QString::number(m_itemCount);
    switch (currentTab()) {
    case Fees:
        m_cards->addWidget(card(u"Items"_s, items, u"itemsCard"_s));
        m_cards->addWidget(card(u"Subtotal"_s, money(u"subtotal"_s), u"subtotalCard"_s));
        m_cards->addWidget(card(u"Received"_s, cardMoney(m_total), u"receivedCard"_s));
        m_cards->addWidget(card(u"Wallet Used"_s, money(u"wallet_used"_s), u"walletUsedCard"_s));
        break;
    case Wallet:
        m_cards->addWidget(card(u"Items"_s, items, u"itemsCard"_s));
        m_cards->addWidget(card(u"Opening"_s, money(u"opening_balance"_s), u"openingCard"_s));
        m_cards->addWidget(card(u"Used"_s, money(u"used_amount"_s), u"usedCard"_s));
        m_cards->addWidget(card(u"Balance"_s, money(u"current_balance"_s), u"balanceCard"_s));
        break;
    case Income:
    case Expenses:
        m_cards->addWidget(card(u"Items"_s, items, u"itemsCard"_s));
        m_cards->addWidget(card(u"Total Volume"_s, cardMoney(m_total), u"totalVolumeCard"_s));
        break;
    // The fee book gets no cards.
    default:
        break;
    }
    // Added on each rebuild, because the loop above removed the previous stretch along with the
    // cards.
    m_cards->addStretch(1);
}

// The view comes back without a parent; refresh() adds it to m_viewStack, which takes ownership.
// Expenses is covered by the default branch.
QWidget *ReceiptCenterScreen::makeTabView(int index)
{
    switch (index) {
    case Fees:
        return new FeesReceiptTab(m_db);
    case FeeBook:
        return new FeeBookTab(m_db);
    case Wallet:
        return new WalletHistoryTab(m_db);
    case Income:
        return new OtherIncomeTab(m_db);
    default:
        return new ExpenseVoucherTab(m_db);
    }
}

// Picks the call by the view's actual type, as the tabs take different filters: the fee book gets
// no dates, and voucher lists get search and category joined into one text. A slot with no view
// fails every cast, so nothing happens.
void ReceiptCenterScreen::pushInputs(int index)
{
    QWidget *view = m_views.at(static_cast<std::size_t>(index));
    if (auto *fees = qobject_cast<FeesReceiptTab *>(view))
        fees->setInputs(m_search, m_class, m_section, m_start, m_end);
    else if (auto *book = qobject_cast<FeeBookTab *>(view))
        book->setInputs(m_search, m_class, m_section);
    else if (auto *wallet = qobject_cast<WalletHistoryTab *>(view))
        wallet->setInputs(m_search, m_class, m_section, m_start, m_end);
    else if (auto *vouchers = qobject_cast<VoucherListWidget *>(view))
        vouchers->setInputs(combinedSearch(m_search, m_category), m_start, m_end);
}

void ReceiptCenterScreen::dropViews()
{
    // The views go with their own state (selection, page, open data).
    for (QWidget *&view : m_views) {
        if (view) {
            // Taking a widget out of the stack doesn't delete it, so it is deleted separately.
            // deleteLater() waits for the event loop, which matters if the view is still handling
            // an event at this moment.
            m_viewStack->removeWidget(view);
            view->deleteLater();
            // The null slot is what tells refresh() to build the tab again; left in place, the old
            // pointer would be used after the deletion.
            view = nullptr;
        }
    }
}

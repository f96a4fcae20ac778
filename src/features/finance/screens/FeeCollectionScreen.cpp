/*
 * Takes fee payments from one student at a time: the sidebar finds the student and ticks invoices,
 * the main area holds the payment form and the wallet tab, and a bar below shows the net payable
 * and saves. Widget signals write the screen's members, updatePaymentFields() works out the split
 * between wallet, cash and bank from them, and redraw() copies members and controller state back
 * to the widgets. The two controllers do the loading and saving and answer by signals, so choosing
 * a student or finalizing only starts work that the constructor's connections finish. A payment is
 * sent from the members, while the typed text is read again just before to refuse what is not a
 * number.
 */
#include "features/finance/screens/FeeCollectionScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "component/PageRoom.h"
#include "component/TableSizing.h"
#include "component/TextLimits.h"
#include "component/WrappingColumns.h"
#include "component/ElidedLabel.h"
#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/Decimal.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateFormat.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/AdvanceController.h"
#include "features/finance/controllers/FeeCollectionController.h"
#include "features/finance/screens/AdvancePaymentScreen.h"
#include "features/finance/screens/FeeSidebar.h"
#include "features/finance/screens/PaymentBreakdownCard.h"
#include "features/finance/utils/FeeCollectionMath.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;
namespace Math = FeeCollectionMath;

namespace {

// The selectors match object names and the "caption" property set further down. Renaming a widget
// there without changing it here drops its style with no error.
const QString kExtraStyle = uR"(
QFrame#terminalHeader { background: #1b4332; }
QFrame#terminalHeader QLabel { color: #ffffff; background: transparent; }
QLabel#terminalTitle { font-size: 20px; font-weight: 800; letter-spacing: 2px; }
QFrame#studentCard, QFrame#adjustmentsCard { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 10px; }
QFrame#saveBar { background: #ffffff; border-top: 1px solid #e3e8ee; }
QLabel[caption="true"] { font-size: 11px; font-weight: 700; letter-spacing: 1px; color: #52606d; }
QTabBar::tab { padding: 9px 18px; font-weight: 700; color: #52606d; background: transparent; border: none; }
QTabBar::tab:selected { color: #1b4332; border-bottom: 3px solid #2d6a4f; }
QPushButton#finalizeButton { padding: 10px 22px; font-size: 14px; }
QTableWidget#itemizedTable QHeaderView::section { padding: 8px 4px; }
)"_s;

// Narrower than this (a 1366 x 768 laptop at 150 %, its page 651 px wide)
// the terminal lays itself out for a narrow page.
constexpr int kNarrowWidth = 720;

// A database NULL becomes an empty text, so an invoice without grade and section shows "-" in the
// CLASS column.
QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// Gives the text colour first and the background second. The match is exact and in lower case, so
// the caller lowers the status before asking.
std::pair<QString, QString> cardStatusColours(const QString &status)
{
    if (status == u"active"_s)
        return {u"#2e7d32"_s, u"#e8f5e9"_s};
    if (status == u"hold"_s)
        return {u"#ef6c00"_s, u"#fff3e0"_s};
    if (status == u"terminated"_s)
        return {u"#c62828"_s, u"#fdecea"_s};
    if (status == u"passed_out"_s)
        return {u"#1976d2"_s, u"#e3f2fd"_s};
    // A status not listed above gets a grey chip.
    return {u"#616161"_s, u"#eeeeee"_s};
}

// The field takes any text, as no validator is set; typedAmountError() refuses what is not an
// amount when the payment is saved. It has no parent until a layout takes it.
QLineEdit *moneyField(const QString &objectName)
{
    auto *field = new QLineEdit;
    field->setObjectName(objectName);
    field->setAlignment(Qt::AlignRight);
    field->setText(u"0.00"_s);
    return field;
}

// The returned box becomes the parent of the field, so hiding or deleting the box does the same to
// the field. The stretch gives the field all the width the prefix leaves.
QWidget *prefixed(const QString &prefix, QLineEdit *field)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new QLabel(prefix));
    row->addWidget(field, 1);
    return box;
}

QLabel *caption(const QString &text)
{
    auto *label = new QLabel(text);
    // Set before the label is first styled, so the caption rule of the style sheet applies.
    // Changing the property on a label already shown would need a repolish.
    label->setProperty("caption", true);
    return label;
}

} // namespace

FeeCollectionScreen::FeeCollectionScreen(QWidget *parent) : FeeCollectionScreen(DatabaseHelper::instance(), parent) {}

// Order matters here: the widgets are built first, since the connections and redraw() use them
// without null checks, and loadFilters() comes last because its result fills the header's combo
// boxes.
FeeCollectionScreen::FeeCollectionScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    StudentScreenStyle::stylePage(this, u"feeCollectionScreen"_s, kExtraStyle);
    m_collect = new FeeCollectionController(m_db, this);
    m_advance = new AdvanceController(m_db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // On a screen smaller than the window's smallest size the terminal
    // scrolls above its save bar, so the amount owed and the button that
    // takes it stay in view together.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"terminalScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(u"#terminalScroll, #terminalScroll > QWidget#qt_scrollarea_viewport { background: transparent; }"_s);
    scroll->viewport()->setAutoFillBackground(false);
    auto *terminal = new QWidget;
    auto *terminalColumn = new QVBoxLayout(terminal);
    terminalColumn->setContentsMargins(0, 0, 0, 0);
    terminalColumn->setSpacing(0);
    terminalColumn->addWidget(buildHeader());

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    m_sidebar = new FeeSidebar;
    body->addWidget(m_sidebar);
    m_main = new QStackedWidget;
    m_main->setObjectName(u"collectionMainArea"_s);
    auto *placeholder = new QWidget;
    auto *placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->addStretch();
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::icon(IconFont::Icon::Money, 56, QColor(0xc3, 0xc9, 0xd1)).pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    placeholderColumn->addWidget(icon);
    auto *prompt = new QLabel(u"Select a student from the sidebar to begin"_s);
    prompt->setObjectName(u"selectStudentPrompt"_s);
    prompt->setAlignment(Qt::AlignCenter);
    prompt->setProperty("muted", true);
    placeholderColumn->addWidget(prompt);
    placeholderColumn->addStretch();
    // redraw() picks these pages by number: 0 is the prompt and 1 the student view, so they must
    // be added in this order.
    m_main->addWidget(placeholder);
    m_main->addWidget(buildStudentView());
    body->addWidget(m_main, 1);
    terminalColumn->addLayout(body, 1);
    scroll->setWidget(terminal);
    column->addWidget(scroll, 1);

    column->addWidget(buildSaveBar());
    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    connect(m_collect, &FeeCollectionController::changed, this, &FeeCollectionScreen::redraw);
    // Without the check, a balance arriving after the clerk has typed a cash amount would replace
    // it, because updatePaymentFields() writes the cash and bank fields anew.
    connect(m_advance, &AdvanceController::changed, this, [this] {
        // A new balance moves the wallet cap only while credit is in use.
        if (m_useCredit)
            updatePaymentFields();
        redraw();
    });
    // Second half of chooseStudent(). The balance is asked for here because it belongs to the
    // other controller, and the result list is closed before updatePaymentFields() so that its
    // redraw already shows it closed.
    connect(m_collect, &FeeCollectionController::studentLoaded, this, [this] {
        if (const auto &student = m_collect->selectedStudent()) {
            m_advance->fetchStudentBalance(student->id);
            m_resultsVisible = false;
            // Were the name written here to reach the searchTextChanged handler below, it would
            // start a search and open the result list that was just closed. The blocker ends with
            // this block.
            const QSignalBlocker blocker(m_sidebar->searchField());
            m_sidebar->searchField()->setText(student->firstName + u' ' + student->lastName);
        }
        updatePaymentFields();
    });
    connect(m_collect, &FeeCollectionController::paymentFinished, this, [this](bool ok, const QString &message) {
        // A failed payment leaves the typed amounts in place, so the clerk can correct them or try
        // again. The redraw brings the finalize button back in line with the controller's saving
        // state.
        if (!ok) {
            m_messages->showError(message);
            redraw();
            return;
        }
        // The payment may have used wallet money, so the balance shown is fetched again.
        if (const auto &student = m_collect->selectedStudent())
            m_advance->fetchStudentBalance(student->id);
        resetState();
        m_messages->showSuccess(message);
    });

    connect(m_sidebar, &FeeSidebar::searchTapped, this, [this] {
        m_resultsVisible = true;
        search();
    });
    connect(m_sidebar, &FeeSidebar::searchTextChanged, this, [this](const QString &text) {
        // Typing opens the result list, but emptying the field does not close it. The search runs
        // in both cases, with the chosen grade and section still applied.
        if (!text.isEmpty() && !m_resultsVisible)
            m_resultsVisible = true;
        search();
    });
    connect(m_sidebar, &FeeSidebar::studentChosen, this, &FeeCollectionScreen::chooseStudent);
    connect(m_sidebar, &FeeSidebar::gradeChosen, this, [this](const QString &grade) {
        // The same member that the header's grade box writes, so whichever of the two was used
        // last sets the filter.
        m_grade = grade;
        m_resultsVisible = true;
        search();
    });
    connect(m_sidebar, &FeeSidebar::statusChosen, this, [this](const QString &status) { search(status); });
    connect(m_sidebar, &FeeSidebar::useCreditToggled, this, [this](bool on) {
        m_useCredit = on;
        updatePaymentFields();
    });
    // The typed text is kept as it is and handed to Math::recompute(), whose own text then
    // replaces it and goes back to the sidebar with the redraw.
    connect(m_sidebar, &FeeSidebar::walletAmountChanged, this, [this](const QString &text) {
        m_walletText = text;
        updatePaymentFields();
    });
    // Ticking an invoice changes the total, so discount, wallet, cash and bank are all worked out
    // again, and a cash amount typed before is replaced.
    connect(m_sidebar, &FeeSidebar::invoiceTapped, this, [this](const QString &id, bool selectedNow) {
        m_collect->setInvoiceSelected(id, selectedNow);
        updatePaymentFields();
    });
    connect(m_wallet, &AdvancePaymentScreen::depositRequested, this,
            [this](double amount, const QString &method, const QString &reference) {
                // The wallet tab gets its answer through depositFinished() either way: from the
                // controller's signal connected below or, with no student, directly from here.
                if (const auto &student = m_collect->selectedStudent())
                    m_advance->processAdvanceDeposit(method, reference, *student, amount);
                else
                    m_wallet->depositFinished(false, u"Choose a student first."_s);
            });
    connect(m_advance, &AdvanceController::depositFinished, m_wallet, &AdvancePaymentScreen::depositFinished);

    redraw();
    loadFilters();
}

void FeeCollectionScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitWidth();
}

// Switches the student view between its wide and narrow form. PageRoom::width() of 719 gives the
// narrow one and 720 the wide one. buildStudentView() builds the wide form, so m_narrow has to
// start as false to match it.
void FeeCollectionScreen::fitWidth()
{
    const bool narrow = PageRoom::width(this) < kNarrowWidth;
    // Resize events come in long runs while a window is dragged; the layout is touched only when
    // the limit is crossed.
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    m_sidebar->setNarrow(narrow);
    m_studentColumn->setContentsMargins(narrow ? 10 : 20, 14, narrow ? 10 : 20, 0);
    m_avatar->setVisible(!narrow);
    const Qt::Alignment side = narrow ? Qt::AlignLeft : Qt::AlignRight;
    m_balanceCaption->setAlignment(side);
    m_cardBalance->setAlignment(side);
    // The balance box moves from the right end of the card to below the details, and back. Both
    // layouts belong to the same card, so the box changes its place but not its parent.
    if (narrow) {
        m_cardRow->removeWidget(m_balanceBox);
        m_cardTexts->addWidget(m_balanceBox);
    } else {
        m_cardTexts->removeWidget(m_balanceBox);
        m_cardRow->addWidget(m_balanceBox);
    }
}

QWidget *FeeCollectionScreen::buildHeader()
{
    auto *header = new QFrame;
    header->setObjectName(u"terminalHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(u"FINANCE TERMINAL"_s);
    title->setObjectName(u"terminalTitle"_s);
    titles->addWidget(title);
    // The date is read once, while the header is built; redraw() does not touch it.
    auto *date = new QLabel(u"Date: "_s + NepaliDateFormat(u"y MMMM d, EEE"_s).format(
                                              NepaliDateTime::fromDateTime(Clock::nowDateTime())));
    date->setObjectName(u"terminalDate"_s);
    titles->addWidget(date);
    row->addLayout(titles, 1);
    // Builds an empty combo box and adds it to the header row. The hint shows as long as no entry
    // is current, which is how loadFilters() leaves it when nothing was chosen.
    const auto combo = [&](const QString &name, const QString &hint) {
        auto *c = new QComboBox;
        c->setObjectName(name);
        c->setPlaceholderText(hint);
        c->setMinimumWidth(130);
        row->addWidget(c);
        return c;
    };
    m_gradeCombo = combo(u"headerGradeFilter"_s, u"Grade"_s);
    m_sectionCombo = combo(u"headerSectionFilter"_s, u"Section"_s);
    // activated comes only from a choice made by the user, so filling the box from code does not
    // start a search.
    connect(m_gradeCombo, &QComboBox::activated, this, [this](int index) {
        m_grade = m_gradeCombo->itemText(index);
        m_resultsVisible = true;
        search();
    });
    connect(m_sectionCombo, &QComboBox::activated, this, [this](int index) {
        m_section = m_sectionCombo->itemText(index);
        m_resultsVisible = true;
        search();
    });
    return header;
}

// Builds the student card, the tabs and their pages in the wide form. The card's layouts are kept
// in members because fitWidth() later moves the balance box between them.
QWidget *FeeCollectionScreen::buildStudentView()
{
    auto *view = new QWidget;
    auto *column = new QVBoxLayout(view);
    m_studentColumn = column;
    column->setContentsMargins(20, 14, 20, 0);
    column->setSpacing(10);

    auto *card = new QFrame;
    card->setObjectName(u"studentCard"_s);
    auto *row = new QHBoxLayout(card);
    m_cardRow = row;
    row->setContentsMargins(14, 12, 16, 12);
    row->setSpacing(12);
    m_avatar = new QLabel;
    m_avatar->setPixmap(StudentScreenStyle::personAvatar(48));
    row->addWidget(m_avatar);
    auto *texts = new QVBoxLayout;
    m_cardTexts = texts;
    texts->setSpacing(3);
    auto *nameRow = new QHBoxLayout;
    // A long name is cut, whole on hover: it never widens the terminal.
    m_name = new ElidedLabel;
    m_name->setObjectName(u"studentName"_s);
    m_name->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    nameRow->addWidget(m_name);
    m_statusChip = new QLabel;
    m_statusChip->setObjectName(u"studentStatusChip"_s);
    nameRow->addWidget(m_statusChip);
    nameRow->addStretch();
    texts->addLayout(nameRow);
    m_details = new QLabel;
    m_details->setObjectName(u"studentDetails"_s);
    m_details->setProperty("muted", true);
    texts->addWidget(m_details);
    // The texts take the spare width, which keeps the balance box at the right edge of the card.
    row->addLayout(texts, 1);
    m_balanceBox = new QWidget;
    m_balanceBox->setObjectName(u"cardWalletBox"_s);
    auto *balance = new QVBoxLayout(m_balanceBox);
    balance->setContentsMargins(0, 0, 0, 0);
    balance->setSpacing(3);
    m_balanceCaption = new QLabel(u"WALLET BALANCE"_s);
    m_balanceCaption->setObjectName(u"cardWalletCaption"_s);
    m_balanceCaption->setStyleSheet(u"color: #ef6c00; font-size: 11px; font-weight: 700; letter-spacing: 1px;"_s);
    m_balanceCaption->setAlignment(Qt::AlignRight);
    balance->addWidget(m_balanceCaption);
    m_cardBalance = new QLabel;
    m_cardBalance->setObjectName(u"cardWalletBalance"_s);
    m_cardBalance->setStyleSheet(u"color: #ef6c00; font-size: 17px; font-weight: 700;"_s);
    m_cardBalance->setAlignment(Qt::AlignRight);
    balance->addWidget(m_cardBalance);
    row->addWidget(m_balanceBox);
    column->addWidget(card);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(u"collectionTabs"_s);
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(u"PROCESS PAYMENT"_s);
    m_tabs->addTab(u"WALLET HISTORY"_s);
    column->addWidget(m_tabs);

    // The tab number is used directly as the page number, so pages and tabs must be added in the
    // same order.
    m_tabPages = new QStackedWidget;
    m_tabPages->addWidget(buildCollectPage());
    m_wallet = new AdvancePaymentScreen;
    m_tabPages->addWidget(m_wallet);
    column->addWidget(m_tabPages, 1);
    // Connected after the tabs are added: adding the first tab emits currentChanged, and redraw()
    // would then run before the table, the save bar and the wallet page exist. The redraw is
    // needed because the save bar shows on the first tab alone.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_tabPages->setCurrentIndex(index);
        redraw();
    });
    return view;
}

QWidget *FeeCollectionScreen::buildCollectPage()
{
    auto *scroll = new QScrollArea;
    // Kept so that redrawTable() can set its least height to fit the bills.
    m_collectScroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(u"collectPage"_s);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 8, 0, 12);
    column->setSpacing(12);

    m_table = new QTableWidget;
    m_table->setObjectName(u"itemizedTable"_s);
    m_table->verticalHeader()->hide();
    // redrawTable() multiplies its row count by the same 34 to get the table's height, so the two
    // numbers must change together.
    m_table->verticalHeader()->setDefaultSectionSize(34);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // redrawTable() gives the table room for its full number of rows, so it has nothing to scroll
    // up or down.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->horizontalHeader()->setMinimumSectionSize(40);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(m_table);

    // The breakdown stands above the adjustments on a narrow window.
    auto *cardColumns = new WrappingColumns;
    QBoxLayout *cards = cardColumns->columns();
    cards->setSpacing(12);
    m_breakdown = new PaymentBreakdownCard;
    cards->addWidget(m_breakdown, 3);
    cards->addWidget(buildAdjustments(), 4);
    column->addWidget(cardColumns);
    column->addStretch();
    scroll->setWidget(page);
    return scroll;
}

// Builds the discount, cash and bank inputs. Each handler keeps a member in step with its widget,
// and resetState() has to repeat by hand what the switch handlers do, because it blocks their
// signals.
QWidget *FeeCollectionScreen::buildAdjustments()
{
    auto *card = new QFrame;
    card->setObjectName(u"adjustmentsCard"_s);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->addWidget(caption(u"ADJUSTMENTS"_s));
    top->addStretch();
    m_discountSwitch = new QCheckBox(u"Discount"_s);
    m_discountSwitch->setObjectName(u"discountSwitch"_s);
    top->addWidget(m_discountSwitch);
    column->addLayout(top);

    m_discountRow = new QWidget;
    auto *discount = new QHBoxLayout(m_discountRow);
    discount->setContentsMargins(0, 0, 0, 0);
    m_discountAmount = moneyField(u"discountAmountField"_s);
    m_discountPercent = moneyField(u"discountPercentField"_s);
    // Percent starts blank instead of "0.00". typedAmountError() accepts a blank percent, as a
    // discount can be given by amount alone.
    m_discountPercent->clear();
    discount->addWidget(StudentScreenStyle::labelled(u"Discount Amount"_s, m_discountAmount), 2);
    discount->addWidget(StudentScreenStyle::labelled(u"Percent %"_s, m_discountPercent), 1);
    m_discountRow->setVisible(false);
    column->addWidget(m_discountRow);

    column->addWidget(caption(u"CASH PAYMENT"_s));
    m_cashField = moneyField(u"cashField"_s);
    column->addWidget(prefixed(u"Npr. "_s, m_cashField));
    m_includeBankBox = new QCheckBox(u"Include Bank/Transfer"_s);
    m_includeBankBox->setObjectName(u"includeBankBox"_s);
    column->addWidget(m_includeBankBox);
    m_bankRow = new QWidget;
    auto *bank = new QVBoxLayout(m_bankRow);
    bank->setContentsMargins(0, 0, 0, 0);
    bank->addWidget(caption(u"BANK AMOUNT"_s));
    m_bankField = moneyField(u"bankField"_s);
    bank->addWidget(prefixed(u"Npr. "_s, m_bankField));
    m_bankReference = new QLineEdit;
    m_bankReference->setObjectName(u"bankReferenceField"_s);
    TextLimits::limitLine(m_bankReference, u"Bank Reference"_s);
    m_bankReference->setPlaceholderText(u"Reference ID / Remarks"_s);
    bank->addWidget(m_bankReference);
    m_bankRow->setVisible(false);
    column->addWidget(m_bankRow);
    column->addStretch();

    connect(m_discountSwitch, &QCheckBox::toggled, this, [this](bool on) {
        m_discountOn = on;
        m_discountRow->setVisible(on);
        // Turning the discount off has to clear the amount as well as hide the row, or the hidden
        // discount would still lower the net payable. Turning it on changes no figure until
        // something is typed.
        if (!on) {
            m_discount = 0;
            m_discountAmount->setText(u"0.00"_s);
            m_discountPercent->clear();
            updatePaymentFields();
        }
    });
    // textEdited fires for typing but not for setText(), so the two discount fields can write each
    // other without going round in a loop. The flag tells which one was typed in.
    connect(m_discountAmount, &QLineEdit::textEdited, this,
            [this](const QString &text) { handleDiscountChange(text, false); });
    connect(m_discountPercent, &QLineEdit::textEdited, this,
            [this](const QString &text) { handleDiscountChange(text, true); });
    // Refreshes the amounts only. updatePaymentFields() would write the computed cash over the
    // text being typed. Text that cannot be read counts as 0 for now, and typedAmountError() stops
    // it at saving.
    connect(m_cashField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_cash = Math::readTyped(text).value_or(0.0);
        redrawAmounts();
    });
    connect(m_bankField, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_bank = Math::readTyped(text).value_or(0.0);
        redrawAmounts();
    });
    // Math::recompute() is not told about this box, so after either change the cash and bank
    // fields go back to the figures it works out from total, discount and wallet.
    connect(m_includeBankBox, &QCheckBox::toggled, this, [this](bool on) {
        m_includeBank = on;
        m_bankRow->setVisible(on);
        updatePaymentFields();
    });
    return card;
}

QWidget *FeeCollectionScreen::buildSaveBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(u"saveBar"_s);
    m_saveBar = bar;
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 10, 20, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(caption(u"NET PAYABLE"_s));
    m_netPayable = new QLabel;
    m_netPayable->setObjectName(u"netPayableValue"_s);
    m_netPayable->setStyleSheet(u"font-size: 20px; font-weight: 800; color: #1b4332;"_s);
    texts->addWidget(m_netPayable);
    row->addLayout(texts);
    row->addStretch();
    m_finalize = new QPushButton(u"FINALIZE COLLECTION"_s);
    m_finalize->setObjectName(u"finalizeButton"_s);
    m_finalize->setProperty("primary", true);
    connect(m_finalize, &QPushButton::clicked, this, &FeeCollectionScreen::processSave);
    row->addWidget(m_finalize);
    return bar;
}

// Fetches the grade and section lists for the filters. The lists leave the database call as plain
// values, so nothing that depends on the connection is used afterwards. A failure is logged and
// the boxes stay as they were.
void FeeCollectionScreen::loadFilters()
{
    await(
        m_db.run([](SqlConnection &c) {
            auto lists = StudentRepository(c, RecordConventions::kSchoolKey).getDistinctClassesAndSections();
            return std::pair{std::move(lists.grades), std::move(lists.sections)};
        }),
        [this](std::pair<QStringList, QStringList> lists) {
            m_grades = lists.first;
            m_sections = lists.second;
            // A choice made while the lists were loading is set again after the box is refilled.
            // Index -1 brings back the placeholder, and findText() gives the same -1 for a choice
            // the list does not hold.
            const auto fill = [](QComboBox *combo, const QStringList &entries, const std::optional<QString> &chosen) {
                const QSignalBlocker blocker(combo);
                combo->clear();
                combo->addItems(entries);
                combo->setCurrentIndex(chosen ? combo->findText(*chosen) : -1);
            };
            fill(m_gradeCombo, m_grades, m_grade);
            fill(m_sectionCombo, m_sections, m_section);
            redraw();
        },
        [](const std::exception_ptr &e) { qWarning().noquote() << u"Filter load error: "_s + errorText(e); }, this);
}

// The text, grade and section come from the screen's own state, but a status is passed for the one
// call and not stored here; redrawSidebar() reads it back from the controller.
void FeeCollectionScreen::search(const std::optional<QString> &status)
{
    m_collect->searchStudents(m_sidebar->searchField()->text(), m_grade, m_section, status);
    redraw();
}

// Only starts the loading. The studentLoaded handler in the constructor closes the result list,
// asks for the balance and fills in the amounts.
void FeeCollectionScreen::chooseStudent(const StudentModel &student)
{
    m_collect->loadStudentFees(student);
}

// Works out the whole split again and writes it over the wallet, cash and bank figures, typed ones
// included. Call it when the selection, the discount, the credit or the balance in use changes,
// not when cash or bank is typed.
void FeeCollectionScreen::updatePaymentFields()
{
    const double total = m_collect->total();
    // A discount never goes beyond what the selection owes, or the rest would
    // be recorded as money no invoice received.
    if (m_discount > total) {
        // With a discount of 500 and a selection that drops from 800 to 300, the discount becomes
        // 300.00. With nothing owed it becomes 0, and max() keeps it from going negative.
        m_discount = std::max(total, 0.0);
        m_discountAmount->setText(MoneyText::fixed(m_discount, 2));
    }
    const Math::PaymentFields f =
        Math::recompute(total, m_discount, m_useCredit, m_advance->balance(), m_useCredit ? m_walletText : QString());
    // The figures and their texts are taken from the same result, so what is shown and what is
    // saved agree. setText() does not trigger the textEdited handlers, so the members stay as set
    // here.
    m_walletAmount = f.walletAmount;
    m_walletText = f.walletText;
    m_cash = f.cashAmount;
    m_cashField->setText(f.cashText);
    m_bank = f.bankAmount;
    m_bankField->setText(f.bankText);
    redraw();
}

// Turns a typed amount or percent into the discount and passes it on to updatePaymentFields(),
// which caps it at the total. An optional text without a value leaves its field alone; setText()
// would throw the cursor to the end.
void FeeCollectionScreen::handleDiscountChange(const QString &text, bool fromPercent)
{
    const double total = m_collect->total();
    const Math::DiscountChange change =
        fromPercent ? Math::discountFromPercent(total, text) : Math::discountFromAmount(total, text);
    m_discount = change.discount;
    if (change.amountText)
        m_discountAmount->setText(*change.amountText);
    if (change.percentText)
        m_discountPercent->setText(*change.percentText);
    updatePaymentFields();
}

// Checks the texts and not the members, because the handlers have already turned unreadable input
// into 0. Returns the message for the first bad field in the order listed, or nothing when all can
// be read.
std::optional<QString> FeeCollectionScreen::typedAmountError() const
{
    struct Field {
        bool inUse;
        QString label;
        QString text;
    };
    const Field fields[] = {
        {true, u"CASH PAYMENT"_s, m_cashField->text()},
        {m_includeBank, u"BANK AMOUNT"_s, m_bankField->text()},
        {m_discountOn, u"Discount Amount"_s, m_discountAmount->text()},
        {m_useCredit, u"Apply Amount"_s, m_walletText},
    };
    for (const Field &f : fields) {
        // Text left in a hidden field, such as a bank amount with its box off, must not block the
        // payment.
        if (f.inUse && !Math::readTyped(f.text))
            return Math::notAnAmountMessage(f.label, f.text);
    }
    // A share, not an amount: any places, but a figure.
    const QString percent = m_discountPercent->text();
    if (m_discountOn && !percent.trimmed().isEmpty() && !InputRules::parseNumber(percent))
        return u"Percent %: \"%1\" is not a number"_s.arg(percent.trimmed());
    return std::nullopt;
}

// Checks and then sends the payment, stopping at the first problem with a message. The outcome
// comes later through paymentFinished, so nothing is cleared here. The isSaving() test backs up
// the disabled button against recording a payment twice.
void FeeCollectionScreen::processSave()
{
    if (!m_collect->selectedStudent() || m_collect->isSaving())
        return;
    if (const auto error = typedAmountError()) {
        m_messages->showError(*error);
        return;
    }
    // m_bank can hold a figure while the bank box is off, so it counts only with the box on. Cash
    // 500, bank 300 and wallet 200 make 1000 paid with the box ticked and 700 without.
    const double bank = m_includeBank ? m_bank : 0.0;
    const double paid = m_cash + bank + m_walletAmount;
    if (const auto error = Math::validatePayment(paid, Math::netPayable(m_collect->total(), m_discount), m_discount)) {
        m_messages->showError(*error);
        return;
    }
    // Wallet, bank, cash and discount are all passed as doubles in this order, so the compiler
    // would not notice two of them swapped.
    m_collect->collectPayment(Math::paymentMethod(m_includeBank), m_walletAmount, bank, m_cash, m_discount,
                              m_includeBank ? m_bankReference->text() : QString());
}

// Empties the form after a payment. Texts, figures and flags are cleared first and the selection
// after them, so that the last step recomputes from a clean state and redraws everything.
void FeeCollectionScreen::resetState()
{
    m_discountAmount->setText(u"0.00"_s);
    m_discountPercent->clear();
    m_bankReference->clear();
    m_walletText.clear();
    m_cashField->setText(u"0.00"_s);
    m_bankField->setText(u"0.00"_s);
    m_cash = m_bank = m_discount = m_walletAmount = 0;
    m_useCredit = false;
    {
        // The toggled handlers would call updatePaymentFields() with the form half cleared and the
        // old invoices still selected. As they are kept silent, their flags and the visibility of
        // their rows are set by hand below.
        const QSignalBlocker a(m_includeBankBox);
        const QSignalBlocker b(m_discountSwitch);
        m_includeBankBox->setChecked(false);
        m_discountSwitch->setChecked(false);
    }
    m_includeBank = false;
    m_discountOn = false;
    m_bankRow->setVisible(false);
    m_discountRow->setVisible(false);
    m_collect->clearSelection();
    updatePaymentFields();
}

// Shows the current state without working out any amounts; after a change that moves the split,
// updatePaymentFields() is the one to call, and it ends here. The student parts are skipped
// without a student, because redrawStudentCard() reads the optional unchecked.
void FeeCollectionScreen::redraw()
{
    const bool chosen = m_collect->selectedStudent().has_value();
    m_main->setCurrentIndex(chosen ? 1 : 0);
    if (chosen) {
        redrawStudentCard();
        redrawTable();
        m_wallet->redraw(m_collect->selectedStudent(), m_advance->balance(), m_advance->creditLogs(),
                         m_advance->isDepositing());
    }
    redrawAmounts();
    redrawSidebar();
}

// The light redraw, also used on its own while cash or bank is typed, so that the table and the
// sidebar are not rebuilt at each key press.
void FeeCollectionScreen::redrawAmounts()
{
    m_breakdown->setValues(m_collect->total(), m_discount, m_walletAmount, m_cash, m_bank, m_includeBank);
    m_netPayable->setText(u"NPR "_s + MoneyText::fixed(Math::netPayable(m_collect->total(), m_discount), 2));
    // The wallet tab has its own deposit action, so the bar stays hidden there and while no
    // student is chosen.
    m_saveBar->setVisible(m_collect->selectedStudent().has_value() && m_tabs->currentIndex() == 0);
    // Disabled while the payment is on its way: a second press would record
    // the same money twice.
    m_finalize->setEnabled(m_collect->total() > 0 && !m_collect->selectedIds().isEmpty() && !m_collect->isSaving());
}

// Needs a chosen student, which redraw() makes sure of. A missing roll number shows as "N/A",
// while a missing grade or section is left blank around the dash.
void FeeCollectionScreen::redrawStudentCard()
{
    const StudentModel &s = *m_collect->selectedStudent();
    m_name->setText(s.firstName + u' ' + s.lastName);
    m_details->setText(u"Roll No: "_s + (s.rollNo && !s.rollNo->isEmpty() ? *s.rollNo : u"N/A"_s) + u" | Class: "_s
                       + s.grade.value_or(QString()) + u'-' + s.section.value_or(QString()));
    // An empty status counts as active. "Passed_Out" is lowered to "passed_out" to find its blue,
    // and the chip then reads "PASSED OUT".
    const QString status = s.status.isEmpty() ? u"active"_s : s.status.toLower();
    const auto [fg, bg] = cardStatusColours(status);
    m_statusChip->setText(status.toUpper().replace(u'_', u' '));
    m_statusChip->setStyleSheet(u"color: %1; background: %2; border-radius: 4px; padding: 2px 8px; font-size: 11px; "
                                "font-weight: 700;"_s.arg(fg, bg));
    m_cardBalance->setText(u"NPR "_s + MoneyText::fixed(m_advance->balance(), 2));
}

// Rebuilds the table from the ticked invoices, in the order of the pending list. It has 5 columns,
// or 7 when at least one ticked invoice carries a scholarship, plus a last row when wallet money
// is used.
void FeeCollectionScreen::redrawTable()
{
    QList<QVariantMap> rows;
    const QStringList &selected = m_collect->selectedIds();
    for (const QVariantMap &row : m_collect->pendingInvoices()) {
        if (selected.contains(row.value(u"id"_s).toString()))
            rows << row;
    }
    const bool scholarship = std::any_of(rows.cbegin(), rows.cend(), [](const QVariantMap &r) {
        return r.value(u"scholarship_amount"_s).toDouble() > 0;
    });
    QStringList headers{u"INV ID"_s, u"CLASS"_s, u"PARTICULARS"_s, u"MONTH"_s};
    if (scholarship)
        headers << u"BASE FEE"_s << u"SCHOLAR"_s;
    headers << u"PAYABLE"_s;
    const bool walletRow = m_walletAmount > 0;
    m_table->clear();
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TableSizing::stretchWithFloor(m_table, {int(headers.indexOf(u"PARTICULARS"_s))}, 160);
    m_table->setRowCount(int(rows.size()) + (walletRow ? 1 : 0));
    // The table takes ownership of the item. Columns from 4 on hold money in both layouts and are
    // aligned right; 0 to 3 are text.
    const auto put = [this](int r, int c, const QString &text, const QColor &colour = {}) {
        auto *item = new QTableWidgetItem(text);
        if (colour.isValid())
            item->setForeground(colour);
        if (c >= 4)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_table->setItem(r, c, item);
    };
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &row = rows.at(r);
        // Counts the cells as they are put, so the optional scholarship columns shift the payable
        // cell along with its header.
        int c = 0;
        put(r, c++, row.value(u"id"_s).toString().left(8).toUpper());
        put(r, c++, textOf(row.value(u"student_grade"_s)) + u'-' + textOf(row.value(u"student_section"_s)));
        put(r, c++, row.value(u"fee_name"_s).toString().toUpper());
        // The older key is used only when billing_month is absent from the row; a billing_month
        // that is present but NULL gives an empty text.
        const QVariant month = row.contains(u"billing_month"_s) ? row.value(u"billing_month"_s) : row.value(u"month"_s);
        put(r, c++, Math::billingMonthText(textOf(month)));
        const double due = row.value(u"amount_due"_s).toDouble();
        const double grant = row.value(u"scholarship_amount"_s).toDouble();
        // The grant is added back to the amount due to show the fee before it: due 1500 and grant
        // 500 give a base fee of 2000.00 and "-500.00" beside it. The sum is made in Decimal, and
        // a figure that cannot be converted counts as 0.
        if (scholarship) {
            put(r, c++, MoneyText::fixed(Decimal::fromDouble(due).value_or(Decimal()) + Decimal::fromDouble(grant).value_or(Decimal()), 2));
            if (grant > 0)
                put(r, c++, u"-"_s + MoneyText::fixed(grant, 2), QColor(0x2e, 0x7d, 0x32));
            else
                put(r, c++, u"0.00"_s);
        }
        // What is left on the bill, as TOTAL PAYABLE adds it up.
        put(r, c++, MoneyText::fixed(Math::payable(row), 2));
    }
    // Uses the extra row counted in setRowCount() above. The four texts fill the fixed columns and
    // two dashes fill the scholarship columns if present, so the minus amount lands under PAYABLE.
    if (walletRow) {
        const int r = int(rows.size());
        const QColor orange(0xef, 0x6c, 0x00);
        int c = 0;
        for (const QString &text : {u"WALLET"_s, u"CREDIT"_s, u"Advance Usage"_s, u"-"_s})
            put(r, c++, text, orange);
        if (scholarship) {
            put(r, c++, u"-"_s, orange);
            put(r, c++, u"-"_s, orange);
        }
        put(r, c++, u"-"_s + MoneyText::fixed(m_walletAmount, 2), orange);
    }
    // As tall as its rows: the page scrolls, not the table; room kept for the
    // sideways bar a narrow window brings.
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() + m_table->rowCount() * 34
                            + 2 * m_table->frameWidth() + (m_table->rowCount() == 0 ? 40 : 0)
                            + m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // Never hidden in a panel of its own a few pixels high: on a short
    // window the terminal scrolls down to the bills instead.
    m_collectScroll->setMinimumHeight(m_table->height() + 20);
}

// Hands the sidebar all it shows in one go, so it need not know the controllers. Results and
// invoices go as pointers to the controller's own lists, not as copies, so they follow the
// lifetime and changes of those lists.
void FeeCollectionScreen::redrawSidebar()
{
    FeeSidebar::State state;
    state.student = m_collect->selectedStudent();
    state.resultsVisible = m_resultsVisible;
    state.results = &m_collect->searchResults();
    state.grade = m_grade;
    state.grades = m_grades;
    state.status = m_collect->statusFilter();
    state.walletBalance = m_advance->balance();
    state.useCredit = m_useCredit;
    state.walletText = m_walletText;
    state.invoices = &m_collect->pendingInvoices();
    state.selectedIds = m_collect->selectedIds();
    m_sidebar->redraw(state);
}

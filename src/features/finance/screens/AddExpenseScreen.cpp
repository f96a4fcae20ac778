/*
 * Builds the form for one expense and hands the finished entry to ExpenseFormController. The
 * controller holds the category, staff member, date and method, while the widgets hold the amount,
 * recipient, reference, remarks and the fixed-asset tick. Its changed signal leads to
 * fillCategories, which redraws the category list, the payee page and the staff offers from the
 * controller's state. Choices travel the other way through categoryChosen, the completer and
 * pickDate. submitForm checks the fields, reads the amount as money and starts the save, whose
 * answer arrives later in one of two callbacks.
 */
#include "features/finance/screens/AddExpenseScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "component/NepaliDatePicker.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppError.h"
#include "core/utils/Await.h"
#include "core/utils/InputRules.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/controllers/ExpenseFormController.h"

using namespace Qt::StringLiterals;

namespace {
// The same green as #2D6A4F in the style sheets below; change them together.
const QColor kPrimary(0x2D, 0x6A, 0x4F);
constexpr auto kBackIcon = static_cast<IconFont::Icon>(0xf060);
constexpr auto kHistoryIcon = static_cast<IconFont::Icon>(0xf1da);
constexpr auto kCalendarIcon = static_cast<IconFont::Icon>(0xf133);
constexpr auto kSaveIcon = static_cast<IconFont::Icon>(0xf0c7);

// Starts hidden and without a parent; the layout in field() gives it one. The object name lets the
// label be found from outside.
QLabel *errorLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setStyleSheet(u"color: #D32F2F; font-size: 11px;"_s);
    label->hide();
    return label;
}

// Stacks caption, control and the optional error line in one box, which becomes the parent of all
// three. A null error leaves the line out, as for the date and the method.
QWidget *field(const QString &caption, QWidget *control, QLabel *error = nullptr)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *label = new QLabel(caption);
    label->setStyleSheet(u"font-weight: 600; color: #4a5563;"_s);
    column->addWidget(label);
    column->addWidget(control);
    if (error)
        column->addWidget(error);
    return box;
}

// An empty text hides the label, so the same call both reports an error and clears it.
void setError(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}
} // namespace

// Takes the shared database and leaves the building to the constructor below.
AddExpenseScreen::AddExpenseScreen(std::function<void()> onSaved, std::function<void()> onBack, QWidget *parent)
    : AddExpenseScreen(DatabaseHelper::instance(), std::move(onSaved), std::move(onBack), parent)
{
}

AddExpenseScreen::AddExpenseScreen(DatabaseHelper &db, std::function<void()> onSaved, std::function<void()> onBack,
                                   QWidget *parent)
    : QWidget(parent), m_onSaved(std::move(onSaved)), m_onBack(std::move(onBack))
{
    setObjectName(u"addExpenseScreen"_s);
    m_controller = new ExpenseFormController(db, this);
    // The controller calls this with its own warning text and goes by the answer: true only for
    // Yes, so closing the box any other way counts as a refusal.
    m_controller->setLowValueConfirm([this](const QString &message) {
        return MessageBoxes::confirm(this, u"⚠ Asset Warning"_s,
                                     message + u"\n\nAre you sure you want to register this as a Fixed Asset in the school inventory?"_s,
                                     u"Register Anyway"_s)
            == QMessageBox::Yes;
    });

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *topBar = new QHBoxLayout;
    topBar->setContentsMargins(16, 10, 16, 10);
    auto *back = new QToolButton;
    back->setObjectName(u"backButton"_s);
    back->setAutoRaise(true);
    back->setIcon(IconFont::icon(kBackIcon, 16, kPrimary));
    connect(back, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a screen built without a back action has to be
        // checked for here.
        if (m_onBack)
            m_onBack();
    });
    topBar->addWidget(back);
    auto *barTitle = new QLabel(u"Finance Management"_s);
    barTitle->setStyleSheet(u"font-size: 15px; font-weight: 600;"_s);
    topBar->addWidget(barTitle);
    topBar->addStretch();
    outer->addLayout(topBar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(u"Record New Expense"_s);
    title->setStyleSheet(u"font-size: 22px; font-weight: 700; color: #2D6A4F;"_s);
    titles->addWidget(title);
    auto *subtitle = new QLabel(u"Track school expenditures and staff salaries"_s);
    subtitle->setProperty("muted", true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *history = new QPushButton(IconFont::icon(kHistoryIcon, 13, QColor(0x9E, 0x9E, 0x9E)), u"History"_s);
    history->setObjectName(u"historyButton"_s);
    // Nothing to open yet.
    history->setEnabled(false);
    header->addWidget(history, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *card = new QFrame;
    card->setObjectName(u"card"_s);
    // The #card selector keeps the border on the frame itself; a bare QFrame rule would also reach
    // the labels inside, since QLabel is a QFrame.
    card->setStyleSheet(u"QFrame#card { background: white; border: 1px solid #e3e8ee; border-radius: 12px; }"_s);
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(20, 16, 20, 20);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    auto *cardTitle = new QLabel(u"Transaction Details"_s);
    cardTitle->setStyleSheet(u"font-size: 15px; font-weight: 700;"_s);
    grid->addWidget(cardTitle, 0, 0, 1, 2);

    // Left empty here: the rows come from fillCategories once the controller reports its data.
    m_category = new QComboBox;
    m_category->setObjectName(u"categoryField"_s);
    m_categoryError = errorLabel(u"categoryError"_s);
    grid->addWidget(field(u"Expense Category"_s, m_category, m_categoryError), 1, 0, 1, 2);

    m_amount = new QLineEdit;
    m_amount->setObjectName(u"amountField"_s);
    m_amountError = errorLabel(u"amountError"_s);
    grid->addWidget(field(u"Amount (NPR)"_s, m_amount, m_amountError), 2, 0);

    // Page 0 is the free recipient name and page 1 the staff search. fillCategories and
    // categoryChosen switch by these numbers, so the order of the two addWidget calls matters.
    m_payee = new QStackedWidget;
    m_recipient = new QLineEdit;
    m_recipient->setObjectName(u"recipientField"_s);
    TextLimits::limitLine(m_recipient, u"Recipient Name"_s);
    m_recipientError = errorLabel(u"recipientError"_s);
    m_payee->addWidget(field(u"Recipient Name"_s, m_recipient, m_recipientError));
    m_staffSearch = new QLineEdit;
    m_staffSearch->setObjectName(u"staffSearchField"_s);
    m_staffError = errorLabel(u"staffError"_s);
    m_staffOffers = new QStandardItemModel(this);
    auto *completer = new QCompleter(m_staffOffers, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    // The popup shows the model's rows as they are, because refreshStaffOffers has already
    // narrowed them to the typed text.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_staffSearch->setCompleter(completer);
    m_payee->addWidget(field(u"Search Staff"_s, m_staffSearch, m_staffError));
    grid->addWidget(m_payee, 2, 1);

    m_date = new QPushButton(IconFont::icon(kCalendarIcon, 14, kPrimary), QString());
    m_date->setObjectName(u"dateButton"_s);
    grid->addWidget(field(u"Date (BS)"_s, m_date), 3, 0);
    m_method = new QComboBox;
    m_method->setObjectName(u"methodField"_s);
    m_method->addItems({u"Cash"_s, u"Bank"_s, u"Cheque"_s});
    grid->addWidget(field(u"Method"_s, m_method), 3, 1);

    m_reference = new QLineEdit;
    m_reference->setObjectName(u"referenceField"_s);
    TextLimits::limitLine(m_reference, u"Reference No"_s);
    m_referenceError = errorLabel(u"referenceError"_s);
    grid->addWidget(field(u"Reference/Bill No."_s, m_reference, m_referenceError), 4, 0, 1, 2);

    m_fixedAsset = new QCheckBox(u"Register as Fixed Asset — Add this purchase to school inventory"_s);
    m_fixedAsset->setObjectName(u"fixedAssetSwitch"_s);
    grid->addWidget(m_fixedAsset, 5, 0, 1, 2);

    m_remarks = new QPlainTextEdit;
    m_remarks->setObjectName(u"remarksField"_s);
    TextLimits::limitLines(m_remarks, u"Remarks"_s);
    // Room for two lines of text plus 16 pixels for the edges: a line spacing of 15 gives 46.
    m_remarks->setFixedHeight(m_remarks->fontMetrics().lineSpacing() * 2 + 16);
    m_remarksError = errorLabel(u"remarksError"_s);
    grid->addWidget(field(u"Additional Remarks"_s, m_remarks, m_remarksError), 6, 0, 1, 2);
    column->addWidget(card);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *bottom = new QVBoxLayout;
    bottom->setContentsMargins(24, 8, 24, 12);
    m_bar = new MessageBar(this);
    bottom->addWidget(m_bar);
    m_save = new QPushButton(IconFont::icon(kSaveIcon, 14, Qt::white), u"SAVE EXPENDITURE"_s);
    m_save->setObjectName(u"saveExpenseButton"_s);
    m_save->setProperty("primary", true);
    m_save->setMinimumHeight(40);
    bottom->addWidget(m_save);
    outer->addLayout(bottom);

    // activated fires only when the user picks a row. With currentIndexChanged, the refill in
    // fillCategories would run categoryChosen and wipe the payee already typed.
    connect(m_category, &QComboBox::activated, this, [this] { categoryChosen(); });
    // textEdited leaves out changes made by code, so setting or clearing the line does not filter
    // again; categoryChosen therefore refreshes the offers itself.
    connect(m_staffSearch, &QLineEdit::textEdited, this, &AddExpenseScreen::refreshStaffOffers);
    connect(completer, qOverload<const QModelIndex &>(&QCompleter::activated), this, [this](const QModelIndex &index) {
        // The row carries its place in the controller's staff list, put there by
        // refreshStaffOffers. The bounds check covers a list that has become shorter since the
        // rows were made.
        const int at = index.data(Qt::UserRole).toInt();
        const auto &staff = m_controller->staff();
        if (at < 0 || at >= staff.size())
            return;
        m_controller->selectStaff(staff.at(at));
        // The hidden recipient line gets the name too, because submitForm passes that line as the
        // recipient in both modes.
        m_recipient->setText(ExpenseFormController::staffName(staff.at(at)));
    });
    // Connected after the items were added, so only later changes of method are sent to the
    // controller.
    connect(m_method, &QComboBox::currentTextChanged, m_controller, &ExpenseFormController::setPaymentMethod);
    // The thicker green border marks an expense that will also be registered as an asset. The card
    // is the context object, so the connection ends with it.
    connect(m_fixedAsset, &QCheckBox::toggled, card, [card](bool on) {
        card->setStyleSheet(on ? u"QFrame#card { background: white; border: 2px solid #2D6A4F; border-radius: 12px; }"_s
                               : u"QFrame#card { background: white; border: 1px solid #e3e8ee; border-radius: 12px; }"_s);
    });
    connect(m_date, &QPushButton::clicked, this, &AddExpenseScreen::pickDate);
    connect(m_save, &QPushButton::clicked, this, &AddExpenseScreen::submitForm);
    // Must come before loadFormData below, or a changed signal sent during the load would be
    // missed.
    connect(m_controller, &ExpenseFormController::changed, this, &AddExpenseScreen::fillCategories);

    showDate();
    m_controller->loadFormData();
}

// Rebuilds the list from the controller, with the name shown and the id as item data. Clearing
// loses the combo's own selection, so it is restored from the controller's category id. An id no
// longer in the list gives -1 from findData, which shows no choice.
void AddExpenseScreen::fillCategories()
{
    m_category->clear();
    for (const QVariantMap &row : m_controller->categories())
        m_category->addItem(row.value(u"name"_s).toString(), row.value(u"id"_s));
    const auto selected = m_controller->selectedCategoryId();
    m_category->setCurrentIndex(selected ? m_category->findData(*selected) : -1);
    m_payee->setCurrentIndex(m_controller->isStaffRelated() ? 1 : 0);
    // The staff may have changed along with the categories, so the offers are rebuilt for the text
    // already typed.
    refreshStaffOffers(m_staffSearch->text());
}

// A new category starts the payee afresh: both lines are emptied, whichever page was in use.
// selectCategory has to run first, since isStaffRelated is asked afterwards to pick the page.
void AddExpenseScreen::categoryChosen()
{
    m_controller->selectCategory(m_category->currentData().toString());
    setError(m_categoryError, QString());
    m_recipient->clear();
    m_staffSearch->clear();
    m_payee->setCurrentIndex(m_controller->isStaffRelated() ? 1 : 0);
    // Clearing the line in code sends no textEdited, so the full staff list is put back by hand.
    refreshStaffOffers({});
}

// Keeps the staff whose "first last" name contains the text, ignoring case. An empty text is
// contained in any name, so it offers everyone.
void AddExpenseScreen::refreshStaffOffers(const QString &text)
{
    m_staffOffers->clear();
    const auto &staff = m_controller->staff();
    const QString needle = text.toLower();
    for (qsizetype i = 0; i < staff.size(); ++i) {
        if (!(staff.at(i).firstName + u' ' + staff.at(i).lastName).toLower().contains(needle))
            continue;
        auto *item = new QStandardItem(staff.at(i).firstName + u' ' + staff.at(i).lastName);
        // The place in the full list, not the row in the popup. If only the third member matches,
        // the popup row is 0 but the stored value is 2.
        item->setData(int(i), Qt::UserRole);
        m_staffOffers->appendRow(item);
    }
}

// The controller's date is converted to the Nepali calendar for display only. Call this after each
// change of the date, as the button does not follow the controller by itself.
void AddExpenseScreen::showDate()
{
    m_date->setText(toNepaliDateTime(m_controller->selectedDate()).format(u"yyyy-MM-dd"_s));
}

// Offers the dates from 2070-01-01 to 2090-01-01 BS, opened at the current one. Cancelling leaves
// the date as it was.
void AddExpenseScreen::pickDate()
{
    const auto picked = NepaliDatePicker::pick(this, toNepaliDateTime(m_controller->selectedDate()),
                                               NepaliDateTime(2070, 1, 1), NepaliDateTime(2090, 1, 1));
    if (!picked)
        return;
    // Only year, month and day are taken from the pick; the result is converted back to the form
    // the controller keeps.
    m_controller->setSelectedDate(NepaliDateTime(picked->year(), picked->month(), picked->day()).toDateTime());
    showDate();
}

// Runs in three stages: mark the empty fields, read the amount, then save. Nothing is sent to the
// controller unless the first two stages pass.
void AddExpenseScreen::submitForm()
{
    const bool staffMode = m_controller->isStaffRelated();
    const QString required = u"Required"_s;
    bool ok = true;
    // Sets or clears the label before folding the result into ok, so a field is marked even when
    // an earlier one has failed.
    auto check = [&](QLabel *error, bool empty) {
        setError(error, empty ? required : QString());
        ok = ok && !empty;
    };
    // Every missing or wrong field is named at once, not one per click.
    const bool noCategory = !m_controller->selectedCategoryId().has_value();
    setError(m_categoryError, noCategory ? u"Choose an Expense Category"_s : QString());
    ok = !noCategory;
    check(m_amountError, m_amount->text().isEmpty());
    // Only the payee page on show is checked. In staff mode a typed name is not enough: a member
    // must have been picked from the offers.
    if (staffMode)
        check(m_staffError, !m_controller->selectedStaff().has_value());
    else
        check(m_recipientError, m_recipient->text().isEmpty());
    check(m_referenceError, m_reference->text().isEmpty());
    check(m_remarksError, m_remarks->toPlainText().isEmpty());
    // A typed "1,0,0" or "5000.005" is refused with its reason rather than saved as something else.
    std::optional<double> amount;
    // An empty amount already says "Required"; parsing it as well would replace that text with
    // another.
    if (!m_amount->text().isEmpty()) {
        try {
            amount = InputRules::payment(u"Amount"_s, m_amount->text()).toDouble();
        } catch (const AppError &e) {
            // The rule's own message takes the place of the cleared label, and the other fields
            // keep their marks.
            setError(m_amountError, e.message());
            ok = false;
        }
    }
    // Past this point the amount is known to be set, which the dereference below relies on.
    if (!ok || !amount)
        return;
    // Disabled until the answer comes; a second press would start a second save of the same
    // expense.
    m_save->setEnabled(false);
    await(
        m_controller->saveExpense(m_fixedAsset->isChecked(), m_recipient->text().trimmed(), m_reference->text().trimmed(),
                                  m_remarks->toPlainText().trimmed(), *amount),
        [this](bool saved) {
            // Enabled again for either answer. A false result ends here without a message, and the
            // inputs stay for another try.
            m_save->setEnabled(true);
            if (!saved)
                return;
            // Shown through the parent's bar when there is a parent, not in this screen's own
            // m_bar, which is kept for failures.
            MessageBar::forWidget(parentWidget() ? parentWidget() : this)->showSuccess(u"Record Saved Successfully"_s);
            if (m_onSaved)
                m_onSaved();
        },
        [this](const std::exception_ptr &error) {
            // A failure keeps what was typed, shows the reason above the button and lets the user
            // press save again.
            m_save->setEnabled(true);
            m_bar->showError(errorText(error));
        },
        this);
}

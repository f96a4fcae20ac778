/*
 * Builds the entry form for one income and hands what was typed to the controller to be stored.
 * The constructor lays out the fields and wires their signals, while m_date holds the chosen day
 * and changes through setTransactionDate() so that the button text follows it. save() checks
 * category and amount, and starts the store when both pass. The outcome arrives through callbacks:
 * success accepts the dialog, failure goes to the message bar. The caller can still read the day
 * from transactionDate() afterwards.
 */
#include "features/finance/screens/OtherIncomeDialog.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/NepaliDatePicker.h"
#include "component/TextLimits.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppError.h"
#include "core/utils/Await.h"
#include "core/utils/InputRules.h"
#include "features/finance/controllers/OtherIncomeController.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kCaretDown = static_cast<IconFont::Icon>(0xf0d7);
constexpr auto kClose = static_cast<IconFont::Icon>(0xf00d);

// Built from year, month and day alone, so the present time of day is not carried into the form's
// starting date.
NepaliDateTime todayDate()
{
    const NepaliDateTime now = NepaliDateTime::now();
    return NepaliDateTime(now.year(), now.month(), now.day());
}
} // namespace

OtherIncomeDialog::OtherIncomeDialog(OtherIncomeController &controller, QWidget *parent)
    : QDialog(parent), m_controller(controller), m_date(todayDate())
{
    setObjectName(u"recordRevenueDialog"_s);
    setWindowTitle(u"Record New Revenue"_s);
    setFixedWidth(500);
    StudentScreenStyle::stylePage(this, u"recordRevenueDialog"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    scroll->setWidget(body);
    outer->addWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(u"Record New Revenue"_s);
    title->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
    titleRow->addWidget(title);
    titleRow->addStretch();
    auto *close = new QToolButton;
    close->setObjectName(u"closeDialogButton"_s);
    close->setAutoRaise(true);
    close->setIcon(IconFont::icon(kClose, 15, QColor(0x61, 0x61, 0x61)));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    m_dateButton = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 14, QColor(0x2D, 0x6A, 0x4F)), QString());
    m_dateButton->setObjectName(u"transactionDateButton"_s);
    m_dateButton->setStyleSheet(u"text-align: left; padding: 8px 12px;"_s);
    connect(m_dateButton, &QPushButton::clicked, this, [this] {
        // The bounds are Bikram Sambat days, 2070-01-01 to 2095-01-01. When nothing is picked the
        // result is empty and the date stays as it was.
        if (const auto picked = NepaliDatePicker::pick(this, m_date, NepaliDateTime(2070, 1, 1), NepaliDateTime(2095, 1, 1)))
            setTransactionDate(*picked);
    });
    column->addWidget(StudentScreenStyle::labelled(u"Transaction Date"_s, m_dateButton));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    m_category = new QLineEdit;
    m_category->setObjectName(u"categoryField"_s);
    TextLimits::limitLine(m_category, u"Category"_s);
    m_category->setPlaceholderText(u"Select or type new..."_s);
    auto *openList = m_category->addAction(IconFont::icon(kCaretDown, 12, QColor(0x61, 0x61, 0x61)),
                                           QLineEdit::TrailingPosition);
    // The suggestions are read once, when the dialog is built. save() tests the category only for
    // blank text, so one outside this list can be entered.
    auto *completer = new QCompleter(new QStringListModel(m_controller.allCategorySuggestions(), this), this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in a suggestion, not just at its start: typing "ent" would find "Rent".
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(8);
    m_category->setCompleter(completer);
    // An empty field offers every suggestion.
    connect(openList, &QAction::triggered, this, [this, completer] {
        // complete() lists the matches for the completer's current prefix, so the prefix is first
        // set from the field. Otherwise the arrow could open a list that belongs to earlier
        // typing.
        completer->setCompletionPrefix(m_category->text());
        completer->complete();
    });
    m_amount = new QLineEdit;
    m_amount->setObjectName(u"amountField"_s);
    m_amount->setPlaceholderText(u"0.00"_s);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_amountError = StudentScreenStyle::errorLabel(u"amountError"_s);
    m_categoryError = StudentScreenStyle::errorLabel(u"categoryError"_s);
    grid->addWidget(StudentScreenStyle::labelled(u"Category"_s, m_category, m_categoryError), 0, 0);
    grid->addWidget(StudentScreenStyle::labelled(u"Amount"_s, m_amount, m_amountError), 0, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    column->addLayout(grid);
    // textEdited fires for the user's typing but not for setText(). A message goes away as soon as
    // its own field is edited, and nothing is checked again until the next save().
    connect(m_amount, &QLineEdit::textEdited, m_amountError, &QLabel::hide);
    connect(m_category, &QLineEdit::textEdited, m_categoryError, &QLabel::hide);

    m_receivedFrom = new QLineEdit;
    m_receivedFrom->setObjectName(u"receivedFromField"_s);
    TextLimits::limitLine(m_receivedFrom, u"Received From"_s);
    m_receivedFrom->setPlaceholderText(u"Name of person or company"_s);
    column->addWidget(StudentScreenStyle::labelled(u"Received From"_s, m_receivedFrom));

    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(this);
    // Exclusive buttons, with Cash checked from the start, keep exactly one of the two on. save()
    // depends on this: it looks at Cash alone and takes Bank when Cash is off.
    group->setExclusive(true);
    auto chip = [&](const QString &text, const QString &name) {
        auto *button = new QPushButton(text);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setStyleSheet(u"QPushButton { border: 1px solid #BDBDBD; border-radius: 14px; padding: 4px 16px; "
                              "background: white; } QPushButton:checked { background: #D8F3DC; border-color: #2D6A4F; "
                              "color: #1B4332; font-weight: 700; }"_s);
        group->addButton(button);
        chipRow->addWidget(button);
        return button;
    };
    m_cash = chip(u"Cash"_s, u"cashChip"_s);
    m_bank = chip(u"Bank"_s, u"bankChip"_s);
    m_cash->setChecked(true);
    chipRow->addStretch();
    column->addWidget(StudentScreenStyle::labelled(u"Payment Method"_s, chips));

    m_reference = new QLineEdit;
    m_reference->setObjectName(u"referenceField"_s);
    TextLimits::limitLine(m_reference, u"Reference No"_s);
    m_reference->setPlaceholderText(u"Cheque no, Trans ID, or Receipt no"_s);
    column->addWidget(StudentScreenStyle::labelled(u"Reference No"_s, m_reference));

    m_remarks = new QPlainTextEdit;
    m_remarks->setObjectName(u"remarksField"_s);
    TextLimits::limitLines(m_remarks, u"Remarks"_s);
    m_remarks->setPlaceholderText(u"Internal notes..."_s);
    m_remarks->setTabChangesFocus(true);
    // Room for two lines of the current font plus 18 pixels: a line spacing of 16 gives 16 * 2 +
    // 18 = 50.
    m_remarks->setFixedHeight(m_remarks->fontMetrics().lineSpacing() * 2 + 18);
    column->addWidget(StudentScreenStyle::labelled(u"Remarks"_s, m_remarks));

    m_bar = new MessageBar;
    column->addWidget(m_bar);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_save = new QPushButton(u"Save Transaction"_s);
    m_save->setObjectName(u"saveTransactionButton"_s);
    m_save->setProperty("primary", true);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &OtherIncomeDialog::save);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // m_date is already set, but the button was created with empty text. This call fills it in, so
    // it has to come after m_dateButton exists.
    setTransactionDate(m_date);
    // Tall enough to show every field and the buttons; it scrolls on a short screen.
    resize(500, qMin(body->sizeHint().height() + 2, 680));
}

void OtherIncomeDialog::setTransactionDate(const NepaliDateTime &date)
{
    m_date = date;
    m_dateButton->setText(u"  "_s + date.format(u"y-MM-dd"_s));
}

void OtherIncomeDialog::save()
{
    // Every missing or wrong field is named at once.
    const auto flag = [](QLabel *error, const QString &text) {
        // An empty text hides the label, so the same call shows a new error or clears one left
        // from an earlier attempt.
        error->setText(text);
        error->setVisible(!text.isEmpty());
    };
    // Stays empty when the amount is blank or refused, and that is what stops the save below. No
    // special number is needed to mark a bad amount.
    std::optional<double> amount;
    QString amountError = m_amount->text().trimmed().isEmpty() ? u"Required"_s : QString();
    if (amountError.isEmpty()) {
        try {
            // When payment() throws an AppError, its message is shown under the field as it
            // stands.
            amount = InputRules::payment(u"Amount"_s, m_amount->text()).toDouble();
        } catch (const AppError &e) {
            amountError = e.message();
        }
    }
    flag(m_categoryError, m_category->text().trimmed().isEmpty() ? u"Required"_s : QString());
    flag(m_amountError, amountError);
    // Both labels are up to date by now, so returning here leaves the messages visible together.
    // Past this point *amount holds a value.
    if (m_category->text().trimmed().isEmpty() || !amount)
        return;
    // Keeps a second click from storing the same income twice while the first save is running.
    m_save->setEnabled(false);
    // The method is stored as the word "Cash" or "Bank", the same words the ledger's method filter
    // offers.
    await(m_controller.saveIncome(m_category->text(), m_date.toDateTime(), m_cash->isChecked() ? u"Cash"_s : u"Bank"_s,
                                  m_receivedFrom->text(), m_reference->text(), *amount, m_remarks->toPlainText()),
          [this] { accept(); },
          [this](const std::exception_ptr &error) {
              // Only a failure turns the button back on, so that the user can try again; success
              // closes the dialog.
              m_save->setEnabled(true);
              m_bar->showError(errorText(error));
          },
          this);
}

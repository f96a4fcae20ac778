/*
 * Shows a student's wallet and takes new deposits, without reading or writing any data itself. The
 * owner pushes the state in through redraw, which fills the summary row and the three first
 * movements. A deposit goes out as the depositRequested signal from handleDeposit, and the owner
 * must answer with depositFinished. The button stays disabled between the two, unless a redraw
 * with depositing false enables it sooner. The movements from the last redraw are kept, so that
 * the full-history sheet can be built when asked for.
 */
#include "features/finance/screens/AdvancePaymentScreen.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "features/finance/utils/FeeCollectionMath.h"

using namespace Qt::StringLiterals;

namespace {

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(u"font-size: 12px; font-weight: 700; letter-spacing: 1px; color: #1b4332;"_s);
    return label;
}

// Null and empty values both give "N/A", so a log without grade and section reads "N/A - N/A".
QString orNa(const QVariant &value)
{
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isEmpty() ? u"N/A"_s : text;
}

} // namespace

// Builds the fixed parts only. The summary cells and the recent list stay empty until the first
// redraw.
AdvancePaymentScreen::AdvancePaymentScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"advancePaymentScreen"_s);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(u"walletContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(10);

    column->addWidget(heading(u"WALLET STATUS SUMMARY"_s));
    m_summary = new QTableWidget(1, 3);
    m_summary->setObjectName(u"walletSummaryTable"_s);
    m_summary->setHorizontalHeaderLabels({u"Description"_s, u"Wallet ID"_s, u"Balance"_s});
    m_summary->verticalHeader()->hide();
    m_summary->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The table only displays: editing and selection are off, so the cells cannot be mistaken for
    // inputs.
    m_summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_summary->setSelectionMode(QAbstractItemView::NoSelection);
    m_summary->verticalHeader()->setDefaultSectionSize(38);
    // One row, always: header and row without an inner scroll bar.
    m_summary->setFixedHeight(90);
    m_summary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_summary);

    column->addWidget(heading(u"DEPOSIT NEW FUNDS"_s));
    auto *card = new QFrame;
    card->setObjectName(u"card"_s);
    auto *cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(14, 12, 14, 12);
    cardLayout->setSpacing(10);
    auto *inputs = new QVBoxLayout;
    auto *row = new QHBoxLayout;
    auto *amountBox = new QVBoxLayout;
    amountBox->addWidget(new QLabel(u"Deposit Amount"_s));
    m_amount = new QLineEdit;
    m_amount->setObjectName(u"depositAmountField"_s);
    // Only a hint for on-screen keyboards. Any text can still be typed, so handleDeposit does the
    // real check.
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(u"NPR "_s));
    amountRow->addWidget(m_amount, 1);
    amountBox->addLayout(amountRow);
    row->addLayout(amountBox, 2);
    auto *methodBox = new QVBoxLayout;
    methodBox->addWidget(new QLabel(u"Method"_s));
    m_method = new QComboBox;
    m_method->setObjectName(u"depositMethod"_s);
    m_method->addItems({u"Cash"_s, u"Bank"_s});
    methodBox->addWidget(m_method);
    row->addLayout(methodBox, 1);
    inputs->addLayout(row);
    m_reference = new QLineEdit;
    m_reference->setObjectName(u"depositReferenceField"_s);
    TextLimits::limitLine(m_reference, u"Reference"_s);
    m_reference->setPlaceholderText(u"Ref/Remarks (Optional)"_s);
    // Matches the method's starting value, Cash; the handler below shows the line when Bank is
    // chosen.
    m_reference->setVisible(false);
    inputs->addWidget(m_reference);
    connect(m_method, &QComboBox::currentTextChanged, this,
            [this](const QString &method) { m_reference->setVisible(method == u"Bank"_s); });
    cardLayout->addLayout(inputs, 1);
    m_deposit = new QPushButton(u"DEPOSIT"_s);
    m_deposit->setObjectName(u"depositButton"_s);
    m_deposit->setProperty("primary", true);
    connect(m_deposit, &QPushButton::clicked, this, &AdvancePaymentScreen::handleDeposit);
    cardLayout->addWidget(m_deposit, 0, Qt::AlignBottom);
    column->addWidget(card);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"walletMessageBar"_s);
    column->addWidget(m_messages);

    auto *recentHead = new QHBoxLayout;
    recentHead->addWidget(heading(u"RECENT TRANSACTIONS"_s));
    recentHead->addStretch();
    m_viewAll = new QPushButton(u"View Full History"_s);
    m_viewAll->setObjectName(u"viewFullHistoryButton"_s);
    connect(m_viewAll, &QPushButton::clicked, this, &AdvancePaymentScreen::showFullHistory);
    recentHead->addWidget(m_viewAll);
    column->addLayout(recentHead);
    auto *recent = new QWidget;
    recent->setObjectName(u"recentTransactions"_s);
    // redraw empties and refills this layout, so nothing permanent may be placed in it.
    m_recent = new QVBoxLayout(recent);
    m_recent->setContentsMargins(0, 0, 0, 0);
    m_recent->setSpacing(6);
    column->addWidget(recent);
    column->addStretch();

    scroll->setWidget(content);
    outer->addWidget(scroll);
}

// Replaces everything shown with the given state and can be called any number of times. It leaves
// the deposit inputs alone, so a redraw does not lose a half-typed amount.
void AdvancePaymentScreen::redraw(const std::optional<StudentModel> &student, double balance,
                                  const QList<QVariantMap> &logs, bool depositing)
{
    // Kept whole for showFullHistory; the list on this page shows three at most.
    m_logs = logs;
    const auto cell = [this](int column, const QString &text) {
        auto *item = new QTableWidgetItem(text);
        // The table owns the new item and deletes the one it replaces, so repeated redraws do not
        // pile up items.
        m_summary->setItem(0, column, item);
    };
    cell(0, u"Credit Wallet"_s);
    // Without a student the wallet ID is blank, while the balance is still written as given.
    cell(1, student ? FeeCollectionMath::walletId(student->id) : QString());
    cell(2, u"NPR "_s + MoneyText::fixed(balance, 2));
    m_deposit->setEnabled(!depositing);

    // takeAt only unhooks an item and gives null once the layout is empty, which ends the loop.
    // The widget and its layout item are separate objects, so both are deleted.
    while (QLayoutItem *item = m_recent->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (logs.isEmpty()) {
        auto *none = new QLabel(u"No transactions yet"_s);
        none->setObjectName(u"noTransactions"_s);
        none->setProperty("muted", true);
        m_recent->addWidget(none);
    }
    // The logs are taken in the order received, with no sorting here, so the caller decides which
    // count as recent. With two logs the limit is min(3, 2) = 2.
    for (int i = 0; i < std::min<qsizetype>(3, logs.size()); ++i)
        m_recent->addWidget(logRow(logs.at(i)));
    // Three logs are already shown in full, so the button appears from the fourth on.
    m_viewAll->setVisible(logs.size() > 3);
}

// Builds one movement as a framed row, used both here and in the history sheet. The caller must
// put it in a layout, which gives it a parent.
QWidget *AdvancePaymentScreen::logRow(const QVariantMap &log)
{
    // Anything but exactly "DEPOSIT", a missing type included, is drawn as money going out: red
    // with a minus.
    const bool deposit = log.value(u"type"_s).toString() == u"DEPOSIT"_s;
    const QString colour = deposit ? u"#2e7d32"_s : u"#c62828"_s;
    auto *row = new QFrame;
    row->setObjectName(u"creditLogRow"_s);
    row->setStyleSheet(u"QFrame#creditLogRow { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 8px; }"
                       " QLabel { background: transparent; border: none; }"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 12, 8);
    auto *sign = new QLabel(deposit ? u"+"_s : u"−"_s);
    // A 26 pixel square with the 13 pixel radius below makes a circle.
    sign->setFixedSize(26, 26);
    sign->setAlignment(Qt::AlignCenter);
    sign->setStyleSheet(u"QLabel { background: %1; color: #ffffff; border-radius: 13px; font-weight: 700; }"_s.arg(colour));
    layout->addWidget(sign);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(FeeCollectionMath::creditLogTitle(log));
    title->setObjectName(u"creditLogTitle"_s);
    title->setStyleSheet(u"font-weight: 600;"_s);
    titleRow->addWidget(title);
    auto *grade = new QLabel(orNa(log.value(u"student_grade"_s)) + u" - "_s + orNa(log.value(u"student_section"_s)));
    grade->setProperty("muted", true);
    titleRow->addWidget(grade);
    titleRow->addStretch();
    texts->addLayout(titleRow);
    auto *date = new QLabel(FeeCollectionMath::creditLogDate(log));
    date->setProperty("muted", true);
    texts->addWidget(date);
    layout->addLayout(texts, 1);
    // The sign comes from the type, not from the number. A missing amount reads as 0.
    auto *amount = new QLabel((deposit ? u"+ "_s : u"- "_s) + MoneyText::shortest(log.value(u"amount"_s).toDouble()));
    amount->setObjectName(u"creditLogAmount"_s);
    amount->setStyleSheet(u"font-weight: 700; color: %1;"_s.arg(colour));
    layout->addWidget(amount);
    return row;
}

// Checks the typed amount and asks the owner to make the deposit. The inputs are not emptied here,
// since the deposit may still fail.
void AdvancePaymentScreen::handleDeposit()
{
    const QString typed = m_amount->text().trimmed();
    // Blanks alone count as empty and get a plainer message than the parser's.
    if (typed.isEmpty()) {
        m_messages->showError(u"Deposit Amount: enter the amount received."_s);
        return;
    }
    double amount = 0;
    try {
        // Throws AppError for text that is not an acceptable payment; its message is shown as it
        // is and no signal goes out.
        amount = InputRules::payment(u"Deposit Amount"_s, typed).toDouble();
    } catch (const AppError &e) {
        m_messages->showError(e.message());
        return;
    }
    // Disabled until the answer: a second press would deposit the money twice.
    m_deposit->setEnabled(false);
    // The last step, after the button is disabled: a directly connected owner may call
    // depositFinished before emit returns, and its enabling must not be undone.
    emit depositRequested(amount, m_method->currentText(), m_reference->text());
}

// The owner's answer to depositRequested. The message is used only on failure; success empties the
// inputs and shows nothing here.
void AdvancePaymentScreen::depositFinished(bool ok, const QString &message)
{
    m_deposit->setEnabled(true);
    if (ok) {
        m_amount->clear();
        m_reference->clear();
        // Takes the cursor out of the form, so further typing does not land in the emptied fields.
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        return;
    }
    // An empty reason still gives the user a message.
    m_messages->showError(message.isEmpty() ? u"The deposit could not be saved."_s : message);
}

// Null before the first opening, and again once the closed sheet has been deleted, because m_sheet
// is a QPointer.
QDialog *AdvancePaymentScreen::historySheet() const
{
    return m_sheet.data();
}

// Lists the logs from the last redraw, in the same order. The rows are built once, so a redraw
// while the sheet is open does not change them.
void AdvancePaymentScreen::showFullHistory()
{
    auto *sheet = new QDialog(this);
    sheet->setObjectName(u"fullHistorySheet"_s);
    // Each opening builds a new dialog, so the old one is deleted on closing instead of gathering
    // under this screen.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(u"Transaction History"_s);
    QWidget *top = window();
    // Two thirds of the window's width and eight tenths of its height, with a lower limit for
    // each. A 1200 by 800 window gives 800 by 640; a 600 by 350 one would give 400 by 280 and is
    // raised to 420 by 300.
    sheet->resize(std::max(top->width() * 2 / 3, 420), std::max(top->height() * 8 / 10, 300));
    auto *column = new QVBoxLayout(sheet);
    auto *title = new QLabel(u"Transaction History"_s);
    title->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    column->addWidget(title);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setSpacing(6);
    // as_const keeps the loop from detaching, and so copying, the shared list.
    for (const QVariantMap &log : std::as_const(m_logs))
        rows->addWidget(logRow(log));
    rows->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    m_sheet = sheet;
    // Rises from the bottom edge of the window, as a sheet does.
    const QPoint bottom = top->mapToGlobal(QPoint((top->width() - sheet->width()) / 2, top->height() - sheet->height()));
    // In the 1200 by 800 window the sheet starts 200 pixels from the left and 160 from the top, so
    // its lower edge meets the window's.
    sheet->move(bottom);
    // open() blocks input to the window but returns at once, unlike exec(), which would run its
    // own event loop here.
    sheet->open();
}

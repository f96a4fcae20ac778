/*
 * Asks how many units of one asset should take a new status and, for a sale, who bought them and
 * at what price. The constructor builds the sale widgets only when the status is exactly "Sold";
 * otherwise their pointers stay null, and confirm() uses that to tell the two forms apart. Edits
 * to price or quantity run updateTotal(), which is a preview and refuses nothing. confirm() does
 * the checking, then emits confirmed() with the values and closes the dialog; the write itself is
 * left to the receiver.
 */
#include "features/finance/screens/AssetQuantityDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/theme/IconFont.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/AssetController.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kTagIcon = static_cast<IconFont::Icon>(0xf02b);
} // namespace

AssetQuantityDialog::AssetQuantityDialog(const AssetModel &asset, const QString &targetStatus, QWidget *parent)
    : QDialog(parent), m_asset(asset), m_status(targetStatus)
{
    setObjectName(u"assetQuantityDialog"_s);
    setWindowTitle(u"Mark as "_s + targetStatus);
    setModal(true);
    setMaximumWidth(450);
    setMinimumWidth(400);
    setStyleSheet(StudentScreenStyle::pageStyle() + u"QDialog#assetQuantityDialog { background: #ffffff; }"_s);
    // An exact text match: any other status gets the red look and no sale fields.
    const bool sale = targetStatus == u"Sold";
    const QColor accent = sale ? QColor(0xE6, 0x51, 0x00) : QColor(0xF4, 0x43, 0x36);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);

    auto *sign = new QLabel;
    sign->setPixmap(IconFont::pixmap(sale ? kTagIcon : IconFont::Icon::ErrorCircle, 26, accent));
    sign->setFixedSize(56, 56);
    sign->setAlignment(Qt::AlignCenter);
    // A radius of 28, half the label's 56 px side, turns the square into a circle.
    sign->setStyleSheet(u"QLabel { background: %1; border-radius: 28px; }"_s.arg(sale ? u"#ffe0b2"_s : u"#ffcdd2"_s));
    column->addWidget(sign, 0, Qt::AlignHCenter);
    auto *title = new QLabel(u"Mark as "_s + targetStatus);
    title->setObjectName(u"dialogTitle"_s);
    title->setStyleSheet(u"QLabel { font-size: 18px; font-weight: 700; }"_s);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *subject = new QLabel(asset.name);
    subject->setProperty("muted", true);
    column->addWidget(subject, 0, Qt::AlignHCenter);

    m_quantity = new QLineEdit(u"1"_s);
    m_quantity->setObjectName(u"quantityField"_s);
    m_quantity->setPlaceholderText(u"Available: "_s + QString::number(asset.quantity));
    // The hint only guides on-screen keyboards and filters nothing that is typed, so confirm()
    // still has to parse the text and check its range.
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(StudentScreenStyle::labelled(u"Quantity"_s, m_quantity));
    auto *available = new QLabel(u"Available: "_s + QString::number(asset.quantity));
    available->setProperty("muted", true);
    column->addWidget(available);

    if (sale) {
        m_buyer = new QLineEdit;
        m_buyer->setObjectName(u"buyerField"_s);
        TextLimits::limitLine(m_buyer, u"Received From"_s);
        m_buyer->setPlaceholderText(u"Buyer's Name"_s);
        column->addWidget(StudentScreenStyle::labelled(u"Sold To"_s, m_buyer));

        auto *priceRow = new QHBoxLayout;
        auto *priceBox = new QWidget;
        auto *priceLine = new QHBoxLayout(priceBox);
        priceLine->setContentsMargins(0, 0, 0, 0);
        priceLine->setSpacing(4);
        priceLine->addWidget(new QLabel(u"Rs "_s));
        m_price = new QLineEdit;
        m_price->setObjectName(u"salePriceField"_s);
        m_price->setPlaceholderText(u"0.00"_s);
        m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        priceLine->addWidget(m_price, 1);
        priceRow->addWidget(StudentScreenStyle::labelled(u"Sale Price / Unit"_s, priceBox), 1);
        m_paymentMode = new QComboBox;
        m_paymentMode->setObjectName(u"paymentModeField"_s);
        m_paymentMode->addItems({u"Cash"_s, u"Bank"_s, u"Cheque"_s});
        priceRow->addWidget(StudentScreenStyle::labelled(u"Payment Mode"_s, m_paymentMode), 1);
        column->addLayout(priceRow);

        m_reference = new QLineEdit;
        m_reference->setObjectName(u"referenceField"_s);
        TextLimits::limitLine(m_reference, u"Reference No"_s);
        m_reference->setPlaceholderText(u"e.g. REC-1023"_s);
        column->addWidget(StudentScreenStyle::labelled(u"Reference / Receipt No."_s, m_reference));

        auto *totalBox = new QFrame;
        totalBox->setObjectName(u"totalBox"_s);
        totalBox->setStyleSheet(u"QFrame#totalBox { background: #fff3e0; border-radius: 8px; }"_s);
        auto *totalLine = new QHBoxLayout(totalBox);
        totalLine->setContentsMargins(12, 10, 12, 10);
        totalLine->addWidget(new QLabel(u"Total Income Amount:"_s));
        totalLine->addStretch();
        m_total = new QLabel;
        m_total->setObjectName(u"totalIncomeLabel"_s);
        m_total->setStyleSheet(u"QLabel { font-weight: 700; color: #e65100; }"_s);
        totalLine->addWidget(m_total);
        column->addWidget(totalBox);
        // Connected inside the sale branch because updateTotal() uses m_price and m_total without
        // a null check.
        connect(m_price, &QLineEdit::textChanged, this, &AssetQuantityDialog::updateTotal);
        connect(m_quantity, &QLineEdit::textChanged, this, &AssetQuantityDialog::updateTotal);
        // Fills the label before the first edit: quantity 1 and an empty price give a total of
        // zero.
        updateTotal();
    }

    m_messages = new MessageBar;
    // Its room is kept while hidden, so the buttons never move under the pointer.
    m_messages->showWarning(u"Invalid quantity"_s);
    // The sample warning gives sizeHint() real text to measure; the bar is dismissed again
    // straight after.
    m_messages->setMinimumHeight(m_messages->sizeHint().height());
    m_messages->dismiss();
    QSizePolicy keepRoom = m_messages->sizePolicy();
    // sizePolicy() returns a copy, so the flag takes effect only when the copy is set back on the
    // bar.
    keepRoom.setRetainSizeWhenHidden(true);
    m_messages->setSizePolicy(keepRoom);
    column->addWidget(m_messages);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *ok = new QPushButton(u"Confirm "_s + targetStatus);
    ok->setObjectName(u"confirmButton"_s);
    // Enter in a field presses this button, so the keyboard goes through confirm() as well.
    ok->setDefault(true);
    ok->setStyleSheet(u"QPushButton { background: %1; color: #ffffff; border: none; font-weight: 600; }"_s.arg(accent.name()));
    // Goes to confirm() and not straight to accept(), so a refused input leaves the dialog open.
    connect(ok, &QPushButton::clicked, this, &AssetQuantityDialog::confirm);
    buttons->addWidget(ok);
    column->addLayout(buttons);
}

// Text that does not parse counts as zero, so the total can follow half-typed input. 3 units at
// 1500.50 come to 4501.50. Stock is not checked here: with 5 available, 20 units still show a
// total and are refused later by confirm().
void AssetQuantityDialog::updateTotal()
{
    const qint64 units = AssetController::readWholeNumber(m_quantity->text()).value_or(0);
    // Only an amount the sale would take: a rounded 1500.005 is not what was typed.
    const Decimal price = InputRules::moneyValue(m_price->text()).value_or(Decimal());
    // This runs as a slot on each keystroke, and an exception must not escape into Qt's signal
    // delivery.
    try {
        m_total->setText(u"Rs "_s + MoneyText::thousands(price * units));
    } catch (const AppError &) { // a quantity no stock holds
        m_total->setText(u"Rs —"_s);
    }
}

// Stops at the first bad field, shows why and puts the focus there; nothing is emitted until both
// checks have passed.
void AssetQuantityDialog::confirm()
{
    const auto units = AssetController::readWholeNumber(m_quantity->text());
    // The empty result is tested before it is dereferenced. With 5 in stock, 1 to 5 pass, while 0,
    // 6 and unreadable text are refused.
    if (!units || *units <= 0 || *units > m_asset.quantity) {
        m_messages->showWarning(u"Invalid quantity"_s);
        m_quantity->setFocus();
        return;
    }
    Values values;
    values.units = *units;
    // Stays "Cash" when the status is not "Sold"; buyer and reference are then empty and the unit
    // price is 0.
    values.paymentMode = u"Cash"_s;
    if (m_price) {
        // Empty sells with no income; anything else must read as an amount.
        const QString priceText = m_price->text().trimmed();
        if (!priceText.isEmpty()) {
            try {
                // The text is checked as an exact amount first and becomes a double only for the
                // signal. A refusal arrives as an AppError whose message is shown as it stands.
                values.unitPrice = InputRules::money(u"Sale Price"_s, priceText).toDouble();
            } catch (const AppError &e) {
                m_messages->showWarning(e.message());
                m_price->setFocus();
                return;
            }
        }
        values.buyer = m_buyer->text().trimmed();
        values.paymentMode = m_paymentMode->currentText();
        values.reference = m_reference->text().trimmed();
    }
    // Emitted before the dialog closes. The values live on this stack frame, and a directly
    // connected receiver has read them by the time emit returns.
    emit confirmed(values);
    accept();
}

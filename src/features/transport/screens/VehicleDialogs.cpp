/*
 * Holds the dialogs on a single vehicle: a read-only profile, an editor and a sale form. They take
 * the vehicle as a row map and differ in where the input goes. The editor writes through a
 * TransportController, shows a spinner while it waits, and on success runs its callback, closes
 * and reports on the parent. The sale form touches no database: it checks the price, packs the
 * input into a Sale and hands that to the callback it was given. The helpers at the top only style
 * the profile's headings and status.
 */
#include "features/transport/screens/VehicleDialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "features/dashboard/screens/BusySpinner.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
#include "features/students/screens/StudentScreenStyle.h"
#include "features/transport/controllers/TransportController.h"
#include "features/transport/screens/TransportStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);

namespace {

QLabel *sectionHeader(const QString &title)
{
    auto *label = new QLabel(title);
    QFont font = label->font();
    font.setPointSize(11);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    label->setFont(font);
    label->setStyleSheet(u"color: #607D8B; margin-top: 8px;"_s);
    return label;
}

// Green only for an active vehicle; every other status is a warning alike.
QLabel *statusBadge(const QString &status)
{
    auto *badge = new QLabel(status);
    badge->setObjectName(u"statusBadge"_s);
    QFont font = badge->font();
    font.setPointSize(11);
    font.setBold(true);
    badge->setFont(font);
    // The comparison ignores case, so "Active" and "ACTIVE" are both green, while "Maintenance" or
    // an unknown text is orange.
    const QColor colour = status.toLower() == u"active" ? QColor(0x4C, 0xAF, 0x50) : QColor(0xFF, 0x98, 0x00);
    // One base colour serves text, fill and border, which differ in opacity only: for an active
    // vehicle the fill is rgba(76, 175, 80, 0.1) and the border the same at 0.3.
    const auto rgba = [&colour](double alpha) {
        return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
    };
    badge->setStyleSheet(u"color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 2px 10px;"_s
                             .arg(colour.name(), rgba(0.1), rgba(0.3)));
    return badge;
}

} // namespace

VehicleViewModal::VehicleViewModal(const QVariantMap &row, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"vehicleViewModal"_s);
    setWindowTitle(u"Vehicle Profile"_s);
    setFixedWidth(450);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(6);

    // This heading has an icon before the title, which TransportStyle::dialogTitle() does not
    // provide; the object names of title and close button match the ones set there.
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setObjectName(u"vehicleIcon"_s);
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Bus, 22, AppTheme::primary()));
    const QColor primary = AppTheme::primary();
    icon->setStyleSheet(u"background: rgba(%1, %2, %3, 0.1); border-radius: 22px;"_s.arg(primary.red())
                            .arg(primary.green())
                            .arg(primary.blue()));
    head->addWidget(icon);
    auto *title = new QLabel(u"Vehicle Profile"_s);
    title->setObjectName(u"dialogTitle"_s);
    title->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    head->addWidget(title, 1);
    auto *close = new QToolButton;
    close->setObjectName(u"dialogClose"_s);
    close->setIcon(IconFont::icon(kCloseIcon, 16, QColor(0x64, 0x74, 0x8b)));
    close->setToolTip(u"Close"_s);
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    column->addLayout(head);

    // Label on the left, value on the right in semi-bold; an empty value is "-".
    const auto tile = [column, &row](const QString &caption, const QString &key, bool isStatus = false) {
        // The row is captured by reference, which holds only because tile is used nowhere but
        // inside this constructor.
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(caption));
        line->addStretch();
        QLabel *value = nullptr;
        if (isStatus) {
            // A vehicle without a status is shown as active, the same default the editor
            // preselects.
            const QString status = row.value(key).toString();
            value = statusBadge(status.isEmpty() ? u"Active"_s : status);
        } else {
            // A missing value converts to an empty text, so missing and empty both end as the
            // dash; TransportStyle::orDefault() would leave an empty text empty.
            const QString text = row.value(key).toString();
            value = new QLabel(text.isEmpty() ? u"-"_s : text);
            // The row key makes the object name, so plate_number gives plate_numberValue; the
            // status badge keeps the name set in statusBadge().
            value->setObjectName(key + u"Value"_s);
            value->setStyleSheet(u"font-weight: 600;"_s);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
        line->addWidget(value);
        column->addLayout(line);
    };
    column->addWidget(sectionHeader(u"TECHNICAL SPECIFICATIONS"_s));
    tile(u"Vehicle Name"_s, u"vehicle_name"_s);
    tile(u"Plate Number"_s, u"plate_number"_s);
    tile(u"Type"_s, u"vehicle_type"_s);
    column->addWidget(sectionHeader(u"STATUS & OPERATIONAL"_s));
    tile(u"Status"_s, u"status"_s, true);
    column->addWidget(sectionHeader(u"DRIVER ASSIGNMENT"_s));
    tile(u"Driver Name"_s, u"driver_name"_s);
    tile(u"Contact Number"_s, u"driver_phone"_s);
    column->addSpacing(8);

    auto *closeWindow = new QPushButton(u"Close Window"_s);
    closeWindow->setObjectName(u"closeButton"_s);
    closeWindow->setMinimumHeight(36);
    connect(closeWindow, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(closeWindow);
}

// The fields are filled from the row once; m_row is kept for the id, which handleSave() needs to
// address the record.
EditVehicleModal::EditVehicleModal(DatabaseHelper &db, const QVariantMap &row, std::function<void()> onSaved, QWidget *parent)
    : QDialog(parent), m_row(row), m_onSaved(std::move(onSaved))
{
    setObjectName(u"editVehicleModal"_s);
    setStyleSheet(StudentScreenStyle::pageStyle());
    setWindowTitle(u"Edit Vehicle"_s);
    setMinimumWidth(460);
    m_controller = new TransportController(db, this);
    auto *column = new QVBoxLayout(this);
    column->addLayout(TransportStyle::dialogTitle(this, u"Edit Vehicle"_s));
    const auto field = [&row](const QString &key, const QString &name) {
        auto *edit = new QLineEdit(row.value(key).toString());
        edit->setObjectName(name);
        return edit;
    };
    column->addWidget(StudentScreenStyle::fieldLabel(u"Vehicle Details"_s));
    m_name = field(u"vehicle_name"_s, u"nameField"_s);
    m_plate = field(u"plate_number"_s, u"plateField"_s);
    TextLimits::limitLine(m_name, u"Vehicle Name"_s);
    TextLimits::limitLine(m_plate, u"Plate Number"_s);
    column->addWidget(StudentScreenStyle::labelled(u"Vehicle Name"_s, m_name));
    column->addWidget(StudentScreenStyle::labelled(u"Plate Number"_s, m_plate));
    m_type = new QComboBox;
    m_type->setObjectName(u"typeBox"_s);
    m_type->addItems({u"Bus"_s, u"Van"_s, u"Car"_s, u"Other"_s});
    // On a box that cannot be edited, setCurrentText selects only a matching entry. The fallback
    // equals the first entry, here and for the status below, so a missing value and an empty text
    // both end on it.
    m_type->setCurrentText(TransportStyle::orDefault(row, u"vehicle_type"_s, u"Bus"_s));
    m_status = new QComboBox;
    m_status->setObjectName(u"statusBox"_s);
    m_status->addItems({u"Active"_s, u"Maintenance"_s, u"Out of Service"_s});
    m_status->setCurrentText(TransportStyle::orDefault(row, u"status"_s, u"Active"_s));
    auto *choices = new QHBoxLayout;
    choices->addWidget(StudentScreenStyle::labelled(u"Vehicle Type"_s, m_type));
    choices->addWidget(StudentScreenStyle::labelled(u"Current Status"_s, m_status));
    column->addLayout(choices);
    column->addWidget(StudentScreenStyle::fieldLabel(u"Driver Information"_s));
    m_driver = field(u"driver_name"_s, u"driverField"_s);
    m_phone = field(u"driver_phone"_s, u"phoneField"_s);
    TextLimits::limitLine(m_driver, u"Driver Name"_s);
    TextLimits::limitLine(m_phone, u"Driver Phone"_s);
    // A hint for on-screen keyboards; it does not stop other characters from being typed or
    // pasted.
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    column->addWidget(StudentScreenStyle::labelled(u"Driver Name"_s, m_driver));
    column->addWidget(StudentScreenStyle::labelled(u"Driver Phone"_s, m_phone));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = new QPushButton(u"Update Vehicle"_s);
    m_save->setObjectName(u"saveButton"_s);
    m_save->setProperty("primary", true);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &EditVehicleModal::handleSave);
    // As a child of the button it is drawn on top of it, and setSaving() places it in the button's
    // own coordinates.
    m_saving = new BusySpinner(16, Qt::white, 2.0, m_save);
    m_saving->setObjectName(u"savingSpinner"_s);
    m_saving->hide();
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);
}

// The button keeps its size and shows the white ring in place of its label.
void EditVehicleModal::setSaving(bool saving)
{
    // Taken before the text is cleared: an empty label would let the layout shrink the button.
    m_save->setMinimumWidth(m_save->width());
    // A disabled button also keeps a second save from starting while one is pending.
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QString() : u"Update Vehicle"_s);
    // Centred anew on each call, as the button's width is settled only once it is laid out: a 16
    // px ring on a 120 px button goes to x = 52.
    m_saving->move((m_save->width() - m_saving->width()) / 2, (m_save->height() - m_saving->height()) / 2);
    m_saving->setVisible(saving);
}

void EditVehicleModal::handleSave()
{
    setSaving(true);
    // Texts go in as typed: an emptied field is stored as an empty text.
    const QVariantMap values{{u"vehicle_name"_s, m_name->text()},   {u"plate_number"_s, m_plate->text()},
                             {u"vehicle_type"_s, m_type->currentText()}, {u"driver_name"_s, m_driver->text()},
                             {u"driver_phone"_s, m_phone->text()},  {u"status"_s, m_status->currentText()}};
    // No text is checked here; a refusal comes back as a false result, and the controller's
    // lastError() is then asked for the reason.
    onUi(m_controller->updateVehicle(m_row.value(u"id"_s).toString(), values))
        .then(whileAlive(this, [this](bool saved) {
        setSaving(false);
        // The success message needs a widget that outlasts this dialog, which accept() closes, so
        // it goes to the parent if there is one. A failure is shown on the dialog itself, which
        // stays open for another try.
        QWidget *owner = parentWidget() ? parentWidget() : this;
        if (saved) {
            // The caller learns of the change while the dialog is still open; an empty callback is
            // allowed and skipped.
            if (m_onSaved)
                m_onSaved();
            accept();
            MessageBar::forWidget(owner)->showSuccess(u"Vehicle updated successfully"_s);
        } else {
            // The reason names the field a refused text came from.
            const QString reason = m_controller->lastError();
            MessageBar::forWidget(this)->showError(u"Failed to update vehicle"_s
                                                   + (reason.isEmpty() ? QString() : u": "_s + reason));
        }
    }));
}

// Only the name is read from the row, for the title. The caller has to know which vehicle is being
// sold, as confirm() puts no id into the Sale.
SellVehicleModal::SellVehicleModal(const QVariantMap &row, std::function<void(const Sale &)> onConfirm,
                                   QWidget *parent)
    : QDialog(parent), m_onConfirm(std::move(onConfirm))
{
    setObjectName(u"sellVehicleModal"_s);
    setWindowTitle(u"Sell Vehicle"_s);
    setMinimumWidth(420);
    setMaximumWidth(450);
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(u"Sell "_s + row.value(u"vehicle_name"_s).toString());
    title->setObjectName(u"sellTitle"_s);
    title->setStyleSheet(u"font-size: 16px; font-weight: 700; color: #e65100;"_s);
    column->addWidget(title);

    auto *grid = new QGridLayout;
    // A local suffices because the field is not read back: it is fixed at 1 and confirm() passes
    // its own 1. A larger quantity would need changes there and in updateTotal(), which shows the
    // price alone.
    auto *quantity = new QLineEdit(u"1"_s);
    quantity->setObjectName(u"quantityField"_s);
    quantity->setReadOnly(true);
    quantity->setToolTip(u"A vehicle is sold as one unit"_s);
    m_buyer = new QLineEdit;
    m_buyer->setObjectName(u"buyerField"_s);
    TextLimits::limitLine(m_buyer, u"Received From"_s);
    m_buyer->setPlaceholderText(u"Buyer name"_s);
    grid->addWidget(StudentScreenStyle::labelled(u"Qty"_s, quantity), 0, 0);
    grid->addWidget(StudentScreenStyle::labelled(u"Sold To / Buyer"_s, m_buyer), 0, 1, 1, 2);
    m_price = new QLineEdit;
    m_price->setObjectName(u"priceField"_s);
    m_price->setPlaceholderText(u"Rs "_s);
    m_priceError = StudentScreenStyle::errorLabel(u"priceError"_s);
    m_mode = new QComboBox;
    m_mode->setObjectName(u"paymentModeBox"_s);
    m_mode->addItems({u"Cash"_s, u"Bank"_s, u"Cheque"_s});
    grid->addWidget(StudentScreenStyle::labelled(u"Sale Price / Unit (Rs)"_s, m_price, m_priceError), 1, 0, 1, 2);
    grid->addWidget(StudentScreenStyle::labelled(u"Payment Mode"_s, m_mode), 1, 2);
    // Qty one share, buyer two; price two, payment mode one.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    m_reference = new QLineEdit;
    m_reference->setObjectName(u"referenceField"_s);
    TextLimits::limitLine(m_reference, u"Reference No"_s);
    m_reference->setPlaceholderText(u"e.g. REC-1234"_s);
    column->addWidget(StudentScreenStyle::labelled(u"Reference / Receipt No."_s, m_reference));
    m_remarks = new QTextEdit;
    m_remarks->setObjectName(u"remarksField"_s);
    TextLimits::limitLines(m_remarks, u"Remarks"_s);
    m_remarks->setFixedHeight(56);
    column->addWidget(StudentScreenStyle::labelled(u"Remarks"_s, m_remarks));

    auto *totalBox = new QFrame;
    totalBox->setStyleSheet(u"background: #f1f3f5; border-radius: 6px;"_s);
    auto *totalRow = new QHBoxLayout(totalBox);
    totalRow->addWidget(new QLabel(u"Total Income Amount:"_s));
    totalRow->addStretch();
    m_total = new QLabel;
    m_total->setObjectName(u"totalLabel"_s);
    m_total->setStyleSheet(u"font-weight: 700;"_s);
    totalRow->addWidget(m_total);
    column->addWidget(totalBox);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelButton"_s);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *confirmButton = new QPushButton(u"Confirm Sale"_s);
    confirmButton->setObjectName(u"confirmSaleButton"_s);
    confirmButton->setDefault(true);
    confirmButton->setStyleSheet(u"background: #FF9800; color: white; padding: 6px 14px; border-radius: 4px;"_s);
    connect(confirmButton, &QPushButton::clicked, this, &SellVehicleModal::confirm);
    buttons->addWidget(cancel);
    buttons->addWidget(confirmButton);
    column->addLayout(buttons);

    // Typing keeps the total current; the direct call below fills the label for the still empty
    // field, since no textChanged has been sent by then.
    connect(m_price, &QLineEdit::textChanged, this, &SellVehicleModal::updateTotal);
    updateTotal();
}

// The total equals the price, since one unit is sold. An empty or refused text falls back to the
// default Decimal, so the label does not keep the last good amount.
void SellVehicleModal::updateTotal()
{
    // Only an amount the sale would take: a rounded 5000.005 is not what was typed.
    const Decimal price = InputRules::moneyValue(m_price->text()).value_or(Decimal());
    m_total->setText(u"Rs "_s + MoneyText::thousands(price));
}

void SellVehicleModal::confirm()
{
    // A sale cannot be undone, so a price that is not a number is refused
    // rather than recorded as 0.
    const QString text = m_price->text();
    // Empty text raises no problem here, yet it leaves the price without a value and so ends at
    // the short "Req"; a text that moneyError() objects to shows that reason instead.
    const std::optional<QString> problem = text.isEmpty() ? std::nullopt : InputRules::moneyError(u"Sale Price"_s, text);
    // The parse result is dereferenced only after moneyError() has raised no objection; reading an
    // empty optional would be undefined, so that test has to stay in front.
    const std::optional<double> price = text.isEmpty() || problem
        ? std::nullopt : std::optional<double>(InputRules::parseNumber(text)->toDouble());
    if (!price) {
        m_priceError->setText(problem.value_or(u"Req"_s));
        m_priceError->show();
        adjustSize(); // room for a reason on two lines
        return;
    }
    m_priceError->hide();
    // The values are matched to Sale's members by position, so their order must follow its
    // declaration. The dialog does not close itself here; it stays open unless the callback closes
    // it.
    if (m_onConfirm)
        m_onConfirm({*price, m_remarks->toPlainText(), m_buyer->text(), m_mode->currentText(), m_reference->text(), 1});
}

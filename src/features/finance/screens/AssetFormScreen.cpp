/*
 * Registers a new asset or edits a stored one, depending on whether the constructor was given an
 * asset. The category comes first: the details stay faded and disabled until one is chosen, and
 * the choice decides between a quantity and a plate number. save checks the visible fields, lays
 * the typed values over the base record through copyWith and passes the result to AssetController.
 * The form reports its end through closed: true after a successful write, false when the user goes
 * back. While a write runs, m_saving keeps a second one from starting.
 */
#include "features/finance/screens/AssetFormScreen.h"

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/MessageBar.h"
#include "component/TextLimits.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/AssetController.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kBackIcon = static_cast<IconFont::Icon>(0xf060);
constexpr auto kCheckCircleIcon = static_cast<IconFont::Icon>(0xf058);
constexpr auto kSaveIcon = static_cast<IconFont::Icon>(0xf0c7);

// The offered categories. vehicleChosen compares with "Vehicles", so that spelling must stay the
// same in both places.
const QStringList &categories()
{
    static const QStringList names{u"Furniture"_s, u"Electronics"_s, u"Vehicles"_s, u"Sports"_s, u"Library"_s};
    return names;
}

QLabel *sectionCaption(const QString &text)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(u"QLabel { font-size: 14px; font-weight: 700; color: #2d6a4f; padding-top: 6px; }"_s);
    return label;
}

// An empty field shows "Required"; a field of blanks counts as filled.
bool checkRequired(QLineEdit *field, QLabel *error)
{
    const bool empty = field->text().isEmpty();
    error->setText(u"Required"_s);
    error->setVisible(empty);
    return !empty;
}
} // namespace

// With an asset the fields start from its values and save updates it; without one they start
// blank, apart from quantity 1 and condition "Good".
AssetFormScreen::AssetFormScreen(DatabaseHelper &db, std::optional<AssetModel> asset, QWidget *parent)
    : QWidget(parent), m_asset(std::move(asset))
{
    setObjectName(u"assetFormScreen"_s);
    // A QWidget subclass does not paint a style sheet background by default; this attribute makes
    // the white page rule below take effect.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(StudentScreenStyle::pageStyle() + uR"(
QWidget#assetFormScreen, QWidget#assetFormBody { background: #ffffff; }
QFrame#formTopBar { background: #ffffff; border-bottom: 1px solid #e3e8ee; }
)"_s);
    m_controller = new AssetController(db, this);
    const bool editing = m_asset.has_value();

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *topBar = new QFrame;
    topBar->setObjectName(u"formTopBar"_s);
    auto *top = new QHBoxLayout(topBar);
    top->setContentsMargins(12, 8, 12, 8);
    auto *back = new QToolButton;
    back->setObjectName(u"backButton"_s);
    back->setAutoRaise(true);
    back->setIcon(IconFont::icon(kBackIcon, 18, Qt::black));
    back->setToolTip(u"Back"_s);
    // False tells the owner that nothing was saved. Typed changes are dropped without a question.
    connect(back, &QToolButton::clicked, this, [this] { emit closed(false); });
    top->addWidget(back);
    auto *title = new QLabel(editing ? u"Edit Asset Details"_s : u"Register Asset"_s);
    title->setObjectName(u"formTitle"_s);
    title->setStyleSheet(u"QLabel { font-size: 18px; font-weight: 700; color: #000000; }"_s);
    top->addWidget(title);
    top->addStretch();
    m_saveIcon = new QToolButton;
    m_saveIcon->setObjectName(u"saveIconButton"_s);
    m_saveIcon->setAutoRaise(true);
    m_saveIcon->setIcon(IconFont::icon(kCheckCircleIcon, 24, QColor(0x2E, 0x7D, 0x32)));
    m_saveIcon->setToolTip(u"Save"_s);
    connect(m_saveIcon, &QToolButton::clicked, this, &AssetFormScreen::save);
    top->addWidget(m_saveIcon);
    page->addWidget(topBar);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setObjectName(u"assetFormBody"_s);
    auto *outer = new QHBoxLayout(body);
    outer->setContentsMargins(24, 20, 24, 24);
    auto *formBox = new QWidget;
    // Keeps the fields at a readable width on a wide window.
    formBox->setMaximumWidth(720);
    auto *form = new QVBoxLayout(formBox);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    outer->addStretch();
    outer->addWidget(formBox, 4);
    outer->addStretch();
    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    form->addWidget(sectionCaption(u"Step 1: Classification"_s));
    m_category = new QComboBox;
    m_category->setObjectName(u"categoryField"_s);
    m_category->addItems(categories());
    // A stored category outside the five (one born from an expense) is shown
    // and kept unless another is chosen.
    if (editing && !m_asset->category.isEmpty() && !categories().contains(m_asset->category))
        m_category->insertItem(0, m_asset->category);
    // Shown only while the index is -1, as it is for a new asset.
    m_category->setPlaceholderText(u"Select a category"_s);
    // A category inserted above is found here as well, so an edited asset opens with its own
    // category selected.
    m_category->setCurrentIndex(editing ? m_category->findText(m_asset->category) : -1);
    form->addWidget(StudentScreenStyle::labelled(u"Asset Category"_s, m_category));

    m_details = new QWidget;
    m_details->setObjectName(u"detailsSection"_s);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(10);
    details->addWidget(sectionCaption(u"Step 2: Asset Details"_s));
    m_name = new QLineEdit(editing ? m_asset->name : QString());
    m_name->setObjectName(u"nameField"_s);
    TextLimits::limitLine(m_name, u"Asset Name"_s);
    m_nameError = StudentScreenStyle::requiredError(u"nameError"_s);
    details->addWidget(StudentScreenStyle::labelled(u"Asset Name (e.g., HP Laptop, Office Chair)"_s, m_name, m_nameError));

    auto *priceLine = new QHBoxLayout;
    auto *priceBox = new QWidget;
    auto *priceInner = new QHBoxLayout(priceBox);
    priceInner->setContentsMargins(0, 0, 0, 0);
    priceInner->setSpacing(4);
    priceInner->addWidget(new QLabel(u"Rs "_s));
    // The stored price is put back as text without needless decimals, and save reads it again like
    // typed input.
    m_price = new QLineEdit(editing ? MoneyText::shortest(m_asset->purchasePrice) : QString());
    m_price->setObjectName(u"priceField"_s);
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    priceInner->addWidget(m_price, 1);
    m_priceError = StudentScreenStyle::requiredError(u"priceError"_s);
    priceLine->addWidget(StudentScreenStyle::labelled(u"Unit Price"_s, priceBox, m_priceError), 2);
    m_qty = new QLineEdit(editing ? QString::number(m_asset->quantity) : u"1"_s);
    m_qty->setObjectName(u"qtyField"_s);
    // A hint for on-screen keyboards only; save still has to check the text.
    m_qty->setInputMethodHints(Qt::ImhDigitsOnly);
    m_qtyError = StudentScreenStyle::requiredError(u"qtyError"_s);
    // The whole box is kept, not just the line, so that caption and error are hidden with the
    // field for vehicles.
    m_qtyBox = StudentScreenStyle::labelled(u"Qty"_s, m_qty, m_qtyError);
    priceLine->addWidget(m_qtyBox, 1);
    details->addLayout(priceLine);

    details->addWidget(sectionCaption(u"Location & Status"_s));
    m_condition = new QComboBox;
    m_condition->setObjectName(u"conditionField"_s);
    m_condition->addItems({u"New"_s, u"Good"_s, u"Under Repair"_s, u"Damaged"_s});
    const QString condition = editing ? m_asset->condition : u"Good"_s;
    // A stored condition outside the four is added to the list. Otherwise setCurrentText would
    // find no match and saving would change the condition unasked.
    if (m_condition->findText(condition) < 0)
        m_condition->addItem(condition);
    m_condition->setCurrentText(condition);
    details->addWidget(StudentScreenStyle::labelled(u"Condition"_s, m_condition));
    // An asset without a location opens with an empty line.
    m_location = new QLineEdit(editing ? m_asset->location.value_or(QString()) : QString());
    m_location->setObjectName(u"locationField"_s);
    TextLimits::limitLine(m_location, u"Location"_s);
    details->addWidget(StudentScreenStyle::labelled(u"Location (e.g. Room 102, Principal Office)"_s, m_location));
    m_plate = new QLineEdit(editing ? m_asset->plateNumber.value_or(QString()) : QString());
    m_plate->setObjectName(u"plateField"_s);
    TextLimits::limitLine(m_plate, u"Plate Number"_s);
    m_plateError = StudentScreenStyle::requiredError(u"plateError"_s);
    m_plateBox = StudentScreenStyle::labelled(u"Plate Number / Engine ID"_s, m_plate, m_plateError);
    details->addWidget(m_plateBox);

    m_saveButton = new QPushButton(IconFont::icon(kSaveIcon, 14, Qt::white), editing ? u"Update Asset"_s : u"Register Asset"_s);
    m_saveButton->setObjectName(u"saveButton"_s);
    m_saveButton->setProperty("primary", true);
    m_saveButton->setMinimumHeight(44);
    connect(m_saveButton, &QPushButton::clicked, this, &AssetFormScreen::save);
    details->addSpacing(6);
    details->addWidget(m_saveButton);
    form->addWidget(m_details);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    form->addWidget(m_messages);
    form->addStretch();

    m_fade = new QGraphicsOpacityEffect(m_details);
    // The widget takes ownership of the effect; the pointer is kept for the fade in
    // categoryChosen.
    m_details->setGraphicsEffect(m_fade);
    // Connected after the starting index was set, so categoryChosen does not run during
    // construction. The lines below set the same state by hand, without the fade.
    connect(m_category, &QComboBox::currentIndexChanged, this, &AssetFormScreen::categoryChosen);
    const bool chosen = m_category->currentIndex() >= 0;
    // Editing opens at full strength; a new asset starts with its details at 0.4.
    m_fade->setOpacity(chosen ? 1.0 : 0.4);
    m_details->setEnabled(chosen);
    m_saveIcon->setEnabled(chosen);
    m_qtyBox->setVisible(!vehicleChosen());
    m_plateBox->setVisible(vehicleChosen());
}

// The placeholder state, index -1, never counts as a vehicle.
bool AssetFormScreen::vehicleChosen() const
{
    return m_category->currentText() == u"Vehicles" && m_category->currentIndex() >= 0;
}

// Brings the form in line with the category: details enabled, and either quantity or plate shown.
// Text in the box that gets hidden is kept, so switching back brings it up again.
void AssetFormScreen::categoryChosen()
{
    const bool chosen = m_category->currentIndex() >= 0;
    // Details still disabled means this is the first choice, the only one that fades in. The test
    // must come before setEnabled below, or the fade would never run.
    if (chosen && !m_details->isEnabled()) {
        // With no start value given, the animation runs from the present opacity: 0.4 to 1.0 in
        // 300 milliseconds.
        auto *fadeIn = new QPropertyAnimation(m_fade, "opacity", this);
        fadeIn->setDuration(300);
        fadeIn->setEndValue(1.0);
        // The animation deletes itself at the end, so no pointer to it is kept.
        fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
    }
    m_details->setEnabled(chosen);
    // The category can still be changed during a write; without the m_saving part that would
    // enable the icon again too early.
    m_saveIcon->setEnabled(chosen && !m_saving);
    m_qtyBox->setVisible(!vehicleChosen());
    m_plateBox->setVisible(vehicleChosen());
}

// Both save buttons lead here. Empty fields are reported first, then unreadable numbers, and only
// then is the record built and written.
void AssetFormScreen::save()
{
    // The index check covers a call made before a category is chosen, when the details are still
    // disabled.
    if (m_saving || m_category->currentIndex() < 0)
        return;
    const bool vehicle = vehicleChosen();
    bool filled = checkRequired(m_name, m_nameError);
    // checkRequired stands on the left of && so that it runs even when an earlier field was empty;
    // the other way round only the first gap would be marked.
    filled = checkRequired(m_price, m_priceError) && filled;
    // Here the short circuit is wanted: a vehicle has no visible quantity and another asset no
    // visible plate, so the hidden field is not checked.
    filled = (vehicle || checkRequired(m_qty, m_qtyError)) && filled;
    filled = (!vehicle || checkRequired(m_plate, m_plateError)) && filled;
    // Clears a mark left from before the category was changed.
    if (!vehicle)
        m_plateError->hide();
    else
        m_qtyError->hide();
    if (!filled)
        return;

    const auto price = AssetController::readSignedAmount(m_price->text());
    if (!price) {
        // Replaces "Required", which checkRequired has put in the label, with the reason the
        // amount was refused.
        m_priceError->setText(InputRules::moneyError(u"Price"_s, m_price->text(), InputRules::Sign::Signed).value_or(QString()));
        m_priceError->show();
    }
    // A vehicle is always saved as one item; whatever the hidden quantity line holds is ignored.
    std::optional<qint64> quantity = 1;
    if (!vehicle) {
        quantity = AssetController::readWholeNumber(m_qty->text());
        if (!quantity) {
            m_qtyError->setText(u"Invalid quantity"_s);
            m_qtyError->show();
        }
    }
    // Tested together and late, so that a wrong price and a wrong quantity are both shown after
    // one press.
    if (!price || !quantity)
        return;

    const QString category = m_category->currentText();
    AssetModel base;
    if (m_asset) {
        // An edit starts from the stored record, so what the form does not show, such as id,
        // status, purchase date, vendor and sale price, is carried over.
        base = *m_asset;
    } else {
        base.name = QStringLiteral("");
        base.category = category;
        base.quantity = *quantity;
        base.purchasePrice = 0;
        // A new asset is dated at the moment of saving. The name and price set here are only
        // starting values, replaced through changes below.
        base.purchaseDate = RecordConventions::nowTimestamp();
        base.condition = m_condition->currentText();
        base.status = u"Active"_s;
    }
    AssetModel::Changes changes;
    changes.name = m_name->text();
    changes.category = category;
    changes.quantity = *quantity;
    changes.purchasePrice = *price;
    // Set even when the line is empty, so a location can be blanked: an unset optional would keep
    // the old one.
    changes.location = m_location->text();
    changes.condition = m_condition->currentText();
    // Left unset for other categories, so copyWith keeps the plate of the base record.
    if (vehicle)
        changes.plateNumber = m_plate->text();
    const AssetModel record = base.copyWith(changes);

    // Locked before the write is started, so no press can slip in between.
    m_saving = true;
    m_saveButton->setEnabled(false);
    m_saveIcon->setEnabled(false);
    const QFuture<void> write = m_asset ? m_controller->updateAssetDetails(record) : m_controller->addAsset(record);
    // After success the form stays locked and only emits closed(true); the owner is expected to
    // take it away.
    await(
        write, [this] { emit closed(true); },
        [this](const std::exception_ptr &error) {
            // Unlocks the form with its values intact, so the user can correct them and try again.
            m_saving = false;
            m_saveButton->setEnabled(true);
            m_saveIcon->setEnabled(true);
            m_messages->showError(u"The asset was not saved: "_s + errorText(error));
        },
        this);
}

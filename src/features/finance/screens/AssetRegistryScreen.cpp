#include "features/finance/screens/AssetRegistryScreen.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "features/finance/screens/AssetFormScreen.h"
#include "features/finance/screens/AssetQuantityDialog.h"
#include "features/finance/utils/AssetExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kBlue(0x19, 0x76, 0xD2);
const QColor kOrange(0xE6, 0x51, 0x00);
const QColor kRed(0xF4, 0x43, 0x36);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
constexpr auto kSyncIcon = static_cast<IconFont::Icon>(0xf021);
constexpr auto kMergeIcon = static_cast<IconFont::Icon>(0xf066);
constexpr auto kInventoryIcon = static_cast<IconFont::Icon>(0xf187);
constexpr auto kTagIcon = static_cast<IconFont::Icon>(0xf02b);
constexpr auto kWarningIcon = static_cast<IconFont::Icon>(0xf071);

QString money(double value)
{
    return u"Rs "_s + MoneyText::thousands(value);
}

QWidget *captioned(const QString &caption, QWidget *control)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto *label = new QLabel(caption);
    label->setStyleSheet(u"QLabel { font-size: 11px; color: #6b7785; font-weight: 600; }"_s);
    column->addWidget(label);
    column->addWidget(control);
    return box;
}

// A sold row shows what it fetched, or its purchase price when it fetched nothing.
double shownUnitPrice(const AssetModel &a)
{
    if (a.status == u"Sold")
        return a.salePrice.value_or(0.0) > 0 ? *a.salePrice : a.purchasePrice;
    return a.purchasePrice;
}
} // namespace

AssetRegistryScreen::AssetRegistryScreen(QWidget *parent) : AssetRegistryScreen(DatabaseHelper::instance(), parent) {}

AssetRegistryScreen::AssetRegistryScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(u"assetRegistryScreen"_s);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(StudentScreenStyle::pageStyle() + uR"(
QWidget#assetRegistryScreen { background: #ffffff; }
QFrame#valuationBand { background: #2d6a4f; border-radius: 12px; }
QTableWidget#assetTable QHeaderView::section { background: #f5f5f5; }
QPushButton#registerAssetButton { background: #ffffff; color: #2d6a4f; border: none; border-radius: 18px; padding: 8px 18px; min-height: 20px; font-weight: 700; }
QPushButton#registerAssetButton:hover { background: #e8f3ee; }
)"_s);
    m_controller = new AssetController(m_db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 12);
    column->setSpacing(12);

    auto *band = new QFrame;
    band->setObjectName(u"valuationBand"_s);
    auto *bandLine = new QHBoxLayout(band);
    bandLine->setContentsMargins(20, 14, 20, 14);
    auto *bandColumn = new QVBoxLayout;
    bandColumn->setSpacing(4);
    auto *caption = new QLabel(u"TOTAL ACTIVE ASSET VALUATION"_s);
    caption->setStyleSheet(u"QLabel { color: rgba(255,255,255,190); font-size: 11px; font-weight: 700; letter-spacing: 1px; }"_s);
    bandColumn->addWidget(caption);
    m_valuation = new QLabel(money(0.0));
    m_valuation->setObjectName(u"valuationLabel"_s);
    m_valuation->setStyleSheet(u"QLabel { color: #ffffff; font-size: 26px; font-weight: 700; }"_s);
    bandColumn->addWidget(m_valuation);
    bandLine->addLayout(bandColumn, 1);
    // In the band rather than floating over the table, where it would hide
    // the last row's actions on a small window.
    m_register = new QPushButton(IconFont::icon(kPlusIcon, 14, kPrimary), u"Register New Asset"_s);
    m_register->setObjectName(u"registerAssetButton"_s);
    connect(m_register, &QPushButton::clicked, this, [this] { openFormOn(std::nullopt); });
    bandLine->addWidget(m_register, 0, Qt::AlignVCenter);
    column->addWidget(band);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_search = new QLineEdit;
    m_search->setObjectName(u"assetSearchField"_s);
    m_search->setPlaceholderText(u"Name/Plate..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    m_search->setMinimumWidth(160);
    filters->addWidget(captioned(u"Search Asset"_s, m_search), 2);
    m_category = new QComboBox;
    m_category->setObjectName(u"assetCategoryFilter"_s);
    m_category->addItems({u"All"_s, u"Vehicles"_s, u"Furniture"_s, u"Electronics"_s});
    filters->addWidget(captioned(u"Category"_s, m_category), 1);
    m_status = new QComboBox;
    m_status->setObjectName(u"assetStatusFilter"_s);
    m_status->addItems({u"All"_s, u"Active"_s, u"Sold"_s, u"Damaged"_s, u"Void"_s});
    filters->addWidget(captioned(u"Status"_s, m_status), 1);
    auto *load = new QPushButton(IconFont::icon(kSyncIcon, 13, Qt::white), u"LOAD DATA"_s);
    load->setObjectName(u"loadDataButton"_s);
    load->setProperty("primary", true);
    load->setStyleSheet(u"QPushButton { min-height: 20px; padding: 6px 14px; font-weight: 600; }"_s);
    connect(load, &QPushButton::clicked, this, &AssetRegistryScreen::applyFilters);
    filters->addWidget(load, 0, Qt::AlignBottom);
    auto *mergeButton = new QToolButton;
    mergeButton->setObjectName(u"mergeButton"_s);
    mergeButton->setIcon(IconFont::icon(kMergeIcon, 16, kPrimary));
    mergeButton->setToolTip(u"Merge Duplicates"_s);
    mergeButton->setAutoRaise(true);
    connect(mergeButton, &QToolButton::clicked, this, &AssetRegistryScreen::merge);
    filters->addWidget(mergeButton, 0, Qt::AlignBottom);
    m_exportBox = new QWidget;
    auto *exportLine = new QHBoxLayout(m_exportBox);
    exportLine->setContentsMargins(0, 0, 0, 0);
    exportLine->addWidget(new QLabel(u"Export: "_s));
    m_export = new DataExportComponent(u"Asset_Registry_Report"_s, AssetExportHelper::headers(), {}, {});
    m_export->setObjectName(u"assetExport"_s);
    exportLine->addWidget(m_export);
    m_exportBox->hide();
    filters->addWidget(m_exportBox, 0, Qt::AlignBottom);
    column->addLayout(filters);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(u"QFrame { color: #e3e8ee; }"_s);
    column->addWidget(divider);

    m_content = new QStackedWidget;
    m_content->setObjectName(u"assetContent"_s);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"loadingIndicator"_s);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    auto *loadingBox = new QWidget;
    (new QVBoxLayout(loadingBox))->addWidget(spinner, 0, Qt::AlignCenter);
    m_content->addWidget(loadingBox);

    auto *prompt = new QWidget;
    prompt->setObjectName(u"loadPrompt"_s);
    auto *promptColumn = new QVBoxLayout(prompt);
    promptColumn->addStretch();
    auto *promptIcon = new QLabel;
    promptIcon->setPixmap(IconFont::pixmap(kInventoryIcon, 56, QColor(0xcf, 0xd6, 0xde)));
    promptColumn->addWidget(promptIcon, 0, Qt::AlignHCenter);
    auto *promptText = new QLabel(u"Adjust filters and click 'LOAD DATA'"_s);
    promptText->setProperty("muted", true);
    promptColumn->addWidget(promptText, 0, Qt::AlignHCenter);
    promptColumn->addStretch();
    m_content->addWidget(prompt);

    auto *tableArea = new QWidget;
    auto *tableColumn = new QVBoxLayout(tableArea);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(8);
    m_tableStack = new QStackedWidget;
    auto *empty = new QLabel(u"No assets found."_s);
    empty->setObjectName(u"noAssetsLabel"_s);
    empty->setAlignment(Qt::AlignCenter);
    empty->setProperty("muted", true);
    m_tableStack->addWidget(empty);
    m_table = new QTableWidget(0, 8);
    m_table->setObjectName(u"assetTable"_s);
    m_table->setHorizontalHeaderLabels(
        {u"Name"_s, u"Category"_s, u"Qty"_s, u"Unit Price"_s, u"Total Value"_s, u"Condition"_s, u"Status"_s, u"Actions"_s});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(52);
    m_table->horizontalHeader()->setFixedHeight(40);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(7, QHeaderView::ResizeToContents);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_tableStack->addWidget(m_table);
    tableColumn->addWidget(m_tableStack, 1);

    auto *footer = new QHBoxLayout;
    m_footer = new QLabel;
    m_footer->setObjectName(u"footerLabel"_s);
    footer->addWidget(m_footer);
    footer->addStretch();
    footer->addWidget(new QLabel(u"Rows:"_s));
    m_rowsPerPage = new QComboBox;
    m_rowsPerPage->setObjectName(u"rowsPerPage"_s);
    m_rowsPerPage->addItems({u"15"_s, u"30"_s, u"50"_s, u"100"_s});
    connect(m_rowsPerPage, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        m_perPage = text.toInt();
        m_pageIndex = 0;
        fillTable();
    });
    footer->addWidget(m_rowsPerPage);
    footer->addStretch();
    m_previous = new QToolButton;
    m_previous->setObjectName(u"prevPageButton"_s);
    m_previous->setText(u"‹"_s);
    connect(m_previous, &QToolButton::clicked, this, [this] {
        --m_pageIndex;
        fillTable();
    });
    footer->addWidget(m_previous);
    m_pageNumber = new QLabel;
    m_pageNumber->setObjectName(u"pageNumber"_s);
    m_pageNumber->setStyleSheet(u"QLabel { font-weight: 700; padding: 0 8px; }"_s);
    footer->addWidget(m_pageNumber);
    m_next = new QToolButton;
    m_next->setObjectName(u"nextPageButton"_s);
    m_next->setText(u"›"_s);
    connect(m_next, &QToolButton::clicked, this, [this] {
        ++m_pageIndex;
        fillTable();
    });
    footer->addWidget(m_next);
    tableColumn->addLayout(footer);
    m_content->addWidget(tableArea);
    m_content->setCurrentIndex(1);
    column->addWidget(m_content, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    connect(m_controller, &AssetController::changed, this, &AssetRegistryScreen::refresh);
    connect(m_controller, &AssetController::loadFailed, this,
            [this](const QString &message) { m_messages->showError(u"Could not load the assets: "_s + message); });
    m_controller->fetchAssets();
}

// The form belongs to the window it covers; it must not outlive the tab that
// listens for its closing.
AssetRegistryScreen::~AssetRegistryScreen()
{
    delete m_form;
}

void AssetRegistryScreen::refresh()
{
    // Nothing is summed until the user loads the data.
    m_valuation->setText(money(m_loaded ? m_controller->totalActiveValue() : 0.0));
    m_content->setCurrentIndex(m_controller->isLoading() ? 0 : m_loaded ? 2 : 1);
}

void AssetRegistryScreen::applyFilters()
{
    AssetController::Filter filter;
    filter.search = m_search->text();
    filter.category = m_category->currentText();
    filter.status = m_status->currentText();
    const quint64 generation = ++m_filterGeneration;
    await(
        m_controller->applyFilter(filter),
        [this, generation](const AssetController::Filtered &result) {
            if (generation != m_filterGeneration)
                return;
            m_filtered = result.rows;
            m_export->setData(u"Asset_Registry_Report"_s, AssetExportHelper::headers(), result.exportRows,
                              result.allExportRows);
            m_loaded = true;
            m_pageIndex = 0;
            m_exportBox->show();
            refresh();
            fillTable();
        },
        [this](const std::exception_ptr &error) { m_messages->showError(errorText(error)); }, this);
}

void AssetRegistryScreen::fillTable()
{
    const int total = int(m_filtered.size());
    const int start = std::min(m_pageIndex * m_perPage, total);
    const int end = std::min(start + m_perPage, total);
    m_footer->setText(u"Showing %1 to %2 of %3 entries"_s.arg(total == 0 ? 0 : start + 1).arg(end).arg(total));
    m_pageNumber->setText(QString::number(m_pageIndex + 1));
    m_previous->setEnabled(m_pageIndex >= 1);
    m_next->setEnabled(end < total);

    m_table->clearContents();
    m_table->setRowCount(end - start);
    m_tableStack->setCurrentIndex(end > start ? 1 : 0);
    QFont semiBold = m_table->font();
    semiBold.setWeight(QFont::DemiBold);
    for (int i = start; i < end; ++i) {
        const AssetModel &a = m_filtered.at(i);
        const int r = i - start;
        auto *name = new QTableWidgetItem(a.name);
        name->setFont(semiBold);
        m_table->setItem(r, 0, name);
        m_table->setItem(r, 1, new QTableWidgetItem(a.category));
        m_table->setItem(r, 2, new QTableWidgetItem(QString::number(a.quantity)));

        const bool sold = a.status == u"Sold";
        const double unit = shownUnitPrice(a);
        auto *priceCell = new QWidget;
        auto *priceColumn = new QVBoxLayout(priceCell);
        priceColumn->setContentsMargins(6, 2, 6, 2);
        priceColumn->setSpacing(0);
        auto *price = new QLabel(money(unit));
        price->setObjectName(u"unitPriceLabel"_s);
        price->setStyleSheet(sold ? u"QLabel { color: #e65100; font-weight: 700; }"_s : u"QLabel { color: #000000; }"_s);
        priceColumn->addWidget(price);
        if (sold) {
            auto *soldCaption = new QLabel(u" (Sold Price)"_s);
            soldCaption->setObjectName(u"soldPriceCaption"_s);
            soldCaption->setStyleSheet(u"QLabel { color: #e65100; font-size: 10px; }"_s);
            priceColumn->addWidget(soldCaption);
        }
        m_table->setCellWidget(r, 3, priceCell);
        auto *totalItem = new QTableWidgetItem(money(unit * double(a.quantity)));
        totalItem->setFont(semiBold);
        totalItem->setForeground(QColor(0x45, 0x5A, 0x64));
        m_table->setItem(r, 4, totalItem);
        m_table->setItem(r, 5, new QTableWidgetItem(a.condition));

        const QColor badgeColour = a.status == u"Active" ? QColor(0x4C, 0xAF, 0x50)
            : sold                                       ? QColor(0xFF, 0x98, 0x00)
                                                         : QColor(0xF4, 0x43, 0x36);
        QColor badgeBack = badgeColour;
        badgeBack.setAlphaF(0.1f);
        auto *badgeCell = new QWidget;
        auto *badgeLine = new QHBoxLayout(badgeCell);
        badgeLine->setContentsMargins(6, 0, 6, 0);
        QLabel *badge = StudentScreenStyle::badge(a.status, badgeColour.name(), AppTheme::css(badgeBack));
        badge->setObjectName(u"statusBadge"_s);
        badgeLine->addWidget(badge, 0, Qt::AlignVCenter);
        badgeLine->addStretch();
        m_table->setCellWidget(r, 6, badgeCell);

        QList<QToolButton *> buttons;
        if (a.isVehicle()) {
            buttons << StudentScreenStyle::iconButton(u"vehicleLock"_s, IconFont::Icon::Lock, kGrey,
                                                      u"Vehicle management is restricted"_s);
        } else {
            QToolButton *edit = StudentScreenStyle::iconButton(u"editAssetButton"_s, IconFont::Icon::Pencil, kBlue, u"Edit"_s);
            const bool settled = sold || a.status == u"Damaged";
            connect(edit, &QToolButton::clicked, this, [this, a, settled] {
                if (settled)
                    openRevertDialog(a);
                else
                    openFormOn(a);
            });
            buttons << edit;
            if (a.status == u"Active" || a.status == u"Damaged") {
                QToolButton *sell = StudentScreenStyle::iconButton(u"sellAssetButton"_s, kTagIcon, kOrange, u"Sell Asset"_s);
                connect(sell, &QToolButton::clicked, this, [this, a] { openQuantityDialog(a, u"Sold"_s); });
                buttons << sell;
            }
            if (a.status == u"Active") {
                QToolButton *damage = StudentScreenStyle::iconButton(u"damageAssetButton"_s, kWarningIcon, kRed,
                                                                     u"Mark as Damaged"_s);
                connect(damage, &QToolButton::clicked, this, [this, a] { openQuantityDialog(a, u"Damaged"_s); });
                buttons << damage;
            }
        }
        for (QToolButton *b : buttons)
            b->setProperty("assetName", a.name);
        m_table->setCellWidget(r, 7, StudentScreenStyle::actionCell(buttons, -1, true));
    }
}

void AssetRegistryScreen::afterWrite(QFuture<void> write, const QString &successText)
{
    await(
        write,
        [this, successText] {
            applyFilters();
            if (!successText.isEmpty())
                m_messages->showSuccess(successText);
        },
        [this](const std::exception_ptr &error) {
            m_messages->showError(errorText(error));
            applyFilters();
        },
        this);
}

void AssetRegistryScreen::openQuantityDialog(const AssetModel &asset, const QString &status)
{
    auto *dialog = new AssetQuantityDialog(asset, status, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AssetQuantityDialog::confirmed, this, [this, asset, status](const AssetQuantityDialog::Values &v) {
        afterWrite(m_controller->updateAssetStatusWithQuantity(asset, status, v.paymentMode, v.units, v.buyer,
                                                               v.unitPrice, v.reference));
    });
    dialog->open();
}

void AssetRegistryScreen::openRevertDialog(const AssetModel &asset)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"revertDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Revert "_s + asset.name);
    dialog->setStyleSheet(StudentScreenStyle::pageStyle() + u"QDialog#revertDialog { background: #ffffff; }"_s);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);
    auto *title = new QLabel(u"Revert "_s + asset.name);
    title->setStyleSheet(u"QLabel { font-size: 17px; font-weight: 700; }"_s);
    column->addWidget(title);
    auto *text = new QLabel(u"Current Status: "_s + asset.status + u"\nWhere should this item be moved?"_s);
    text->setObjectName(u"revertText"_s);
    column->addWidget(text);
    const auto addChoice = [&](const QString &objectName, const QString &label, const QString &target) {
        auto *button = new QPushButton(label);
        button->setObjectName(objectName);
        connect(button, &QPushButton::clicked, this, [this, dialog, asset, target] {
            dialog->accept();
            afterWrite(m_controller->changeAssetStatus(asset, target));
        });
        column->addWidget(button);
    };
    if (asset.status == u"Damaged") {
        addChoice(u"restoreActiveButton"_s, u"Restore to Active (Repaired)"_s, u"Active"_s);
    } else {
        addChoice(u"returnActiveButton"_s, u"Return to Active stock"_s, u"Active"_s);
        addChoice(u"returnDamagedButton"_s, u"Return to Damaged stock"_s, u"Damaged"_s);
    }
    auto *cancel = new QPushButton(u"Cancel"_s);
    cancel->setObjectName(u"cancelButton"_s);
    cancel->setStyleSheet(u"QPushButton { color: #6b7785; }"_s);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(cancel);
    dialog->open();
}

void AssetRegistryScreen::openFormOn(const std::optional<AssetModel> &asset)
{
    if (m_form)
        return;
    QWidget *host = window();
    m_form = new AssetFormScreen(m_db, asset, host);
    m_form->setGeometry(host->rect());
    host->installEventFilter(this);
    connect(m_form, &AssetFormScreen::closed, this, [this, host](bool saved) {
        host->removeEventFilter(this);
        if (m_form)
            m_form->deleteLater();
        if (!saved)
            return;
        await(m_controller->fetchAssets(), [this] {
            if (m_loaded)
                applyFilters();
        }, [](const std::exception_ptr &) {}, this);
    });
    m_form->show();
    m_form->raise();
}

bool AssetRegistryScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_form && watched == m_form->parentWidget() && event->type() == QEvent::Resize)
        m_form->setGeometry(m_form->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void AssetRegistryScreen::merge()
{
    afterWrite(m_controller->mergeDuplicateAssets(), u"Inventory cleaned and duplicates merged!"_s);
}

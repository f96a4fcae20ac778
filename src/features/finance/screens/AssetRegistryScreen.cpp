/*
 * Shows the asset register as a paged table with a valuation band, filters, export and buttons on
 * each row. The controller holds the rows, the filter and the page; its changed signal runs
 * refresh(), which redraws the screen from that state. The filter bar has no effect until
 * applyFilters() sends it, from the load button, after a write or after a saved form. Status
 * changes and merging pass through afterWrite(), which reports the outcome and reloads. The add
 * and edit form is a child of the surrounding window, so this screen resizes it and deletes it by
 * hand.
 */
#include "features/finance/screens/AssetRegistryScreen.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "core/utils/WhileAlive.h"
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
constexpr auto kTagIcon = static_cast<IconFont::Icon>(0xf02b);
constexpr auto kWarningIcon = static_cast<IconFont::Icon>(0xf071);
constexpr auto kInventoryIcon = static_cast<IconFont::Icon>(0xf187);

QString money(double value)
{
    return u"Rs "_s + MoneyText::thousands(value);
}

// A sold row shows what it fetched, or its purchase price when it fetched nothing.
double shownUnitPrice(const AssetModel &a)
{
    // A missing sale price reads as 0 here, so the dereference is reached only when a value is
    // present. Bought at 800 and sold at 650 gives 650; sold with no price, or at 0, gives 800.
    if (a.status == u"Sold")
        return a.salePrice.value_or(0.0) > 0 ? *a.salePrice : a.purchasePrice;
    return a.purchasePrice;
}
} // namespace

// Uses the shared database; the other constructor lets the caller supply one.
AssetRegistryScreen::AssetRegistryScreen(QWidget *parent) : AssetRegistryScreen(DatabaseHelper::instance(), parent) {}

// Builds the band, the list and the message bar from top to bottom, and asks for the assets last,
// when the widgets that refresh() touches all exist.
AssetRegistryScreen::AssetRegistryScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(u"assetRegistryScreen"_s);
    // A QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(StudentScreenStyle::pageStyle() + uR"(
QWidget#assetRegistryScreen { background: #ffffff; }
QFrame#valuationBand { background: #2d6a4f; border-radius: 12px; }
QPushButton#registerAssetButton { background: #ffffff; color: #2d6a4f; border: none; border-radius: 13px; padding: 3px 16px; min-height: 20px; font-weight: 700; }
QPushButton#registerAssetButton:hover { background: #e8f3ee; }
)"_s);
    // A child of this screen, so it is deleted along with it.
    m_controller = new AssetController(m_db, this);

    auto *column = new QVBoxLayout(this);
    // Slim sides: the actions column stays in view on the smallest window.
    column->setContentsMargins(6, 0, 6, 8);
    column->setSpacing(4);

    auto *band = new QFrame;
    band->setObjectName(u"valuationBand"_s);
    // Caption and figure on one line: a slim band leaves the list its rows
    // on a short window. The button moves below them rather than cut its caption.
    auto *bandLine = new BarFlowLayout(band);
    bandLine->setContentsMargins(20, 3, 8, 3);
    bandLine->setSpacing(14);
    auto *caption = new QLabel(u"TOTAL ACTIVE ASSET VALUATION"_s);
    caption->setStyleSheet(u"QLabel { color: rgba(255,255,255,190); font-size: 11px; font-weight: 700; letter-spacing: 1px; }"_s);
    bandLine->addWidget(caption);
    m_valuation = new QLabel(money(0.0));
    m_valuation->setObjectName(u"valuationLabel"_s);
    m_valuation->setStyleSheet(u"QLabel { color: #ffffff; font-size: 20px; font-weight: 700; }"_s);
    bandLine->addWidget(m_valuation);
    bandLine->addStretch(1);
    // In the band rather than floating over the table, where it would hide
    // the last row's actions on a small window.
    m_register = new QPushButton(IconFont::icon(kPlusIcon, 14, kPrimary), u"Register New Asset"_s);
    m_register->setObjectName(u"registerAssetButton"_s);
    // No asset means the form opens blank, to register a new one.
    connect(m_register, &QPushButton::clicked, this, [this] { openFormOn(std::nullopt); });
    bandLine->addWidget(m_register);
    column->addWidget(band);

    m_list = new DataListComponent;
    QLineEdit *search = m_list->searchField();
    search->setObjectName(u"assetSearchField"_s);
    search->setPlaceholderText(u"Name/Plate..."_s);
    search->setToolTip(u"Search Asset"_s);
    search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    search->setMinimumWidth(160);
    // The choices wait for "LOAD DATA": nothing here is connected to a reload.
    m_category = m_list->addFilter(u"assetCategoryFilter"_s, u"Category"_s);
    // The visible text is also the filter value: applyFilters() sends currentText() as it stands,
    // so rewording a choice, here or in the status list below, changes what is asked of the
    // controller.
    DataListComponent::fillFilter(m_category, u"All"_s, {u"Vehicles"_s, u"Furniture"_s, u"Electronics"_s}, std::nullopt);
    m_status = m_list->addFilter(u"assetStatusFilter"_s, u"Status"_s);
    DataListComponent::fillFilter(m_status, u"All"_s, {u"Active"_s, u"Sold"_s, u"Damaged"_s, u"Void"_s}, std::nullopt);
    auto *load = new QPushButton(IconFont::icon(kSyncIcon, 13, Qt::white), u"LOAD DATA"_s);
    load->setObjectName(u"loadDataButton"_s);
    load->setProperty("primary", true);
    // As tall as the fields beside it.
    StudentScreenStyle::slimButton(load);
    connect(load, &QPushButton::clicked, this, &AssetRegistryScreen::applyFilters);
    m_list->addBarWidget(load);
    auto *mergeButton = new QToolButton;
    mergeButton->setObjectName(u"mergeButton"_s);
    mergeButton->setIcon(IconFont::icon(kMergeIcon, 16, kPrimary));
    mergeButton->setToolTip(u"Merge Duplicates"_s);
    mergeButton->setAutoRaise(true);
    connect(mergeButton, &QToolButton::clicked, this, &AssetRegistryScreen::merge);
    m_list->addBarWidget(mergeButton);
    m_list->exportBar()->setObjectName(u"assetExport"_s);
    // A callback and not a ready list, so the rows come from the controller as it stands when an
    // export is made.
    m_list->setExportSource(u"Asset_Registry_Report"_s, AssetExportHelper::headers(), [this](bool all) {
        return all ? m_controller->allExportRows() : m_controller->filteredExportRows();
    });
    // Hidden until refresh() finds that data has been loaded.
    m_list->exportBar()->hide();

    QTableWidget *table = m_list->table();
    table->setObjectName(u"assetTable"_s);
    // The column numbers are repeated in the widths below, in the header labels and in
    // fillTable(); moving a column means changing all of them together.
    table->setColumnCount(8);
    table->setHorizontalHeaderLabels(
        {u"Name"_s, u"Category"_s, u"Qty"_s, u"Unit Price"_s, u"Total Value"_s, u"Condition"_s, u"Status"_s, u"Actions"_s});
    // Slim rows, so the smallest window shows a page of assets.
    table->verticalHeader()->setDefaultSectionSize(30);
    QHeaderView *header = table->horizontalHeader();
    // Without an index this sets the mode of the whole header, so it must come before the actions
    // column gets its own mode or it would overwrite it.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->resizeSection(1, 110);
    header->resizeSection(2, 56);
    header->resizeSection(3, 140);
    header->resizeSection(4, 140);
    header->resizeSection(5, 100);
    header->resizeSection(6, 100);
    header->setSectionResizeMode(7, QHeaderView::ResizeToContents);
    TableSizing::fitHeaders(header);
    TableSizing::stretchWithFloor(table, {0}, 180);
    // A scroll bar that came and went with the number of rows would change the width left for the
    // columns.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    m_list->emptyLabel()->setObjectName(u"noAssetsLabel"_s);
    // The inventory glyph over the prompt.
    m_prompt = u"<div>%1</div><div>Adjust filters and click 'LOAD DATA'</div>"_s.arg(
        IconFont::html(kInventoryIcon, 56, QColor(0xcf, 0xd6, 0xde)));
    m_list->setRowsPerPageChoices({15, 30, 50, 100}, u"Rows:"_s);
    // The page number and page size live in the controller. The list only reports what was
    // clicked, and refresh() hands the resulting range and page count back to it.
    connect(m_list, &DataListComponent::rowsPerPageChanged, m_controller, &AssetController::setRowsPerPage);
    connect(m_list, &DataListComponent::previousPageRequested, m_controller,
            [this] { m_controller->setPage(m_controller->page() - 1); });
    connect(m_list, &DataListComponent::nextPageRequested, m_controller,
            [this] { m_controller->setPage(m_controller->page() + 1); });
    column->addWidget(m_list, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    // Both connections are made before the first fetch starts, so its outcome cannot be missed.
    connect(m_controller, &AssetController::changed, this, &AssetRegistryScreen::refresh);
    connect(m_controller, &AssetController::loadFailed, this,
            [this](const QString &message) { m_messages->showError(u"Could not load the assets: "_s + message); });
    m_controller->fetchAssets();
}

// The form belongs to the window it covers; it must not outlive the tab that
// listens for its closing.
AssetRegistryScreen::~AssetRegistryScreen()
{
    // Deleting this screen would not reach the form, which is not its child. With no form open the
    // pointer is null and the delete does nothing.
    delete m_form;
}

// Redraws everything from the controller and keeps no state of its own, so it can run at any time
// and as often as needed.
void AssetRegistryScreen::refresh()
{
    const bool loaded = m_controller->isFiltered();
    // Nothing is summed until the user loads the data.
    m_valuation->setText(money(loaded ? m_controller->totalActiveValue() : 0.0));
    m_list->exportBar()->setVisible(loaded);
    m_list->setPagerVisible(loaded);
    // One label serves two cases: a search that found nothing, and a screen where no search has
    // been made yet.
    m_list->emptyLabel()->setText(loaded ? u"No assets found."_s : m_prompt);
    // Counts all the matches, while fillTable() draws only the rows of the current page.
    const int total = int(m_controller->filteredAssets().size());
    // Loading is tested first, so the empty text does not show while an answer is still on its
    // way.
    if (m_controller->isLoading())
        m_list->setState(DataListComponent::State::Loading);
    else
        m_list->setState(loaded && total > 0 ? DataListComponent::State::Rows : DataListComponent::State::Empty);
    m_list->setPaging(m_controller->pageFirstRow(), m_controller->pageLastRow(), total, m_controller->page(),
                      m_controller->pageCount(), m_controller->hasPrevious(), m_controller->hasNext());
    // Runs in the empty and loading states too, which clears rows left from the previous result.
    fillTable();
}

// Reads the bar as it stands now. Since afterWrite() calls this too, a choice changed but not yet
// loaded comes into force with the next write, and merging before the first load also runs a
// search.
void AssetRegistryScreen::applyFilters()
{
    AssetController::Filter filter;
    filter.search = m_list->searchField()->text();
    filter.category = m_category->currentText();
    filter.status = m_status->currentText();
    // The failure may arrive after the user has left the screen, so the handler is tied to its
    // lifetime.
    onUi(m_controller->showFiltered(filter)).onFailed(whileAlive(this, [this](const std::exception &e) {
        m_messages->showError(QString::fromUtf8(e.what()));
    }));
}

// Rebuilds the current page from nothing. The table takes ownership of the items and cell widgets
// handed to it, so none of them is deleted here.
void AssetRegistryScreen::fillTable()
{
    QTableWidget *table = m_list->table();
    const QList<AssetModel> rows = m_controller->pageAssets();
    table->clearContents();
    table->setRowCount(int(rows.size()));
    QFont semiBold = table->font();
    semiBold.setWeight(QFont::DemiBold);
    for (int r = 0; r < rows.size(); ++r) {
        const AssetModel &a = rows.at(r);
        auto *name = new QTableWidgetItem(a.name);
        name->setFont(semiBold);
        table->setItem(r, 0, name);
        table->setItem(r, 1, new QTableWidgetItem(a.category));
        table->setItem(r, 2, new QTableWidgetItem(QString::number(a.quantity)));

        const bool sold = a.status == u"Sold";
        // Both the price and the total column use this one figure, so they agree. 4 units bought
        // at 800 and sold at 650 show 650 and 2600; sold without a price they show 800 and 3200.
        const double unit = shownUnitPrice(a);
        auto *priceCell = new QWidget;
        auto *priceColumn = new QVBoxLayout(priceCell);
        priceColumn->setContentsMargins(3, 0, 3, 0);
        priceColumn->setSpacing(0);
        auto *price = new QLabel(money(unit));
        price->setObjectName(u"unitPriceLabel"_s);
        // A sold price and its caption share the one-line row's height.
        price->setStyleSheet(sold ? u"QLabel { color: #e65100; font-weight: 700; font-size: 12px; }"_s
                                  : u"QLabel { color: #000000; }"_s);
        priceColumn->addWidget(price);
        if (sold) {
            auto *soldCaption = new QLabel(u" (Sold Price)"_s);
            soldCaption->setObjectName(u"soldPriceCaption"_s);
            soldCaption->setStyleSheet(u"QLabel { color: #e65100; font-size: 9px; }"_s);
            priceColumn->addWidget(soldCaption);
        }
        table->setCellWidget(r, 3, priceCell);
        auto *totalItem = new QTableWidgetItem(money(unit * double(a.quantity)));
        totalItem->setFont(semiBold);
        totalItem->setForeground(QColor(0x45, 0x5A, 0x64));
        table->setItem(r, 4, totalItem);
        table->setItem(r, 5, new QTableWidgetItem(a.condition));

        // Green for Active and orange for Sold; Damaged, Void and any other status fall through to
        // red.
        const QColor badgeColour = a.status == u"Active" ? QColor(0x4C, 0xAF, 0x50)
            : sold                                       ? QColor(0xFF, 0x98, 0x00)
                                                         : QColor(0xF4, 0x43, 0x36);
        QColor badgeBack = badgeColour;
        // The background is the badge's own colour at a tenth of its opacity.
        badgeBack.setAlphaF(0.1f);
        auto *badgeCell = new QWidget;
        auto *badgeLine = new QHBoxLayout(badgeCell);
        badgeLine->setContentsMargins(3, 0, 3, 0);
        QLabel *badge = StudentScreenStyle::badge(a.status, badgeColour.name(), AppTheme::css(badgeBack));
        badge->setObjectName(u"statusBadge"_s);
        badgeLine->addWidget(badge, 0, Qt::AlignVCenter);
        badgeLine->addStretch();
        table->setCellWidget(r, 6, badgeCell);

        QList<QToolButton *> buttons;
        // A vehicle gets a single lock button with no click handler, so it cannot be edited, sold
        // or marked as damaged from this table.
        if (a.isVehicle()) {
            buttons << StudentScreenStyle::iconButton(u"vehicleLock"_s, IconFont::Icon::Lock, kGrey,
                                                      u"Vehicle management is restricted"_s);
        } else {
            QToolButton *edit = StudentScreenStyle::iconButton(u"editAssetButton"_s, IconFont::Icon::Pencil, kBlue, u"Edit"_s);
            // Sold and Damaged rows must be moved back through the revert dialog; other rows, Void
            // included, open the form.
            const bool settled = sold || a.status == u"Damaged";
            // The asset is captured by copy: rows is gone when this function returns, while the
            // click comes later.
            connect(edit, &QToolButton::clicked, this, [this, a, settled] {
                if (settled)
                    openRevertDialog(a);
                else
                    openFormOn(a);
            });
            buttons << edit;
            // An Active row ends up with edit, sell and damage, a Damaged row with edit and sell,
            // and a Sold or Void row with edit alone.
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
        // Object names repeat from row to row; the property says which asset a button acts on.
        for (QToolButton *b : buttons)
            b->setProperty("assetName", a.name);
        table->setCellWidget(r, 7, StudentScreenStyle::actionCell(buttons, 2, true));
    }
}

// The shared ending of each write started from this screen. Passing an empty successText, as the
// status changes do, makes success silent; a failure is always shown.
void AssetRegistryScreen::afterWrite(QFuture<void> write, const QString &successText)
{
    await(
        write,
        [this, successText] {
            // The reload is started and not waited for, so the success message can appear before
            // the new rows do.
            applyFilters();
            if (!successText.isEmpty())
                m_messages->showSuccess(successText);
        },
        [this](const std::exception_ptr &error) {
            // The list is reloaded after a failure too, so the user goes on from what is stored
            // and not from rows that may be out of date.
            m_messages->showError(errorText(error));
            applyFilters();
        },
        this);
}

// Returns at once; the write starts only if the dialog emits confirmed(), so cancelling changes
// nothing. The asset is the copy taken when its row was drawn.
void AssetRegistryScreen::openQuantityDialog(const AssetModel &asset, const QString &status)
{
    auto *dialog = new AssetQuantityDialog(asset, status, this);
    // open() does not block, so no caller remains to free the dialog; closing it does.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AssetQuantityDialog::confirmed, this, [this, asset, status](const AssetQuantityDialog::Values &v) {
        // The argument order differs from the order of fields in Values: the payment mode comes
        // before the units.
        afterWrite(m_controller->updateAssetStatusWithQuantity(asset, status, v.paymentMode, v.units, v.buyer,
                                                               v.unitPrice, v.reference));
    });
    dialog->open();
}

// Offers the statuses a settled row can go back to: Damaged to Active, Sold to Active or Damaged.
// Unlike openQuantityDialog() it asks for no number of units.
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
    // The reference capture is sound because addChoice is called only inside this function. The
    // click handler outlives it and therefore copies the dialog pointer, the asset and the target.
    const auto addChoice = [&](const QString &objectName, const QString &label, const QString &target) {
        auto *button = new QPushButton(label);
        button->setObjectName(objectName);
        connect(button, &QPushButton::clicked, this, [this, dialog, asset, target] {
            // Closing only schedules the deletion, so the button and the copies held by this
            // handler last until it has returned.
            dialog->accept();
            afterWrite(m_controller->changeAssetStatus(asset, target));
        });
        column->addWidget(button);
    };
    if (asset.status == u"Damaged") {
        addChoice(u"restoreActiveButton"_s, u"Restore to Active (Repaired)"_s, u"Active"_s);
    } else {
        // Taken for any status other than Damaged; fillTable() sends only Sold and Damaged rows
        // here.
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

// Covers the whole top-level window with the form, and follows its size through eventFilter()
// until the form closes.
void AssetRegistryScreen::openFormOn(const std::optional<AssetModel> &asset)
{
    // One form at a time. Nothing here resets m_form by hand, so opening another depends on the
    // pointer reading null once the old form has been deleted.
    if (m_form)
        return;
    QWidget *host = window();
    m_form = new AssetFormScreen(m_db, asset, host);
    m_form->setGeometry(host->rect());
    // The form is in no layout, so it would keep its first size if the window's resizes were not
    // watched.
    host->installEventFilter(this);
    connect(m_form, &AssetFormScreen::closed, this, [this, host](bool saved) {
        host->removeEventFilter(this);
        // The form is the sender of this signal, so it must not be destroyed before its own code
        // has finished; deleteLater() waits for the event loop.
        if (m_form)
            m_form->deleteLater();
        if (!saved)
            return;
        // A saved form calls for a fresh fetch. The filter is applied again only if the user had
        // already loaded data; otherwise the list keeps its prompt and nothing is summed.
        await(m_controller->fetchAssets(), [this] {
            if (m_controller->isFiltered())
                applyFilters();
        }, [](const std::exception_ptr &) {}, this);
    });
    // A child added to a window that is already visible stays hidden until shown, and raise() puts
    // it above its siblings.
    m_form->show();
    m_form->raise();
}

// Only watches the resize and consumes nothing: the base class returns false, so the window still
// handles the event itself.
bool AssetRegistryScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_form && watched == m_form->parentWidget() && event->type() == QEvent::Resize)
        m_form->setGeometry(m_form->parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// Runs at once, with no question asked, and passes neither the filter nor a row, so what is merged
// does not depend on what the table shows.
void AssetRegistryScreen::merge()
{
    afterWrite(m_controller->mergeDuplicateAssets(), u"Inventory cleaned and duplicates merged!"_s);
}

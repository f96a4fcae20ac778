/*
 * Shows a month's invoices with search, filters and paging, and starts bill runs. The widgets send
 * each choice straight to FeeBillingController, which holds the month, the filters and the page,
 * so this class keeps no copy of them. Each changed signal leads to refresh(), which rereads the
 * controller and calls fillTable() only when no load is running and there are rows. Bills start in
 * processBills(), directly or after a dialog for event fees, and the outcome comes back through
 * billRunFinished to the message bar.
 */
#include "features/finance/screens/FeeBillingScreen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/NepaliMonthPicker.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/FeeBillingController.h"
#include "features/finance/screens/EventFeePickerDialog.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kBoltIcon = static_cast<IconFont::Icon>(0xf0e7);
constexpr auto kRefreshIcon = static_cast<IconFont::Icon>(0xf021);

// Turns null into an empty string, so callers can pick their placeholder with a single isEmpty()
// test.
QString textOf(const QVariant &value)
{
    return value.isNull() ? QString() : value.toString();
}

// The comparison ignores case, but the badge shows the status as stored. "Paid" and "PAID" both
// turn green, "partial" turns blue, and any other text, even an empty one, keeps the orange set
// first. The stretch after the badge holds it at the left of the cell.
QWidget *statusChip(const QString &status)
{
    const QString lower = status.toLower();
    QString fg = u"#ef6c00"_s, bg = u"#fff3e0"_s;
    if (lower == u"partial"_s) {
        fg = u"#1976d2"_s;
        bg = u"#e3f2fd"_s;
    } else if (lower == u"paid"_s) {
        fg = u"#2e7d32"_s;
        bg = u"#e8f5e9"_s;
    }
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(6, 0, 6, 0);
    QLabel *chip = StudentScreenStyle::badge(status, fg, bg);
    chip->setObjectName(u"statusChip"_s);
    layout->addWidget(chip, 0, Qt::AlignVCenter);
    layout->addStretch();
    return cell;
}
} // namespace

FeeBillingScreen::FeeBillingScreen(QWidget *parent) : FeeBillingScreen(DatabaseHelper::instance(), parent) {}

FeeBillingScreen::FeeBillingScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    StudentScreenStyle::stylePage(this, u"feeBillingScreen"_s);
    m_controller = new FeeBillingController(m_db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(14);

    auto *header = new QHBoxLayout;
    QVBoxLayout *titles = StudentScreenStyle::pageHeading(u"Monthly Fee Generation"_s, QString());
    // pageHeading() hands back only a layout, so the subtitle is found by position. Its second
    // item has to stay a QLabel, because refresh() writes the month into it.
    m_subtitle = qobject_cast<QLabel *>(titles->itemAt(1)->widget());
    header->addLayout(titles, 1);
    auto *process = new QPushButton(IconFont::icon(kBoltIcon, 14, Qt::white), u"Process Bills"_s);
    process->setObjectName(u"processBillsButton"_s);
    process->setProperty("primary", true);
    connect(process, &QPushButton::clicked, this, &FeeBillingScreen::processBills);
    header->addWidget(process);
    column->addLayout(header);

    m_list = new DataListComponent;
    m_search = m_list->searchField();
    m_search->setObjectName(u"invoiceSearchField"_s);
    m_search->setPlaceholderText(u"Search name or roll..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, m_controller, &FeeBillingController::setSearch);
    m_monthButton = new QPushButton(IconFont::icon(IconFont::Icon::Calendar, 14, kPrimary), QString());
    m_monthButton->setObjectName(u"monthButton"_s);
    // As tall as the fields beside it, not a raised action button.
    StudentScreenStyle::slimButton(m_monthButton);
    connect(m_monthButton, &QPushButton::clicked, this, &FeeBillingScreen::pickMonth);
    m_list->addBarWidget(m_monthButton);
    // Each combo is handed a plain callable, not a member-function pointer:
    // GCC 12's vptr check miscompiles `(m_controller->*setter)(...)`.
    const auto addCombo = [&](const QString &name, const QString &label, auto setFilter) {
        QComboBox *combo = m_list->addFilter(name);
        combo->setMinimumWidth(112);
        combo->addItem(u"All "_s + label);
        // activated fires only for a choice made by the user, so refresh() can refill and reselect
        // the boxes without setting a filter again. Index 0 is the All entry and sends nullopt;
        // index 2 sends the text of the third entry. The inner lambda copies combo and setFilter
        // because it outlives addCombo.
        connect(combo, &QComboBox::activated, this, [combo, setFilter](int index) {
            setFilter(index <= 0 ? std::nullopt : std::optional<QString>(combo->itemText(index)));
        });
        return combo;
    };
    FeeBillingController *controller = m_controller;
    m_grade = addCombo(u"gradeFilter"_s, u"Grade"_s,
                       [controller](const std::optional<QString> &v) { controller->setGradeFilter(v); });
    m_section = addCombo(u"sectionFilter"_s, u"Section"_s,
                         [controller](const std::optional<QString> &v) { controller->setSectionFilter(v); });
    m_feeType = addCombo(u"feeTypeFilter"_s, u"Fee Type"_s,
                         [controller](const std::optional<QString> &v) { controller->setFeeTypeFilter(v); });
    QToolButton *refreshButton = StudentScreenStyle::iconButton(u"refreshButton"_s, kRefreshIcon, kPrimary, u"Refresh"_s);
    connect(refreshButton, &QToolButton::clicked, m_controller, &FeeBillingController::fetchInvoices);
    m_list->addBarWidget(refreshButton);
    // The billing page has no table export.
    m_list->exportBar()->hide();
    m_list->emptyLabel()->setText(u"No records found. Click 'Process Bills' to generate invoices."_s);

    QTableWidget *table = m_list->table();
    table->setObjectName(u"invoiceTable"_s);
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels({u"Roll"_s, u"Student Name"_s, u"Class"_s, u"Fee Type"_s, u"Status"_s, u"Amount Due"_s});
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Comes after the resize mode for all columns, which would otherwise overwrite the special
    // treatment of the name column.
    TableSizing::stretchWithFloor(table, {1}, 180);
    m_list->setRowsPerPageChoices({15, 30, 50}, u"Rows:"_s);
    connect(m_list, &DataListComponent::rowsPerPageChanged, m_controller, &FeeBillingController::setRowsPerPage);
    connect(m_list, &DataListComponent::previousPageRequested, m_controller, &FeeBillingController::previousPage);
    connect(m_list, &DataListComponent::nextPageRequested, m_controller, &FeeBillingController::nextPage);
    column->addWidget(m_list, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    // These connections come before initialise(), so a signal sent during that call already finds
    // its handler.
    connect(m_controller, &FeeBillingController::changed, this, &FeeBillingScreen::refresh);
    connect(m_controller, &FeeBillingController::billRunFinished, this, [this](bool ok, const QString &message) {
        if (ok)
            m_messages->showSuccess(message);
        else
            m_messages->showError(message);
    });
    connect(m_controller, &FeeBillingController::loadFailed, this,
            [this](const QString &message) { m_messages->showError(u"Could not load the invoices: "_s + message); });
    // Puts the month into the subtitle and the still blank button before the controller starts its
    // work.
    refresh();
    m_controller->initialise();
}

// Safe to repeat at any time, since each widget is set from the controller's present state and
// nothing is carried over from the last call.
void FeeBillingScreen::refresh()
{
    const QString month = m_controller->monthDisplay();
    m_subtitle->setText(u"Process and review student invoices for "_s + month);
    m_monthButton->setText(month);
    // The current filter is passed along so that the box shows it again after the refill. The All
    // entry has to stay first, because addCombo reads index 0 as no filter.
    DataListComponent::fillFilter(m_grade, u"All Grade"_s, m_controller->grades(), m_controller->gradeFilter());
    DataListComponent::fillFilter(m_section, u"All Section"_s, m_controller->sections(), m_controller->sectionFilter());
    DataListComponent::fillFilter(m_feeType, u"All Fee Type"_s, m_controller->feeTypeNames(), m_controller->feeTypeFilter());

    // The page index starts at 0, so going back is allowed from index 1 on; whether a next page
    // exists is the controller's answer.
    m_list->setPaging(m_controller->firstRow(), m_controller->lastRow(), m_controller->totalRows(),
                      m_controller->pageIndex(), 0, m_controller->pageIndex() > 0, m_controller->hasNextPage());
    m_list->setRowsPerPage(m_controller->rowsPerPage());
    // Both early returns leave the table's old rows in place and change only the list's state. The
    // month, filters and paging above are already up to date by then.
    if (m_controller->isLoading()) {
        m_list->setState(DataListComponent::State::Loading);
        return;
    }
    if (m_controller->totalRows() == 0) {
        m_list->setState(DataListComponent::State::Empty);
        return;
    }
    fillTable();
    m_list->setState(DataListComponent::State::Rows);
}

void FeeBillingScreen::fillTable()
{
    QTableWidget *table = m_list->table();
    // The local list keeps the row references valid for the whole loop.
    const QList<QVariantMap> rows = m_controller->visibleRows();
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &row = rows.at(r);
        const QString roll = textOf(row.value(u"roll_no"_s));
        table->setItem(r, 0, new QTableWidgetItem(roll.isEmpty() ? u"-"_s : roll));
        const QString name = textOf(row.value(u"student_name"_s));
        auto *nameItem = new QTableWidgetItem(name.isEmpty() ? u"N/A"_s : name);
        QFont bold = nameItem->font();
        bold.setBold(true);
        nameItem->setFont(bold);
        table->setItem(r, 1, nameItem);
        // The class cell falls back to "-" only when both parts are empty; grade 5 and section B
        // give "5 - B".
        const QString grade = textOf(row.value(u"student_grade"_s));
        const QString section = textOf(row.value(u"student_section"_s));
        // Admission bills are stored without a class.
        table->setItem(r, 2, new QTableWidgetItem(grade.isEmpty() && section.isEmpty() ? u"-"_s
                                                                                          : grade + u" - "_s + section));
        table->setItem(r, 3, new QTableWidgetItem(textOf(row.value(u"fee_name"_s))));
        table->setCellWidget(r, 4, statusChip(textOf(row.value(u"status"_s))));
        auto *amount = new QTableWidgetItem(u"Npr. "_s + MoneyText::shortest(row.value(u"amount_due"_s).toDouble()));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(r, 5, amount);
    }
}

// Without event fees the run starts at once with an empty list. Otherwise the method returns as
// soon as the dialog is shown, and the run waits for the accepted signal; cancelling starts
// nothing.
void FeeBillingScreen::processBills()
{
    const QList<QVariantMap> events = m_controller->eventFees();
    if (events.isEmpty()) {
        m_controller->generateBills({});
        return;
    }
    // Closing a QDialog counts as a rejection, so a picker left open from an earlier click goes
    // away without starting a run, and only the new one remains.
    if (m_eventDialog)
        m_eventDialog->close();
    m_eventDialog = new EventFeePickerDialog(events, this);
    m_eventDialog->setAttribute(Qt::WA_DeleteOnClose);
    // The handler captures the dialog it belongs to instead of reading the member later, which may
    // point to a newer dialog by then. The selection is read at acceptance, before the
    // self-deleting dialog is gone.
    connect(m_eventDialog, &QDialog::accepted, this, [this, dialog = m_eventDialog] {
        if (dialog)
            m_controller->generateBills(dialog->selectedIds());
    });
    m_eventDialog->show();
}

void FeeBillingScreen::pickMonth()
{
    // A picker closed without a choice gives no value, and the controller keeps its month.
    if (const auto month = NepaliMonthPicker::pick(this, m_controller->selectedMonth()))
        m_controller->setSelectedMonth(*month);
}

// The dialog deletes itself on close, so callers must not keep this pointer beyond that.
EventFeePickerDialog *FeeBillingScreen::eventDialog() const
{
    return m_eventDialog;
}

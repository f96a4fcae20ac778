/*
 * Shows one staff member's salary statement, drawn from the state of a shared controller. A choice
 * in the name box, by click or by typing, sets m_selected and calls reload(), which asks the
 * controller for the rows. The controller's changed signal then leads to redraw(), which picks a
 * placeholder, the busy page or the table. Figures, table and export are filled from the same rows
 * in one pass, so they agree. m_listedIds ties positions in the name box to staff ids and must
 * change together with the box's items.
 */
#include "features/finance/screens/StaffStatementView.h"

#include <QComboBox>
#include <QCompleter>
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
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/DataExportComponent.h"
#include "component/NepaliDatePicker.h"
#include "core/theme/AppTheme.h"
#include "core/theme/IconFont.h"
#include "core/utils/FileNames.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/utils/StaffIndLedgerExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kArrowIcon = static_cast<IconFont::Icon>(0xf061);
constexpr auto kRefreshIcon = static_cast<IconFont::Icon>(0xf021);
constexpr auto kPersonSearchIcon = static_cast<IconFont::Icon>(0xf234);
const QColor kMuted(0x6b, 0x77, 0x85);

// A click in the chooser's text box lists every name (filtered by what is
// typed); the completer's list leaves the typing in the box.
class OpenOnClick : public QObject {
public:
    // The combo box is the parent, so the filter lives as long as the box it points to.
    OpenOnClick(QComboBox *choice) : QObject(choice), m_choice(choice) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && m_choice->isEnabled()) {
            QCompleter *completer = m_choice->completer();
            // The prefix is the text as it stands: an empty box matches every name, while "ra"
            // leaves the names with "ra" anywhere in them, as buildUi() sets the completer to
            // match inside a name.
            completer->setCompletionPrefix(m_choice->lineEdit()->text());
            completer->complete();
        }
        // The click is passed on, since the line edit still needs it for its cursor and selection.
        return false;
    }

private:
    QComboBox *m_choice;
};

// Adds a caption over an empty value to the line and returns just the value label, which redraw()
// fills later. The colour goes into a style sheet, so it must be written as one, such as #2E7D32.
QLabel *figure(QHBoxLayout *line, const QString &caption, const QString &objectName, const QString &color)
{
    auto *box = new QVBoxLayout;
    box->setSpacing(2);
    auto *label = new QLabel(caption);
    label->setStyleSheet(u"color: #9e9e9e; font-size: 11px;"_s);
    box->addWidget(label);
    auto *value = new QLabel;
    value->setObjectName(objectName);
    value->setStyleSheet(u"font-weight: 700; font-size: 15px; color: %1;"_s.arg(color));
    box->addWidget(value);
    line->addLayout(box);
    return value;
}

// Grey text in the middle of the result area, under an icon when given one.
QWidget *placeholder(const QString &objectName, const QString &text, bool withIcon)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    // Equal stretches above and below keep the text in the middle at whatever height the stack
    // gives the page.
    layout->addStretch();
    if (withIcon) {
        auto *icon = new QLabel;
        icon->setPixmap(IconFont::pixmap(IconFont::Icon::Money, 44, QColor(0xc3, 0xc9, 0xd1)));
        icon->setAlignment(Qt::AlignCenter);
        layout->addWidget(icon);
    }
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(u"color: #9e9e9e;"_s);
    layout->addWidget(label);
    layout->addStretch();
    return box;
}
} // namespace

// m_to is copied from m_from, which works because m_from is declared first in the class; both then
// come from one reading of the clock. The body moves FROM to the first of the month and rebuilds
// TO from its year, month and day. On 2081-05-17 the period starts as 2081-05-01 to 2081-05-17.
StaffStatementView::StaffStatementView(StaffLedgerController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_from(NepaliDateTime::now()), m_to(m_from)
{
    setObjectName(u"staffStatementView"_s);
    m_from = NepaliDateTime(m_from.year(), m_from.month(), 1);
    m_to = NepaliDateTime(m_to.year(), m_to.month(), m_to.day());
    buildUi();
    // The name box is brought up to date before the redraw. The signal also arrives for changes
    // that leave the staff alone, which fillStaffChoice() detects and skips.
    connect(m_controller, &StaffLedgerController::changed, this, [this] {
        fillStaffChoice();
        redraw();
    });
    // Drawn once by hand, so the page shows whatever the controller holds now, without waiting for
    // its next signal.
    fillStaffChoice();
    redraw();
}

void StaffStatementView::buildUi()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(12);

    // Four figures beside the title would push a narrow window sideways.
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    auto *titles = StudentScreenStyle::pageHeading(u"Individual Staff Ledger"_s, QString());
    // The subtitle is taken out of the heading layout by position: the second item must stay a
    // QLabel, or the cast gives null and the next line has nothing to name.
    m_subtitle = qobject_cast<QLabel *>(titles->itemAt(1)->widget());
    m_subtitle->setObjectName(u"statementSubtitle"_s);
    header->addLayout(titles);
    m_figures = new QWidget;
    auto *figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(24);
    m_earnings = figure(figures, u"Total Earnings"_s, u"totalEarnings"_s, u"#2E7D32"_s);
    // Absence cuts apart from money handed over, so the figures add up to the balance.
    m_deducted = figure(figures, u"Total Deducted"_s, u"totalDeducted"_s, u"#C62828"_s);
    m_paid = figure(figures, u"Total Paid"_s, u"totalPaid"_s, u"#EF6C00"_s);
    m_net = figure(figures, u"Net Balance"_s, u"netBalance"_s, AppTheme::primary().name());
    figures->addStretch(1);
    header->addWidget(m_figures);
    column->addLayout(header);

    auto *barCard = new QFrame;
    barCard->setObjectName(u"card"_s);
    auto *bar = new BarFlowLayout(barCard);
    bar->setContentsMargins(14, 10, 14, 10);
    bar->setSpacing(10);
    auto *choice = new QWidget;
    auto *choiceLine = new QHBoxLayout(choice);
    choiceLine->setContentsMargins(0, 0, 0, 0);
    auto *personIcon = new QLabel;
    personIcon->setPixmap(IconFont::pixmap(kPersonSearchIcon, 16, kMuted));
    choiceLine->addWidget(personIcon);
    m_staff = new QComboBox;
    m_staff->setObjectName(u"statementStaffChoice"_s);
    m_staff->setEditable(true);
    // Enter on an unknown name must not add an item, as the box would then have more entries than
    // m_listedIds.
    m_staff->setInsertPolicy(QComboBox::NoInsert);
    m_staff->lineEdit()->setPlaceholderText(u"Search Staff Name..."_s);
    // setEditable() has created the line edit and this completer, so it has to come first. The
    // popup replaces the combo box's inline completion, which would write the rest of a name into
    // the text being typed.
    m_staff->completer()->setCompletionMode(QCompleter::PopupCompletion);
    m_staff->completer()->setFilterMode(Qt::MatchContains);
    m_staff->setMinimumWidth(240);
    // Clicks in the text area go to the line edit, not to the combo box, so the filter is
    // installed there.
    m_staff->lineEdit()->installEventFilter(new OpenOnClick(m_staff));
    choiceLine->addWidget(m_staff, 1);
    bar->addWidget(choice, 1);
    auto *range = new QWidget;
    range->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto *rangeLine = new QHBoxLayout(range);
    rangeLine->setContentsMargins(0, 0, 0, 0);
    rangeLine->setSpacing(8);
    auto dateBox = [rangeLine](const QString &name, const QString &caption) {
        auto *captionLabel = new QLabel(caption);
        captionLabel->setProperty("muted", true);
        rangeLine->addWidget(captionLabel);
        auto *button = new QPushButton;
        button->setObjectName(name);
        button->setMinimumWidth(110);
        button->setProperty("compact", true);
        rangeLine->addWidget(button);
        return button;
    };
    m_fromButton = dateBox(u"statementFromButton"_s, u"FROM"_s);
    auto *arrow = new QLabel;
    arrow->setPixmap(IconFont::pixmap(kArrowIcon, 13, kMuted));
    rangeLine->addWidget(arrow);
    m_toButton = dateBox(u"statementToButton"_s, u"TO"_s);
    bar->addWidget(range);
    // Starts empty and hidden; redraw() gives it a name, headers and lines, and shows it once
    // there are rows.
    m_export = new DataExportComponent(QString(), {}, {}, {});
    m_export->setObjectName(u"statementExport"_s);
    m_export->hide();
    bar->addWidget(m_export);
    auto *refresh = new QToolButton;
    refresh->setObjectName(u"refreshLedgerButton"_s);
    refresh->setIcon(IconFont::icon(kRefreshIcon, 15, AppTheme::primary()));
    refresh->setToolTip(u"Refresh Ledger"_s);
    bar->addWidget(refresh);
    column->addWidget(barCard);

    m_result = new QStackedWidget;
    m_result->setObjectName(u"statementResultArea"_s);
    m_placeholder = placeholder(u"noStaffPlaceholder"_s, u"Select a staff member to generate statement"_s, true);
    m_result->addWidget(m_placeholder);
    auto *busy = new QWidget;
    auto *busyLayout = new QVBoxLayout(busy);
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"statementLoading"_s);
    // A range of 0 to 0 makes the bar a moving busy sign without a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(220);
    spinner->setTextVisible(false);
    busyLayout->addStretch();
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    busyLayout->addStretch();
    // Has to stay the second page: redraw() shows it by index 1, while the other pages are reached
    // through their member pointers.
    m_result->addWidget(busy);
    m_empty = placeholder(u"noTransactionsPlaceholder"_s, u"No transactions found for this period"_s, false);
    m_result->addWidget(m_empty);
    m_table = new QTableWidget(0, 5);
    m_table->setObjectName(u"statementTable"_s);
    m_table->setHorizontalHeaderLabels(StaffIndLedgerExportHelper::headers());
    QFont bold = m_table->horizontalHeader()->font();
    bold.setBold(true);
    m_table->horizontalHeader()->setFont(bold);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(40);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setMinimumSectionSize(100);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Set after the call for the whole header, which would otherwise put this column back to
    // Interactive. Column 1 takes the width the fixed starting widths leave over.
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->setColumnWidth(0, 110);
    m_table->setColumnWidth(2, 130);
    m_table->setColumnWidth(3, 140);
    m_table->setColumnWidth(4, 150);
    m_result->addWidget(m_table);
    column->addWidget(m_result, 1);

    // activated comes from the user's choice and not from setCurrentIndex(), so refilling the box
    // does not start a fetch.
    connect(m_staff, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_listedIds.size())
            return;
        // The position gives an id and the id finds the member, so the order of the controller's
        // list does not matter here. m_selected keeps its own copy of the record.
        for (const StaffModel &staff : m_controller->allStaff()) {
            if (staff.id == m_listedIds.at(index))
                m_selected = staff;
        }
        reload();
    });
    // A typed name is a choice too, on Enter or from the completer's list.
    connect(m_staff->lineEdit(), &QLineEdit::returnPressed, this, [this] { chooseTyped(m_staff->lineEdit()->text()); });
    // The completer has a second activated signal that carries a model index, so the text version
    // must be named.
    connect(m_staff->completer(), qOverload<const QString &>(&QCompleter::activated), this,
            [this](const QString &name) { chooseTyped(name); });
    connect(m_fromButton, &QPushButton::clicked, this, [this] { pickDate(true); });
    connect(m_toButton, &QPushButton::clicked, this, [this] { pickDate(false); });
    connect(refresh, &QToolButton::clicked, this, &StaffStatementView::reload);
}

// Turns typed text into a member. A full name that matches apart from case and extra spaces wins;
// failing that, a part of a name counts if it fits one member alone. With Ann Lee, Joanna Lee and
// Bob Ray, "ann  lee" picks Ann Lee and "bob" picks Bob Ray, but "lee" fits two and changes
// nothing. Empty text changes nothing either.
void StaffStatementView::chooseTyped(const QString &typed)
{
    const QString name = typed.simplified();
    if (name.isEmpty())
        return;
    std::optional<StaffModel> exact;
    QList<StaffModel> containing;
    for (const StaffModel &staff : m_controller->allStaff()) {
        // simplified() also drops the stray space left when the first or last name is empty, so
        // one name alone can still match exactly.
        const QString full = (staff.firstName + u' ' + staff.lastName).simplified();
        if (full.compare(name, Qt::CaseInsensitive) == 0)
            exact = staff;
        else if (full.contains(name, Qt::CaseInsensitive))
            containing << staff;
    }
    if (!exact && containing.size() == 1)
        exact = containing.first();
    if (!exact)
        return;
    m_selected = exact;
    {
        // Puts the full name into the box in place of the part typed. The box's own signals are
        // held back, as the reload below is already the answer to this choice.
        const QSignalBlocker block(m_staff);
        m_staff->setCurrentIndex(static_cast<int>(m_listedIds.indexOf(exact->id)));
    }
    reload();
}

// Refills the name box when the staff ids or their order have changed. With the same ids it
// returns early, so a changed signal during typing does not wipe the text.
void StaffStatementView::fillStaffChoice()
{
    QList<QString> ids;
    for (const StaffModel &staff : m_controller->allStaff())
        ids << staff.id;
    if (ids == m_listedIds)
        return;
    // Clearing and filling moves the current index several times, and nobody should hear of those
    // steps.
    const QSignalBlocker block(m_staff);
    m_listedIds = ids;
    m_staff->clear();
    for (const StaffModel &staff : m_controller->allStaff())
        m_staff->addItem(staff.firstName + u' ' + staff.lastName);
    // Adding the first item to an empty combo box makes it current, so the index is set again at
    // the end: to the chosen member, or to -1 when nobody is chosen or the member has left the
    // list.
    m_staff->setCurrentIndex(m_selected ? static_cast<int>(ids.indexOf(m_selected->id)) : -1);
}

// Lets the user pick one end of the period, offered from 2070-01-01 to 2090-01-01; a picker that
// returns nothing leaves both dates as they were.
void StaffStatementView::pickDate(bool from)
{
    const auto picked = NepaliDatePicker::pick(this, from ? m_from : m_to, NepaliDateTime(2070, 1, 1),
                                               NepaliDateTime(2090, 1, 1));
    if (!picked)
        return;
    (from ? m_from : m_to) = NepaliDateTime(picked->year(), picked->month(), picked->day());
    // Redrawn first so the button shows the new date at once, and also when nobody is selected, as
    // reload() then does nothing.
    redraw();
    reload();
}

// Hands the request to the controller and does not draw; the new rows reach the page through the
// changed signal.
void StaffStatementView::reload()
{
    if (m_selected)
        m_controller->fetchStaffStatement(*m_selected, m_from, m_to);
}

// Brings the page in line with the controller. The cases are tried in order: no member, loading,
// no rows, rows. The first that fits picks the result page and returns, so a later case can rely
// on a member being selected.
void StaffStatementView::redraw()
{
    m_fromButton->setText(m_from.format(u"y-MM-dd"_s));
    m_toButton->setText(m_to.format(u"y-MM-dd"_s));
    const bool loading = m_controller->isStatementLoading();
    if (!m_selected) {
        m_subtitle->setText(u"Select a staff member to view transaction history"_s);
        m_figures->hide();
        m_export->hide();
        m_result->setCurrentWidget(m_placeholder);
        return;
    }
    m_subtitle->setText(u"Statement for period: %1 to %2"_s.arg(m_from.format(u"y-MM-dd"_s), m_to.format(u"y-MM-dd"_s)));
    const QList<StaffStatementRow> &rows = m_controller->statementRows();
    // Computed from the rows about to be shown and not kept, so the figures cannot drift from the
    // table.
    const StaffStatementTotals totals = StaffLedgerController::statementTotals(rows);
    m_earnings->setText(u"Rs "_s + StaffIndLedgerExportHelper::amount(totals.earned.toDouble()));
    m_deducted->setText(u"Rs "_s + StaffIndLedgerExportHelper::amount(totals.deducted.toDouble()));
    m_paid->setText(u"Rs "_s + StaffIndLedgerExportHelper::amount(totals.paid.toDouble()));
    m_net->setText(u"Rs "_s + StaffIndLedgerExportHelper::balance(totals.net.toDouble()));
    // Hidden during a load, like the table, so that figures are not read as the answer to a
    // request still running.
    m_figures->setVisible(!loading);

    // The same lines feed the export and the table, so a saved ledger reads like the screen.
    const QList<QStringList> lines = StaffIndLedgerExportHelper::mapLedgerData(rows);
    m_export->setVisible(!rows.isEmpty());
    // The first name comes from the record: made safe before it names a file.
    m_export->setData(u"Ledger_"_s + FileNames::safePart(m_selected->firstName) + u'_' + m_from.format(u"yyyy_MM"_s),
                      StaffIndLedgerExportHelper::headers(), lines, lines);
    if (loading) {
        m_result->setCurrentIndex(1);
        return;
    }
    if (rows.isEmpty()) {
        m_result->setCurrentWidget(m_empty);
        return;
    }
    // Dropping to 0 first removes the old items with their fonts and colours before the new rows
    // are made.
    m_table->setRowCount(0);
    m_table->setRowCount(static_cast<int>(lines.size()));
    // Line r and row r must describe the same entry: the text comes from the line, the booked flag
    // from the row.
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList &line = lines.at(r);
        for (int c = 0; c < line.size(); ++c) {
            auto *item = new QTableWidgetItem(line.at(c));
            // Worked out from the attendance, not yet in the books.
            if (!rows.at(r).booked && c < 4) {
                // font() returns a copy, so the change takes effect through setFont().
                QFont font = item->font();
                font.setItalic(true);
                item->setFont(font);
            }
            if (c == 2)
                item->setForeground(QColor(0xC6, 0x28, 0x28));
            else if (c == 3)
                item->setForeground(QColor(0x2E, 0x7D, 0x32));
            else if (c == 4) {
                // The balance column stays out of the italics above and is bold on booked and
                // unbooked rows alike. Its colour follows the end of the text: Cr is green,
                // anything else red.
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setForeground(line.at(c).endsWith(u"Cr"_s) ? QColor(0x38, 0x8E, 0x3C) : QColor(0xD3, 0x2F, 0x2F));
            }
            m_table->setItem(r, c, item);
        }
    }
    // Shown last, once the rows are in place.
    m_result->setCurrentWidget(m_table);
}

/*
 * Lists students with their due balances, opens one student's fee book in a dialog, and saves fee
 * statements as PDF. setInputs() takes the filters and starts loadPage(), which reads one window
 * of rows in the background and hands the answer to render(). Ticks are kept by m_ticks, apart
 * from the rows on screen, so they last across pages until the filters change. exportStatements()
 * serves the dialog's single student and the ticked students alike. A generation number keeps a
 * late answer from replacing a newer one.
 */
#include "features/finance/screens/tabs/FeeBookTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/IconActionDelegate.h"
#include "component/RowWindowModel.h"
#include "component/TableSizing.h"
#include "component/WindowedList.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/TickedRows.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/NepaliDateTime.h"
#include "core/utils/FileNames.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/StudentLedgerRepository.h"
#include "features/finance/screens/FeePdfSaving.h"
#include "features/finance/screens/tabs/ReceiptTableParts.h"
#include "features/finance/utils/FeeBookPdfService.h"
#include "features/finance/utils/FeeDates.h"

using namespace Qt::StringLiterals;

constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);
namespace Parts = ReceiptTableParts;

namespace {
constexpr auto kLeftIcon = static_cast<IconFont::Icon>(0xf053);
// Used for the row height and for the minimum table height, so the two stay in step: 8 rows of 38
// pixels take 304.
constexpr int kRowHeight = 38;
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kBlue(0x0D, 0x47, 0xA1);
const QColor kTint(0xE3, 0xF2, 0xFD);

// A column missing from the row gives an invalid QVariant, which counts as null too, so a misspelt
// key reads as empty text or 0 and raises no error.
QString str(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The order must match the header titles given to the model in the constructor, as these values
// index the columns in the table, the delegate and directoryCell().
enum Column { Tick, Roll, Name, Class, Balance, Action, ColumnCount };

QString fullName(const QVariantMap &row)
{
    return (str(row.value(u"first_name"_s)) + u" "_s + str(row.value(u"last_name"_s))).toUpper();
}

// Answers the table's question for one cell and one role, so it runs several times per cell and
// works from the row alone. The tick and action columns get no text here; the action icon is drawn
// by its delegate.
QVariant directoryCell(const QVariantMap &row, int column, int role)
{
    const double balance = num(row.value(u"current_balance"_s));
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Roll:
            return str(row.value(u"roll_no"_s)).isEmpty() ? u"-"_s : str(row.value(u"roll_no"_s));
        case Name:
            return fullName(row);
        case Class:
            return str(row.value(u"grade"_s)) + u"-"_s + str(row.value(u"section"_s));
        case Balance:
            return u"Rs. "_s + MoneyText::fixed(balance, 1);
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((column == Balance ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Money owed is red. A balance of 0 or below is green, so a student who has paid ahead
        // counts as settled.
        return column == Balance ? QVariant(balance > 0 ? kRed : kGreen) : QVariant();
    case Qt::FontRole:
        return RowWindowModel::boldFont(column == Name || column == Balance);
    default:
        return {};
    }
}
} // namespace

// Wires the parts so that a user action ends in loadPage() or m_ticks, and their results come back
// through render(). Nothing is listed until setInputs() is called; just the school header is read
// from here.
FeeBookTab::FeeBookTab(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(u"feeBookTab"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    m_model = new RowWindowModel(
        {QString(), u"ROLL"_s, u"STUDENT NAME"_s, u"CLASS"_s, u"DUE BALANCE"_s, u"ACTION"_s},
        [](const QVariantMap &row, int column, int role) { return directoryCell(row, column, role); }, this);
    m_model->setHeaderAlignment(Balance, Qt::AlignRight);
    m_model->setTickTint(kTint);
    m_ticks = new WindowedList(db, m_model, this);
    m_list = new DataListComponent(m_model);
    column->addWidget(m_list, 1);
    // The centre's bar searches; the directory's own actions sit below it.
    m_list->setBarVisible(false);
    m_list->emptyLabel()->setText(u"No students found."_s);
    // The choice 0 stands for "All": render() and tickShown() treat a page size of 0 as the whole
    // list.
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Show records:"_s);
    m_list->setFooterFormats(u"%1-%2 of %3"_s, QString());
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_pageSize = rows;
        // The old page index means other rows under the new size. Index 2 starts at row 31 with 15
        // a page but at row 101 with 50, so the list goes back to the start.
        m_page = 0;
        loadPage(false);
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = qMax(0, m_page - 1);
        loadPage(false);
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        // No upper limit is checked here; loadPage() takes over the page index the load reports
        // back.
        ++m_page;
        loadPage(false);
    });

    m_table = m_list->view();
    m_table->setObjectName(u"directoryTable"_s);
    Parts::styleTable(m_table);
    // One line a row, slimmer than the centre's two-line rows, and a page of
    // them before the page scrolls to the pager: a short window shows a page
    // of a real class.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    TableSizing::keepRowsInView(m_table, 8, kRowHeight);
    auto *header = m_table->horizontalHeader();
    header->resizeSection(Tick, 44);
    header->resizeSection(Roll, 70);
    header->resizeSection(Class, 100);
    header->resizeSection(Balance, 130);
    header->resizeSection(Action, 80);
    TableSizing::fitHeaders(header);
    // The name column takes the spare width but does not shrink below 160.
    TableSizing::stretchWithFloor(m_table, {Name}, 160);
    auto *open = new IconActionDelegate({{IconFont::Icon::Receipt, kBlue, u"Fee book"_s}}, m_table);
    m_table->setItemDelegateForColumn(Action, open);
    connect(open, &IconActionDelegate::triggered, this, [this](int, const QModelIndex &index) {
        // rowAt() gives null for a row the model does not hold, and the click then does nothing.
        if (const QVariantMap *row = m_model->rowAt(index.row()))
            showPassbook(*row);
    });
    connect(m_model, &RowWindowModel::tickClicked, m_ticks, [this](const QString &id, bool on) { m_ticks->tick({id}, on); });
    // A change in the ticks redraws the count, the export button and the heading box before
    // selectionShown is sent, so a listener finds them up to date.
    connect(m_ticks, &WindowedList::counted, this, [this] {
        render();
        emit selectionShown();
    });
    m_all = Parts::headerCheckBox(m_table, u"selectAllBox"_s);
    // clicked is sent for the user's click and not for setChecked(), so render() can set the box
    // without ticking rows.
    connect(m_all, &QCheckBox::clicked, this, &FeeBookTab::tickShown);
    auto *actions = new QHBoxLayout;
    m_selected = new QLabel;
    m_selected->setObjectName(u"selectedCount"_s);
    m_selected->setStyleSheet(u"font-weight: 600;"_s);
    actions->addWidget(m_selected);
    actions->addStretch(1);
    m_export = new QPushButton(u"EXPORT SELECTED"_s);
    m_export->setObjectName(u"exportSelectedButton"_s);
    m_export->setProperty("primary", true);
    // No student is passed, which tells exportStatements() to use the ticked ones. The button is
    // hidden while nothing is ticked.
    connect(m_export, &QPushButton::clicked, this, [this] {
        exportStatements(u"Bulk_Fee_Statement_"_s + FeeDates::bsDate(NepaliDateTime::now().toGregorianDate()),
                         std::nullopt, std::nullopt);
    });
    actions->addWidget(m_export);
    column->addLayout(actions);

    // The header is read once; an export before it arrives prints the defaults.
    await(
        m_db.run([](SqlConnection &c) { return AdvanceRepository(c, RecordConventions::kSchoolKey).getSchoolInfo(); }),
        [this](const std::optional<QVariantMap> &school) {
            // A school without a record becomes an empty map and takes the same path as one with
            // empty fields: the name falls back to the default, the other fields stay empty.
            const QVariantMap row = school.value_or(QVariantMap());
            auto text = [&](const QString &key) { return str(row.value(key)); };
            m_schoolHeader = QVariantMap{{u"name"_s, text(u"name"_s).isEmpty() ? u"Kolvane School"_s : text(u"name"_s)},
                                         {u"address"_s, text(u"address"_s)},
                                         {u"phone"_s, text(u"phone"_s)},
                                         {u"logo_path"_s, text(u"logo_path"_s)}};
        },
        [](const std::exception_ptr &error) {
            // A failed read is logged and nothing more, since statements can still be made;
            // m_schoolHeader stays as it was.
            qWarning().noquote() << u"School header failed: "_s + errorText(error);
        },
        this);
}

// Gives the Nepali name for a month stored in English letters. Two spellings of the first month
// are known, and both give the same name. An empty name or a dash gives a dash, and a name outside
// the table comes back unchanged, so nothing stored is hidden.
QString FeeBookTab::formatNepaliMonth(const QString &name)
{
    static const QHash<QString, QString> names{
        {u"Baishakh"_s, u"वैशाख"_s}, {u"Baisakh"_s, u"वैशाख"_s}, {u"Jestha"_s, u"जेठ"_s},
        {u"Ashadh"_s, u"असार"_s},    {u"Shrawan"_s, u"साउन"_s},  {u"Bhadra"_s, u"भदौ"_s},
        {u"Ashwin"_s, u"असोज"_s},    {u"Kartik"_s, u"कात्तिक"_s}, {u"Mangsir"_s, u"मंसिर"_s},
        {u"Poush"_s, u"पुस"_s},      {u"Magh"_s, u"माघ"_s},      {u"Falgun"_s, u"फागुन"_s},
        {u"Chaitra"_s, u"चैत"_s}};
    if (name.isEmpty() || name == u"-"_s)
        return u"-"_s;
    return names.value(name, name);
}

void FeeBookTab::setInputs(const QString &search, const std::optional<QString> &grade,
                           const std::optional<QString> &section)
{
    // Repeated calls with the same filters cost nothing and keep the page and the ticks. The flag
    // lets the first call through even if its filters equal the members' starting values.
    if (m_loadedOnce && search == m_search && grade == m_grade && section == m_section)
        return;
    m_loadedOnce = true;
    m_search = search;
    m_grade = grade;
    m_section = section;
    // The page is reset before the load, because the old index belongs to the old result list.
    m_page = 0;
    loadPage(true);
}

int FeeBookTab::selectedCount() const { return m_ticks->count(); }

// Reads the count and one window of rows for the current filters. Callers set m_page and
// m_pageSize first. A success and a failure both end in apply, so the checks and the redraw are
// the same for both.
void FeeBookTab::loadPage(bool newFilters)
{
    // Each load takes a new number and apply compares it. If load 5 answers after load 6 has
    // started, 5 is no longer the current number and its rows are dropped.
    const quint64 generation = ++m_generation;
    // Turning a page skips the loading state, so the old rows stay on screen until the new ones
    // arrive.
    if (newFilters)
        m_list->setState(DataListComponent::State::Loading);
    const int rowsPerPage = m_pageSize;
    // The filters are copied into the reads, because these run with a database connection while
    // the user may already be typing new ones into the members.
    const auto count = [search = m_search, grade = m_grade, section = m_section](SqlConnection &c) {
        return StudentLedgerRepository(c, RecordConventions::kSchoolKey).countDirectory(grade, search, section);
    };
    const auto rows = [search = m_search, grade = m_grade, section = m_section](SqlConnection &c, int limit,
                                                                                int offset) {
        return StudentLedgerRepository(c, RecordConventions::kSchoolKey)
            .getDirectoryWindow(grade, search, section, limit, offset);
    };
    auto apply = [this, generation, rowsPerPage, rows](const WindowedList::Loaded &loaded) {
        if (generation != m_generation)
            return;
        m_total = int(loaded.page.total);
        // The loaded index replaces the one asked for, so the pager shows the page that was really
        // read.
        m_page = loaded.page.index;
        // The row reader is passed along as well, so the list can fetch further rows with the same
        // filters.
        m_ticks->show(loaded, rowsPerPage, rows);
        render();
        emit directoryShown();
    };
    // New filters drop the ticks.
    await(
        m_ticks->load(rowsPerPage, m_page, count, rows, newFilters), apply,
        [this, apply](const std::exception_ptr &error) {
            qWarning().noquote() << u"Student directory failed: "_s + errorText(error);
            // An empty answer stands in for the failed one. It carries the present tick count, so
            // a failed page turn does not report the ticks as gone.
            WindowedList::Loaded none;
            none.ticked = m_ticks->count();
            apply(none);
        },
        this);
}

// Answers the heading box. With pages it covers the rows the model holds; with "All" it works by
// query, since the model may hold a part of the list.
void FeeBookTab::tickShown(bool on)
{
    // A page ticks its own rows; the other pages' ticks stay.
    if (m_pageSize > 0) {
        m_ticks->tick(m_model->heldIds(), on);
        return;
    }
    // "All" is every row of the list, most of them never read here.
    m_ticks->tickAll(on, [search = m_search, grade = m_grade, section = m_section](SqlConnection &c,
                                                                                    QVariantList &params) {
        return StudentLedgerRepository(c, RecordConventions::kSchoolKey).directoryIdsQuery(grade, search, section, params);
    });
}

// Redraws the pager, the tick count and the heading box from m_total, m_page and m_ticks. It reads
// nothing from the database, so it can run after a load and after a tick alike.
void FeeBookTab::render()
{
    const bool all = m_pageSize <= 0;
    const DataListComponent::Page page = DataListComponent::pageOf(m_total, m_pageSize, m_page);
    m_list->setPaging(page);
    m_list->setPageButtonsVisible(!all);
    m_selected->setText(u"%1 selected"_s.arg(m_ticks->count()));
    m_export->setVisible(m_ticks->count() > 0);
    m_selected->setVisible(m_total > 0);
    // An empty list hides the pager and stops here, which leaves the heading box as it was: with 0
    // rows and 0 ticks the count test below would tick it.
    if (m_total == 0) {
        m_list->setState(DataListComponent::State::Empty);
        m_list->setPagerVisible(false);
        return;
    }
    m_list->setState(DataListComponent::State::Rows);
    m_list->setPagerVisible(true);
    // The heading box speaks for the rows in view: the page, or with "All"
    // every row (the ticks never outlive the filters, so a count says it).
    const QSignalBlocker block(m_all);
    // With pages of 15 the box can be ticked while other pages hold unticked students. With "All"
    // it needs the full count: 39 of 40 leaves it clear.
    m_all->setChecked(all ? m_ticks->count() == m_total : m_model->allHeldTicked());
}

// Opens the dialog at once with a loading note and fills it when the fee book arrives. The row
// supplies the heading, so name, roll and class show without a wait.
void FeeBookTab::showPassbook(const QVariantMap &row)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"passbookDialog"_s);
    // Closing deletes the dialog and its child widgets, possibly before the read is done; the
    // guard further down exists for that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"Fee Book"_s);
    dialog->setMaximumWidth(800);
    dialog->resize(800, 560);
    auto *column = new QVBoxLayout(dialog);

    auto *head = new QHBoxLayout;
    const QString first = str(row.value(u"first_name"_s));
    auto *badge = new QLabel(first.isEmpty() ? u"S"_s : first.left(1).toUpper());
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(u"background: #1B4332; color: white; border-radius: 20px; font-weight: 700;"_s);
    head->addWidget(badge);
    auto *who = new QVBoxLayout;
    auto *name = new QLabel(fullName(row));
    name->setObjectName(u"passbookName"_s);
    name->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    who->addWidget(name);
    const QString roll = str(row.value(u"roll_no"_s));
    who->addWidget(new QLabel(u"Roll: %1 | Class: %2-%3"_s.arg(roll.isEmpty() ? u"N/A"_s : roll, str(row.value(u"grade"_s)),
                                                             str(row.value(u"section"_s)))));
    head->addLayout(who, 1);
    auto *close = new QToolButton;
    close->setObjectName(u"closePassbookButton"_s);
    close->setIcon(IconFont::icon(kCloseIcon, 16, QColor(0x64, 0x74, 0x8b)));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, dialog, &QDialog::close);
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *stack = new QStackedWidget;
    stack->addWidget(Parts::note(u"Loading..."_s, u"passbookLoading"_s));
    column->addWidget(stack, 1);
    auto *generate = new QPushButton(u"GENERATE PDF"_s);
    generate->setObjectName(u"generatePdfButton"_s);
    generate->setProperty("primary", true);
    // Stays off until the book is here, because the PDF is made from that book.
    generate->setEnabled(false);
    column->addWidget(generate, 0, Qt::AlignRight);
    // open() returns at once, so the read below starts while the loading note is on screen.
    dialog->open();

    // Just the id goes to the database side; no widget is touched there.
    const QString id = str(row.value(u"id"_s));
    QPointer<QDialog> guard(dialog);
    await(
        m_db.run([id](SqlConnection &c) {
            return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentFeeBook(id);
        }),
        [this, guard, stack, generate, row](const QList<QVariantMap> &book) {
            // The stack and the button belong to the dialog, so this one check covers the plain
            // pointers to them as well.
            if (!guard)
                return;
            // The totals come from the same entries as the table, so they match the rows below
            // them.
            const auto sums = StudentLedgerRepository::totalsOf(book);
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *totals = new QHBoxLayout;
            // Adds one caption and value pair to the totals line. The stretch of 1 gives the three
            // pairs an equal share of the width.
            auto total = [&](const QString &label, const QString &value, const QColor &color, const QString &objectName) {
                auto *box = new QVBoxLayout;
                auto *l = new QLabel(label);
                l->setStyleSheet(u"color: #607D8B; font-size: 11px;"_s);
                auto *v = new QLabel(value);
                v->setObjectName(objectName);
                v->setStyleSheet(u"font-weight: 700; font-size: 15px; color: %1;"_s.arg(color.name()));
                box->addWidget(l);
                box->addWidget(v);
                totals->addLayout(box, 1);
            };
            total(u"Total Dues"_s, u"Rs. "_s + MoneyText::fixed(sums.debit, 0), kRed, u"totalDues"_s);
            total(u"Total Paid"_s, u"Rs. "_s + MoneyText::fixed(sums.credit, 0), kGreen, u"totalPaid"_s);
            total(u"Balance"_s, u"Rs. "_s + MoneyText::fixed(sums.balance(), 1), kBlue, u"passbookBalance"_s);
            layout->addLayout(totals);

            auto *table = new QTableWidget(int(book.size()), 7);
            table->setObjectName(u"passbookTable"_s);
            Parts::styleTable(table);
            table->setHorizontalHeaderLabels({u"DATE (BS)"_s, u"MONTH"_s, u"CLASS"_s, u"PARTICULARS"_s, u"DR (+)"_s,
                                              u"CR (-)"_s, u"BALANCE"_s});
            // Relative widths, taken times 80 for pixels: 1.2 gives 96 and 1 gives 80. Column 3
            // then stretches, so its 240 is just a start.
            const double weights[] = {1.2, 1.2, 1, 3, 1, 1, 1.2};
            for (int c = 0; c < 7; ++c)
                table->horizontalHeader()->resizeSection(c, int(weights[c] * 80));
            table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
            for (int c = 4; c < 7; ++c)
                table->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            for (int r = 0; r < book.size(); ++r) {
                const QVariantMap &e = book.at(r);
                const double d = num(e.value(u"debit"_s));
                const double cr = num(e.value(u"credit"_s));
                // The class is shown for DUE entries with a stored grade; other kinds of entry get
                // a dash.
                const bool due = str(e.value(u"type"_s)) == u"DUE"_s;
                table->setItem(r, 0, Parts::cell(FeeDates::bsDate(e.value(u"date"_s).toDateTime().date())));
                // The month goes through formatNepaliMonth(), so an entry without one shows a
                // dash.
                table->setItem(r, 1, Parts::cell(formatNepaliMonth(str(e.value(u"month"_s)))));
                table->setItem(r, 2, Parts::cell(due ? (str(e.value(u"grade"_s)).isEmpty() ? u"-"_s : str(e.value(u"grade"_s)))
                                                     : u"-"_s));
                table->setItem(r, 3, Parts::cell(str(e.value(u"description"_s)), Qt::AlignLeft, {}, d > 0));
                // A debit of 0 shows as a dash, which keeps the payment rows easy to tell from the
                // bills.
                table->setItem(r, 4, Parts::cell(d > 0 ? MoneyText::fixed(d, 0) : u"-"_s, Qt::AlignRight, kRed));
                // The settling's moves take money back off the bills: a negative credit.
                table->setItem(r, 5, Parts::cell(cr != 0 ? MoneyText::fixed(cr, 0) : u"-"_s, Qt::AlignRight, kGreen));
                // The running balance is read from the entry and not added up here, so the order
                // of the book must be kept.
                table->setItem(r, 6, Parts::cell(MoneyText::fixed(num(e.value(u"balance"_s)), 1), Qt::AlignRight, {}, true));
            }
            layout->addWidget(table, 1);
            stack->addWidget(page);
            // A page added to a stack is not shown by itself, so the switch away from the loading
            // note has to be made.
            stack->setCurrentWidget(page);
            generate->setEnabled(true);
            // Connected here because the book is known from now on. The button keeps its own copy,
            // so the PDF has the entries shown on screen even if the database changes meanwhile.
            connect(generate, &QPushButton::clicked, this, [this, row, book] {
                exportStatements(str(row.value(u"first_name"_s)) + u"_"_s + str(row.value(u"last_name"_s)) +
                                     u"_Statement"_s,
                                 row, book);
            });
            emit passbookShown();
        },
        [guard, stack](const std::exception_ptr &error) {
            qWarning().noquote() << u"Fee book failed: "_s + errorText(error);
            // Checked after logging, so a failure is recorded even when the dialog is already
            // closed. In an open dialog the message replaces the loading note and the PDF button
            // stays off.
            if (!guard)
                return;
            auto *failed = Parts::note(u"The fee book could not be read: "_s + errorText(error), u"passbookError"_s);
            stack->addWidget(failed);
            stack->setCurrentWidget(failed);
        },
        this);
}

// Makes the job that writes the PDF, but does not run it. The job holds copies of its data and a
// pointer to the database, with no link to the tab, so the database must outlive the job. The
// callback reads a student's book by id when the writer asks for it.
FeePdfSaving::Build FeeBookTab::statementBuild(DatabaseHelper &db, const QList<QVariantMap> &students,
                                               const std::optional<QList<QVariantMap>> &singleLedger,
                                               const std::optional<QVariantMap> &schoolHeader)
{
    return [db = &db, students, singleLedger, schoolHeader](QIODevice &out, const FeePdfSaving::Progress &progress) {
        FeeBookPdfService::writeFeeBook(
            out, singleLedger, schoolHeader, students,
            [db](const QString &id) {
                // result() blocks the calling thread until the book is read, because the writer
                // needs it as a return value.
                return db->run([id](SqlConnection &c) {
                             return StudentLedgerRepository(c, RecordConventions::kSchoolKey).getStudentFeeBook(id);
                         })
                    .result();
            },
            progress);
    };
}

// With a student given, the PDF covers that one and can reuse the ledger already loaded. Without
// one it covers the ticked students. Both ways end in the same save step and send exportFinished.
void FeeBookTab::exportStatements(const QString &stem, const std::optional<QVariantMap> &student,
                                  const std::optional<QList<QVariantMap>> &singleLedger)
{
    FeePdfSaving::Build build;
    if (student) {
        // The header is copied now, so a school header that arrives later does not change a
        // statement already under way.
        build = statementBuild(m_db, {*student}, singleLedger, m_schoolHeader);
    } else {
        // Just the key of the ticks is taken here; the students behind it are read when the job
        // runs, so a long list does not hold up the click.
        build = [db = &m_db, ticks = m_ticks->key(), singleLedger, header = m_schoolHeader](QIODevice &out,
                                                                                          const FeePdfSaving::Progress &progress) {
            // The ticked students in the order ticked.
            const QList<QVariantMap> students = db->run([ticks](SqlConnection &c) {
                                                      return StudentLedgerRepository(c, RecordConventions::kSchoolKey)
                                                          .getDirectoryStudents(TickedRows::ids(c, ticks));
                                                  }).result();
            // The inner job is made and run on the spot, with the same output and progress as the
            // outer one, so bulk and single statements are written by the same code.
            statementBuild(*db, students, singleLedger, header)(out, progress);
        };
    }
    // The stem can hold a student's name, so it is cleaned before it becomes a file name. The last
    // callback ignores the error it is handed: exportFinished says that the export has ended, not
    // how.
    FeePdfSaving::buildSaveAndOpen(
        this,
        {u"Preparing Fee Statement..."_s, u"Save Fee Report"_s,
         [stem] { return FileNames::safePart(stem) + u".pdf"_s; },
         u"the statement"_s},
        std::move(build),
        [this](const std::exception_ptr &) { emit exportFinished(); });
}

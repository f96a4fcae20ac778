/*
 * Shows a school's past fee payments as a filtered list and turns them into a detail dialog or
 * receipt PDFs. Filters and page choices are stored in members and reload() reads the count and
 * rows for them in the background; the answer is stored, handed to the tick-keeping list and drawn
 * by render(). Ticks travel a separate path: a click goes to m_ticks, whose counted signal brings
 * render() back. m_generation ties an answer to the request that asked for it. Exports are
 * closures that work from copied ids or the ticks' key rather than from the widget.
 */
#include "features/finance/screens/tabs/FeesReceiptTab.h"

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableView>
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
#include "core/database/RowsById.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/FileNames.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/data/ReceiptListReads.h"
#include "features/finance/screens/FeePdfSaving.h"
#include "features/finance/screens/tabs/ReceiptTableParts.h"
#include "features/finance/utils/FeeDates.h"

using namespace Qt::StringLiterals;
namespace Parts = ReceiptTableParts;

namespace {
constexpr auto kPdfIcon = static_cast<IconFont::Icon>(0xf1c1);
constexpr auto kPrintIcon = static_cast<IconFont::Icon>(0xf02f);
constexpr auto kLeftIcon = static_cast<IconFont::Icon>(0xf053);
const QColor kPurple(0x6A, 0x1B, 0x9A);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kTint(0xE3, 0xF2, 0xFD);

// These readers let a missing or null column pass as an empty text or as 0, so the code below
// needs no null checks; text that isn't a number also comes out as 0.
QString str(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }
QString whole(const QVariant &v) { return MoneyText::fixed(num(v), 0); }

// The order is a contract: the headings given to the model in the constructor follow it, and
// receiptCell right-aligns the range Subtotal to Paid by comparing values. A new column has to be
// placed with both in mind.
enum Column { Tick, Date, Roll, Student, CurrentClass, Subtotal, Credit, Paid, Action, ColumnCount };

// The student's name in semi-bold over the transaction in small grey type.
constexpr int kTransactionRole = Qt::UserRole + 1;
// Paints two lines in one cell, which the stock delegate would not style separately. The name
// comes from the display role and the transaction from kTransactionRole, both answered by
// receiptCell.
class StudentCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text cleared, the style still draws the background, selection and focus, and
        // the two lines are then painted over it by hand. Left in place, the name would be drawn
        // twice.
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QString name = index.data(Qt::DisplayRole).toString();
        // receiptCell gives "Unknown" for a student without a name, so an empty text here is not a
        // nameless student, and the cell keeps just its background.
        if (name.isEmpty())
            return;
        const QRect inner = option.rect.adjusted(6, 1, -6, -1);
        // A cell 36 high leaves 34 after the margins, so each line gets 17. With an odd height the
        // spare pixel goes to the lower line, whose height is taken as the remainder.
        const int half = inner.height() / 2;
        painter->save();
        QFont font = option.font;
        font.setWeight(QFont::DemiBold);
        painter->setFont(font);
        painter->setPen(option.palette.color(QPalette::Text));
        const QRect top(inner.left(), inner.top(), inner.width(), half);
        painter->drawText(top, Qt::AlignLeft | Qt::AlignBottom,
                          painter->fontMetrics().elidedText(name, Qt::ElideRight, top.width()));
        font.setWeight(QFont::Normal);
        font.setPixelSize(11);
        painter->setFont(font);
        painter->setPen(QColor(0x9E, 0x9E, 0x9E));
        painter->drawText(QRect(inner.left(), inner.top() + half, inner.width(), inner.height() - half),
                          Qt::AlignLeft | Qt::AlignTop, index.data(kTransactionRole).toString());
        painter->restore();
    }
};

// Formats one cell from the raw row for the model. Display text is settled first by column; the
// remaining roles follow, with an empty QVariant meaning that the view's default applies.
QVariant receiptCell(const QVariantMap &row, int column, int role)
{
    const QString name = str(row.value(u"student_name"_s));
    if (role == Qt::DisplayRole) {
        switch (column) {
        case Date:
            return FeesReceiptTab::toBS(row.value(u"payment_date"_s));
        case Roll:
            return str(row.value(u"roll_no"_s)).isEmpty() ? u"-"_s : str(row.value(u"roll_no"_s));
        case Student:
            return name.isEmpty() ? u"Unknown"_s : name;
        case CurrentClass:
            return str(row.value(u"current_grade"_s)) + u"-"_s + str(row.value(u"current_section"_s));
        case Subtotal:
            return whole(row.value(u"total_amount"_s));
        case Credit: {
            const double credit = num(row.value(u"advance_amount"_s));
            // The credit is shown as a deduction: 250 becomes "-250". Null, zero and negative
            // amounts all show a plain "0", so a double minus can't appear.
            return credit > 0 ? u"-"_s + MoneyText::fixed(credit, 0) : u"0"_s;
        }
        case Paid:
            return whole(row.value(u"paid_amount"_s));
        default:
            return {};
        }
    }
    switch (role) {
    case kTransactionRole:
        // The short form is the first eight characters of the id in capitals, so "a1b2c3d4e5"
        // reads TRX-A1B2C3D4. It is for display; actions use the full id from the row.
        return u"TRX-"_s + str(row.value(u"id"_s)).toUpper().left(8);
    case Qt::ToolTipRole:
        // A narrow window cuts a long name, or the transaction, at the column's edge.
        return column == Student ? QVariant(name + u"\nTRX-"_s + str(row.value(u"id"_s)).toUpper().left(8)) : QVariant();
    case Qt::TextAlignmentRole:
        // This holds for as long as Subtotal, Credit and Paid stay next to each other in Column.
        return QVariant::fromValue((column >= Subtotal && column <= Paid ? Qt::AlignRight : Qt::AlignLeft) |
                                   Qt::AlignVCenter);
    case Qt::ForegroundRole:
        return column == Credit ? QVariant(kPurple) : column == Paid ? QVariant(kGreen) : QVariant();
    case Qt::FontRole:
        return RowWindowModel::boldFont(column == Paid);
    default:
        return {};
    }
}

// Repacks the maps as a QVariantList so that they can be stored as a single value inside another
// QVariantMap, as receiptsBuild does with "items".
QVariantList asList(const QList<QVariantMap> &rows)
{
    QVariantList out;
    for (const QVariantMap &r : rows)
        out << r;
    return out;
}
} // namespace

// Builds the list, its pager and the export button, then wires them up. The model comes first
// because both the tick-keeping list and the visible list are built on it.
FeesReceiptTab::FeesReceiptTab(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(u"feesReceiptTab"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    m_model = new RowWindowModel({QString(), u"DATE (BS)"_s, u"ROLL"_s, u"STUDENT / TRX ID"_s, u"CURRENT CLASS"_s,
                                  u"SUBTOTAL"_s, u"CREDIT"_s, u"PAID"_s, u"ACTION"_s},
                                 receiptCell, this);
    for (int c : {Subtotal, Credit, Paid})
        m_model->setHeaderAlignment(c, Qt::AlignRight);
    m_model->setTickTint(kTint);
    m_ticks = new WindowedList(db, m_model, this);
    m_list = new DataListComponent(m_model);
    column->addWidget(m_list, 1);
    // The centre's bar searches and exports; this list has only its own button.
    m_list->searchField()->hide();
    m_list->exportBar()->hide();
    m_list->emptyLabel()->setText(u"No transactions found."_s);
    // The 0 stands for all rows on one page; render() tests m_rowsPerPage > 0 to tell the two
    // modes apart.
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, QString(), u"Show %1"_s);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3"_s, u"Page %1 of %2"_s);
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_rowsPerPage = rows;
        // A page index means other rows once the size changes: index 3 starts after 45 rows at 15
        // a page, but after 150 at 50 a page. Starting again from the first page avoids that jump.
        m_page = 0;
        reload();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = qMax(0, m_page - 1);
        reload();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        // There is no upper limit here. reload() takes m_page back from the answer, so the index
        // ends up as the page that was really read.
        ++m_page;
        reload();
    });

    m_export = new QToolButton;
    m_export->setObjectName(u"exportSelectedButton"_s);
    m_export->setIcon(IconFont::icon(kPdfIcon, 14, QColor(0xC6, 0x28, 0x28)));
    m_export->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_export->setPopupMode(QToolButton::InstantPopup);
    m_export->setStyleSheet(u"QToolButton { border: 1px solid #C62828; border-radius: 6px; padding: 5px 10px; "
                            "color: #C62828; font-weight: 600; }"_s);
    auto *menu = new QMenu(m_export);
    menu->setObjectName(u"exportMenu"_s);
    // std::nullopt asks exportReceipts for the ticked transactions; the row button and the dialog
    // pass a list with one id instead.
    menu->addAction(u"Standard Receipts"_s, this, [this] { exportReceipts(std::nullopt, ReceiptType::full); });
    menu->addAction(u"Compact Summary"_s, this, [this] { exportReceipts(std::nullopt, ReceiptType::compact); });
    m_export->setMenu(menu);
    // The clerk's most used list: its one button sits in the pager's row
    // rather than a bar of its own, so a short window shows a page of rows.
    m_list->setCompact(true);
    m_list->setBarVisible(false);
    // The button is created without a parent; being inserted in the pager's layout gives it one,
    // and with it an owner.
    if (auto *pager = qobject_cast<QBoxLayout *>(m_list->footerLabel()->parentWidget()->layout()))
        pager->insertWidget(1, m_export);

    m_table = m_list->view();
    m_table->setObjectName(u"receiptTable"_s);
    Parts::styleTable(m_table);
    // Just the two lines (name, transaction); taller rows cost the list rows.
    // No padding above and below a cell: it would take the student's lines.
    m_table->setStyleSheet(m_table->styleSheet() + u"QTableView::item { padding: 0px 4px; }"_s);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(36);
    // The 36 repeats the default section size set just above, so the two have to change together.
    TableSizing::keepRowsInView(m_table, 3, 36);
    auto *header = m_table->horizontalHeader();
    // The mode for the whole header must be set before the one for Action, because it applies to
    // all sections and would undo the fixed one.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setSectionResizeMode(Action, QHeaderView::Fixed);
    // Narrow enough for the smallest window; the student column takes the rest.
    header->resizeSection(Tick, 40);
    header->resizeSection(Action, 100);
    header->resizeSection(Date, 92);
    for (int c : {Subtotal, Credit, Paid})
        header->resizeSection(c, 80);
    header->resizeSection(CurrentClass, 110);
    header->resizeSection(Roll, 52);
    TableSizing::fitHeaders(header);
    TableSizing::stretchWithFloor(m_table, {Student}, 180);
    m_table->setItemDelegateForColumn(Student, new StudentCellDelegate(m_table));
    // The position in this list is the action number the delegate reports: 0 opens the detail and
    // 1 makes the PDF. The handler below tests for 0, so reordering the icons would swap what they
    // do.
    auto *actions = new IconActionDelegate({{IconFont::Icon::Eye, QColor(0x15, 0x65, 0xC0), u"View receipt"_s},
                                            {kPdfIcon, QColor(0xC6, 0x28, 0x28), u"Receipt PDF"_s}},
                                           m_table);
    m_table->setItemDelegateForColumn(Action, actions);
    connect(actions, &IconActionDelegate::triggered, this, [this](int action, const QModelIndex &index) {
        const QVariantMap *row = m_model->rowAt(index.row());
        // The model can have no row to give for an index, in which case the click does nothing.
        if (!row)
            return;
        if (action == 0)
            showReceiptDetail(*row);
        else
            exportReceipts(QStringList{str(row->value(u"id"_s))}, ReceiptType::full);
    });
    // A tick goes to m_ticks and not straight to the display. The button's text and the heading
    // box change when counted comes back, so they follow the kept count.
    connect(m_model, &RowWindowModel::tickClicked, m_ticks, [this](const QString &id, bool on) { m_ticks->tick({id}, on); });
    connect(m_ticks, &WindowedList::counted, this, [this] {
        render();
        emit selectionShown();
    });
    m_all = Parts::headerCheckBox(m_table, u"selectAllBox"_s);
    // clicked is used rather than toggled because it comes from the user's action and not from
    // setChecked(), which render() calls to match the box to the ticks.
    connect(m_all, &QCheckBox::clicked, this, &FeesReceiptTab::selectAll);
}

int FeesReceiptTab::selectedCount() const { return m_ticks->count(); }

// Turns a stored payment date into the Bikram Sambat text shown in the list, with "-" when the
// date is null or empty.
QString FeesReceiptTab::toBS(const QVariant &stamp)
{
    const QString text = str(stamp);
    return text.isEmpty() ? u"-"_s : FeeDates::bsDate(text);
}

// Names the file after the first id's first five characters, whatever the number of receipts, plus
// the time in milliseconds to keep repeated exports apart. For "abcde123" at 1700000000000 that is
// Receipt_abcde_1700000000000.pdf; with no ids the stem is "batch".
QString FeesReceiptTab::receiptFileName(const QStringList &transactionIds, qint64 msecsSinceEpoch)
{
    const QString stem = transactionIds.isEmpty() ? u"batch"_s : FileNames::safePart(transactionIds.first().left(5));
    return u"Receipt_"_s + stem + u"_"_s + QString::number(msecsSinceEpoch) + u".pdf"_s;
}

// Reloads on each call, even when the filters are the same as before. The page index is kept for
// the request and then replaced by the one the answer carries.
void FeesReceiptTab::setInputs(const QString &search, const std::optional<QString> &grade,
                               const std::optional<QString> &section, const std::optional<QDate> &start,
                               const std::optional<QDate> &end)
{
    m_search = search;
    m_grade = grade;
    m_section = section;
    m_start = start;
    m_end = end;
    reload();
}

// Starts a background read of the present page and returns at once; m_total, m_page and the rows
// change later, in apply. Callers set the filter and paging members before calling it.
void FeesReceiptTab::reload()
{
    const quint64 generation = ++m_generation;
    // The loading state is shown just when there is nothing on screen, so rows already listed stay
    // visible until their replacement arrives.
    if (m_total == 0)
        m_list->setState(DataListComponent::State::Loading);
    // The filter and page size are copied here because the members may change while the read is
    // under way. Count and rows share one copy, so the total and the page describe the same set of
    // payments.
    const FeeReportFilter filter{m_start, m_grade, m_search, m_section, m_end};
    const int rowsPerPage = m_rowsPerPage;
    const auto count = [filter](SqlConnection &c) {
        return FeeHistoryReads::count(c, RecordConventions::kSchoolKey, filter);
    };
    const auto rows = [filter](SqlConnection &c, int limit, int offset) {
        return FeeHistoryReads::window(c, RecordConventions::kSchoolKey, filter, limit, offset);
    };
    auto apply = [this, generation, rowsPerPage, rows](const WindowedList::Loaded &loaded) {
        // Typing runs a query per key; only the newest answer counts.
        if (generation != m_generation)
            return;
        m_total = int(loaded.page.total);
        m_page = loaded.page.index;
        // The row reader goes along with the loaded page so that the list can fetch further rows
        // with the same filter as the total.
        m_ticks->show(loaded, rowsPerPage, rows);
        render();
        emit rowsShown();
    };
    await(
        m_ticks->load(rowsPerPage, m_page, count, rows), apply,
        [this, apply](const std::exception_ptr &error) {
            qWarning().noquote() << u"Transaction history failed: "_s + errorText(error);
            // A failed read takes the same path as a good one, so a failure from an outdated
            // request is dropped too. The present tick count is carried over, since losing the
            // rows says nothing about the ticks.
            WindowedList::Loaded none;
            none.ticked = m_ticks->count();
            apply(none);
        },
        this);
}

void FeesReceiptTab::selectAll(bool on)
{
    // Every page's rows, in list order, ticked where the rows are: the list
    // may hold years of payments.
    const FeeReportFilter filter{m_start, m_grade, m_search, m_section, m_end};
    m_ticks->tickAll(on, [filter](SqlConnection &, QVariantList &params) {
        return FeeHistoryReads::idsQuery(RecordConventions::kSchoolKey, filter, params);
    });
}

// Draws from m_total, m_page, m_rowsPerPage and the tick count without reading the database, which
// is why both a finished load and a changed tick can call it directly.
void FeesReceiptTab::render()
{
    if (m_total == 0) {
        m_list->setState(DataListComponent::State::Empty);
        m_list->setPagerVisible(false);
        return;
    }
    m_list->setState(DataListComponent::State::Rows);
    m_export->setVisible(m_ticks->count() > 0);
    // The bar holds only the export button: no empty band while nothing is ticked.
    m_list->setBarVisible(m_ticks->count() > 0);
    m_export->setText(u"Export PDF ("_s + QString::number(m_ticks->count()) + u")"_s);
    {
        // The box is being set to match the ticks, not by the user, so its signals are held back.
        // It compares counts: 45 ticked of 45 is checked, 44 of 45 is not.
        const QSignalBlocker block(m_all);
        m_all->setChecked(m_total > 0 && m_ticks->count() == m_total);
    }
    // The worker read this page already, past-the-end fallback included.
    m_list->setPaging(DataListComponent::pageOf(m_total, m_rowsPerPage, m_page));
    // With every row shown the footer keeps its rows choice (the way back to
    // pages) and the export button; only the paging goes.
    m_list->setPagerVisible(true);
    m_list->setPageButtonsVisible(m_rowsPerPage > 0);
}

// Reads the receipt's fee lines and the student's dues in one database job, then builds the dialog
// when the answer arrives. The row is copied into the callback, because the caller's reference
// points into the model, which may have loaded other rows by then.
void FeesReceiptTab::showReceiptDetail(const QVariantMap &row)
{
    struct Detail {
        QList<QVariantMap> lines;
        // Empty means that the dues could not be read, which differs from a value of 0 for a
        // student who owes nothing.
        std::optional<double> dues;
    };
    const QString invoiceIds = str(row.value(u"invoice_ids"_s));
    const QString studentId = str(row.value(u"student_id"_s));
    await(
        m_db.run([invoiceIds, studentId](SqlConnection &c) {
            FeeRepository fees(c, RecordConventions::kSchoolKey);
            Detail d;
            // This read stands outside the try on purpose of the result: if it throws, the whole
            // job fails and no dialog opens, whereas failed dues only leave their own line
            // unavailable.
            d.lines = fees.getInvoicesForTransaction(invoiceIds);
            // A failed dues read says so on the receipt rather than "NPR 0.0".
            try {
                d.dues = fees.getStudentRemainingDues(studentId);
            } catch (const std::exception &e) {
                qWarning().noquote() << u"Error calculating dues: "_s + QString::fromUtf8(e.what());
            }
            return d;
        }),
        [this, row](const Detail &d) {
            auto *dialog = new QDialog(this);
            dialog->setObjectName(u"receiptDetailDialog"_s);
            // The dialog is opened without waiting and no pointer to it is kept, so it has to
            // delete itself on closing; otherwise each viewed receipt would stay in memory until
            // the tab goes.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowTitle(u"PAYMENT RECEIPT"_s);
            dialog->setStyleSheet(u"QDialog { background: white; border-radius: 12px; }"_s);
            auto *column = new QVBoxLayout(dialog);
            auto *title = new QLabel(u"PAYMENT RECEIPT"_s);
            title->setStyleSheet(u"font-size: 18px; font-weight: 700;"_s);
            column->addWidget(title);
            auto *trx = new QLabel(u"TRX: "_s + str(row.value(u"id"_s)).toUpper());
            trx->setObjectName(u"receiptTrxLabel"_s);
            trx->setStyleSheet(u"color: #9E9E9E; font-size: 11px;"_s);
            column->addWidget(trx);
            auto *thick = new QFrame;
            thick->setFixedHeight(3);
            thick->setStyleSheet(u"background: #455A64;"_s);
            column->addWidget(thick);

            auto *scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            auto *inner = new QWidget;
            inner->setMinimumWidth(550);
            auto *grid = new QGridLayout(inner);
            grid->setColumnStretch(0, 3);
            grid->setColumnStretch(1, 2);
            grid->setColumnStretch(2, 2);
            grid->setColumnMinimumWidth(3, 80);
            const QStringList heads{u"Fee Item"_s, u"Class"_s, u"Month"_s, u"Amount"_s};
            for (int c = 0; c < 4; ++c) {
                auto *h = new QLabel(heads.at(c));
                h->setStyleSheet(u"font-weight: 700; color: #455A64;"_s);
                grid->addWidget(h, 0, c, c == 3 ? Qt::AlignRight : Qt::AlignLeft);
            }
            // r is the next free grid row, with the headings in row 0. The helpers below advance
            // it by reference: two fee lines take rows 1 and 2, the divider 3 and the subtotal 4.
            int r = 1;
            for (const QVariantMap &line : d.lines) {
                grid->addWidget(new QLabel(str(line.value(u"fee_name"_s))), r, 0);
                grid->addWidget(new QLabel(str(line.value(u"student_grade"_s)) + u"-"_s + str(line.value(u"student_section"_s))), r, 1);
                grid->addWidget(new QLabel(str(line.value(u"billing_month"_s))), r, 2);
                auto *amount = new QLabel(MoneyText::shortest(num(line.value(u"amount_due"_s))));
                grid->addWidget(amount, r, 3, Qt::AlignRight);
                ++r;
            }
            // Adds one total across the four columns, the label over the first two and the value
            // over the last two. The object name makes the value findable from outside the dialog.
            auto line = [&](const QString &label, const QString &value, const QString &name, const QString &style = {}) {
                auto *l = new QLabel(label);
                auto *v = new QLabel(value);
                v->setObjectName(name);
                l->setStyleSheet(u"font-size: 12pt;"_s + style);
                v->setStyleSheet(u"font-size: 12pt;"_s + style);
                grid->addWidget(l, r, 0, 1, 2);
                grid->addWidget(v, r, 2, 1, 2, Qt::AlignRight);
                ++r;
            };
            auto divider = [&] {
                auto *f = new QFrame;
                f->setFrameShape(QFrame::HLine);
                f->setStyleSheet(u"color: #E0E0E0;"_s);
                grid->addWidget(f, r++, 0, 1, 4);
            };
            divider();
            // The totals come from the payment's own record and are not added up from the fee
            // lines above, so the two parts of the receipt have separate sources.
            line(u"Subtotal:"_s, MoneyText::shortest(num(row.value(u"total_amount"_s))), u"subtotalValue"_s);
            // Discount and credit get a line only when positive; null and zero leave no empty "-0"
            // entry behind.
            if (num(row.value(u"discount_amount"_s)) > 0)
                line(u"Discount:"_s, u"-"_s + MoneyText::shortest(num(row.value(u"discount_amount"_s))), u"discountValue"_s);
            if (num(row.value(u"advance_amount"_s)) > 0)
                line(u"Credit Used:"_s, u"-"_s + MoneyText::shortest(num(row.value(u"advance_amount"_s))), u"creditValue"_s);
            divider();
            // The amount paid is read from the row as it stands, not worked out as subtotal less
            // discount and credit.
            line(u"Net Paid:"_s, MoneyText::shortest(num(row.value(u"paid_amount"_s))), u"netPaidValue"_s,
                 u"font-weight: 700;"_s);
            auto *outstanding = new QLabel(d.dues ? u"Outstanding: NPR "_s + MoneyText::shortest(*d.dues)
                                                  : u"Outstanding: unavailable"_s);
            outstanding->setObjectName(u"outstandingLabel"_s);
            outstanding->setStyleSheet(u"font-weight: 700; color: #C62828; font-size: 12pt;"_s);
            grid->addWidget(outstanding, r++, 0, 1, 4);
            // r is now one past the last used row; giving that empty row the stretch keeps a short
            // receipt together at the top.
            grid->setRowStretch(r, 1);
            scroll->setWidget(inner);
            column->addWidget(scroll, 1);

            auto *buttons = new QHBoxLayout;
            buttons->addStretch(1);
            auto *close = new QPushButton(u"CLOSE"_s);
            close->setObjectName(u"closeReceiptButton"_s);
            close->setFlat(true);
            connect(close, &QPushButton::clicked, dialog, &QDialog::close);
            auto *print = new QPushButton(IconFont::icon(kPrintIcon, 13, Qt::white), u"PRINT"_s);
            print->setObjectName(u"printReceiptButton"_s);
            print->setProperty("primary", true);
            // The id is copied into the handler, so printing does not depend on the model still
            // holding this row. It starts the same full receipt export as the row's PDF icon and
            // leaves the dialog open.
            connect(print, &QPushButton::clicked, this,
                    [this, id = str(row.value(u"id"_s))] { exportReceipts(QStringList{id}, ReceiptType::full); });
            buttons->addWidget(close);
            buttons->addWidget(print);
            column->addLayout(buttons);
            dialog->resize(620, 520);
            dialog->open();
        },
        [](const std::exception_ptr &error) {
            qWarning().noquote() << u"Receipt detail failed: "_s + errorText(error);
        },
        this);
}

// Returns the work of writing the receipts rather than doing it. The closure copies the ids but
// holds a plain pointer to the database, which must outlive it. It waits for its database jobs
// with result(), so run on the UI thread it would freeze the window.
FeePdfSaving::Build FeesReceiptTab::receiptsBuild(DatabaseHelper &db, const QStringList &transactions,
                                                  ReceiptType type)
{
    return [db = &db, transactions, type](QIODevice &out, const FeePdfSaving::Progress &progress) {
        const QVariantMap header = db->run([](SqlConnection &c) {
                                         return AdvanceRepository(c, RecordConventions::kSchoolKey)
                                             .getSchoolInfo()
                                             .value_or(QVariantMap{{u"address"_s, QString()}, {u"phone"_s, QString()}});
                                     }).result();
        // The writer calls this to draw rows through its sink. Ids are handled in slices, so the
        // rows of a long export need not all be collected in one list first. Capturing
        // transactions by reference works because the feed is used while the enclosing closure is
        // running.
        auto feed = [db, &transactions](const PdfRowSink &sink) {
            RowsById::visitInJobs(
                *db, transactions,
                [](SqlConnection &c, const QStringList &slice) {
                    FeeRepository fees(c, RecordConventions::kSchoolKey);
                    QList<QVariantMap> rows;
                    FeeHistoryReads::forEach(c, RecordConventions::kSchoolKey, slice, [&](QVariantMap tx) {
                        // Each payment gets its fee lines here, on the same connection as the
                        // payment itself, so the writer receives complete receipts and needs no
                        // reads of its own.
                        tx[u"items"_s] = asList(fees.getInvoicesForTransaction(str(tx.value(u"invoice_ids"_s))));
                        rows << tx;
                    });
                    return rows;
                },
                sink);
        };
        // The total is formatted once, before drawing starts; the callback then adds the running
        // number, as in "Receipt 3 of 120".
        const QString of = QLocale::system().toString(transactions.size());
        FeePdfExportService::writeReceipts(out, feed, header, type, [&progress, &of](qsizetype drawn) {
            progress(u"Receipt %1 of %2"_s.arg(QLocale::system().toString(drawn), of));
        });
    };
}

void FeesReceiptTab::exportReceipts(const std::optional<QStringList> &given, ReceiptType type)
{
    // The ticked ones, in the order ticked, are read when the build starts;
    // the file's name follows from them once it is done.
    auto transactions = std::make_shared<QStringList>(given.value_or(QStringList()));
    // Captures the database pointer and the ticks' key instead of the widget, so the build itself
    // touches no member of the tab while it runs.
    FeePdfSaving::Build build = [db = &m_db, given, transactions, type, ticks = m_ticks->key()](
                                    QIODevice &out, const FeePdfSaving::Progress &progress) {
        if (!given)
            *transactions = db->run([ticks](SqlConnection &c) { return TickedRows::ids(c, ticks); }).result();
        // receiptsBuild copies the list, so it has to be called after the ticked ids have been
        // filled in above.
        receiptsBuild(*db, *transactions, type)(out, progress);
    };
    FeePdfSaving::buildSaveAndOpen(
        this,
        {u"Preparing Receipt PDF..."_s, u"Save Receipt"_s,
         [transactions] { return receiptFileName(*transactions, Clock::nowDateTime().toMSecsSinceEpoch()); },
         u"the receipt"_s},
        std::move(build),
        [this](const std::exception_ptr &) { emit exportFinished(); });
}

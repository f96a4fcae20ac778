/*
 * Shows a table of student wallet lines, opens one student's statement in a dialog and saves one
 * or many statements as a PDF. New inputs become a filter, a database job reads the lines for it
 * together with an as-of mark, and the result goes to the table model and then to the render step,
 * which picks the page shown and updates the button and the heading box. Ticks are held by the
 * tab, not the model: a list of entries in order, and a set of ids for quick lookup, which must
 * change together. Each entry carries the filter and as-of mark it was made under, and both the
 * dialog and the export read their statements from such entries.
 */
#include "features/finance/screens/tabs/WalletHistoryTab.h"

#include <algorithm>
#include <functional>

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "component/ExportFailure.h"
#include "component/MessageBar.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/Clock.h"
#include "core/utils/FileNames.h"
#include "core/utils/MoneyText.h"
#include "features/finance/data/AdvanceRepository.h"
#include "features/finance/screens/FeePdfSaving.h"
#include "features/finance/screens/tabs/ReceiptTableParts.h"
#include "features/finance/utils/FeeDates.h"
#include "features/finance/utils/WalletPdfExportService.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;
namespace Parts = ReceiptTableParts;

namespace {
// Red marks money used or paid out, green marks money remaining or paid in, and the tint is the
// background of ticked lines.
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kTint(0xE3, 0xF2, 0xFD);

// A key missing from a row map gives an invalid variant, which counts as null, so absent columns
// and database nulls both read as empty text.
QString str(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
// The fallback replaces null, missing and empty values alike; a text such as "0" is kept.
QString strOr(const QVariant &v, const QString &fallback)
{
    const QString s = str(v);
    return s.isEmpty() ? fallback : s;
}
double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The order matters: the heading titles are listed in it, and the alignment tests treat Opening to
// Remaining as one unbroken range. ColumnCount must stay last to equal the number of columns.
enum Column { Tick, Name, Class, Roll, Opening, Used, Remaining, View, ColumnCount };

// Each half falls back on its own, so grade "5" with no section reads "5-N/A".
QString classOf(const QVariantMap &m)
{
    return strOr(m.value(u"student_grade"_s), u"N/A"_s) + u"-"_s + strOr(m.value(u"student_section"_s), u"N/A"_s);
}
} // namespace

// The tab's lines for its view: a line's texts are made only when painted,
// so a school's every wallet costs no widget per line.
class WalletLineModel : public QAbstractTableModel {
public:
    using Ticked = std::function<bool(const QString &)>;
    using Toggle = std::function<void(const QString &, bool)>;

    // The model keeps no selection of its own. It asks the tab through the first callback and
    // reports a changed tick through the second, so the two cannot disagree.
    WalletLineModel(Ticked ticked, Toggle toggle, QObject *parent)
        : QAbstractTableModel(parent), m_ticked(std::move(ticked)), m_toggle(std::move(toggle))
    {
    }

    // The assignment must sit between the two reset calls, because the number of rows may change
    // and the view has to drop every index it holds on the old lines.
    void setLines(const QList<WalletHistoryTab::Line> &lines)
    {
        beginResetModel();
        m_lines = lines;
        endResetModel();
    }
    // The ticks and tints after the selection changed.
    void refreshTicks()
    {
        // With no lines the last row would be -1 and the range invalid, so nothing is sent. Only
        // the two roles that depend on the selection are named; the texts stay as they are.
        if (!m_lines.isEmpty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
                             {Qt::CheckStateRole, Qt::BackgroundRole});
    }

    // A valid parent means a cell, and cells have no children, so both counts are zero there and
    // the table stays flat.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        // The titles follow the order of the Column enum, with a blank one over the tick column. A
        // section outside the list gives an empty string.
        static const QStringList titles{QString(), u"STUDENT NAME"_s, u"CLASS"_s, u"ROLL"_s, u"OPENING"_s, u"USED"_s,
                                        u"REMAINING"_s, u"VIEW"_s};
        if (role == Qt::DisplayRole)
            return titles.value(section);
        if (role == Qt::TextAlignmentRole && section >= Opening && section <= Remaining)
            return (Qt::AlignRight | Qt::AlignVCenter).toInt();
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // No column is selectable, so a click never highlights a row. The checkable flag on the
        // tick column is what lets Qt's standard delegate turn a click into a setData call.
        return index.column() == Tick ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() != Tick || role != Qt::CheckStateRole)
            return false;
        // Nothing is stored or signalled here: the callback reaches setTicked, whose render call
        // makes refreshTicks send the dataChanged for the whole table. Any state other than
        // Checked counts as unticking.
        m_toggle(m_lines.at(index.row()).studentId, value.toInt() == Qt::Checked);
        return true;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_lines.size())
            return {};
        const WalletHistoryTab::Line &line = m_lines.at(index.row());
        const int column = index.column();
        switch (role) {
        case Qt::DisplayRole:
            switch (column) {
            case Name:
                return str(line.newest.value(u"student_name"_s)).toUpper();
            case Class:
                return classOf(line.newest);
            case Roll:
                return strOr(line.newest.value(u"roll_no"_s), u"-"_s);
            case Opening:
                // The three sums are shown without decimals here, while the statement dialog shows
                // its balances with two.
                return MoneyText::fixed(line.opening, 0);
            case Used:
                return MoneyText::fixed(line.used, 0);
            case Remaining:
                return MoneyText::fixed(line.closing, 0);
            default:
                return {};
            }
        case Qt::CheckStateRole:
            // Other columns return an invalid variant rather than Unchecked, because any valid
            // check state would make the view draw a box in them.
            return column == Tick ? QVariant(m_ticked(line.studentId) ? Qt::Checked : Qt::Unchecked) : QVariant();
        case Qt::DecorationRole:
            if (column == View) {
                // Made once, at the first paint that needs it, and then shared by every line.
                static const QIcon eye = IconFont::icon(IconFont::Icon::Eye, 15, QColor(0x15, 0x65, 0xC0));
                return eye;
            }
            return {};
        case Qt::ToolTipRole:
            return column == View ? QVariant(u"Wallet statement"_s) : QVariant();
        case Qt::TextAlignmentRole:
            return ((column >= Opening && column <= Remaining ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter).toInt();
        case Qt::ForegroundRole:
            return column == Used ? QVariant(kRed) : column == Remaining ? QVariant(kGreen) : QVariant();
        case Qt::FontRole:
            if (column == Name || column == Remaining) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::BackgroundRole:
            // Asked for each cell painted, not once per line, which is why the tab answers from a
            // set of ids instead of searching its list.
            return m_ticked(line.studentId) ? QVariant(kTint) : QVariant();
        default:
            return {};
        }
    }

private:
    Ticked m_ticked;
    Toggle m_toggle;
    QList<WalletHistoryTab::Line> m_lines;
};

WalletHistoryTab::WalletHistoryTab(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    setObjectName(u"walletHistoryTab"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    m_stack = new QStackedWidget;
    column->addWidget(m_stack);
    // The order in which pages are added fixes their numbers: 0 loading, 1 nothing found, 2 the
    // table. reload and render switch pages by these numbers.
    m_stack->addWidget(Parts::note(u"Loading..."_s, u"loadingLabel"_s));
    m_stack->addWidget(Parts::note(u"No wallet records found."_s, u"emptyLabel"_s));
    auto *content = new QWidget;
    m_stack->addWidget(content);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);

    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(u"Wallet Summary"_s);
    title->setStyleSheet(u"font-size: 15px; font-weight: 700; color: #1B4332;"_s);
    bar->addWidget(title);
    bar->addStretch(1);
    // The button gets its text and visibility from render, which follows the selection.
    m_export = new QPushButton;
    m_export->setObjectName(u"exportSelectedButton"_s);
    m_export->setProperty("primary", true);
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (!m_selection.isEmpty())
            exportPdf(m_selection, u"Wallet_Bulk_Report"_s);
    });
    bar->addWidget(m_export);
    body->addLayout(bar);

    // Both callbacks capture the tab, which is also the model's parent.
    m_model = new WalletLineModel([this](const QString &id) { return isSelected(id); },
                                  [this](const QString &id, bool on) { setTicked(id, on); }, this);
    m_table = new QTableView;
    m_table->setObjectName(u"walletTable"_s);
    m_table->setModel(m_model);
    Parts::styleTable(m_table);
    auto *header = m_table->horizontalHeader();
    header->resizeSection(Tick, 44);
    header->resizeSection(Class, 80);
    header->resizeSection(Roll, 60);
    for (int c : {Opening, Used, Remaining})
        header->resizeSection(c, 110);
    header->setSectionResizeMode(View, QHeaderView::Fixed);
    header->resizeSection(View, 80);
    TableSizing::fitHeaders(header);
    TableSizing::stretchWithFloor(m_table, {Name}, 160);
    m_all = Parts::headerCheckBox(m_table, u"selectAllBox"_s);
    // Uses clicked, which setChecked does not emit, so only the user's own click rebuilds the
    // selection. Clearing first also drops students ticked under earlier filters; ticking then
    // adds the current lines in table order, each with the current filter and as-of mark.
    connect(m_all, &QCheckBox::clicked, this, [this](bool on) {
        m_selection.clear();
        m_selectedIds.clear();
        if (on) {
            for (const Line &line : std::as_const(m_lines)) {
                m_selection.append(entryFor(line.studentId));
                m_selectedIds.insert(line.studentId);
            }
        }
        render();
    });
    // Only the View column opens a statement. The row is checked against the tab's own lines,
    // since those are what is indexed.
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        if (index.column() == View && index.row() < m_lines.size())
            openStatement(m_lines.at(index.row()));
    });
    body->addWidget(m_table, 1);
}

// Empty or null stamps show a dash and are never handed to the date conversion.
QString WalletHistoryTab::toBS(const QVariant &stamp)
{
    const QString text = str(stamp);
    return text.isEmpty() ? u"-"_s : FeeDates::bsDate(text);
}

// Spaces become underscores before the name is made safe for a file, so "A B" reaches safePart as
// "A_B". exportPdf adds the time and the extension.
QString WalletHistoryTab::statementStem(const QVariantMap &newest)
{
    return u"Statement_"_s + FileNames::safePart(str(newest.value(u"student_name"_s)).replace(u' ', u'_'));
}

void WalletHistoryTab::setInputs(const QString &search, const std::optional<QString> &grade,
                                 const std::optional<QString> &section, const std::optional<QDate> &start,
                                 const std::optional<QDate> &end)
{
    // The values are given by position in the filter's own field order, which differs from the
    // order of this method's parameters; most of them would still compile if swapped.
    m_filter = FeeReportFilter{start, grade, search, section, end};
    reload();
}

void WalletHistoryTab::reload()
{
    // Numbers each read so that only the newest is applied. If read 1 is still running when read 2
    // starts, the counter is 2 and the result of read 1 is dropped when it arrives, even if it
    // comes last.
    const quint64 generation = ++m_generation;
    // The loading page appears only when there is nothing to show; otherwise the old lines stay
    // visible until the new ones replace them.
    if (m_lines.isEmpty())
        m_stack->setCurrentIndex(0);
    // The lines and their as-of mark travel together, because later statement reads combine the
    // mark with a student from these lines.
    struct Read {
        QList<Line> lines;
        qint64 asOf = 0;
    };
    auto apply = [this, generation](const Read &read) {
        if (generation != m_generation)
            return;
        // The lines and the mark are set before render, which reads them. The selection is left
        // alone, so ticks outlive a change of filter.
        m_lines = read.lines;
        m_asOf = read.asOf;
        m_model->setLines(m_lines);
        render();
        emit groupsShown();
    };
    // The job gets its own copy of the filter, so the worker never reads the tab's members while
    // the UI thread may change them.
    await(
        m_db.run([filter = m_filter](SqlConnection &c) {
            Read read;
            read.lines = AdvanceRepository(c, RecordConventions::kSchoolKey).getWalletLines(filter, std::nullopt, &read.asOf);
            return read;
        }),
        apply,
        [apply](const std::exception_ptr &error) {
            // A failed read is applied as an empty one, so the tab leaves the loading page and
            // shows the "no records" note. The same generation test applies, so the failure of an
            // outdated read is logged but does not clear newer lines.
            qWarning().noquote() << u"Wallet history failed: "_s + errorText(error);
            apply({});
        },
        this);
}

bool WalletHistoryTab::isSelected(const QString &studentId) const
{
    return m_selectedIds.contains(studentId);
}

// A snapshot of what is on screen now. A student ticked under a January range keeps that range in
// the entry, even if the tab has moved on to February when the export runs.
WalletHistoryTab::Entry WalletHistoryTab::entryFor(const QString &studentId) const
{
    return {studentId, m_filter, m_asOf};
}

// Adds to or removes from both the list and the set. The list keeps the order of ticking, which is
// the order of the statements in the PDF; removal goes by id alone, whatever filter the entry was
// made under.
void WalletHistoryTab::setTicked(const QString &studentId, bool on)
{
    if (on) {
        m_selection.append(entryFor(studentId));
        m_selectedIds.insert(studentId);
    } else {
        m_selection.removeIf([&studentId](const Entry &e) { return e.studentId == studentId; });
        m_selectedIds.remove(studentId);
    }
    render();
}

// Brings the button, the page and the heading box in line with the lines and the selection, so it
// must run after either changes.
void WalletHistoryTab::render()
{
    m_export->setVisible(!m_selection.isEmpty());
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut. The count
    // covers the whole selection, including students the current filter does not list.
    m_export->setText(u"Save && Open Selected (%1)"_s.arg(m_selection.size()));
    if (m_lines.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(2);
    m_model->refreshTicks();
    // Silences the heading box while its state is set from the selection, so that this is not
    // taken for a change made by the user.
    const QSignalBlocker block(m_all);
    m_all->setChecked(m_selection.size() == m_lines.size());
}

void WalletHistoryTab::openStatement(const Line &line)
{
    // Taken at the click, so a reload that finishes while the statement is being read does not
    // alter what is read, nor what the dialog saves later.
    const Entry entry = entryFor(line.studentId);
    await(
        m_db.run([entry](SqlConnection &c) {
            return AdvanceRepository(c, RecordConventions::kSchoolKey)
                .getWalletStatement(entry.studentId, entry.filter, entry.asOf);
        }),
        [this, entry, newest = line.newest](const WalletStory::Statement &statement) {
            // A statement without moves opens no dialog.
            if (!statement.moves.isEmpty())
                showStatement(newest, statement, entry);
        },
        [](const std::exception_ptr &error) {
            qWarning().noquote() << u"Wallet statement failed: "_s + errorText(error);
        },
        this);
}

void WalletHistoryTab::showStatement(const QVariantMap &newest, const WalletStory::Statement &statement,
                                     const Entry &entry)
{
    const QList<WalletStory::Move> &moves = statement.moves;

    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"walletStatementDialog"_s);
    // A new dialog is built for each statement, so it has to delete itself on closing or old ones
    // would pile up as children of the tab.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(u"WALLET STATEMENT"_s);
    dialog->setMaximumWidth(800);
    dialog->resize(800, 520);
    auto *column = new QVBoxLayout(dialog);
    auto *head = new QHBoxLayout;
    auto *who = new QVBoxLayout;
    auto *name = new QLabel(strOr(newest.value(u"student_name"_s), u"Unknown Student"_s).toUpper());
    name->setObjectName(u"statementName"_s);
    name->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    who->addWidget(name);
    who->addWidget(new QLabel(u"Class: %1 | Roll: %2"_s.arg(classOf(newest), str(newest.value(u"roll_no"_s)))));
    head->addLayout(who, 1);
    auto *tag = new QVBoxLayout;
    auto *title = new QLabel(u"WALLET STATEMENT"_s);
    title->setStyleSheet(u"font-weight: 700; color: #1B4332;"_s);
    tag->addWidget(title, 0, Qt::AlignRight);
    auto *official = new QLabel(u"Official Record"_s);
    official->setStyleSheet(u"color: #757575;"_s);
    tag->addWidget(official, 0, Qt::AlignRight);
    head->addLayout(tag);
    column->addLayout(head);

    // One row more than there are moves, for the opening balance on top: three moves make four
    // rows.
    auto *table = new QTableWidget(int(moves.size()) + 1, 6);
    table->setObjectName(u"statementTable"_s);
    Parts::styleTable(table);
    table->setHorizontalHeaderLabels({u"DATE (BS)"_s, u"DESCRIPTION"_s, u"CLASS"_s, u"IN (+)"_s, u"OUT (-)"_s, u"BALANCE"_s});
    // Widths are the weight times 80, so 1.2 gives 96 pixels and 1 gives 80. The description
    // column's 240 is then overridden by the stretch mode, which gives it the space left over.
    const double weights[] = {1.2, 3, 1, 1, 1.2, 1};
    for (int c = 0; c < 6; ++c)
        table->horizontalHeader()->resizeSection(c, int(weights[c] * 80));
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int c = 3; c < 6; ++c)
        table->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The opening row is dated with the start of the entry's range, or a dash when the range has
    // no start.
    table->setItem(0, 0, Parts::cell(entry.filter.from ? FeeDates::bsDate(*entry.filter.from) : u"-"_s));
    table->setItem(0, 1, Parts::cell(u"OPENING BALANCE"_s, Qt::AlignLeft, {}, true));
    table->setItem(0, 2, Parts::cell(u"-"_s));
    table->setItem(0, 3, Parts::cell(u"-"_s, Qt::AlignRight));
    table->setItem(0, 4, Parts::cell(u"-"_s, Qt::AlignRight));
    table->setItem(0, 5, Parts::cell(MoneyText::fixed(statement.opening, 2), Qt::AlignRight, {}, true));
    // Move i goes to row i + 1, because row 0 holds the opening balance. The balance comes
    // ready-made with each move and is not added up here.
    for (int i = 0; i < moves.size(); ++i) {
        const QVariantMap &m = moves.at(i).row;
        // Only the exact type "DEPOSIT" counts as money in; every other type lands in the OUT
        // column. A deposit of 500 therefore shows its amount under IN and a dash under OUT.
        const bool deposit = str(m.value(u"type"_s)) == u"DEPOSIT"_s;
        const QString amount = MoneyText::fixed(num(m.value(u"amount"_s)), 0);
        table->setItem(i + 1, 0, Parts::cell(toBS(m.value(u"updated_at"_s))));
        table->setItem(i + 1, 1, Parts::cell(strOr(m.value(u"remarks"_s), u"Wallet Transaction"_s)));
        table->setItem(i + 1, 2, Parts::cell(str(m.value(u"student_grade"_s)) + u"-"_s + str(m.value(u"student_section"_s))));
        table->setItem(i + 1, 3, Parts::cell(deposit ? amount : u"-"_s, Qt::AlignRight, kGreen));
        table->setItem(i + 1, 4, Parts::cell(deposit ? u"-"_s : amount, Qt::AlignRight, kRed));
        table->setItem(i + 1, 5, Parts::cell(MoneyText::fixed(moves.at(i).balance, 2), Qt::AlignRight));
    }
    column->addWidget(table, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(u"CLOSE"_s);
    close->setObjectName(u"closeStatementButton"_s);
    close->setFlat(true);
    connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    auto *save = new QPushButton(u"SAVE && OPEN PDF"_s);
    save->setObjectName(u"saveStatementButton"_s);
    save->setDefault(true);
    save->setProperty("primary", true);
    // The entry and the student's row are captured by value because the slot runs after this
    // method has returned. Closing the dialog only schedules its deletion, so the captures are
    // still alive for the export call.
    connect(save, &QPushButton::clicked, this, [this, dialog, entry, newest] {
        dialog->close();
        exportPdf({entry}, statementStem(newest));
    });
    buttons->addWidget(close);
    buttons->addWidget(save);
    column->addLayout(buttons);
    // open() shows the dialog modally but returns at once, so the signal below is sent while the
    // dialog is still up.
    dialog->open();
    emit statementShown();
}

// Reads the statements and builds the PDF in one database job, then asks for a file and opens it
// back on the tab's side. One student or many take the same path, and success and failure alike
// close the busy card and end with exportFinished.
void WalletHistoryTab::exportPdf(const QList<Entry> &entries, const QString &stem)
{
    // A guarded pointer, because the card may be destroyed before the job ends; closeBusy then
    // finds it null and does nothing.
    QPointer<QDialog> busy = FeePdfSaving::openBusy(this, u"Generating PDF Report..."_s, u"Please wait a moment"_s);
    auto closeBusy = [busy] {
        if (busy) {
            busy->hide();
            busy->deleteLater();
        }
    };
    await(
        m_db.run([entries](SqlConnection &c) {
            AdvanceRepository wallets(c, RecordConventions::kSchoolKey);
            // Each ticked student's statement as its line was read.
            QList<WalletStory::Statement> statements;
            statements.reserve(entries.size());
            for (const Entry &entry : entries)
                statements.append(wallets.getWalletStatement(entry.studentId, entry.filter, entry.asOf));
            const QVariantMap header = wallets.getSchoolInfo()
                                           .value_or(QVariantMap{{u"name"_s, u"Kolvane School"_s},
                                                                 {u"address"_s, QString()},
                                                                 {u"phone"_s, QString()}});
            return WalletPdfExportService::generateWalletReport(header, statements);
        }),
        [this, stem, closeBusy](const QByteArray &bytes) {
            // The busy card goes first so that it is not left standing behind the save dialog.
            closeBusy();
            // Errors thrown while saving are caught here, so they are reported like a failed job
            // and exportFinished is still sent.
            try {
                // The time in milliseconds keeps names apart: two exports of the same student at
                // different moments propose different files.
                const QString name = stem + u"_"_s + QString::number(Clock::nowDateTime().toMSecsSinceEpoch()) + u".pdf"_s;
                QString path;
                const auto outcome = FeePdfSaving::saveAndOpen(this, bytes, u"Select Save Location"_s, name, &path);
                // Only the two outcomes in which a file was written get a message; any other ends
                // the export without one.
                if (outcome == FeePdfSaving::Outcome::Opened) {
                    MessageBar::forWidget(this)->showSuccess(u"File saved and opened successfully!"_s);
                } else if (outcome == FeePdfSaving::Outcome::SavedNotOpened) {
                    // Saved is not the same as opened: say where the file is.
                    qWarning().noquote() << u"Could not open file automatically: "_s + path;
                    MessageBar::forWidget(this)->showWarning(u"File saved to "_s + path + u", but it could not be opened."_s);
                }
            } catch (const std::exception &) {
                reportExportFailure(this, errorText(std::current_exception()));
            }
            emit exportFinished();
        },
        [this, closeBusy](const std::exception_ptr &error) {
            closeBusy();
            reportExportFailure(this, errorText(error));
            emit exportFinished();
        },
        this);
}

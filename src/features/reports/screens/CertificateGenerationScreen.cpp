/*
 * Lists the students who may receive a certificate, page by page, and starts certificate
 * generation for one of them or for a ticked group. The controller holds the whole result; redraw
 * cuts one page out of it by m_page and m_rowsPerPage and rebuilds the table, the pager and the
 * export button, and it also runs on every changed() signal. The selection is a set of student ids
 * rather than table rows, so it survives paging, and a new load empties it. Opening the screen
 * loads the configuration and the filter options, and the list follows once the options are in the
 * boxes. Generation passes through a details dialog and ends in finishGenerating.
 */
#include "features/reports/screens/CertificateGenerationScreen.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/IconActionDelegate.h"
#include "component/FilterFold.h"
#include "component/MessageBar.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "features/reports/controllers/DocumentController.h"
#include "features/reports/data/DocumentRepository.h"
#include "features/reports/screens/CertificateExportHelper.h"
#include "features/reports/screens/DocumentListParts.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kRefreshIcon = static_cast<IconFont::Icon>(0xf021);
constexpr auto kPrintIcon = static_cast<IconFont::Icon>(0xf02f);

const QStringList &conducts()
{
    static const QStringList names{u"Excellent"_s, u"Very Good"_s, u"Good"_s, u"Satisfactory"_s};
    return names;
}

// choicesOf falls back to the first entry, so reordering the list also changes what a character
// certificate carries.
const QStringList &reasons()
{
    static const QStringList names{u"Higher Studies"_s, u"Personal Reasons"_s, u"Family Migration"_s,
                                   u"Course Completion"_s};
    return names;
}

// Brings the filter choices from the database worker to the UI thread in one value.
struct Options {
    QStringList grades, sections, batches;
};

QString orDash(const QVariant &value)
{
    const QString text = value.toString();
    return text.isEmpty() ? u"-"_s : text;
}

// An entry without data, or a box with no entry at all, reads as "All", which the repository takes
// as no filter.
QString filterValue(const QComboBox *box)
{
    const QVariant data = box->currentData();
    return data.isNull() ? u"All"_s : data.toString();
}

// Compares the stored lower-case status, so it must be given that and not the upper-case badge
// text. Any other status turns grey.
QString statusColour(const QString &status)
{
    if (status == u"terminated")
        return u"#D32F2F"_s;
    if (status == u"left")
        return u"#EF6C00"_s;
    if (status == u"passed_out")
        return u"#2E7D32"_s;
    return u"#757575"_s;
}
} // namespace

CertificateGenerationScreen::CertificateGenerationScreen(DatabaseHelper &db, const QString &docType, QWidget *parent)
    : QWidget(parent), m_db(db), m_docType(docType)
{
    StudentScreenStyle::stylePage(this, u"certificateGenerationScreen"_s);
    m_controller = new DocumentController(db, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 8);
    column->setSpacing(6);

    m_export = new QPushButton(IconFont::icon(IconFont::Icon::Download, 14, Qt::white), QString());
    m_export->setObjectName(u"exportSelectedButton"_s);
    m_export->setProperty("primary", true);
    column->addLayout(DocumentListParts::titleBar(title() + u" Management"_s, m_export));
    column->addLayout(StudentScreenStyle::pageHeadingLine(
        title(), u"Manage and generate official certificates for non-active students."_s));

    m_list = new DataListComponent;
    m_list->exportBar()->hide();
    m_list->searchField()->setPlaceholderText(u"Search name, roll number, or parent name..."_s);
    m_list->searchField()->setMinimumWidth(240);
    // The filters fold under the search, so a short window keeps a page of
    // students in view; the button counts the ones set.
    auto *fold = new FilterFold(u"Filters"_s);
    m_list->addBarWidget(fold);
    m_grade = fold->addFilter(u"gradeFilter"_s, u"Grade"_s);
    m_section = fold->addFilter(u"sectionFilter"_s, u"Section"_s);
    m_batch = fold->addFilter(u"batchFilter"_s, u"Batch"_s);
    m_status = fold->addFilter(u"statusFilter"_s, u"Status"_s);
    m_list->addAboveTable(fold->panel());
    for (QComboBox *box : {m_grade, m_section, m_batch})
        DataListComponent::fillFilter(box, u"All"_s, {}, std::nullopt);
    // "active" is not offered, and choosing "All" does not bring active students in either, since
    // the repository leaves them out when no status is set.
    DataListComponent::fillFilter(m_status, u"All"_s, {u"passed_out"_s, u"terminated"_s, u"left"_s}, std::nullopt);
    auto *refreshButton = StudentScreenStyle::iconButton(u"refreshButton"_s, kRefreshIcon, QColor(0x2D, 0x6A, 0x4F),
                                                          u"Load the list"_s);
    m_list->addBarWidget(refreshButton);

    QTableWidget *table = m_list->table();
    table->setObjectName(u"certificateTable"_s);
    table->setColumnCount(7);
    table->setHorizontalHeaderLabels(
        {QString(), u"Roll"_s, u"Name"_s, u"Batch"_s, u"Class/Sec"_s, u"Status"_s, u"Action"_s});
    DocumentListParts::setHeaderTick(table, false);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->setColumnWidth(0, 44);
    table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Fixed);
    table->setColumnWidth(6, 80);
    // Ticks in column 0, backed by m_selected, are the selection here, so the table's own is
    // turned off.
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Room for a name and a status badge, and a page of rows on a short window.
    table->verticalHeader()->setDefaultSectionSize(44);
    DocumentListParts::drawBadges(table, 5);
    auto *print = new IconActionDelegate({{kPrintIcon, QColor(0x19, 0x76, 0xD2), u"Generate certificate"_s}}, table);
    table->setItemDelegateForColumn(6, print);
    connect(print, &IconActionDelegate::triggered, this, [this](int, const QModelIndex &index) {
        const QList<QVariantMap> &students = m_controller->certificateStudents();
        // The delegate reports the row within the page. With 15 rows a page, row 3 of the second
        // page is 15 + 3, entry 18 of the whole list. The check below covers a list that has
        // become shorter.
        const int at = m_firstShown + index.row();
        if (at < students.size())
            openDetails(students.at(at));
    });
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 entries"_s, u"%1"_s);
    m_list->setRowsPerPageChoices(rowsChoices(0), u"Rows:"_s);
    m_list->emptyLabel()->setText(u"No records found. Adjust filters and click refresh."_s);
    column->addWidget(m_list, 1);
    // A page of students before the pager: a short window scrolls to the
    // pager rather than shrinking the list. Measured with the page's style.
    table->horizontalHeader()->ensurePolished();
    TableSizing::keepRowsInView(table, 8, 44);
    m_messages = new MessageBar;
    column->addWidget(m_messages);

    connect(refreshButton, &QToolButton::clicked, this, &CertificateGenerationScreen::loadList);
    connect(m_list->searchField(), &QLineEdit::returnPressed, this, &CertificateGenerationScreen::loadList);
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        // A choice of 0 stands for "All" and is turned into the present number of students. The
        // floor of 1 keeps the page size above zero when the list is empty. The page goes back to
        // the first because the old page number would point at other rows.
        m_rowsPerPage = rows > 0 ? rows : std::max<int>(1, int(m_controller->certificateStudents().size()));
        m_page = 0;
        redraw();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, m_page - 1);
        redraw();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        // There is no upper check here; redraw tells the pager through end < total whether a next
        // page exists.
        ++m_page;
        redraw();
    });
    // Follows the tick box alone and calls updateSelection rather than redraw: a redraw replaces
    // the items, and setItem would delete the very item whose change is being handled.
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() != 0)
            return;
        const QString id = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            m_selected.insert(id);
        else
            m_selected.remove(id);
        updateSelection();
    });
    connect(table, &QTableWidget::cellClicked, this, [this, table](int row, int col) {
        // The box ticks itself; the action cell's click is its action's.
        if (col == 0 || col == 6)
            return;
        if (const QTableWidgetItem *tick = table->item(row, 0))
            toggle(tick->data(Qt::UserRole).toString());
    });
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, table](int section) {
        if (section != 0 || table->rowCount() == 0)
            return;
        const QSet<QString> keys = DocumentListParts::pageKeys(table);
        // Works on the shown page and leaves ticks of other pages alone. With 10 of 15 rows ticked
        // a click ticks all 15, and the next click clears those 15.
        if (m_selected.contains(keys))
            m_selected.subtract(keys);
        else
            m_selected.unite(keys);
        redraw();
    });
    connect(m_export, &QPushButton::clicked, this, &CertificateGenerationScreen::openBulk);
    connect(m_controller, &DocumentController::changed, this, &CertificateGenerationScreen::redraw);

    // The first redraw gives the empty page its state. loadOptions comes after the connections
    // because loading the configuration emits changed() at once, which redraw has to hear to show
    // the loading state.
    redraw();
    loadOptions();
}

QString CertificateGenerationScreen::title() const
{
    return m_docType == u"transfer_cert" ? u"Transfer Certificate"_s : u"Character Certificate"_s;
}

// Looked up when a certificate is generated, so it follows the loaded configuration. The formal
// template serves until that is loaded, or when the document type has no settings row.
QString CertificateGenerationScreen::templateId() const
{
    return m_controller->activeTemplates().value(m_docType, u"template_formal"_s);
}

// Offers the full count as a choice of its own: a total of 20 gives 15, 20, 30, 50, and a total of
// 72 gives 15, 30, 50, 0, where 0 stands for the whole list. A total of 0, or one already among
// the choices, adds nothing.
QList<int> CertificateGenerationScreen::rowsChoices(int total)
{
    QList<int> choices{15, 30, 50};
    if (total > 0 && !choices.contains(total))
        choices << total;
    // Sorted before the total is replaced, so that the 0 keeps the last place instead of moving to
    // the front.
    std::sort(choices.begin(), choices.end());
    // Above 50 the whole list reads "All".
    if (total > 50)
        choices.replace(choices.indexOf(total), 0);
    return choices;
}

// The configuration and the filter options load side by side and report errors alike. The list
// waits for the options alone; if they fail it is not loaded here, and the refresh button can
// still do it.
void CertificateGenerationScreen::loadOptions()
{
    const auto fail = [this](const std::exception_ptr &error) { m_messages->showError(errorText(error)); };
    await(m_controller->loadDocumentConfig(), [] {}, fail, this);
    await(
        m_db.run([](SqlConnection &c) {
            StudentRepository students(c, RecordConventions::kSchoolKey);
            return Options{students.getUniqueGrades(), students.getUniqueSections(), DocumentRepository(c).batches()};
        }),
        [this](const Options &options) {
            // The boxes are filled before loadList, which reads its filters from them.
            DataListComponent::fillFilter(m_grade, u"All"_s, options.grades, std::nullopt);
            DataListComponent::fillFilter(m_section, u"All"_s, options.sections, std::nullopt);
            DataListComponent::fillFilter(m_batch, u"All"_s, options.batches, std::nullopt);
            loadList();
        },
        fail, this);
}

// Starts again at the first page with nothing ticked, since ids ticked under the old filters may
// be missing from the new list. When the query fails the controller keeps its earlier rows, and
// those are shown again below the message.
void CertificateGenerationScreen::loadList()
{
    m_page = 0;
    m_selected.clear();
    await(
        m_controller->fetchStudentsForCertificates(filterValue(m_batch), filterValue(m_grade),
                                                   m_list->searchField()->text(), filterValue(m_section),
                                                   filterValue(m_status)),
        [this] {
            ++m_listLoads;
            const int total = int(m_controller->certificateStudents().size());
            // changed() has already drawn the new rows by now, but with the old row choices in the
            // box. They are replaced first, and the redraw then marks the right one.
            m_list->setRowsPerPageChoices(rowsChoices(total), u"Rows:"_s);
            redraw();
            emit listLoaded();
        },
        [this](const std::exception_ptr &error) {
            m_messages->showError(errorText(error));
            redraw();
        },
        this);
    // Needed when the configuration load has already raised the loading flag: setLoading is then
    // silent, and the reset page and selection would not show.
    redraw();
}

// For clicks outside the tick box, where the box does not change by itself; the redraw sets it
// from m_selected.
void CertificateGenerationScreen::toggle(const QString &id)
{
    if (m_selected.contains(id))
        m_selected.remove(id);
    else
        m_selected.insert(id);
    redraw();
}

// Brings the export button and the header tick in line with m_selected. The number on the button
// includes students ticked on other pages, while the header tick speaks for the shown page.
void CertificateGenerationScreen::updateSelection()
{
    m_export->setVisible(!m_selected.isEmpty());
    m_export->setEnabled(!m_generating);
    m_export->setText(m_generating ? u"Generating..."_s
                                   : u"Export Selected ("_s + QString::number(m_selected.size()) + u')');
    QTableWidget *table = m_list->table();
    const QSet<QString> keys = DocumentListParts::pageKeys(table);
    // A set contains the empty set, so without the first test a page with no rows would show a
    // ticked header.
    DocumentListParts::setHeaderTick(table, !keys.isEmpty() && m_selected.contains(keys));
}

// With 32 students, 15 a page and m_page 2, start is 30 and end 32, so two rows are drawn. Both
// ends are capped at the total, so a page past the end gives no rows rather than a wrong index.
void CertificateGenerationScreen::redraw()
{
    const QList<QVariantMap> &students = m_controller->certificateStudents();
    const int total = int(students.size());
    const int start = std::min(m_page * m_rowsPerPage, total);
    m_firstShown = start;
    const int end = std::min((m_page + 1) * m_rowsPerPage, total);
    QTableWidget *table = m_list->table();
    {
        // Filling the tick column would otherwise emit itemChanged for each cell and run the tick
        // handler in the middle of the rebuild. The braces end the block before updateSelection.
        const QSignalBlocker block(table);
        table->setRowCount(end - start);
        QFont bold = table->font();
        bold.setBold(true);
        for (int i = start; i < end; ++i) {
            const QVariantMap &row = students.at(i);
            const int r = i - start;
            const QString id = row.value(u"id"_s).toString();
            table->setItem(r, 0, DocumentListParts::tickItem(id, m_selected.contains(id)));
            table->setItem(r, 1, new QTableWidgetItem(orDash(row.value(u"roll_no"_s))));
            const QString name = row.value(u"name"_s).toString();
            auto *nameItem = new QTableWidgetItem(name.isEmpty() ? u"N/A"_s : name);
            nameItem->setFont(bold);
            table->setItem(r, 2, nameItem);
            table->setItem(r, 3, new QTableWidgetItem(orDash(row.value(u"batch"_s))));
            table->setItem(r, 4, new QTableWidgetItem(orDash(row.value(u"grade"_s)) + u" - "_s
                                                      + orDash(row.value(u"section"_s))));
            const QString status = row.value(u"status"_s).toString();
            const QColor colour(statusColour(status));
            QColor tint = colour;
            tint.setAlpha(26);
            table->setItem(r, 5, DocumentListParts::badgeItem(status.isEmpty() ? u"N/A"_s : status.toUpper(), colour, tint));
        }
    }
    updateSelection();

    // Loading comes before the row count, so an empty list that is still being read does not claim
    // that no records were found.
    if (m_controller->isLoading())
        m_list->setState(DataListComponent::State::Loading);
    else
        m_list->setState(total == 0 ? DataListComponent::State::Empty : DataListComponent::State::Rows);
    // The first number counts from 1, and is 0 for an empty list: the page of the example above
    // reads "Showing 31 to 32 of 32 entries".
    m_list->setPaging(total == 0 ? 0 : start + 1, end, total, m_page, 0, m_page >= 1, end < total);
    const QList<int> choices = rowsChoices(total);
    QString shown = u"15"_s;
    if (choices.contains(m_rowsPerPage))
        shown = QString::number(m_rowsPerPage);
    else if (total > 50 && m_rowsPerPage == total)
        shown = u"All"_s;
    DocumentListParts::showRows(m_list, shown);
}

// Builds the dialog without showing it: the caller connects accepted first and then calls open().
// The dialog deletes itself when closed, so nobody has to keep or free it.
QDialog *CertificateGenerationScreen::detailsDialog(const QString &title, const QString &text,
                                                   const QString &generateText)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"certificateDetailsDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(340);
    auto *column = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title);
    heading->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    column->addWidget(heading);
    if (!text.isEmpty()) {
        auto *line = new QLabel(text);
        line->setObjectName(u"applyText"_s);
        column->addWidget(line);
    }
    auto *conduct = new QComboBox;
    // choicesOf finds the boxes by these object names, so the names must be changed in both
    // places.
    conduct->setObjectName(u"conductBox"_s);
    conduct->addItems(conducts());
    column->addWidget(StudentScreenStyle::labelled(u"Character / Conduct"_s, conduct));
    // A character certificate has no reason to ask for, so its dialog goes without this box.
    if (m_docType == u"transfer_cert") {
        auto *reason = new QComboBox;
        reason->setObjectName(u"reasonBox"_s);
        reason->addItems(reasons());
        column->addWidget(StudentScreenStyle::labelled(u"Reason for Leaving"_s, reason));
    }
    auto *buttons = new QDialogButtonBox;
    auto *cancel = buttons->addButton(u"CANCEL"_s, QDialogButtonBox::RejectRole);
    cancel->setObjectName(u"cancelButton"_s);
    auto *generate = buttons->addButton(generateText, QDialogButtonBox::AcceptRole);
    generate->setObjectName(u"generateButton"_s);
    generate->setProperty("primary", true);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    return dialog;
}

namespace {
// The dialog's choices; the character certificate still carries the first reason.
std::pair<QString, QString> choicesOf(QDialog *dialog)
{
    // Each dialog from detailsDialog has a conduct box, so it is used without a test; the reason
    // box may be missing.
    const auto *conduct = dialog->findChild<QComboBox *>(u"conductBox"_s);
    const auto *reason = dialog->findChild<QComboBox *>(u"reasonBox"_s);
    return {conduct->currentText(), reason ? reason->currentText() : reasons().first()};
}
} // namespace

void CertificateGenerationScreen::openDetails(const QVariantMap &record)
{
    QDialog *dialog = detailsDialog(u"Certificate Details"_s, QString(), u"GENERATE"_s);
    // The record is captured by value, because the controller's list can be replaced while the
    // dialog is open. The choices are read inside the handler, while the dialog still exists.
    connect(dialog, &QDialog::accepted, this, [this, dialog, record] {
        const auto [conduct, reason] = choicesOf(dialog);
        m_generating = true;
        updateSelection();
        // Both outcomes end alike, so the export button comes back in either case. The ticks are
        // kept, since this student was picked by the row's action and not by the selection.
        await(CertificateExportHelper::generate(this, m_docType, record, conduct, reason, templateId(), m_db),
              [this] { finishGenerating(false); }, [this](const std::exception_ptr &) { finishGenerating(false); },
              this);
    });
    dialog->open();
}

void CertificateGenerationScreen::openBulk()
{
    if (m_selected.isEmpty() || m_generating)
        return;
    // Gathered from the whole list and not just the shown page, in list order, so ticks on other
    // pages are included. The rows are copied now, and a reload while the dialog is open does not
    // change what is printed.
    QList<QVariantMap> records;
    for (const QVariantMap &row : m_controller->certificateStudents())
        if (m_selected.contains(row.value(u"id"_s).toString()))
            records << row;
    QDialog *dialog = detailsDialog(u"Bulk Certificate Details"_s,
                                    u"Apply settings to "_s + QString::number(records.size()) + u" students:"_s,
                                    u"GENERATE PDF"_s);
    connect(dialog, &QDialog::accepted, this, [this, dialog, records] {
        const auto [conduct, reason] = choicesOf(dialog);
        // The captured list is const inside the lambda, so the choices go into a copy. Every
        // student of the run gets the same conduct and reason.
        QList<QVariantMap> copies = records;
        for (QVariantMap &copy : copies) {
            copy.insert(u"selected_conduct"_s, conduct);
            copy.insert(u"selected_reason"_s, reason);
        }
        // Set before updateSelection, which reads it to disable the export button and change its
        // text. openBulk also checks it and starts no second run meanwhile.
        m_generating = true;
        updateSelection();
        await(CertificateExportHelper::generateBulk(this, m_docType, copies, templateId(), m_db),
              [this] { finishGenerating(true); },
              [this](const std::exception_ptr &error) {
                  qWarning().noquote() << u"Bulk Export Error: "_s + errorText(error);
                  finishGenerating(true);
              },
              this);
    });
    dialog->open();
}

// The flag is lowered before the redraw, which enables the export button again by it. A bulk run
// clears the ticks whatever its outcome, as the future from generateBulk finishes the same way
// when the export failed.
void CertificateGenerationScreen::finishGenerating(bool clearSelection)
{
    m_generating = false;
    if (clearSelection)
        m_selected.clear();
    redraw();
}

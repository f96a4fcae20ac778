/*
 * Lists the final results of one exam and exports marksheets for a row or for the ticked students.
 * Data passes three stages: refresh() loads an exam's rows into m_all, applyFilters() narrows them
 * on a pool thread into m_filtered, and redraw() fills the table with one page of that. Ticks live
 * in m_selected as student ids, not just in the table, so they outlast paging and filtering; a
 * newly loaded list clears them. Loads and filter passes may overlap, and a counter for each kind
 * lets a late answer be recognised and dropped.
 */
#include "features/reports/screens/MarksheetGenerationScreen.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "component/DataListComponent.h"
#include "component/IconActionDelegate.h"
#include "component/MessageBar.h"
#include "component/TableSizing.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "features/academic/data/GradingSystemRepository.h"
#include "features/reports/controllers/DocumentController.h"
#include "features/reports/data/DocumentRepository.h"
#include "features/reports/screens/DocumentListParts.h"
#include "features/reports/screens/MarksheetExportHelper.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
constexpr auto kRefreshIcon = static_cast<IconFont::Icon>(0xf021);
constexpr auto kPdfIcon = static_cast<IconFont::Icon>(0xf1c1);
constexpr int kRowHeight = 40;

struct Options {
    QList<QVariantMap> exams;
    QStringList grades;
    QStringList sections;
};

QString textOr(const QVariant &value, const QString &fallback)
{
    return value.isNull() || !value.isValid() ? fallback : value.toString();
}

// A box with nothing chosen has an invalid current value, which also counts as "All".
QString filterValue(const QComboBox *box)
{
    const QVariant data = box->currentData();
    return data.isNull() ? u"All"_s : data.toString();
}
} // namespace

// Builds the page first, connects the signals afterwards and loads last. The initial fillFilter()
// calls come before the connections, so they start no filter pass. redraw() runs once before
// loadOptions() to give the empty table, the footer and the export button a defined state while
// the options are read.
MarksheetGenerationScreen::MarksheetGenerationScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    StudentScreenStyle::stylePage(this, u"marksheetGenerationScreen"_s);
    m_controller = new DocumentController(db, this);
    auto *column = new QVBoxLayout(this);
    // Slim margins, a one-line heading and slimmer rows: a short window
    // still shows a page of a real class.
    column->setContentsMargins(24, 8, 24, 8);
    column->setSpacing(8);

    m_export = new QPushButton(IconFont::icon(IconFont::Icon::Download, 14, Qt::white), QString());
    m_export->setObjectName(u"exportSelectedButton"_s);
    m_export->setProperty("primary", true);
    column->addLayout(DocumentListParts::titleBar(u"Marksheet Management"_s, m_export));
    column->addLayout(StudentScreenStyle::pageHeadingLine(u"Academic Report Generation"_s,
                                                          u"Select exam and section to generate student marksheets."_s));

    // Results of a class without a grading scale are never locked, so its
    // students cannot be listed here; the page says why and where to set one.
    m_scaleNotice = new QLabel;
    m_scaleNotice->setObjectName(u"gradingScaleNotice"_s);
    m_scaleNotice->setWordWrap(true);
    m_scaleNotice->setStyleSheet(u"QLabel#gradingScaleNotice { background: #fff3e0; color: #e65100; "
                                 "font-weight: 600; border-radius: 6px; padding: 8px 12px; }"_s);
    m_scaleNotice->hide();
    column->addWidget(m_scaleNotice);

    m_list = new DataListComponent;
    m_list->setCompact(true);
    m_list->exportBar()->hide();
    m_list->searchField()->setPlaceholderText(u"Search name or roll..."_s);
    m_list->searchField()->setMinimumWidth(180);
    m_exam = m_list->addFilter(u"examFilter"_s, u"Exam Session"_s);
    m_exam->setPlaceholderText(u"Select Exam"_s);
    m_exam->setMinimumWidth(170);
    m_grade = m_list->addFilter(u"gradeFilter"_s, u"Grade"_s);
    m_section = m_list->addFilter(u"sectionFilter"_s, u"Section"_s);
    m_result = m_list->addFilter(u"resultFilter"_s, u"Result"_s);
    DataListComponent::fillFilter(m_grade, u"All"_s, {}, std::nullopt);
    DataListComponent::fillFilter(m_section, u"All"_s, {}, std::nullopt);
    DataListComponent::fillFilter(m_result, u"All"_s, {u"Passed"_s, u"Failed"_s}, std::nullopt);
    auto *refreshButton = StudentScreenStyle::iconButton(u"refreshButton"_s, kRefreshIcon, QColor(0x2D, 0x6A, 0x4F),
                                                          u"Load the results"_s);
    m_list->addBarWidget(refreshButton);

    QTableWidget *table = m_list->table();
    table->setObjectName(u"marksheetTable"_s);
    table->setColumnCount(7);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    TableSizing::keepRowsInView(table, 8, kRowHeight);
    table->setHorizontalHeaderLabels(
        {QString(), u"Roll"_s, u"Student Name"_s, u"Grade/Sec"_s, u"Status"_s, u"GPA"_s, u"Actions"_s});
    DocumentListParts::setHeaderTick(table, false);
    // This sets every column, so the fixed ones, ticks at 44 px and actions at 90 px, have to be
    // set after it.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    table->setColumnWidth(0, 44);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(6, QHeaderView::Fixed);
    table->setColumnWidth(6, 90);
    DocumentListParts::drawBadges(table, 4);
    auto *pdf = new IconActionDelegate({{kPdfIcon, QColor(0xC6, 0x28, 0x28), u"Marksheet PDF"_s}}, table);
    table->setItemDelegateForColumn(6, pdf);
    connect(pdf, &IconActionDelegate::triggered, this, [this](int, const QModelIndex &index) {
        // Turns the table row into a position in m_filtered. It uses the page on show, not m_page,
        // which may lie past the end. Pages count from 0: on page 2 with 15 rows a page, table row
        // 4 is 2 * 15 + 4 = 34.
        const qsizetype at = qsizetype(effectivePage()) * m_rowsPerPage + index.row();
        if (at < m_filtered.size())
            MarksheetExportHelper::generateSingle(this, displayFormat(), m_filtered.at(at), templateId(), m_db);
    });
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Rows:"_s);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 entries"_s, u"%1"_s);
    column->addWidget(m_list, 1);
    m_messages = new MessageBar;
    column->addWidget(m_messages);

    connect(refreshButton, &QToolButton::clicked, this, &MarksheetGenerationScreen::refresh);
    // Choosing the exam is asking for its list.
    connect(m_exam, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            refresh();
    });
    connect(m_list->searchField(), &QLineEdit::textChanged, this, &MarksheetGenerationScreen::applyFilters);
    for (QComboBox *box : {m_grade, m_section, m_result})
        connect(box, &QComboBox::currentIndexChanged, this, &MarksheetGenerationScreen::applyFilters);
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        // "All" is the number of rows listed at the moment of the choice.
        m_rowsPerPage = rows > 0 ? rows : std::max<int>(1, int(m_filtered.size()));
        m_page = 0;
        redraw();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, effectivePage() - 1);
        redraw();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        m_page = effectivePage() + 1;
        redraw();
    });
    // User ticks arrive here; redraw() blocks the table's signals, so filling cells does not.
    connect(table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() != 0)
            return;
        const QString id = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            m_selected.insert(id);
        else
            m_selected.remove(id);
        // The item is the table's own: no redraw from inside its signal.
        updateSelection();
    });
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, table](int section) {
        if (section != 0 || table->rowCount() == 0)
            return;
        const QSet<QString> keys = DocumentListParts::pageKeys(table);
        // Clears the page if its rows are all ticked, otherwise ticks the rest: with 14 of 15
        // ticked, one click gives 15 and the next gives none. Ticks on other pages stay.
        if (m_selected.contains(keys))
            m_selected.subtract(keys);
        else
            m_selected.unite(keys);
        redraw();
    });
    connect(m_export, &QPushButton::clicked, this, &MarksheetGenerationScreen::exportSelected);
    connect(m_controller, &DocumentController::changed, this, &MarksheetGenerationScreen::redraw);

    m_list->emptyLabel()->setText(u"No records found."_s);
    redraw();
    loadOptions();
}

// Falls back to "modern" while the controller has no template entry for marksheets.
QString MarksheetGenerationScreen::templateId() const
{
    return m_controller->activeTemplates().value(u"marksheet"_s, u"modern"_s);
}

QString MarksheetGenerationScreen::displayFormat() const
{
    return m_controller->displayFormats().value(u"marksheet"_s, u"both"_s);
}

// Starts two independent reads: the document configuration and the filter lists. The three lists
// come from one job, so if one of them fails, none of the boxes changes.
void MarksheetGenerationScreen::loadOptions()
{
    const auto fail = [this](const std::exception_ptr &error) { m_messages->showError(errorText(error)); };
    await(m_controller->loadDocumentConfig(), [] {}, fail, this);
    await(
        m_db.run([](SqlConnection &c) {
            StudentRepository students(c, RecordConventions::kSchoolKey);
            return Options{DocumentRepository(c).exams(), students.getUniqueGrades(), students.getUniqueSections()};
        }),
        [this](const Options &options) {
            {
                // Filling the box could otherwise raise index changes, and the exam handler would
                // load a list no one asked for. With the index at -1 afterwards, the first load
                // waits for a choice.
                const QSignalBlocker block(m_exam);
                m_exam->clear();
                for (const QVariantMap &exam : options.exams)
                    m_exam->addItem(textOr(exam.value(u"name"_s), u"-"_s), exam.value(u"id"_s));
                m_exam->setCurrentIndex(-1);
            }
            DataListComponent::fillFilter(m_grade, u"All"_s, options.grades, std::nullopt);
            DataListComponent::fillFilter(m_section, u"All"_s, options.sections, std::nullopt);
        },
        fail, this);
}

// Starts two reads for the chosen exam, the classes without a grading scale and the results, which
// may finish in any order. Both carry the same number, so a newer refresh makes both answers
// stale. Say load 1 is slow and load 2 starts: the counter is 2, and answer 1 is dropped whenever
// it comes. The loading state follows the results alone.
void MarksheetGenerationScreen::refresh()
{
    if (m_exam->currentIndex() < 0) {
        m_messages->showWarning(u"Please select an Exam"_s);
        return;
    }
    const QString examId = m_exam->currentData().toString();
    const QString grade = filterValue(m_grade);
    m_controller->setLoading(true);
    const quint64 generation = ++m_loadGeneration;
    await(
        m_controller->fetchClassesWithoutScale(examId),
        [this, generation](const QStringList &classes) {
            if (generation != m_loadGeneration)
                return;
            m_withoutScale = classes;
            showScaleNotice();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation == m_loadGeneration)
                m_messages->showError(errorText(error));
        },
        this);
    await(
        m_controller->fetchFinalResults(examId, grade == u"All" ? QString() : grade),
        [this, generation](const QList<QVariantMap> &rows) {
            // A later choice of exam has its own answer coming.
            if (generation != m_loadGeneration)
                return;
            m_all = rows;
            // The ticks and the page belonged to the former list; kept ids could point at students
            // who are not in the new one.
            m_selected.clear();
            m_page = 0;
            m_controller->setLoading(false);
            applyFilters();
        },
        [this, generation](const std::exception_ptr &error) {
            if (generation != m_loadGeneration)
                return;
            m_controller->setLoading(false);
            m_messages->showError(errorText(error));
        },
        this);
}

// Limits the classes without a scale to the chosen grade: with 7 and 9 lacking one, "All" names
// both, 9 names just 9, and 8 gives an empty notice, which hides the label.
QString MarksheetGenerationScreen::scaleNotice() const
{
    const QString grade = filterValue(m_grade);
    const QStringList classes = grade == u"All" ? m_withoutScale
                                : m_withoutScale.contains(grade) ? QStringList{grade}
                                                                 : QStringList();
    return classes.isEmpty() ? QString() : GradingSystemRepository::noScaleMessage(classes);
}

void MarksheetGenerationScreen::showScaleNotice()
{
    const QString notice = scaleNotice();
    m_scaleNotice->setText(notice);
    m_scaleNotice->setVisible(!notice.isEmpty());
}

void MarksheetGenerationScreen::applyFilters()
{
    // The notice depends on the grade filter, so it is worked out again here and not just after a
    // load.
    showScaleNotice();
    // The widgets are read here on the UI thread; the pool job gets copies of the filter and the
    // rows and touches no member.
    const MarksheetListFilter::Filter filter{m_list->searchField()->text(), filterValue(m_grade),
                                             filterValue(m_section), filterValue(m_result)};
    const quint64 generation = ++m_filterGeneration;
    await(
        QtConcurrent::run([rows = m_all, filter] { return MarksheetListFilter::apply(rows, filter); }),
        [this, generation](const QList<QVariantMap> &rows) {
            if (generation != m_filterGeneration)
                return;
            m_filtered = rows;
            redraw();
            // Sent after redraw(), so a listener finds the table already filled.
            emit rowsShown();
        },
        [](const std::exception_ptr &) {}, this);
}

// Falls back to the first page when m_page starts past the end, without changing m_page: at 15
// rows, page 2 starts at 30, which fits 40 results but not 20, so page 0 is shown until the list
// grows again. The product is taken in qsizetype so that it cannot overflow int.
int MarksheetGenerationScreen::effectivePage() const
{
    return qsizetype(m_page) * m_rowsPerPage >= m_filtered.size() ? 0 : m_page;
}

// The count on the button covers every ticked student, including those on other pages or filtered
// out, and exportSelected() takes them too. This leaves the rows alone, so the itemChanged handler
// may call it.
void MarksheetGenerationScreen::updateSelection()
{
    m_export->setVisible(!m_selected.isEmpty());
    m_export->setEnabled(!m_exporting);
    m_export->setText(m_exporting ? u"Exporting..."_s : u"Export PDF ("_s + QString::number(m_selected.size()) + u')');
    QTableWidget *table = m_list->table();
    const QSet<QString> keys = DocumentListParts::pageKeys(table);
    DocumentListParts::setHeaderTick(table, !keys.isEmpty() && m_selected.contains(keys));
}

void MarksheetGenerationScreen::redraw()
{

    QTableWidget *table = m_list->table();
    const int total = int(m_filtered.size());
    const int page = effectivePage();
    const int start = std::min(page * m_rowsPerPage, total);
    const int end = std::min(start + m_rowsPerPage, total);
    {
        // Setting cells raises itemChanged, which the handler would take for the user's ticks. The
        // model's own signals are not blocked, so the view still updates.
        const QSignalBlocker block(table);
        table->setRowCount(end - start);
        QFont bold = table->font();
        bold.setBold(true);
        for (int i = start; i < end; ++i) {
            const QVariantMap &row = m_filtered.at(i);
            const int r = i - start;
            const QString id = row.value(u"student_id"_s).toString();
            const bool ticked = m_selected.contains(id);
            table->setItem(r, 0, DocumentListParts::tickItem(id, ticked));
            table->setItem(r, 1, new QTableWidgetItem(textOr(row.value(u"roll_no"_s), u"-"_s)));
            auto *name = new QTableWidgetItem(textOr(row.value(u"student_name"_s), u"N/A"_s));
            name->setFont(bold);
            table->setItem(r, 2, name);
            table->setItem(r, 3, new QTableWidgetItem(textOr(row.value(u"grade_level"_s), QString()) + u" - "_s
                                                      + textOr(row.value(u"section_name"_s), u"N/A"_s)));
            const bool passed = MarksheetListFilter::isPassed(row);
            table->setItem(r, 4, passed ? DocumentListParts::badgeItem(u"Passed"_s, QColor(0x1b, 0x5e, 0x20),
                                                                       QColor(0xe8, 0xf5, 0xe9))
                                        : DocumentListParts::badgeItem(u"Failed"_s, QColor(0xb7, 0x1c, 0x1c),
                                                                       QColor(0xff, 0xeb, 0xee)));
            table->setItem(r, 5, new QTableWidgetItem(textOr(row.value(u"gpa"_s), u"0.0"_s)));
        }
    }
    // Comes after the filling, as it reads the keys from the new tick cells.
    updateSelection();

    // Loading outranks the row count, so an empty list is not reported as having no records while
    // a load runs.
    if (m_controller->isLoading())
        m_list->setState(DataListComponent::State::Loading);
    else
        m_list->setState(total == 0 ? DataListComponent::State::Empty : DataListComponent::State::Rows);
    // The footer counts from 1, or shows 0 when nothing is listed: page 2 of 40 results at 15 a
    // page gives "31 to 40 of 40", with a previous page and no next one.
    m_list->setPaging(total == 0 ? 0 : start + 1, end, total, page, 0, page >= 1, end < total);
    // The choices have no entry for a size that "All" stored, such as 42, so a size equal to the
    // total is shown as "All".
    DocumentListParts::showRows(m_list, m_rowsPerPage == total && total > 0 ? u"All"_s : QString::number(m_rowsPerPage));
}

// Walks m_all instead of m_filtered, so ticked students hidden by a filter are printed too, in the
// order the rows were loaded. The flag stops a second export while one runs.
void MarksheetGenerationScreen::exportSelected()
{
    if (m_selected.isEmpty() || m_exporting)
        return;
    QList<QVariantMap> rows;
    for (const QVariantMap &row : std::as_const(m_all))
        if (m_selected.contains(row.value(u"student_id"_s).toString()))
            rows << row;
    m_exporting = true;
    redraw();
    await(
        MarksheetExportHelper::generateBulk(m_controller->accentColor(), this, displayFormat(), rows, templateId(),
                                            m_db),
        [this] {
            // generateBulk() reports failures itself and finishes normally, so this runs after
            // those too.
            m_exporting = false;
            redraw();
        },
        [this](const std::exception_ptr &) {
            m_exporting = false;
            redraw();
        },
        this);
}

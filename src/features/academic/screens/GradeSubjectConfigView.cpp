/*
 * Shows the controller's subject links as a filtered, paged table and sends every user action back
 * to the controller. The widgets keep no copy of the data: filter, paging and row edits change the
 * controller, its changed signal queues a refresh, and the refresh redraws the class choices, list
 * state, save button, rows and pager from it. Row edits go to the controller at once, while the
 * save button starts the asynchronous write. The m_saving flag keeps that button off while a write
 * runs, even if a refresh happens in between.
 */
#include "features/academic/screens/GradeSubjectConfigView.h"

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
#include "component/FilterFold.h"
#include "component/MessageBar.h"
#include "component/TableSizing.h"
#include "core/theme/IconFont.h"
#include "core/utils/WhileAlive.h"
#include "features/academic/controllers/GradeSubjectController.h"
#include "features/academic/utils/GradeSubjectExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);
constexpr auto kRefreshIcon = static_cast<IconFont::Icon>(0xf021);
constexpr auto kSaveIcon = static_cast<IconFont::Icon>(0xf0c7);
const QString kTitle = u"Grade_Subject_Config"_s;

QString textOf(const QVariant &v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

GradeSubjectConfigView::GradeSubjectConfigView(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    StudentScreenStyle::stylePage(this, u"gradeSubjectConfigView"_s);
    // Parented to the view, so the controller lives exactly as long as the widgets that point at
    // it.
    m_controller = new GradeSubjectController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 8);
    column->setSpacing(6);

    QHBoxLayout *header = StudentScreenStyle::pageHeadingLine(u"Grade-Subject Configuration"_s,
                                                              u"Manage marking types and subject categories per grade"_s);
    m_save = new QPushButton(IconFont::icon(kSaveIcon, 14, Qt::white), u"Save Changes"_s);
    m_save->setObjectName(u"saveChangesButton"_s);
    m_save->setProperty("primary", true);
    // As tall as the refresh button beside it, not the theme's full height.
    StudentScreenStyle::slimButton(m_save);
    // Stays hidden until a class is chosen; refresh decides that from selectedClass.
    m_save->hide();
    connect(m_save, &QPushButton::clicked, this, &GradeSubjectConfigView::save);
    header->addWidget(m_save, 0, Qt::AlignVCenter);
    auto *refreshButton = StudentScreenStyle::iconButton(u"refreshButton"_s, kRefreshIcon, kPrimary, u"Refresh Data"_s);
    connect(refreshButton, &QToolButton::clicked, m_controller, &GradeSubjectController::refreshData);
    header->addWidget(refreshButton, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_list = new DataListComponent;
    // The grade stays in the bar (it chooses what loads); type and evaluation
    // fold away so a short window keeps a page of rows.
    auto *fold = new FilterFold(u"Filters"_s);
    QLineEdit *search = m_list->searchField();
    search->setPlaceholderText(u"Search subject..."_s);
    search->setMinimumWidth(150);
    search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    connect(search, &QLineEdit::textChanged, m_controller, &GradeSubjectController::setSearchText);
    // Each box shows its placeholder ("Grade", "Type", "Eval") until a choice is made.
    m_grade = m_list->addFilter(u"gradeFilter"_s);
    m_grade->setPlaceholderText(u"Grade"_s);
    m_grade->setMinimumWidth(130);
    // QComboBox emits activated only when the user picks an entry, so refreshClassChoices can
    // refill the box and set its index without starting a fetch. Entry 0 reads "All Grades" but
    // the controller is given "All", the same word refreshClassChoices compares with.
    connect(m_grade, &QComboBox::activated, this, [this](int index) {
        m_controller->fetchAssignedSubjects(index == 0 ? u"All"_s : m_grade->itemText(index));
    });
    m_list->addBarWidget(fold);
    m_type = fold->addFilter(u"typeFilter"_s);
    m_type->setPlaceholderText(u"Type"_s);
    m_type->addItems({u"All Types"_s, u"Main"_s, u"Optional"_s, u"Extra"_s});
    m_type->setCurrentIndex(-1);
    // Picking "All Types" puts the box back on its placeholder and sends an empty filter. Picking
    // "Optional", index 2, sends that text as it stands. The evaluation box below follows the same
    // pattern.
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            m_type->setCurrentIndex(-1);
        m_controller->setTypeFilter(index <= 0 ? QString() : m_type->itemText(index));
    });
    m_evaluation = fold->addFilter(u"evaluationFilter"_s);
    m_evaluation->setPlaceholderText(u"Eval"_s);
    m_evaluation->addItems({u"All Eval"_s, u"Marks"_s, u"Grade"_s});
    m_evaluation->setCurrentIndex(-1);
    connect(m_evaluation, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            m_evaluation->setCurrentIndex(-1);
        m_controller->setEvaluationFilter(index <= 0 ? QString() : m_evaluation->itemText(index));
    });
    m_list->addAboveTable(fold->panel());
    // Exports show the values in memory, unsaved changes included.
    m_list->setExportSource(kTitle, GradeSubjectExportHelper::headers(), [this](bool all) {
        // Without "all" the export still covers the filtered links of every page, not just the
        // page on screen.
        return GradeSubjectExportHelper::mapData(all ? m_controller->links() : m_controller->filteredLinks());
    });

    QTableWidget *table = m_list->table();
    table->setObjectName(u"gradeSubjectTable"_s);
    table->setColumnCount(6);
    table->setHorizontalHeaderLabels({u"Grade"_s, u"Subject"_s, u"Category"_s, u"Type"_s, u"Evaluation"_s, u"Actions"_s});
    // The same 38 is passed to keepRowsInView below; change both together or the reserved height
    // no longer matches eight rows.
    table->verticalHeader()->setDefaultSectionSize(38);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    QHeaderView *heading = table->horizontalHeader();
    heading->setSectionResizeMode(QHeaderView::Interactive);
    heading->setStretchLastSection(false);
    heading->resizeSection(0, 90);
    heading->resizeSection(2, 110);
    heading->resizeSection(3, 130);
    heading->resizeSection(4, 120);
    heading->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    TableSizing::fitHeaders(heading);
    // Column 1, the subject name, is the one column given no width above, because it takes its
    // width here.
    TableSizing::stretchWithFloor(table, {1}, 180);
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Rows:"_s);
    // The list uses 0 for "all rows" and the controller uses kAllRows. This turns one into the
    // other, and refresh turns it back for setRowsPerPage.
    connect(m_list, &DataListComponent::rowsPerPageChanged, m_controller, [this](int rows) {
        m_controller->setRowsPerPage(rows == 0 ? GradeSubjectController::kAllRows : rows);
    });
    connect(m_list, &DataListComponent::previousPageRequested, m_controller, &GradeSubjectController::previousPage);
    connect(m_list, &DataListComponent::nextPageRequested, m_controller, &GradeSubjectController::nextPage);
    column->addWidget(m_list, 1);
    // A page of rows before the pager: on a short window the page scrolls to
    // the pager rather than the list shrinking to a few rows. Measured with
    // the page's style.
    table->horizontalHeader()->ensurePolished();
    TableSizing::keepRowsInView(table, 8, 38);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    // Queued: a row's drop-down changes the controller, and the table it sits
    // in is rebuilt only after its signal has returned.
    connect(m_controller, &GradeSubjectController::changed, this, &GradeSubjectConfigView::refresh, Qt::QueuedConnection);
    connect(m_controller, &GradeSubjectController::failed, this, [this](const QString &message) {
        m_messages->showError(message);
    });
    m_controller->fetchDistinctGrades();
    // The changed signal arrives through the event loop, so this direct call gives the page its
    // first state without waiting for one.
    refresh();
}

// Refills the grade box only when its entries differ from the controller's classes, so an ordinary
// refresh leaves the box and its current entry untouched. The comparison covers text and order,
// with "All Grades" counted as the first entry.
void GradeSubjectConfigView::refreshClassChoices()
{
    const QStringList classes = m_controller->classList();
    QStringList items{u"All Grades"_s};
    items << classes;
    QStringList current;
    for (int i = 0; i < m_grade->count(); ++i)
        current << m_grade->itemText(i);
    if (current == items)
        return;
    const std::optional<QString> selected = m_controller->selectedClass();
    m_grade->clear();
    m_grade->addItems(items);
    // Clearing the box lost its choice, so it is worked out again from the controller. With
    // entries "All Grades", "5" and "6", a selected "6" gives 2 and "All" gives 0. No selection,
    // or a class no longer listed, gives -1 and shows the placeholder.
    int index = -1;
    if (selected)
        index = *selected == u"All"_s ? 0 : int(items.indexOf(*selected));
    m_grade->setCurrentIndex(index);
}

// Redraws the whole view from the controller's present state, so it may run at any time and any
// number of times. The class choices come first and the rows after the list's state is set.
void GradeSubjectConfigView::refresh()
{
    refreshClassChoices();
    const bool busy = m_controller->isBusy();
    // Counts the links that pass the filters over all pages; the empty state and the pager both
    // rest on this figure.
    const int total = int(m_controller->filteredLinks().size());
    m_list->setState(busy ? DataListComponent::State::Loading
                     : total == 0 ? DataListComponent::State::Empty
                                  : DataListComponent::State::Rows);
    m_save->setVisible(m_controller->selectedClass().has_value());
    // Saving while the links load would write the list being replaced.
    m_save->setEnabled(!busy && !m_saving);
    fillTable();
    const int rows = m_controller->rowsPerPage();
    // Rounds up: 31 links at 15 a page give (31 + 14) / 15 = 3 pages, and no links give 0. The
    // kAllRows case is taken out first because it is a marker, not a page size to divide by.
    const int pages = rows == GradeSubjectController::kAllRows ? 1 : (total + rows - 1) / rows;
    m_list->setPaging(m_controller->firstShown(), m_controller->lastShown(), total, m_controller->pageIndex(), pages,
                      m_controller->canGoPrevious(), m_controller->canGoNext());
    m_list->setRowsPerPage(rows == GradeSubjectController::kAllRows ? 0 : rows);
}

// Rebuilds the rows of the current page from nothing. Dropping to zero rows first deletes the old
// items and cell widgets, so no drop-down stays behind tied to an earlier link's id.
void GradeSubjectConfigView::fillTable()
{
    QTableWidget *table = m_list->table();
    const QList<QVariantMap> rows = m_controller->pageLinks();
    table->setRowCount(0);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &link = rows.at(r);
        // The handlers below capture this id by value, since the link is a reference into a list
        // that ends with this function. Going by id rather than row number also keeps them right
        // whatever the filter or page.
        const QString id = link.value(u"id"_s).toString();
        const QString grade = textOf(link.value(u"grade_level"_s));
        table->setItem(r, 0, new QTableWidgetItem(grade.isEmpty() ? u"-"_s : grade));
        auto *name = new QTableWidgetItem(textOf(link.value(u"subject_name"_s)));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        table->setItem(r, 1, name);
        const QString category = textOf(link.value(u"base_category"_s));
        // "Theory" is filled in for display only; the link itself is not changed.
        table->setItem(r, 2, new QTableWidgetItem(category.isEmpty() ? u"Theory"_s : category));

        auto *type = new QComboBox;
        type->setObjectName(u"typeChoice_"_s + id);
        type->addItems({u"Main"_s, u"Optional"_s, u"Extra"_s});
        // The stored value is first mapped by typeChoice to one of the entries. If the text
        // matched none, findText would return -1 and the box would show no choice.
        type->setCurrentIndex(type->findText(GradeSubjectController::typeChoice(link.value(u"subject_type"_s))));
        // Changes the value held by the controller; it is written when save runs.
        connect(type, &QComboBox::activated, this, [this, id, type](int index) {
            m_controller->updateSubjectSetting(id, u"subject_type"_s, type->itemText(index));
        });
        table->setCellWidget(r, 3, type);
        auto *evaluation = new QComboBox;
        evaluation->setObjectName(u"evaluationChoice_"_s + id);
        evaluation->addItems({u"Marks"_s, u"Grade"_s});
        evaluation->setCurrentIndex(
            evaluation->findText(GradeSubjectController::evaluationChoice(link.value(u"evaluation_type"_s))));
        connect(evaluation, &QComboBox::activated, this, [this, id, evaluation](int index) {
            m_controller->updateSubjectSetting(id, u"evaluation_type"_s, evaluation->itemText(index));
        });
        table->setCellWidget(r, 4, evaluation);
        auto *remove = StudentScreenStyle::iconButton(u"removeLink_"_s + id, kTrashIcon, kRed, u"Remove"_s);
        connect(remove, &QToolButton::clicked, m_controller, [this, id] { m_controller->removeSubject(id); });
        table->setCellWidget(r, 5, StudentScreenStyle::actionCell({remove}));
    }
}

// Starts the write and returns at once; the outcome arrives later on the UI thread. The flag is
// set before the call so that a refresh during the write cannot turn the button on again, and both
// outcomes must clear it or the button would stay off. whileAlive ties the callbacks to this view,
// which is deleted when the user moves to another tab.
void GradeSubjectConfigView::save()
{
    m_saving = true;
    m_save->setEnabled(false);
    onUi(m_controller->saveConfiguration())
        .then(whileAlive(this,
              [this] {
                  m_saving = false;
                  // A load may have started while the write ran, so the end of the write alone
                  // does not turn the button on.
                  m_save->setEnabled(!m_controller->isBusy());
                  m_messages->showSuccess(u"Configuration Saved"_s, 4000);
              }))
        .onFailed(whileAlive(this, [this](const std::exception &e) {
            m_saving = false;
            m_save->setEnabled(!m_controller->isBusy());
            m_messages->showError(QString::fromUtf8(e.what()));
        }));
}

#include "features/academic/screens/GradeSubjectConfigView.h"

#include <QComboBox>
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
#include "core/theme/IconFont.h"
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

QWidget *progress()
{
    auto *box = new QWidget;
    auto *bar = new QProgressBar;
    bar->setObjectName(u"loadingIndicator"_s);
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    (new QVBoxLayout(box))->addWidget(bar, 0, Qt::AlignCenter);
    return box;
}
} // namespace

GradeSubjectConfigView::GradeSubjectConfigView(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    StudentScreenStyle::stylePage(this, u"gradeSubjectConfigView"_s);
    m_controller = new GradeSubjectController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 12);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addLayout(StudentScreenStyle::pageHeading(u"Grade-Subject Configuration"_s,
                                                      u"Manage marking types and subject categories per grade"_s),
                      1);
    auto *refreshButton = StudentScreenStyle::iconButton(u"refreshButton"_s, kRefreshIcon, kPrimary, u"Refresh Data"_s);
    connect(refreshButton, &QToolButton::clicked, m_controller, &GradeSubjectController::refreshData);
    // The export bar sits by the title, so the four filters keep their width
    // in the smallest window.
    m_export = new DataExportComponent(kTitle, GradeSubjectExportHelper::headers(), {}, {});
    m_export->setObjectName(u"exportBar"_s);
    header->addWidget(m_export, 0, Qt::AlignVCenter);
    header->addWidget(refreshButton, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *filters = new QHBoxLayout;
    m_grade = new QComboBox;
    m_grade->setObjectName(u"gradeFilter"_s);
    m_grade->setPlaceholderText(u"Grade"_s);
    m_grade->setMinimumWidth(130);
    connect(m_grade, &QComboBox::activated, this, [this](int index) {
        m_controller->fetchAssignedSubjects(index == 0 ? u"All"_s : m_grade->itemText(index));
    });
    filters->addWidget(m_grade);
    m_type = new QComboBox;
    m_type->setObjectName(u"typeFilter"_s);
    m_type->setPlaceholderText(u"Type"_s);
    m_type->addItems({u"All Types"_s, u"Main"_s, u"Optional"_s, u"Extra"_s});
    m_type->setCurrentIndex(-1);
    connect(m_type, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            m_type->setCurrentIndex(-1);
        m_controller->setTypeFilter(index <= 0 ? QString() : m_type->itemText(index));
    });
    filters->addWidget(m_type);
    m_evaluation = new QComboBox;
    m_evaluation->setObjectName(u"evaluationFilter"_s);
    m_evaluation->setPlaceholderText(u"Eval"_s);
    m_evaluation->addItems({u"All Eval"_s, u"Marks"_s, u"Grade"_s});
    m_evaluation->setCurrentIndex(-1);
    connect(m_evaluation, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            m_evaluation->setCurrentIndex(-1);
        m_controller->setEvaluationFilter(index <= 0 ? QString() : m_evaluation->itemText(index));
    });
    filters->addWidget(m_evaluation);
    m_search = new QLineEdit;
    m_search->setObjectName(u"searchField"_s);
    m_search->setPlaceholderText(u"Search subject..."_s);
    m_search->setMinimumWidth(150);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, m_controller, &GradeSubjectController::setSearchText);
    filters->addWidget(m_search, 1);
    column->addLayout(filters);

    m_stack = new QStackedWidget;
    m_table = new QTableWidget(0, 6);
    m_table->setObjectName(u"gradeSubjectTable"_s);
    m_table->setHorizontalHeaderLabels({u"Grade"_s, u"Subject"_s, u"Category"_s, u"Type"_s, u"Evaluation"_s, u"Actions"_s});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(44);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(5, QHeaderView::ResizeToContents);
    m_stack->addWidget(m_table);
    m_stack->addWidget(progress());
    column->addWidget(m_stack, 1);

    auto *footer = new QHBoxLayout;
    m_showing = new QLabel;
    m_showing->setObjectName(u"showingLabel"_s);
    m_showing->setProperty("muted", true);
    footer->addWidget(m_showing);
    footer->addStretch();
    footer->addWidget(new QLabel(u"Rows:"_s));
    m_rows = new QComboBox;
    m_rows->setObjectName(u"rowsPerPage"_s);
    m_rows->addItem(u"15"_s, 15);
    m_rows->addItem(u"30"_s, 30);
    m_rows->addItem(u"50"_s, 50);
    m_rows->addItem(u"All"_s, GradeSubjectController::kAllRows);
    connect(m_rows, &QComboBox::activated, this,
            [this](int index) { m_controller->setRowsPerPage(m_rows->itemData(index).toInt()); });
    footer->addWidget(m_rows);
    m_previous = new QToolButton;
    m_previous->setObjectName(u"prevPageButton"_s);
    m_previous->setText(u"‹"_s);
    connect(m_previous, &QToolButton::clicked, m_controller, &GradeSubjectController::previousPage);
    footer->addWidget(m_previous);
    m_pageNumber = new QLabel;
    m_pageNumber->setObjectName(u"pageNumber"_s);
    footer->addWidget(m_pageNumber);
    m_next = new QToolButton;
    m_next->setObjectName(u"nextPageButton"_s);
    m_next->setText(u"›"_s);
    connect(m_next, &QToolButton::clicked, m_controller, &GradeSubjectController::nextPage);
    footer->addWidget(m_next);
    footer->addSpacing(16);
    m_save = new QPushButton(IconFont::icon(kSaveIcon, 14, Qt::white), u"Save Changes"_s);
    m_save->setObjectName(u"saveChangesButton"_s);
    m_save->setProperty("primary", true);
    m_save->hide();
    connect(m_save, &QPushButton::clicked, this, &GradeSubjectConfigView::save);
    footer->addWidget(m_save);
    column->addLayout(footer);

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
    refresh();
}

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
    int index = -1;
    if (selected)
        index = *selected == u"All"_s ? 0 : int(items.indexOf(*selected));
    m_grade->setCurrentIndex(index);
}

void GradeSubjectConfigView::refresh()
{
    refreshClassChoices();
    const bool busy = m_controller->isBusy();
    m_stack->setCurrentIndex(busy ? 1 : 0);
    m_save->setVisible(m_controller->selectedClass().has_value());
    // Saving while the links load would write the list being replaced.
    m_save->setEnabled(!busy && !m_saving);
    fillTable();
    m_showing->setText(u"Showing %1 to %2 of %3 entries"_s.arg(m_controller->firstShown())
                           .arg(m_controller->lastShown())
                           .arg(m_controller->filteredLinks().size()));
    m_pageNumber->setText(QString::number(m_controller->pageIndex() + 1));
    m_previous->setEnabled(m_controller->canGoPrevious());
    m_next->setEnabled(m_controller->canGoNext());
    m_rows->setCurrentIndex(m_rows->findData(m_controller->rowsPerPage()));
    m_export->setData(kTitle, GradeSubjectExportHelper::headers(),
                      GradeSubjectExportHelper::mapData(m_controller->filteredLinks()),
                      GradeSubjectExportHelper::mapData(m_controller->links()));
}

void GradeSubjectConfigView::fillTable()
{
    const QList<QVariantMap> rows = m_controller->pageLinks();
    m_table->setRowCount(0);
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &link = rows.at(r);
        const QString id = link.value(u"id"_s).toString();
        const QString grade = textOf(link.value(u"grade_level"_s));
        m_table->setItem(r, 0, new QTableWidgetItem(grade.isEmpty() ? u"-"_s : grade));
        auto *name = new QTableWidgetItem(textOf(link.value(u"subject_name"_s)));
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        m_table->setItem(r, 1, name);
        const QString category = textOf(link.value(u"base_category"_s));
        m_table->setItem(r, 2, new QTableWidgetItem(category.isEmpty() ? u"Theory"_s : category));

        auto *type = new QComboBox;
        type->setObjectName(u"typeChoice_"_s + id);
        type->addItems({u"Main"_s, u"Optional"_s, u"Extra"_s});
        type->setCurrentIndex(type->findText(GradeSubjectController::typeChoice(link.value(u"subject_type"_s))));
        connect(type, &QComboBox::activated, this, [this, id, type](int index) {
            m_controller->updateSubjectSetting(id, u"subject_type"_s, type->itemText(index));
        });
        m_table->setCellWidget(r, 3, type);
        auto *evaluation = new QComboBox;
        evaluation->setObjectName(u"evaluationChoice_"_s + id);
        evaluation->addItems({u"Marks"_s, u"Grade"_s});
        evaluation->setCurrentIndex(
            evaluation->findText(GradeSubjectController::evaluationChoice(link.value(u"evaluation_type"_s))));
        connect(evaluation, &QComboBox::activated, this, [this, id, evaluation](int index) {
            m_controller->updateSubjectSetting(id, u"evaluation_type"_s, evaluation->itemText(index));
        });
        m_table->setCellWidget(r, 4, evaluation);
        auto *remove = StudentScreenStyle::iconButton(u"removeLink_"_s + id, kTrashIcon, kRed, u"Remove"_s);
        connect(remove, &QToolButton::clicked, m_controller, [this, id] { m_controller->removeSubject(id); });
        m_table->setCellWidget(r, 5, StudentScreenStyle::actionCell({remove}));
    }
}

void GradeSubjectConfigView::save()
{
    m_saving = true;
    m_save->setEnabled(false);
    m_controller->saveConfiguration()
        .then(this,
              [this] {
                  m_saving = false;
                  m_save->setEnabled(!m_controller->isBusy());
                  m_messages->showSuccess(u"Configuration Saved"_s, 4000);
              })
        .onFailed(this, [this](const std::exception &e) {
            m_saving = false;
            m_save->setEnabled(!m_controller->isBusy());
            m_messages->showError(QString::fromUtf8(e.what()));
        });
}

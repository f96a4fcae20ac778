/*
 * Draws one framed group per class from the grading controller, each with a table of its ranges or
 * a note that it has none. Sorting, class filter, search and deletion go to the controller, whose
 * queued changed signal leads to a refresh that rebuilds every group and renews the export rows.
 * Adding a range and copying a scale open dialogs that work on the same controller. A two-page
 * stack shows either the groups or a progress bar, depending on whether the controller is busy.
 */
#include "features/academic/screens/GradingScaleConfigView.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataExportComponent.h"
#include "component/MessageBar.h"
#include "core/theme/IconFont.h"
#include "features/academic/controllers/GradingSystemController.h"
#include "features/academic/screens/BulkCopyDialog.h"
#include "features/academic/screens/GradeRangeDialog.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kGrey(0x9a, 0xa5, 0xb1);
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
constexpr auto kCopyIcon = static_cast<IconFont::Icon>(0xf0c5);
constexpr auto kSortUpIcon = static_cast<IconFont::Icon>(0xf160);
constexpr auto kSortDownIcon = static_cast<IconFont::Icon>(0xf161);
const QString kTitle = u"Grading_System_Export"_s;
// One line of text with air, and eight ranges in view on a short window.
constexpr int kRowHeight = 36;
} // namespace

GradingScaleConfigView::GradingScaleConfigView(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"gradingScaleConfigView"_s);
    // A QWidget subclass does not paint a style sheet background by itself; without this attribute
    // the page colour set below would not show.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(StudentScreenStyle::pageStyle() + u"QWidget#gradingScaleConfigView, QWidget#scaleGroups { background: #f8faf9; }"
                                                    "QFrame#scaleGroup { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 10px; }"
                                                    "QLabel#groupTitle { font-weight: 700; color: #1b4332; font-size: 14px; }"_s);
    m_controller = new GradingSystemController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 6, 16, 8);
    column->setSpacing(6);

    // Title, sort and the add button share a line, so a short window keeps
    // the scale's rows rather than a row of its own for one button.
    QHBoxLayout *header =
        StudentScreenStyle::pageHeadingLine(u"Grading Scale Setup"_s, u"Define marks conversion and GPA points"_s);
    m_sort = StudentScreenStyle::iconButton(u"sortButton"_s, kSortDownIcon, kPrimary, u"Sort by Percentage"_s);
    connect(m_sort, &QToolButton::clicked, m_controller, &GradingSystemController::toggleAscending);
    header->addWidget(m_sort, 0, Qt::AlignVCenter);
    auto *add = new QPushButton(IconFont::icon(kPlusIcon, 14, Qt::white), u"Add New Range"_s);
    add->setObjectName(u"addRangeButton"_s);
    add->setProperty("primary", true);
    StudentScreenStyle::slimButton(add);
    connect(add, &QPushButton::clicked, this, &GradingScaleConfigView::openAddDialog);
    header->addWidget(add, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *filters = new QHBoxLayout;
    m_class = new QComboBox;
    m_class->setObjectName(u"classFilter"_s);
    m_class->setMinimumWidth(130);
    // The box holds "All" alone until refresh adds the controller's classes.
    m_class->addItem(u"All"_s);
    // Reacts to the user's picks only, so the clear and setCurrentIndex calls in refresh do not
    // set the filter again.
    connect(m_class, &QComboBox::activated, this,
            [this](int index) { m_controller->setClassFilter(m_class->itemText(index)); });
    filters->addWidget(m_class);
    m_search = new QLineEdit;
    m_search->setObjectName(u"searchField"_s);
    m_search->setPlaceholderText(u"Search..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, m_controller, &GradingSystemController::setSearchText);
    filters->addWidget(m_search, 1);
    // Starts without rows; the refresh at the end of the constructor hands over the first ones.
    m_export = new DataExportComponent(kTitle, GradingSystemController::exportHeaders(), {}, {});
    m_export->setObjectName(u"exportBar"_s);
    filters->addWidget(m_export);
    column->addLayout(filters);

    // The order of adding matters: the groups become page 0 and the progress bar page 1, the
    // indexes refresh switches between.
    m_stack = new QStackedWidget;
    auto *scroll = new QScrollArea;
    // Lets the host widget follow the width of the viewport, so the groups fill the page and their
    // tables can stretch.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_groupsHost = new QWidget;
    m_groupsHost->setObjectName(u"scaleGroups"_s);
    m_groups = new QVBoxLayout(m_groupsHost);
    m_groups->setContentsMargins(0, 0, 0, 0);
    m_groups->setSpacing(12);
    scroll->setWidget(m_groupsHost);
    m_stack->addWidget(scroll);
    auto *loading = new QWidget;
    auto *bar = new QProgressBar;
    bar->setObjectName(u"loadingIndicator"_s);
    // An equal minimum and maximum of 0 makes QProgressBar show a moving busy indicator instead of
    // a percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    (new QVBoxLayout(loading))->addWidget(bar, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    column->addWidget(m_stack, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    // Queued because a refresh discards the groups, and the delete button that caused the change
    // sits in one of them. Its click handler has returned by the time the rebuild runs.
    connect(m_controller, &GradingSystemController::changed, this, &GradingScaleConfigView::refresh, Qt::QueuedConnection);
    connect(m_controller, &GradingSystemController::failed, this,
            [this](const QString &message) { m_messages->showError(message); });
    m_controller->load();
    // Sets the first state directly, since a queued changed signal is delivered only once the
    // event loop runs.
    refresh();
}

// Brings every widget that depends on the controller up to date: class box, sort icon, visible
// stack page, groups and export rows.
void GradingScaleConfigView::refresh()
{
    QStringList items{u"All"_s};
    items << m_controller->classList();
    if (m_class->count() != items.size()) {
        m_class->clear();
        m_class->addItems(items);
    }
    // Puts the choice back after a refill. findText gives -1 for a class that is not in the box,
    // and the max turns that into 0, so the box falls back to "All" rather than showing nothing.
    m_class->setCurrentIndex(std::max(0, m_class->findText(m_controller->classFilter())));
    m_sort->setIcon(IconFont::icon(m_controller->ascending() ? kSortUpIcon : kSortDownIcon, 18, kPrimary));
    m_stack->setCurrentIndex(m_controller->isBusy() ? 1 : 0);
    fillGroups();
    // The export bar is given rows, not a callback, so they have to be handed over again on each
    // refresh to follow the controller.
    m_export->setData(kTitle, GradingSystemController::exportHeaders(), m_controller->exportRows(false),
                      m_controller->exportRows(true));
}

// Empties the layout and builds a frame for each group the controller returns. The tables are not
// updated in place, so no widget pointer into a group may be kept across a refresh.
void GradingScaleConfigView::fillGroups()
{
    // takeAt passes ownership of the layout item to the caller, hence the delete. The widget is
    // not owned by its item and goes separately; the stretch at the end has no widget, which the
    // check allows for.
    while (QLayoutItem *item = m_groups->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    const QString filter = m_controller->classFilter();
    for (const GradingSystemController::Group &group : m_controller->groups()) {
        auto *frame = new QFrame;
        // All frames share this name so the style rule for scaleGroup matches each of them; the
        // grade property tells them apart.
        frame->setObjectName(u"scaleGroup"_s);
        frame->setProperty("grade", group.grade);
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(14, 8, 14, 10);
        layout->setSpacing(6);
        auto *head = new QHBoxLayout;
        auto *name = new QLabel(group.grade);
        name->setObjectName(u"groupTitle"_s);
        head->addWidget(name, 1);
        // A class without ranges has nothing to copy, so it gets no copy button.
        if (!group.ranges.isEmpty()) {
            auto *copy = new QPushButton(IconFont::icon(kCopyIcon, 13, kPrimary), u"Bulk Copy"_s);
            copy->setObjectName(u"bulkCopy_"_s + group.grade);
            StudentScreenStyle::slimButton(copy);
            // Copied because the handler outlives the loop, while group refers to an element of a
            // list that is gone after it.
            const QString source = group.grade;
            connect(copy, &QPushButton::clicked, this, [this, source] { openCopyDialog(source); });
            head->addWidget(copy);
        }
        layout->addLayout(head);
        if (group.ranges.isEmpty()) {
            auto *none = new QLabel(u"No grading rules defined for this class."_s);
            none->setProperty("muted", true);
            layout->addWidget(none);
        } else {
            auto *table = new QTableWidget(int(group.ranges.size()), 4);
            table->setObjectName(u"scaleTable_"_s + group.grade);
            table->setHorizontalHeaderLabels({u"Symbol"_s, u"Range (%)"_s, u"GPA"_s, u"Action"_s});
            table->verticalHeader()->hide();
            table->verticalHeader()->setDefaultSectionSize(kRowHeight);
            table->setEditTriggers(QAbstractItemView::NoEditTriggers);
            table->setSelectionMode(QAbstractItemView::NoSelection);
            // The table is given its full height further down, so neither scroll bar is needed and
            // none may take up space.
            table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // The call without an index sets all sections, so it has to come before the exception
            // for the action column.
            table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
            table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
            for (int r = 0; r < group.ranges.size(); ++r) {
                const QVariantMap &range = group.ranges.at(r);
                const QVariant symbol = range.value(u"grade_name"_s);
                auto *symbolItem = new QTableWidgetItem(symbol.isNull() ? u"-"_s : symbol.toString());
                QFont bold = symbolItem->font();
                bold.setBold(true);
                symbolItem->setFont(bold);
                table->setItem(r, 0, symbolItem);
                table->setItem(r, 1, new QTableWidgetItem(GradingSystemController::rangeText(
                                         range.value(u"min_percentage"_s), range.value(u"max_percentage"_s))));
                table->setItem(r, 2, new QTableWidgetItem(GradingSystemController::gradePointText(range.value(u"gpa_point"_s))));
                const QString id = range.value(u"id"_s).toString();
                auto *remove = StudentScreenStyle::iconButton(u"deleteRange_"_s + id, kTrashIcon, kRed, u"Delete"_s);
                // The handler keeps the filter as it was when the row was built and passes it
                // along with the range's id.
                connect(remove, &QToolButton::clicked, m_controller,
                        [this, id, filter] { m_controller->deleteGradeRange(id, filter); });
                table->setCellWidget(r, 3, StudentScreenStyle::actionCell({remove}));
            }
            // The whole scale shows; the page scrolls, not each table.
            table->horizontalHeader()->setFixedHeight(kRowHeight);
            // One row height for the header and one per range, plus the frame on both edges and 2
            // spare pixels. Three ranges with a frame width of 1 give 36 * 4 + 2 + 2 = 148.
            table->setFixedHeight(kRowHeight * (1 + int(group.ranges.size())) + 2 * table->frameWidth() + 2);
            layout->addWidget(table);
        }
        m_groups->addWidget(frame);
    }
    // Takes up the space left over, so a few groups stay at the top at their own height. The next
    // rebuild removes it with the rest.
    m_groups->addStretch();
}

// open returns at once, so the dialog must live on the heap and delete itself on closing. As a
// child of this view it also goes when the view does.
void GradingScaleConfigView::openAddDialog()
{
    auto *dialog = new GradeRangeDialog(m_controller, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Takes the class whose ranges are to be copied; the dialog is opened and disposed of in the same
// way as the one for adding a range.
void GradingScaleConfigView::openCopyDialog(const QString &source)
{
    auto *dialog = new BulkCopyDialog(m_controller, source, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

/*
 * Lists exams in one card per category, with a name search and status chips above them. The
 * controller keeps the data and both filters; its changed signal runs refresh, which redraws the
 * chips and cards from it. Creating an exam, editing one and opening its routine are handed to
 * callbacks supplied by the owner, while categories, marks and deletion are dealt with here.
 * Reading marks and deleting run asynchronously through await, and their failures end up in the
 * message bar.
 */
#include "features/exams/screens/ExamListScreen.h"

#include <QDebug>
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
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/NepaliDateTime.h"
#include "features/exams/controllers/ExamListController.h"
#include "features/exams/screens/AddCategoryModal.h"
#include "features/exams/screens/ExamMarksDialog.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
constexpr auto kTreeIcon = static_cast<IconFont::Icon>(0xf0e8);
constexpr auto kFolderIcon = static_cast<IconFont::Icon>(0xf07b);
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);

// Turns a stored ISO date into Nepali calendar text. A null or unreadable value gives "N/A", so a
// bad date never stops the table from being built. Only the date part is converted: for
// 2024-04-13T10:30:00.000 the time is dropped.
QString bsDate(const QVariant &stored)
{
    if (stored.isNull())
        return u"N/A"_s;
    const QDateTime t = QDateTime::fromString(stored.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return u"N/A"_s;
    return NepaliDateTime::fromGregorianDate(t.date()).format(u"dd MMM, yyyy"_s);
}
} // namespace

// Takes over the three callbacks and builds the frame that refresh later fills. The callbacks are
// invoked without a check, so each must hold a function: calling an empty std::function throws.
ExamListScreen::ExamListScreen(DatabaseHelper &db, std::function<void()> onNewExam,
                               std::function<void(const QVariantMap &)> onEditExam,
                               std::function<void(const QString &)> onRoutine, QWidget *parent)
    : QWidget(parent), m_db(db), m_onNewExam(std::move(onNewExam)), m_onEditExam(std::move(onEditExam)),
      m_onRoutine(std::move(onRoutine))
{
    // Buttons as tall as the fields beside them, not the theme's full height.
    StudentScreenStyle::stylePage(this, u"examListScreen"_s,
                                  u" QPushButton { min-height: 0px; min-width: 0px; } "
                                  "QPushButton:checked { background: #2d6a4f; color: white; border: none; }"_s);
    // Must exist before the search field and chips, which are connected to it below.
    m_controller = new ExamListController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 12);
    column->setSpacing(14);
    // The buttons move under the heading rather than cut their captions.
    auto *headingRow = new QHBoxLayout;
    auto *sign = new QLabel;
    sign->setPixmap(IconFont::pixmap(kTreeIcon, 22, kPrimary));
    sign->setFixedSize(44, 44);
    sign->setAlignment(Qt::AlignCenter);
    sign->setStyleSheet(u"QLabel { background: #e8f3ee; border-radius: 22px; }"_s);
    headingRow->addWidget(sign);
    headingRow->addSpacing(8);
    headingRow->addLayout(StudentScreenStyle::pageHeading(u"Academic Structure"_s, u"Manage exam categories and routines"_s), 1);
    BarFlowLayout *header = StudentScreenStyle::headingBar(headingRow);
    auto *categories = new QPushButton(u"Manage Categories"_s);
    categories->setObjectName(u"manageCategoriesButton"_s);
    connect(categories, &QPushButton::clicked, this, [this] { openCategoryDialog(); });
    categories->setFixedHeight(38);
    header->addWidget(categories);
    auto *initialize = new QPushButton(u"Initialize Exam"_s);
    initialize->setObjectName(u"initializeExamButton"_s);
    initialize->setProperty("primary", true);
    initialize->setFixedHeight(38);
    connect(initialize, &QPushButton::clicked, this, [this] { m_onNewExam(); });
    header->addWidget(initialize);
    column->addWidget(header->parentWidget());

    auto *filters = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"examSearchField"_s);
    m_search->setPlaceholderText(u"Search exam name..."_s);
    // The text goes straight to the controller, which applies the filter. The list is redrawn only
    // when it answers with changed.
    connect(m_search, &QLineEdit::textChanged, m_controller, &ExamListController::setSearch);
    filters->addWidget(m_search, 1);
    // Each caption also serves as the filter value and as the end of the object name, for example
    // "statusChipDraft". Rewording a caption therefore changes what is sent to the controller and
    // what refresh compares.
    for (const QString &status : {u"All"_s, u"Published"_s, u"Draft"_s}) {
        auto *chip = new QPushButton(status);
        chip->setObjectName(u"statusChip"_s + status);
        // A click toggles the chip by itself and no button group keeps the chips exclusive.
        // refresh does that by setting each one from the controller's filter.
        chip->setCheckable(true);
        chip->setFixedHeight(34);
        chip->setMinimumWidth(96);
        connect(chip, &QPushButton::clicked, this, [this, status] { m_controller->setStatusFilter(status); });
        m_chips << chip;
        filters->addWidget(chip);
    }
    column->addLayout(filters);

    m_stack = new QStackedWidget;
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"loadingIndicator"_s);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    auto *loadingBox = new QWidget;
    (new QVBoxLayout(loadingBox))->addWidget(spinner, 0, Qt::AlignCenter);
    // Added first, so it is page 0; the scroll area follows as page 1. refresh relies on these
    // positions.
    m_stack->addWidget(loadingBox);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listHost = new QWidget;
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(14);
    scroll->setWidget(m_listHost);
    m_stack->addWidget(scroll);
    column->addWidget(m_stack, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    connect(m_controller, &ExamListController::changed, this, &ExamListScreen::refresh);
    // Puts off the load until the event loop runs, after the constructor has finished. With this
    // as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { m_controller->loadData(); });
    // Gives the chips and the stack a proper state before the load has begun.
    refresh();
}

// Redraws the screen from the controller. The chips come before the loading check so that they
// show the new filter even while the spinner is up.
void ExamListScreen::refresh()
{
    for (QPushButton *chip : m_chips)
        chip->setChecked(chip->text() == m_controller->statusFilter());
    if (m_controller->isLoading()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // An error does not end the refresh: the message appears and the list is still rebuilt from
    // what the controller holds.
    if (!m_controller->lastError().isEmpty())
        m_messages->showError(u"The exams could not be loaded: "_s + m_controller->lastError());
    // Empties the layout, including the stretch, which has no widget. Widgets go through
    // deleteLater because the change may have come from a button within a card whose handler is
    // still running.
    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Separates having no categories at all from a category whose exams are filtered out, which
    // still gets a card with its own message.
    if (m_controller->categories().isEmpty()) {
        auto *none = new QLabel(u"No categories defined."_s);
        none->setObjectName(u"noCategoriesLabel"_s);
        none->setAlignment(Qt::AlignCenter);
        m_list->addWidget(none);
    } else {
        for (const auto &[category, exams] : m_controller->groups())
            m_list->addWidget(categoryCard(category, exams));
    }
    m_list->addStretch();
    m_stack->setCurrentIndex(1);
}

// Builds the card for one category and its exams as already filtered by the controller. The
// handlers copy the maps they need, because both arguments are references that end with the loop
// in refresh.
QWidget *ExamListScreen::categoryCard(const QVariantMap &category, const QList<QVariantMap> &exams)
{
    auto *card = new QFrame;
    card->setObjectName(u"categoryCard"_s);
    card->setProperty("categoryName", category.value(u"name"_s));
    card->setStyleSheet(u"QFrame#categoryCard { background: white; border: 1px solid #e5e7eb; border-radius: 12px; }"_s);
    // Keeps the card at the height of its content, so the stretch under the list takes the rest.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 12);
    auto *head = new QHBoxLayout;
    auto *folder = new QLabel;
    folder->setPixmap(IconFont::pixmap(kFolderIcon, 16, QColor(0xf5, 0x9e, 0x0b)));
    head->addWidget(folder);
    auto *name = new QLabel(category.value(u"name"_s).toString());
    name->setStyleSheet(u"font-weight: bold; font-size: 15px;"_s);
    head->addWidget(name, 1);
    QToolButton *rename = StudentScreenStyle::iconButton(u"renameCategoryButton"_s, IconFont::Icon::Pencil, kPrimary,
                                                         u"Rename Category"_s);
    // Passing the whole map puts the dialog into rename mode.
    connect(rename, &QToolButton::clicked, this, [this, category] { openCategoryDialog(category); });
    head->addWidget(rename);
    column->addLayout(head);
    // The heading with its rename button is already in place, so a category can be renamed even
    // when no exam matches.
    if (exams.isEmpty()) {
        auto *none = new QLabel(u"No matching exams found."_s);
        none->setStyleSheet(u"color: #6b7280;"_s);
        column->addWidget(none);
        return card;
    }
    auto *table = new QTableWidget(int(exams.size()), 4);
    table->setObjectName(u"examTable"_s);
    table->setHorizontalHeaderLabels({u"Exam Name"_s, u"Schedule Range"_s, u"Status"_s, u"Actions"_s});
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(50);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Sets the whole header to stretch; the button column is then overridden, so this order
    // matters.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < exams.size(); ++r) {
        const QVariantMap &exam = exams.at(r);
        table->setItem(r, 0, new QTableWidgetItem(exam.value(u"name"_s).toString()));
        table->setItem(r, 1, new QTableWidgetItem(bsDate(exam.value(u"start_date"_s)) + u" — "_s + bsDate(exam.value(u"end_date"_s))));
        // The wording comes from statusLabel, and any label other than "Published" is shown as a
        // draft.
        const bool published = ExamListController::statusLabel(exam) == u"Published"_s;
        QLabel *chip = published ? StudentScreenStyle::badge(u"PUBLISHED"_s, u"#1b5e20"_s, u"#e8f5e9"_s)
                                 : StudentScreenStyle::badge(u"DRAFT"_s, u"#b45309"_s, u"#fef3c7"_s);
        chip->setObjectName(u"statusBadge"_s);
        // A cell widget is resized to fill its cell. The wrapper takes that size instead, so the
        // badge keeps its own and the stretch uses up the remaining width.
        auto *chipCell = new QWidget;
        auto *chipLayout = new QHBoxLayout(chipCell);
        chipLayout->setContentsMargins(6, 0, 6, 0);
        chipLayout->addWidget(chip, 0, Qt::AlignVCenter);
        chipLayout->addStretch();
        table->setCellWidget(r, 2, chipCell);

        QToolButton *edit = StudentScreenStyle::iconButton(u"editExamButton"_s, IconFont::Icon::Settings, kPrimary,
                                                           u"Edit Exam Details"_s);
        // Editing hands over the full exam map, as it was when the card was built, while the
        // routine callback below gets only the id.
        connect(edit, &QToolButton::clicked, this, [this, exam] { m_onEditExam(exam); });
        auto *routine = new QToolButton;
        routine->setObjectName(u"routineButton"_s);
        routine->setText(u"Routine"_s);
        connect(routine, &QToolButton::clicked, this, [this, exam] { m_onRoutine(exam.value(u"id"_s).toString()); });
        auto *marks = new QToolButton;
        marks->setObjectName(u"marksButton"_s);
        marks->setText(u"Marks"_s);
        connect(marks, &QToolButton::clicked, this, [this, exam] { openMarks(exam); });
        QToolButton *remove = StudentScreenStyle::iconButton(u"deleteExamButton"_s, kTrashIcon, kRed, u"Delete"_s);
        connect(remove, &QToolButton::clicked, this, [this, exam] { confirmDelete(exam); });
        // The buttons have the same object names in each row; this property ties them to their
        // exam.
        for (QToolButton *b : {edit, routine, marks, remove})
            b->setProperty("examName", exam.value(u"name"_s));
        table->setCellWidget(r, 3, StudentScreenStyle::actionCell({edit, routine, marks, remove}, 4, true));
    }
    table->horizontalHeader()->setFixedHeight(38);
    // Makes room for all rows, since the vertical scroll bar is off. Two exams at 50 each with a
    // frame width of 1 need 38 + 100 + 2 + 2 = 142.
    table->setFixedHeight(38 + table->verticalHeader()->length() + 2 * table->frameWidth() + 2);
    column->addWidget(table);
    return card;
}

// One dialog serves both jobs: an empty map means create, a filled one means rename. The modal
// receives a function to run with the entered name and weightage, and when renaming the weightage
// is ignored. renaming and id are captured by value because that function is used after this
// method has returned.
void ExamListScreen::openCategoryDialog(const QVariantMap &category)
{
    const bool renaming = !category.isEmpty();
    const QString id = category.value(u"id"_s).toString();
    auto *dialog = new AddCategoryModal(
        renaming ? u"Rename Category"_s : u"Create Category"_s,
        renaming ? std::optional<QString>(category.value(u"name"_s).toString()) : std::nullopt,
        [this, renaming, id](const QString &name, const QString &weightage) {
            return renaming ? m_controller->renameExamType(id, name) : m_controller->saveExamType(name, weightage);
        },
        this);
    // Nothing here keeps a pointer to the dialog, so it has to free itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Reads the marks first and creates the dialog only when they have arrived, so a failed read shows
// a message and opens nothing.
void ExamListScreen::openMarks(const QVariantMap &exam)
{
    await(
        m_controller->marksRows(exam.value(u"id"_s).toString()),
        [this, exam](const QList<QVariantMap> &rows) {
            // Two quick clicks can start two reads. Whichever finishes later closes the dialog of
            // the other before opening its own, so they do not pile up.
            if (m_marksDialog)
                m_marksDialog->close();
            m_marksDialog = new ExamMarksDialog(m_controller, exam, rows, this);
            m_marksDialog->setAttribute(Qt::WA_DeleteOnClose);
            // The list is loaded again after a save so that the exam maps held by the cards are
            // fresh.
            connect(m_marksDialog, &ExamMarksDialog::saved, this, [this] {
                m_messages->showSuccess(u"Marks updated successfully!"_s);
                m_controller->loadData();
            });
            m_marksDialog->open();
        },
        [this](const std::exception_ptr &error) {
            m_messages->showError(u"The exam's marks could not be read: "_s + errorText(error));
        },
        this);
}

// Asks first and goes on only after an explicit Yes. The exam is identified by its id; the name is
// used just for the question.
void ExamListScreen::confirmDelete(const QVariantMap &exam)
{
    const auto answer = MessageBoxes::confirm(
        this, u"Delete Exam Instance?"_s,
        u"This will permanently delete '"_s + exam.value(u"name"_s).toString() + u"' and all routine data associated with it."_s,
        u"Delete"_s, u"Cancel"_s);
    if (answer != QMessageBox::Yes)
        return;
    // The success handler is empty because no redraw is started from here: the row disappears when
    // the controller emits changed and refresh runs.
    await(
        m_controller->deleteExam(exam.value(u"id"_s).toString()), [] {},
        [this](const std::exception_ptr &error) {
            // Extracted once so that the log and the message bar carry the same text.
            const QString text = errorText(error);
            qWarning().noquote() << u"Delete error: "_s + text;
            m_messages->showError(u"The exam was not deleted: "_s + text);
        },
        this);
}

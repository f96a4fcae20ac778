/*
 * Lists expense categories in a searchable, paged table, and adds, edits or deletes them through a
 * controller. The table has one way in: the handlers for search, type and paging store their value
 * and call redraw, and so does the controller's changed signal. redraw filters the controller's
 * categories again and rebuilds the visible rows, so no row is patched in place. The category
 * dialog and the delete prompt only start a write; a failure appears in the message bar.
 */
#include "features/finance/screens/ExpenseCategoryScreen.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "component/DataListComponent.h"
#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "component/TextLimits.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "features/finance/controllers/ExpenseCategoryController.h"
#include "features/finance/utils/ExpenseCategoryExportHelper.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

constexpr auto kCloseIcon = static_cast<IconFont::Icon>(0xf00d);

namespace {
const QColor kSystem(0xEF, 0x6C, 0x00);
const QColor kUser(0x15, 0x65, 0xC0);
const QColor kDisabled(0xBD, 0xBD, 0xBD);
const QColor kRed(0xD3, 0x2F, 0x2F);
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);
constexpr auto kEditIcon = IconFont::Icon::Pencil;
constexpr auto kBinIcon = IconFont::Icon::Trash;

// Greys the icon as well as disabling the button. The button is made without a parent, so the
// caller must put it in a layout that will own it.
QToolButton *actionButton(const QString &name, IconFont::Icon icon, const QColor &colour, bool enabled)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(IconFont::icon(icon, 15, enabled ? colour : kDisabled));
    button->setEnabled(enabled);
    return button;
}
} // namespace

ExpenseCategoryScreen::ExpenseCategoryScreen(QWidget *parent) : ExpenseCategoryScreen(DatabaseHelper::instance(), parent) {}

// Draws once before loading so that the screen has a state to show. The changed signal is
// connected before seeding starts, so that a change it announces reaches redraw.
ExpenseCategoryScreen::ExpenseCategoryScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"expenseCategoryScreen"_s);
    m_controller = new ExpenseCategoryController(db, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 2, 16, 8);

    m_list = new DataListComponent;
    m_list->searchField()->setPlaceholderText(u"Search categories..."_s);
    m_list->searchField()->setFixedWidth(250);
    m_type = m_list->addFilter(u"categoryTypeFilter"_s);
    // redraw compares the chosen text with "System" and "User", so a label changed here must be
    // changed there too. Another text counts as All.
    m_type->addItems({u"All"_s, u"System"_s, u"User"_s});
    auto *add = new QPushButton(IconFont::icon(kPlusIcon, 13, Qt::white), u"Add New"_s);
    add->setObjectName(u"addCategoryButton"_s);
    add->setProperty("primary", true);
    // As tall as the search beside it: a short window keeps the list's rows.
    StudentScreenStyle::slimButton(add);
    m_list->addBarWidget(add);
    // Without all, the export takes m_filtered, which follows the search and type but spans all
    // pages, not just the rows on screen.
    m_list->setExportSource(u"Expense_Categories"_s, ExpenseCategoryExportHelper::headers(), [this](bool all) {
        return ExpenseCategoryExportHelper::mapDataToRows(all ? m_controller->categories() : m_filtered);
    });
    m_list->emptyLabel()->setText(u"No categories found."_s);
    QTableWidget *table = m_list->table();
    table->setObjectName(u"categoryTable"_s);
    // Room for a description's two lines and no more.
    table->verticalHeader()->setDefaultSectionSize(44);
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({u"Category Name"_s, u"Description"_s, u"Type"_s, u"Actions"_s});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    // A choice of 0 means no paging: redraw then shows the whole filtered list.
    m_list->setRowsPerPageChoices({15, 30, 50, 0}, u"Rows:"_s);
    m_list->setFooterFormats(u"Showing %1 to %2 of %3 entries"_s, u"%1"_s);
    column->addWidget(m_list, 1);
    m_bar = new MessageBar(this);
    column->addWidget(m_bar);

    connect(m_list->searchField(), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text.toLower();
        // A narrower search may have fewer pages than the one being viewed, so it starts again
        // from the first.
        m_page = 0;
        redraw();
    });
    connect(m_type, &QComboBox::currentTextChanged, this, [this] {
        m_page = 0;
        redraw();
    });
    connect(m_list, &DataListComponent::rowsPerPageChanged, this, [this](int rows) {
        m_rowsPerPage = rows;
        m_page = 0;
        redraw();
    });
    connect(m_list, &DataListComponent::previousPageRequested, this, [this] {
        m_page = std::max(0, m_page - 1);
        redraw();
    });
    connect(m_list, &DataListComponent::nextPageRequested, this, [this] {
        ++m_page;
        redraw();
    });
    connect(add, &QPushButton::clicked, this, [this] { showCategoryDialog(std::nullopt); });
    connect(m_controller, &ExpenseCategoryController::changed, this, &ExpenseCategoryScreen::redraw);

    redraw();
    m_controller->seedCategoriesOnce();
}

// Filters, cuts out one page and rebuilds its rows, then sets the list's state and footer.
// m_filtered is kept as a member because the export reads it later.
void ExpenseCategoryScreen::redraw()
{
    using Type = ExpenseCategoryController::TypeFilter;
    const QString type = m_type->currentText();
    m_filtered = ExpenseCategoryController::filter(m_controller->categories(), m_search,
                                                   type == u"System" ? Type::System
                                                                     : type == u"User" ? Type::User : Type::All);
    const int total = int(m_filtered.size());
    // With 40 entries, 15 a page and page index 2, start is 30 and end is 40, giving ten rows.
    // Limiting both to total keeps the row count below from going negative and at() within the
    // list.
    const int start = m_rowsPerPage == 0 ? 0 : std::min(m_page * m_rowsPerPage, total);
    const int end = m_rowsPerPage == 0 ? total : std::min(start + m_rowsPerPage, total);

    QTableWidget *table = m_list->table();
    table->setRowCount(end - start);
    for (int i = start; i < end; ++i) {
        const QVariantMap row = m_filtered.at(i);
        const int r = i - start;
        const QString name = row.value(u"name"_s).toString();
        // Decided by the category's name, not by a stored type. It sets the label and its colour,
        // and disables both action buttons on a protected row.
        const bool system = ExpenseCategoryController::isProtected(name);
        const QVariant description = row.value(u"description"_s);
        // The table owns its items and deletes the one it replaces, so a redraw need not clear the
        // cells first. The same holds for the cell widget set below.
        table->setItem(r, 0, new QTableWidgetItem(name));
        // Only a null description becomes a dash; an empty text stays blank.
        table->setItem(r, 1, new QTableWidgetItem(description.isNull() ? u"-"_s : description.toString()));
        auto *typeItem = new QTableWidgetItem(system ? u"System"_s : u"User"_s);
        typeItem->setForeground(system ? kSystem : kUser);
        QFont bold = typeItem->font();
        bold.setBold(true);
        typeItem->setFont(bold);
        table->setItem(r, 2, typeItem);
        auto *actions = new QWidget;
        auto *line = new QHBoxLayout(actions);
        line->setContentsMargins(4, 0, 4, 0);
        auto *edit = actionButton(u"editCategoryButton"_s, kEditIcon, kUser, !system);
        auto *remove = actionButton(u"deleteCategoryButton"_s, kBinIcon, kRed, !system);
        // The row is captured as a copy, so the dialog gets the values that were on screen even if
        // m_filtered has been rebuilt since.
        connect(edit, &QToolButton::clicked, this, [this, row] { showCategoryDialog(row); });
        const QString id = row.value(u"id"_s).toString();
        connect(remove, &QToolButton::clicked, this, [this, id, name] { confirmDelete(id, name); });
        line->addWidget(edit);
        line->addWidget(remove);
        table->setCellWidget(r, 3, actions);
    }
    // Loading is tested before the count, so an empty list still being read does not claim that no
    // categories were found.
    m_list->setState(m_controller->isLoading() ? DataListComponent::State::Loading
                     : total == 0             ? DataListComponent::State::Empty
                                              : DataListComponent::State::Rows);
    // The footer counts from 1, hence start + 1, and shows 0 when nothing matches. Page index 1 of
    // 40 entries at 15 a page reads 16 to 30 of 40. The last two values say whether a page exists
    // before and after this one.
    m_list->setPaging(total == 0 ? 0 : start + 1, end, total, m_page, 0, m_page >= 1, end < total);
}

// Serves both adding and editing: without a row the fields start empty and saving adds a category,
// with one they are filled in and saving updates it. It returns while the dialog is still open.
void ExpenseCategoryScreen::showCategoryDialog(const std::optional<QVariantMap> &row)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(u"categoryDialog"_s);
    // open() does not wait for the dialog to close, so there is no later line here that could
    // delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(row ? u"Update Category"_s : u"Create New Category"_s);
    dialog->setMaximumWidth(450);
    dialog->setMinimumWidth(380);
    auto *column = new QVBoxLayout(dialog);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(row ? u"Update Category"_s : u"Create New Category"_s);
    title->setStyleSheet(u"font-size: 17px; font-weight: 700;"_s);
    titles->addWidget(title);
    auto *subtitle = new QLabel(row ? u"Modify existing category details"_s : u"Add a new spending classification"_s);
    subtitle->setProperty("muted", true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setIcon(IconFont::icon(kCloseIcon, 16, QColor(0x64, 0x74, 0x8b)));
    close->setAutoRaise(true);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addWidget(new QLabel(u"Category Name"_s));
    auto *name = new QLineEdit(row ? row->value(u"name"_s).toString() : QString());
    name->setObjectName(u"categoryNameField"_s);
    TextLimits::limitLine(name, u"Category Name"_s);
    name->setPlaceholderText(u"e.g., Office Supplies"_s);
    column->addWidget(name);
    column->addWidget(new QLabel(u"Description (Optional)"_s));
    auto *description = new QPlainTextEdit(row ? row->value(u"description"_s).toString() : QString());
    description->setObjectName(u"categoryDescriptionField"_s);
    TextLimits::limitLines(description, u"Description"_s);
    description->setPlaceholderText(u"Briefly explain what this category covers..."_s);
    // Room for three lines in the current font, with 16 pixels for the frame and margins.
    description->setFixedHeight(description->fontMetrics().lineSpacing() * 3 + 16);
    column->addWidget(description);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(u"Cancel"_s);
    auto *save = new QPushButton(row ? u"Update Category"_s : u"Save Category"_s);
    save->setObjectName(u"saveCategoryButton"_s);
    save->setProperty("primary", true);
    save->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);

    connect(close, &QToolButton::clicked, dialog, &QDialog::reject);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Read out now because row may refer to a temporary that is gone before Save is clicked; the
    // handler captures this copy. An empty id marks a new category.
    const QString id = row ? row->value(u"id"_s).toString() : QString();
    connect(save, &QPushButton::clicked, dialog, [this, dialog, save, name, description, id] {
        if (name->text().isEmpty())
            return;
        // Blocks a second click while the write is running, which could add the category twice.
        // Only the error path enables it again, since success closes the dialog.
        save->setEnabled(false);
        const QString n = name->text().trimmed();
        const QString d = description->toPlainText().trimmed();
        auto future = id.isEmpty() ? m_controller->addCategory(n, d) : m_controller->updateCategory(id, n, d);
        // The dialog stays open on a failed write so nothing typed is lost.
        await(
            future, [dialog] { dialog->accept(); },
            [this, save](const std::exception_ptr &error) {
                m_bar->showError(errorText(error));
                save->setEnabled(true);
            },
            dialog);
    });
    dialog->open();
    if (!row)
        name->setFocus();
}

// Asks first, and an answer other than Yes leaves the category alone.
void ExpenseCategoryScreen::confirmDelete(const QString &id, const QString &name)
{
    if (MessageBoxes::confirm(this, u"Delete Category?"_s, u"Are you sure you want to delete '%1'?"_s.arg(name),
                              u"Delete"_s)
        != QMessageBox::Yes)
        return;
    // Success needs no handler here: the table is redrawn whenever the controller emits changed.
    await(m_controller->deleteCategory(id), [] {},
          [this](const std::exception_ptr &error) { m_bar->showError(errorText(error)); }, this);
}

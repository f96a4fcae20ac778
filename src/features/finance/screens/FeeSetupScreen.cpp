/*
 * Shows the fee types in a filterable table and lets the user create, edit and delete them. The
 * controller holds the rows and filters; the search field and grade box feed it, and its changed
 * signal brings refresh, which rebuilds the grade list and the table. Writes go the other way: a
 * dialog or a confirmation starts an asynchronous controller call, and its success asks for a
 * reload instead of patching the table. The table therefore shows what the controller reports, not
 * what was typed.
 */
#include "features/finance/screens/FeeSetupScreen.h"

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

#include "component/MessageBar.h"
#include "component/MessageBoxes.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/IconFont.h"
#include "core/utils/Await.h"
#include "core/utils/MoneyText.h"
#include "features/finance/controllers/FeeSetupController.h"
#include "features/finance/screens/CompactListStyle.h"
#include "features/finance/screens/FeeEntryDialog.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {
const QColor kPrimary(0x2D, 0x6A, 0x4F);
const QColor kRed(0xE6, 0x39, 0x46);
const QColor kGrey(0x9a, 0xa5, 0xb1);
// The casts let a raw glyph code go where the icon functions take an IconFont::Icon.
constexpr auto kTrashIcon = static_cast<IconFont::Icon>(0xf1f8);
constexpr auto kPlusIcon = static_cast<IconFont::Icon>(0xf067);

// Foreground and background of the frequency badge.
std::pair<QString, QString> frequencyColours(const QString &frequency)
{
    if (frequency == u"Event-Based"_s)
        return {u"#00796b"_s, u"#e0f2f1"_s};
    if (frequency == u"Yearly"_s)
        return {u"#ef6c00"_s, u"#fff3e0"_s};
    if (frequency == u"One-Time"_s)
        return {u"#7b1fa2"_s, u"#f3e5f5"_s};
    // "Monthly" and any frequency not named above share this blue pair, so an unfamiliar stored
    // value still gets a readable badge.
    return {u"#1976d2"_s, u"#e3f2fd"_s};
}

// Treats null and empty alike, so a column left unset and one stored as "" show the same fallback.
QString textOr(const QVariant &value, const QString &fallback)
{
    const QString text = value.isNull() ? QString() : value.toString();
    return text.isEmpty() ? fallback : text;
}
} // namespace

FeeSetupScreen::FeeSetupScreen(QWidget *parent) : FeeSetupScreen(DatabaseHelper::instance(), parent) {}

FeeSetupScreen::FeeSetupScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    StudentScreenStyle::stylePage(this, u"feeSetupScreen"_s, CompactListStyle::rules());
    // A child of the page, so it lives until the page is destroyed and the lambdas below may use
    // it.
    m_controller = new FeeSetupController(m_db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 12);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *sign = new QLabel;
    sign->setPixmap(IconFont::pixmap(IconFont::Icon::Settings, 22, kPrimary));
    sign->setFixedSize(44, 44);
    sign->setAlignment(Qt::AlignCenter);
    sign->setStyleSheet(u"QLabel { background: #e8f3ee; border-radius: 22px; }"_s);
    header->addWidget(sign);
    header->addSpacing(8);
    header->addLayout(StudentScreenStyle::pageHeading(u"Master Fee Setup"_s, u"Configure your school's billing structure"_s), 1);
    // Beside the title rather than under the table, so the table keeps the
    // window's height for its rows.
    auto *create = new QPushButton(IconFont::icon(kPlusIcon, 14, Qt::white), u"CREATE NEW FEE TYPE"_s);
    create->setObjectName(u"createFeeButton"_s);
    create->setProperty("primary", true);
    create->setProperty("compact", true);
    connect(create, &QPushButton::clicked, this, [this] { openFeeDialog(std::nullopt); });
    header->addWidget(create, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto *filters = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"feeSearchField"_s);
    m_search->setPlaceholderText(u"Search fee name..."_s);
    m_search->addAction(IconFont::icon(IconFont::Icon::Search, 14, kGrey), QLineEdit::LeadingPosition);
    // Each change of the text goes straight to the controller. The page filters nothing itself;
    // fillTable later asks for the visible rows.
    connect(m_search, &QLineEdit::textChanged, m_controller, &FeeSetupController::setSearch);
    filters->addWidget(m_search, 1);
    m_gradeFilter = new QComboBox;
    m_gradeFilter->setObjectName(u"feeGradeFilter"_s);
    m_gradeFilter->setMinimumWidth(140);
    // Added before the connect below: the first item of an empty combo becomes current and emits
    // currentTextChanged, which would reach the controller during construction.
    m_gradeFilter->addItem(u"All"_s);
    connect(m_gradeFilter, &QComboBox::currentTextChanged, m_controller, &FeeSetupController::setGradeFilter);
    filters->addWidget(m_gradeFilter);
    column->addLayout(filters);

    QWidget *body = nullptr;
    QFrame *card = StudentScreenStyle::card(u"Fee Structure Matrix"_s, &body);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_tableStack = new QStackedWidget;
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"loadingIndicator"_s);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    auto *loadingBox = new QWidget;
    (new QVBoxLayout(loadingBox))->addWidget(spinner, 0, Qt::AlignCenter);
    // Page 0 of the stack is the spinner and page 1 the table; refresh switches by these numbers,
    // so the order of the two addWidget calls matters.
    m_tableStack->addWidget(loadingBox);
    m_table = new QTableWidget(0, 5);
    m_table->setObjectName(u"feeTable"_s);
    m_table->setHorizontalHeaderLabels({u"FEE PARTICULARS"_s, u"GRADE"_s, u"FREQUENCY"_s, u"AMOUNT"_s, u"ACTIONS"_s});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(36);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setAlternatingRowColors(true);
    // The call without a column sets every section, so it must precede the one for column 4, which
    // keeps the actions as narrow as their buttons.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(4, QHeaderView::ResizeToContents);
    m_tableStack->addWidget(m_table);
    bodyLayout->addWidget(m_tableStack);
    column->addWidget(card, 1);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    // Connected before the first load is queued, so its result cannot be missed.
    connect(m_controller, &FeeSetupController::changed, this, &FeeSetupScreen::refresh);
    connect(m_controller, &FeeSetupController::loadFailed, this,
            [this](const QString &message) { m_messages->showError(u"Could not load the fee types: "_s + message); });
    // After the first frame, as the page opens.
    QTimer::singleShot(0, this, [this] { m_controller->refreshFees(); });
}

// Runs on each changed signal. The grade box is rebuilt even during a load, while the table is
// refilled only when loading is over; until then its old rows stay hidden behind the spinner.
void FeeSetupScreen::refresh()
{
    const QString chosen = m_gradeFilter->currentText();
    {
        // clear() and the first addItem change the current text. Unblocked, they would send "All"
        // to the controller as if the user had picked it, losing the chosen grade and possibly
        // starting another refresh.
        const QSignalBlocker blocker(m_gradeFilter);
        m_gradeFilter->clear();
        m_gradeFilter->addItem(u"All"_s);
        m_gradeFilter->addItems(m_controller->grades());
        const int index = m_gradeFilter->findText(chosen);
        m_gradeFilter->setCurrentIndex(index < 0 ? 0 : index);
    }
    if (m_controller->isLoading()) {
        m_tableStack->setCurrentIndex(0);
        return;
    }
    fillTable();
    m_tableStack->setCurrentIndex(1);
}

// Rewrites every row from the controller's current list. Rows are reused by position: setItem and
// setCellWidget replace and delete what a cell held before, so buttons and connections of an
// earlier fill do not pile up.
void FeeSetupScreen::fillTable()
{
    const QList<QVariantMap> rows = m_controller->visibleCategories();
    m_table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &c = rows.at(r);
        const QString name = textOr(c.value(u"name"_s), QString());
        m_table->setItem(r, 0, new QTableWidgetItem(name));
        m_table->setItem(r, 1, new QTableWidgetItem(textOr(c.value(u"applied_to_grade"_s), u"All"_s)));
        const QString frequency = textOr(c.value(u"frequency"_s), u"Monthly"_s);
        const auto [fg, bg] = frequencyColours(frequency);
        // A cell widget is stretched over its whole cell. The wrapper takes that stretching and
        // its trailing stretch keeps the badge at its own width on the left.
        auto *badgeCell = new QWidget;
        auto *badgeLayout = new QHBoxLayout(badgeCell);
        badgeLayout->setContentsMargins(6, 0, 6, 0);
        QLabel *badge = StudentScreenStyle::badge(frequency, fg, bg);
        badge->setObjectName(u"frequencyBadge"_s);
        badgeLayout->addWidget(badge, 0, Qt::AlignVCenter);
        badgeLayout->addStretch();
        m_table->setCellWidget(r, 2, badgeCell);
        // A missing or non-numeric amount converts to 0 rather than failing.
        m_table->setItem(r, 3, new QTableWidgetItem(u"Npr. "_s + MoneyText::shortest(c.value(u"amount"_s).toDouble())));

        QList<QToolButton *> buttons;
        // Locked and protected are asked separately. A locked fee shows the lock in place of edit;
        // a protected one has no delete button. A fee that is protected but not locked can still
        // be edited, with its frequency fixed in the dialog.
        if (FeeSetupController::isLocked(name)) {
            QToolButton *lock = StudentScreenStyle::iconButton(u"lockedFeeSign"_s, IconFont::Icon::Lock, kGrey,
                                                               u"This fee type is managed by the system"_s);
            lock->setEnabled(false);
            buttons << lock;
        } else {
            QToolButton *edit = StudentScreenStyle::iconButton(u"editFeeButton"_s, IconFont::Icon::Pencil, kPrimary, u"Edit"_s);
            // Captures a copy of the record: `c` refers into `rows`, which is gone when this
            // method returns, long before a click.
            connect(edit, &QToolButton::clicked, this, [this, c] { openFeeDialog(c); });
            buttons << edit;
        }
        if (!FeeSetupController::isProtected(name)) {
            QToolButton *remove = StudentScreenStyle::iconButton(u"deleteFeeButton"_s, kTrashIcon, kRed, u"Delete"_s);
            connect(remove, &QToolButton::clicked, this, [this, c] { confirmDelete(c); });
            buttons << remove;
        }
        // The object names repeat in every row, so this property tells which fee a button belongs
        // to.
        for (QToolButton *b : buttons)
            b->setProperty("feeName", name);
        m_table->setCellWidget(r, 4, StudentScreenStyle::actionCell(buttons, -1, true));
    }
}

// Keeps one dialog at a time: an open one is closed, and its unsaved text dropped, before the next
// is made. An empty `category` gives the form for a new fee. show() does not block, so the save
// arrives later through saveRequested.
void FeeSetupScreen::openFeeDialog(const std::optional<QVariantMap> &category)
{
    if (m_dialog)
        m_dialog->close();
    m_dialog = new FeeEntryDialog(category, m_controller->grades(), this);
    // Covers accept and reject as well as close(), since QDialog honours this attribute when it
    // finishes.
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_dialog, &FeeEntryDialog::saveRequested, this, &FeeSetupScreen::saveFromDialog);
    m_dialog->show();
}

// Runs when the dialog asks to save. It starts the write and leaves the dialog open until the
// result is known: success closes it and reloads the list, failure re-enables SAVE and shows the
// reason with the entries intact.
void FeeSetupScreen::saveFromDialog()
{
    // The callbacks hold this guarded copy rather than m_dialog. If the clerk cancels and opens
    // another dialog during the write, the result does not touch the new one, and the copy turns
    // null once the old one is deleted.
    QPointer<FeeEntryDialog> dialog = m_dialog;
    if (!dialog)
        return;
    dialog->setBusy(true);
    // An update names the fee by its id, a new fee by its name. The amount goes over as typed
    // text; nothing here converts it.
    const QFuture<void> write = dialog->isEditing()
        ? m_controller->updateFee(dialog->categoryId(), dialog->frequency(), dialog->grade(), dialog->amountText())
        : m_controller->saveFee(dialog->name(), dialog->frequency(), dialog->grade(), dialog->amountText());
    await(
        write,
        [this, dialog] {
            if (dialog)
                dialog->accept();
            // Outside the test above: the write has succeeded even if the dialog is gone, so the
            // table must reload anyway.
            m_controller->refreshFees();
        },
        [this, dialog](const std::exception_ptr &error) {
            const QString text = errorText(error);
            qWarning().noquote() << u"Update error: "_s + text;
            // Said on the page too, as the dialog may have been cancelled before the failure
            // arrived.
            m_messages->showError(text);
            if (dialog) {
                dialog->setBusy(false);
                dialog->showError(text);
            }
        },
        this);
}

// Asks first, then deletes by id. The row stays in the table until the reload that follows
// success, so a failed delete leaves the view as it was.
void FeeSetupScreen::confirmDelete(const QVariantMap &category)
{
    const auto answer = MessageBoxes::confirm(this, u"Delete Fee Type?"_s,
                                              u"Are you sure? This will not affect invoices already generated."_s,
                                              u"DELETE"_s, u"CANCEL"_s);
    // Anything but an explicit Yes counts as a refusal.
    if (answer != QMessageBox::Yes)
        return;
    await(
        m_controller->deleteFee(category.value(u"id"_s).toString()),
        [this] { m_controller->refreshFees(); },
        [this](const std::exception_ptr &error) {
            const QString text = errorText(error);
            qWarning().noquote() << u"Delete error: "_s + text;
            m_messages->showError(u"The fee type was not deleted: "_s + text);
        },
        this);
}

// The dialog deletes itself on closing, so a caller should not keep this pointer beyond its
// immediate use.
FeeEntryDialog *FeeSetupScreen::openDialog() const
{
    return m_dialog;
}

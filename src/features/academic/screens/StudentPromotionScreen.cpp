/*
 * Runs a promotion from start to finish: criteria are chosen, a class is loaded, students are
 * ticked and given targets, and the batch is confirmed. The controller owns the rows, the
 * selection and the mode; widgets pass the user's choices to it and are redrawn from its changed
 * and rowsChanged signals. rebuildTable() writes the plain text of all rows at once, while
 * checkboxes, choices and badges are made a few rows at a time as rows come into view. m_placed,
 * m_toPlace and m_boxes track that work and are reset with each rebuild.
 */
#include "features/academic/screens/StudentPromotionScreen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "component/BarFlowLayout.h"
#include "component/FilterFold.h"
#include "component/MessageBar.h"
#include "component/TableSizing.h"
#include "component/TextLimits.h"
#include "core/theme/IconFont.h"
#include "core/utils/WhileAlive.h"
#include "features/students/screens/StudentScreenStyle.h"

using namespace Qt::StringLiterals;

namespace {

// Rows whose editors are built in one turn of the event loop.
constexpr int kRowsPerTurn = 6;
// The target batch column: a year and the field's frame, with its caption
// on two lines.
constexpr int kBatchWidth = 72;

// The order is the order on screen and must match the header captions set in the constructor.
// ColumnCount stays last, as it gives the table its width and bounds the loop that tints a row.
enum Column { Select, Roll, Name, Grade, Sec, CurrentBatch, TargetGrade, TargetSec, TargetBatch, Result, ColumnCount };

const QColor kArchivedBack(0xf1, 0xf3, 0xf5);
const QColor kSelectedBack(0xe8, 0xf3, 0xee);
const QColor kGrey(0x86, 0x8e, 0x96);

struct BadgeLook {
    QString text;
    QColor colour;
};

// Turns a result into the badge's wording and colour. The match is case-sensitive: "Fail" and
// "Repeat" both read REPEAT in red, while anything not listed, such as "Pending", is put in
// capitals on slate grey.
BadgeLook badgeLook(const QString &result)
{
    if (result == u"Pass"_s || result == u"Passed"_s)
        return {result.toUpper(), QColor(0x2e, 0x7d, 0x32)};
    if (result == u"Pass Out"_s)
        return {u"GRADUATING"_s, QColor(0x6a, 0x1b, 0x9a)};
    if (result == u"Fail"_s || result == u"Repeat"_s)
        return {u"REPEAT"_s, QColor(0xc6, 0x28, 0x28)};
    return {result.toUpper(), QColor(0x54, 0x6e, 0x7a)};
}

// Text in the full colour on a faint fill of it: alpha 26 of 255 is about a tenth, 51 a fifth for
// the border. The first arg call fills %1 and %2, then each later call fills the lowest number
// left in both places, so the order red, green, blue matters. 0xc62828 gives rgba(198, 40, 40,
// 26).
QString tagStyle(const QColor &c, const QString &selector)
{
    return u"%1 { color: %2; background: rgba(%3, %4, %5, 26); border: 1px solid rgba(%3, %4, %5, 51); "
           "border-radius: 8px; padding: 2px 8px; font-size: 10pt; font-weight: 700; }"_s
        .arg(selector, c.name())
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

QLabel *tag(const QString &text, const QColor &colour)
{
    auto *label = new QLabel(text);
    label->setStyleSheet(tagStyle(colour, u"QLabel"_s));
    return label;
}

// A cell widget is stretched over its whole cell, so small ones are put in a wrapper that keeps
// them in the middle at their own size.
QWidget *centred(QWidget *inner)
{
    auto *cell = new QWidget;
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(inner, 0, Qt::AlignCenter);
    return cell;
}

// Text of nothing but spaces counts as empty; other text is returned untrimmed.
QString orDash(const QString &text) { return text.trimmed().isEmpty() ? u"-"_s : text; }

// A value that is not among the items gives index -1, which shows the placeholder instead of
// passing off the first item as the student's target.
QComboBox *targetChoice(const QString &objectName, const QStringList &items, const QString &value)
{
    auto *combo = new QComboBox;
    combo->setObjectName(objectName);
    combo->addItems(items);
    combo->setPlaceholderText(u"Select"_s);
    combo->setCurrentIndex(items.indexOf(value));
    return combo;
}

} // namespace

StudentPromotionScreen::StudentPromotionScreen(DatabaseHelper &db, QWidget *parent) : QWidget(parent)
{
    StudentScreenStyle::stylePage(this, u"studentPromotionScreen"_s,
                                  u"QFrame#criteriaCard { background: #ffffff; border: 1px solid #e3e8ee; border-radius: 10px; }"
                                  "QWidget#promotionFooter { background: #ffffff; border-top: 1px solid #e3e8ee; }"
                                  // One line's height each: the rows below keep the room.
                                  "QPushButton#applyTargetBatch, QPushButton#confirmPromotion { min-height: 30px; padding: 4px 12px; }"
                                  // Ten captions side by side on a laptop at 150 %, two lines at most.
                                  "QTableWidget#promotionTable QHeaderView::section { padding: 3px 4px; }"_s);
    // Made before the widgets, because the connections below and the first refresh() need it.
    m_controller = new PromotionController(db, this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(6);
    m_title = new QLabel(u"Student Promotion & Graduation"_s);
    m_title->setObjectName(u"pageTitle"_s);
    column->addWidget(m_title);

    auto *card = new QFrame;
    card->setObjectName(u"criteriaCard"_s);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(12, 4, 12, 4);
    auto *head = new QHBoxLayout;
    auto *cardTitle = new QLabel(u"Promotion Criteria"_s);
    cardTitle->setStyleSheet(u"font-weight: 700; color: #1b4332;"_s);
    head->addWidget(cardTitle);
    auto *criteria = new QWidget;
    // Once a class is loaded on a short window the criteria fold into the
    // card's head, and the class's rows take the page's height.
    m_fold = new FilterFold(u"Criteria"_s, criteria);
    m_fold->setObjectName(u"criteriaToggle"_s);
    m_fold->setToolTip(u"Show or hide the promotion criteria"_s);
    m_fold->setOpen(true);
    head->addWidget(m_fold);
    head->addStretch();
    // Hidden by refresh() until a class is loaded, since there are no rows to apply a batch to
    // before that.
    m_globalBatchBox = new QWidget;
    auto *batchRow = new QHBoxLayout(m_globalBatchBox);
    batchRow->setContentsMargins(0, 0, 0, 0);
    batchRow->addWidget(new QLabel(u"GLOBAL TARGET BATCH:"_s));
    m_globalBatch = new QLineEdit;
    m_globalBatch->setObjectName(u"globalTargetBatch"_s);
    TextLimits::limitLine(m_globalBatch, u"Batch"_s);
    m_globalBatch->setPlaceholderText(u"Year"_s);
    m_globalBatch->setFixedWidth(64);
    batchRow->addWidget(m_globalBatch);
    auto *apply = new QPushButton(u"APPLY"_s);
    apply->setObjectName(u"applyTargetBatch"_s);
    apply->setProperty("primary", true);
    apply->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    batchRow->addWidget(apply);
    head->addWidget(m_globalBatchBox);
    cardLayout->addLayout(head);

    auto *flow = new BarFlowLayout(criteria);
    m_basis = new QComboBox;
    m_basis->setObjectName(u"promotionBasis"_s);
    // The mode is read from the position: 0 is Exam and 1 is Management, both in the handler below
    // and in refresh().
    m_basis->addItems({u"Exam"_s, u"Management"_s});
    m_sourceGrade = new QComboBox;
    m_sourceGrade->setObjectName(u"sourceGrade"_s);
    m_sourceGrade->setPlaceholderText(u"Select"_s);
    m_currentBatch = new QComboBox;
    m_currentBatch->setObjectName(u"currentBatch"_s);
    m_currentBatch->setPlaceholderText(u"All batches"_s);
    m_exam = new QComboBox;
    m_exam->setObjectName(u"examChoice"_s);
    m_exam->setPlaceholderText(u"Select"_s);
    for (QComboBox *combo : {m_basis, m_sourceGrade, m_currentBatch, m_exam})
        combo->setMinimumWidth(170);
    flow->addWidget(StudentScreenStyle::labelled(u"Promotion Basis"_s, m_basis));
    flow->addWidget(StudentScreenStyle::labelled(u"Source Grade"_s, m_sourceGrade));
    flow->addWidget(StudentScreenStyle::labelled(u"Current Batch"_s, m_currentBatch));
    // The field is kept together with its caption, so refresh() can hide both at once in
    // Management mode.
    m_examField = StudentScreenStyle::labelled(u"Based on Exam"_s, m_exam);
    flow->addWidget(m_examField);
    auto *load = new QPushButton(u"LOAD STUDENTS"_s);
    load->setObjectName(u"loadStudents"_s);
    load->setProperty("primary", true);
    flow->addWidget(StudentScreenStyle::labelled(QString(), load));
    cardLayout->addWidget(criteria);
    column->addWidget(card);
    // The same height limit decides in resizeEvent() whether the page title is shown.
    m_fold->foldBelow(TableSizing::kRoomyHeight, this);

    // refresh() picks the page by number: 0 loading, 1 the table, 2 the hint. Keep the addWidget
    // calls in that order.
    m_body = new QStackedWidget;
    m_body->setObjectName(u"promotionBody"_s);
    auto *loading = new QWidget;
    auto *spinner = new QProgressBar;
    spinner->setObjectName(u"loadingIndicator"_s);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    (new QVBoxLayout(loading))->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    m_table = new QTableWidget(0, ColumnCount);
    m_table->setObjectName(u"promotionTable"_s);
    // Two-word captions on two lines: the targets and the result stay beside
    // the names on a laptop at 150 %.
    m_table->setHorizontalHeaderLabels({u"Select"_s, u"Roll"_s, u"Name"_s, u"Grade"_s, u"Sec"_s, u"Current\nBatch"_s,
                                        u"Target\nGrade"_s, u"Target\nSec"_s, u"Target\nBatch"_s, u"Result"_s});
    m_table->verticalHeader()->hide();
    // Rows are picked with their checkboxes and edited through cell widgets, so the table's own
    // selection and item editing are off.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(Name, QHeaderView::Stretch);
    m_table->horizontalHeader()->setMinimumSectionSize(36);
    // What the clerk sets and checks on each row stays beside the name.
    TableSizing::keepInView(m_table, {TargetBatch, Result});
    // Columns fit the rows a screen shows, not every student of a class.
    m_table->horizontalHeader()->setResizeContentsPrecision(60);
    // The scroll bar sends its position as an int, which would be taken for a row number by the
    // other overload. qOverload<>() picks the one without arguments, which works out the rows in
    // view itself.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<>(&StudentPromotionScreen::placeRowWidgets));
    // Watches the viewport and not the table, because it is the viewport's height that decides how
    // many rows are in view.
    m_table->viewport()->installEventFilter(this);
    // A single shot of zero length fires once the event loop is free, so painting and input get
    // their turn between two lots of rows. placeQueuedRows() starts it again while rows are left.
    m_placeLater.setSingleShot(true);
    m_placeLater.setInterval(0);
    connect(&m_placeLater, &QTimer::timeout, this, &StudentPromotionScreen::placeQueuedRows);
    m_body->addWidget(m_table);
    auto *empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(empty);
    auto *icon = new QLabel;
    icon->setPixmap(IconFont::pixmap(IconFont::Icon::Search, 48, kGrey));
    emptyColumn->addStretch();
    emptyColumn->addWidget(icon, 0, Qt::AlignCenter);
    auto *hint = new QLabel(u"Select criteria and click 'Load Students'"_s);
    hint->setObjectName(u"emptyHint"_s);
    hint->setProperty("muted", true);
    emptyColumn->addWidget(hint, 0, Qt::AlignCenter);
    emptyColumn->addStretch();
    m_body->addWidget(empty);
    column->addWidget(m_body, 1);

    m_footer = new QWidget;
    m_footer->setObjectName(u"promotionFooter"_s);
    m_footer->setAttribute(Qt::WA_StyledBackground, true);
    auto *footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(12, 2, 12, 2);
    m_count = new QLabel;
    m_count->setObjectName(u"selectionCount"_s);
    m_count->setStyleSheet(u"font-weight: 600;"_s);
    footerRow->addWidget(m_count);
    footerRow->addStretch();
    m_confirm = new QPushButton(u"CONFIRM PROMOTION"_s);
    m_confirm->setObjectName(u"confirmPromotion"_s);
    m_confirm->setProperty("primary", true);
    m_confirm->setMinimumWidth(200);
    // The busy bar lies inside the button, over the place where refresh() blanks the text. At the
    // minimum width of 200, the two margins of 70 leave it 60.
    auto *busyLayout = new QHBoxLayout(m_confirm);
    busyLayout->setContentsMargins(70, 4, 70, 4);
    m_confirmBusy = new QProgressBar;
    m_confirmBusy->setObjectName(u"confirmBusy"_s);
    m_confirmBusy->setRange(0, 0);
    m_confirmBusy->setTextVisible(false);
    m_confirmBusy->setMaximumHeight(8);
    m_confirmBusy->hide();
    busyLayout->addWidget(m_confirmBusy);
    footerRow->addWidget(m_confirm);
    column->addWidget(m_footer);

    m_messages = new MessageBar;
    m_messages->setObjectName(u"messageBar"_s);
    column->addWidget(m_messages);

    connect(m_basis, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_controller->setMode(index == 1 ? PromotionController::Mode::Management : PromotionController::Mode::Exam);
    });
    // Programmatic changes happen under signal blockers (fillChoices), so
    // these see only the user's choices.
    connect(m_sourceGrade, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_controller->setSourceGrade(m_sourceGrade->itemData(index).toString()); });
    // targetBatch() is read after setCurrentBatch(), so the field shows what the controller holds
    // for the batch just chosen. It is the one place that fills the field, so a redraw does not
    // overwrite a year being typed.
    connect(m_currentBatch, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_controller->setCurrentBatch(m_currentBatch->itemText(index));
        m_globalBatch->setText(m_controller->targetBatch());
    });
    connect(m_exam, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_controller->setExamId(m_exam->itemData(index).toString()); });
    connect(load, &QPushButton::clicked, m_controller, &PromotionController::fetchStudentsWithResults);
    // A year typed in the field reaches the controller only through this button.
    connect(apply, &QPushButton::clicked, this, [this] { m_controller->applyGlobalTargetBatch(m_globalBatch->text()); });
    connect(m_confirm, &QPushButton::clicked, this, &StudentPromotionScreen::confirm);
    connect(m_controller, &PromotionController::changed, this, &StudentPromotionScreen::refresh);
    connect(m_controller, &PromotionController::rowsChanged, this, &StudentPromotionScreen::rebuildTable);
    connect(m_controller, &PromotionController::failed, this,
            [this](const QString &message) { m_messages->showError(message); });

    // Draws the page from the controller's starting state, so the right page and fields show
    // before the first answer arrives.
    refresh();
    m_controller->loadInitialData();
}

// Brings the choice boxes in line with the controller. The blockers cover the whole method, since
// clearing, filling and setting an index would otherwise run the handlers as if the user had
// chosen.
void StudentPromotionScreen::fillChoices()
{
    const QSignalBlocker blockGrades(m_sourceGrade);
    const QSignalBlocker blockBatches(m_currentBatch);
    const QSignalBlocker blockExams(m_exam);
    // Compares the stored grades and not the captions, which carry the added word: the item "Grade
    // 5" holds "5". An unchanged list is not refilled.
    QStringList grades;
    for (int i = 0; i < m_sourceGrade->count(); ++i)
        grades << m_sourceGrade->itemData(i).toString();
    if (grades != m_controller->sourceGrades()) {
        m_sourceGrade->clear();
        for (const QString &grade : m_controller->sourceGrades())
            m_sourceGrade->addItem(u"Grade "_s + grade, grade);
    }
    m_sourceGrade->setCurrentIndex(m_sourceGrade->findData(m_controller->sourceGrade()));

    QStringList batches;
    for (int i = 0; i < m_currentBatch->count(); ++i)
        batches << m_currentBatch->itemText(i);
    if (batches != m_controller->batches()) {
        m_currentBatch->clear();
        m_currentBatch->addItems(m_controller->batches());
    }
    // No current batch gives index -1, and the box then shows its "All batches" placeholder.
    m_currentBatch->setCurrentIndex(
        m_controller->currentBatch() ? m_currentBatch->findText(*m_controller->currentBatch()) : -1);

    if (m_exam->count() != m_controller->exams().size()) {
        m_exam->clear();
        for (const QVariantMap &exam : m_controller->exams())
            m_exam->addItem(exam.value(u"name"_s).toString(), exam.value(u"id"_s));
    }
    m_exam->setCurrentIndex(m_exam->findData(m_controller->examId()));
}

// Brings everything outside the table in line with the controller, and rebuilds the table only
// when the mode or the common target batch differs from what it was built with.
void StudentPromotionScreen::refresh()
{
    const bool exam = m_controller->mode() == PromotionController::Mode::Exam;
    {
        const QSignalBlocker block(m_basis);
        m_basis->setCurrentIndex(exam ? 0 : 1);
    }
    fillChoices();
    m_examField->setVisible(exam);
    const bool hasRows = !m_controller->rows().isEmpty();
    // A class just loaded folds the criteria away (where they fold); a
    // class gone opens them for the next choice.
    if (hasRows != m_showedRows)
        m_fold->setOpen(!hasRows);
    // Remembered so that the fold moves only when rows appear or disappear. Criteria opened by
    // hand over a loaded class stay open through later redraws.
    m_showedRows = hasRows;
    m_globalBatchBox->setVisible(hasRows);
    // Loading comes first, so rows from an earlier load are covered while new ones are fetched.
    m_body->setCurrentIndex(m_controller->isLoading() ? 0 : hasRows ? 1 : 2);
    // The Result column and the checkboxes follow the mode at once.
    if (m_tableMode != m_controller->mode() || m_shownTargetBatch != m_controller->targetBatch())
        rebuildTable();
    refreshSelection();
    const bool processing = m_controller->isProcessing();
    // Disabled while a batch runs, so a second click cannot start another one.
    m_confirm->setEnabled(!processing);
    m_confirm->setText(processing ? QString() : u"CONFIRM PROMOTION"_s);
    m_confirmBusy->setVisible(processing);
}

// Updates the footer, the checkboxes and the row tints in place, so a tick does not cost a
// rebuild.
void StudentPromotionScreen::refreshSelection()
{
    const QSet<QString> &selected = m_controller->selectedIds();
    m_footer->setVisible(!selected.isEmpty());
    m_count->setText(QString::number(selected.size()) + u" students ready for promotion"_s);
    const QList<PromotionRow> &rows = m_controller->rows();
    // Bounded by both counts, because the controller's rows may have changed before the table is
    // rebuilt to match.
    for (int r = 0; r < m_table->rowCount() && r < rows.size(); ++r) {
        const PromotionRow &row = rows.at(r);
        const bool on = selected.contains(row.id);
        // Archived rows and rows not yet placed have no box here; the latter take their state when
        // placeRowWidgets(int) makes one.
        if (QCheckBox *box = m_boxes.value(row.id))
            showSelection(box, row);
        // Each change repaints and tells the view: only cells whose tint changes.
        const QBrush back = row.archived() ? QBrush(kArchivedBack) : on ? QBrush(kSelectedBack) : QBrush();
        // The archived tint wins over the selected one, and an empty brush clears an old tint.
        // Cells without an item are passed over.
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem *item = m_table->item(r, c);
            if (item && item->background() != back)
                item->setBackground(back);
        }
    }
}

void StudentPromotionScreen::showSelection(QCheckBox *box, const PromotionRow &row) const
{
    const bool on = m_controller->selectedIds().contains(row.id);
    const QSignalBlocker block(box);
    box->setChecked(on);
    // A row that may not be selected but already is keeps its box enabled, so that it can still be
    // unticked.
    box->setEnabled(m_controller->isSelectable(row) || on);
}

// Chooses between four looks: GRADUATING for an archived row whatever its result, a dash in
// Management mode below the last grade, a plain badge in Exam mode, and a button in Management
// mode for the last grade. An empty result reads PENDING.
QWidget *StudentPromotionScreen::resultCell(const PromotionRow &row)
{
    const bool management = m_controller->mode() == PromotionController::Mode::Management;
    if (row.archived()) {
        const BadgeLook look = badgeLook(u"Pass Out"_s);
        return centred(tag(look.text, look.colour));
    }
    if (management && !m_controller->isLastGrade())
        return centred(tag(u"-"_s, kGrey));
    const BadgeLook look = badgeLook(row.result.isEmpty() ? u"Pending"_s : row.result);
    if (!management) {
        QLabel *badge = tag(look.text, look.colour);
        badge->setObjectName(u"result_"_s + row.id);
        return centred(badge);
    }
    auto *toggle = new QPushButton(look.text);
    toggle->setObjectName(u"result_"_s + row.id);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setToolTip(u"Tap to switch between graduating and repeating"_s);
    // The page's button padding would clip the tag inside a table row.
    toggle->setStyleSheet(tagStyle(look.colour, u"QPushButton, QPushButton:hover"_s)
                          + u" QPushButton { min-height: 0px; padding: 1px 8px; }"_s);
    toggle->setFixedHeight(22);
    // The handler keeps its own copy of the id, since row refers into the controller's list, which
    // may be replaced before the click.
    const QString id = row.id;
    connect(toggle, &QPushButton::clicked, m_controller, [this, id] { m_controller->toggleGraduation(id); });
    return centred(toggle);
}

// Discards the table's contents and lays them out again for the controller's rows. The mode and
// target batch are noted first, as refresh() compares them to tell whether the table is out of
// date.
void StudentPromotionScreen::rebuildTable()
{
    m_tableMode = m_controller->mode();
    m_shownTargetBatch = m_controller->targetBatch();
    const QList<PromotionRow> &rows = m_controller->rows();
    // Held off until the columns have their widths, so a half-filled table is not painted.
    m_table->setUpdatesEnabled(false);
    // clearContents() drops the cell widgets too, so the boxes, the queue and the timer for the
    // old rows must go with them.
    m_boxes.clear();
    m_toPlace.clear();
    m_placeLater.stop();
    m_table->clearContents();
    m_table->setRowCount(int(rows.size()));
    // One flag per row, all false: no row has its widgets yet.
    m_placed = QList<bool>(rows.size(), false);
    for (int r = 0; r < rows.size(); ++r) {
        const PromotionRow &row = rows.at(r);
        const bool archived = row.archived();
        // Adds one text cell. A colour passed in wins over the grey of an archived row, which is
        // how the purple "Graduated" text keeps its colour.
        auto text = [&](int column, const QString &value, bool bold = false, const QColor &colour = QColor()) {
            auto *item = new QTableWidgetItem(value);
            QFont font = item->font();
            font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
            item->setFont(font);
            if (colour.isValid())
                item->setForeground(colour);
            else if (archived)
                item->setForeground(kGrey);
            m_table->setItem(r, column, item);
        };
        // An empty item beneath the checkbox gives refreshSelection() something to tint. The
        // Result cell gets one for the same reason.
        m_table->setItem(r, Select, new QTableWidgetItem);
        text(Roll, orDash(row.rollNo));
        text(Name, row.studentName, true);
        text(Grade, orDash(row.currentGrade));
        text(Sec, orDash(row.currentSection));
        if (archived)
            text(CurrentBatch, u"Graduated ("_s + row.currentBatch + u')', true, QColor(0x6a, 0x1b, 0x9a));
        else
            text(CurrentBatch, orDash(row.currentBatch));
        // These dashes and the ARCHIVED text stand where placeRowWidgets(int) makes no editor. The
        // conditions in both methods must stay in step, or a cell ends up empty or has text under
        // its editor.
        if (archived || row.graduating())
            text(TargetSec, u"-"_s);
        if (archived)
            text(TargetBatch, u"ARCHIVED"_s);
        m_table->setItem(r, Result, new QTableWidgetItem);
    }
    // Comes before the columns are measured, so the first rows' widgets count towards the widths
    // as well as the text.
    placeRowWidgets();
    m_table->resizeColumnsToContents();
    // A lower limit, not a fixed width: 80 becomes 96, while 130 stays as it is.
    for (int c : {TargetGrade, TargetSec})
        m_table->setColumnWidth(c, std::max(m_table->columnWidth(c), 96));
    // A batch is a year: its field need not be as wide as a line edit asks.
    m_table->setColumnWidth(TargetBatch, kBatchWidth);
    // The name takes the spare width; on a narrow window the other columns
    // give way, so the targets and the result stay in view.
    TableSizing::stretchWithFloor(m_table, {Name}, 160);
    m_table->setUpdatesEnabled(true);
    // The new items carry no tint, so this is needed even when the selection has not changed.
    refreshSelection();
}

void StudentPromotionScreen::resizeEvent(QResizeEvent *event)
{
    // On a short window the tab names the page: its heading gives the class's rows the room.
    m_title->setVisible(height() >= TableSizing::kRoomyHeight);
    QWidget::resizeEvent(event);
}

bool StudentPromotionScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Shown or resized in the middle of a turn's work: the rows wait for the next turn.
    if (watched == m_table->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        queueRowsInView();
    // The event is only observed and goes on to the table as usual.
    return QWidget::eventFilter(watched, event);
}

// Queues the rows in view and builds the first lot at once, so scrolling and rebuilding do not
// have to wait for the timer to show the top rows' editors.
void StudentPromotionScreen::placeRowWidgets()
{
    queueRowsInView();
    placeQueuedRows();
}

void StudentPromotionScreen::queueRowsInView()
{
    const int count = int(m_placed.size());
    if (count == 0)
        return;
    // A table not laid out yet counts as a tall window's screenful.
    const int rowHeight = std::max(1, m_table->verticalHeader()->defaultSectionSize());
    const int height = m_table->viewport()->height();
    // rowAt gives -1 when no row lies at the top edge, and row 0 is taken then.
    const int first = std::max(0, m_table->rowAt(0));
    const int inView = height > 0 ? height / rowHeight + 1 : 20;
    // Two rows beyond the view are included. With a viewport 400 high, rows of 30 and row 10 on
    // top, inView is 400 / 30 + 1 = 14 and last is 26, or the final row if that comes sooner.
    const int last = std::min(count - 1, first + inView + 2);
    // The rows now in view go first, top to bottom; rows scrolled past
    // before their turn wait until they come into view again.
    m_toPlace.clear();
    for (int r = first; r <= last; ++r) {
        if (!m_placed.at(r))
            m_toPlace.append(r);
    }
    if (!m_toPlace.isEmpty())
        m_placeLater.start();
}

// Builds up to six queued rows, then leaves the rest to the timer: 17 rows take three turns of 6,
// 6 and 5.
void StudentPromotionScreen::placeQueuedRows()
{
    for (int n = 0; n < kRowsPerTurn && !m_toPlace.isEmpty(); ++n)
        placeRowWidgets(m_toPlace.takeFirst());
    if (!m_toPlace.isEmpty())
        m_placeLater.start();
    // A wider badge or editor than the rows placed before it widens its
    // column, as far as the table's width allows.
    bool wider = false;
    for (int c : {Select, TargetGrade, TargetSec, Result}) {
        // sizeHintForColumn is protected in QTableView but public in QAbstractItemView. The cast
        // makes the call possible, and being virtual it still runs the table's own version.
        const int wanted = static_cast<const QAbstractItemView *>(m_table)->sizeHintForColumn(c);
        if (wanted > m_table->columnWidth(c)) {
            m_table->setColumnWidth(c, wanted);
            wider = true;
        }
    }
    // Widened columns take their room from the name, so the widths are shared out again with the
    // same floor of 160 as in rebuildTable().
    if (wider)
        TableSizing::stretchWithFloor(m_table, {Name}, 160);
}

// Makes the widgets of one row, once per rebuild. A row number beyond either list is ignored,
// since the queue may have been filled before the rows changed.
void StudentPromotionScreen::placeRowWidgets(int r)
{
    const QList<PromotionRow> &rows = m_controller->rows();
    if (r >= m_placed.size() || r >= rows.size() || m_placed.at(r))
        return;
    m_placed[r] = true;
    const PromotionRow &row = rows.at(r);
    // Copied for the handlers below, which find the student by id and so do not depend on the
    // row's position or on the reference staying valid.
    const QString id = row.id;
    const bool archived = row.archived();
    if (archived) {
        auto *lock = new QLabel;
        lock->setPixmap(IconFont::pixmap(IconFont::Icon::Lock, 14, kGrey));
        m_table->setCellWidget(r, Select, centred(lock));
    } else {
        auto *box = new QCheckBox;
        box->setObjectName(u"select_"_s + id);
        showSelection(box, row);
        // clicked comes from the user alone, so refreshSelection() can set the box without
        // toggling the student back. The box's own state is not passed on: the controller's set
        // decides.
        connect(box, &QCheckBox::clicked, m_controller, [this, id] { m_controller->toggleStudentSelection(id); });
        m_table->setCellWidget(r, Select, centred(box));
        // Lets refreshSelection() find the box by student.
        m_boxes.insert(id, box);
    }
    if (archived) {
        m_table->setCellWidget(r, TargetGrade, centred(tag(u"ALUMNI"_s, QColor(0x54, 0x6e, 0x7a))));
    } else if (row.graduating()) {
        // A graduating student has no next grade or section, so a tag replaces both choices; the
        // batch field below is still made.
        m_table->setCellWidget(r, TargetGrade, centred(tag(u"GRADUATING"_s, QColor(0x6a, 0x1b, 0x9a))));
    } else {
        QComboBox *grade = targetChoice(u"targetGrade_"_s + id, m_controller->schoolGrades(), row.targetGrade);
        // activated is sent for a choice made by the user, not for an index set in code, so
        // filling the box does not count as an edit.
        connect(grade, &QComboBox::activated, m_controller, [this, id, grade](int index) {
            m_controller->setRowTarget(id, PromotionController::Target::Grade, grade->itemText(index));
        });
        m_table->setCellWidget(r, TargetGrade, grade);
        QComboBox *section = targetChoice(u"targetSection_"_s + id, m_controller->schoolSections(), row.targetSection);
        connect(section, &QComboBox::activated, m_controller, [this, id, section](int index) {
            m_controller->setRowTarget(id, PromotionController::Target::Section, section->itemText(index));
        });
        m_table->setCellWidget(r, TargetSec, section);
    }
    if (!archived) {
        auto *batch = new QLineEdit(row.targetBatch);
        batch->setObjectName(u"targetBatch_"_s + id);
        TextLimits::limitLine(batch, u"Batch"_s);
        // Like activated, textEdited leaves out changes made in code. Each keystroke updates this
        // row's own batch.
        connect(batch, &QLineEdit::textEdited, m_controller, [this, id](const QString &value) {
            m_controller->setRowTarget(id, PromotionController::Target::Batch, value);
        });
        m_table->setCellWidget(r, TargetBatch, batch);
    }
    m_table->setCellWidget(r, Result, resultCell(row));
}

void StudentPromotionScreen::confirm()
{
    // The result arrives later, when the page may already be closed, so the handler that touches
    // its widgets is wrapped in whileAlive.
    onUi(m_controller->executePromotionBatch()).then(whileAlive(this, [this](bool ok) {
        // A failed batch leaves the rows and the selection on show as they are; error text reaches
        // the message bar through the controller's failed signal.
        if (!ok)
            return;
        m_messages->showSuccess(u"Success: Batch Promoted"_s);
        // Loads the class again, so the table shows the students as they stand after the
        // promotion.
        m_controller->fetchStudentsWithResults();
    }));
}

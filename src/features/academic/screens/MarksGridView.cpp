/*
 * Shows the marks sheet as a table that is typed into like a spreadsheet. The view sets sizes from
 * the zoom and moves between mark cells; its delegate makes the editors, which write to the
 * MarksSheetModel as they change instead of on closing. Keys typed in a mark field pass through
 * the delegate's event filter, which turns Tab, arrows and Enter into moveFrom() and paste into
 * pasteInto(). Because marks are already in the model, a move can close an editor without
 * committing it.
 */
#include "features/academic/screens/MarksGridView.h"

#include <algorithm>
#include <memory>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>

#include "component/TableSizing.h"
#include "features/academic/controllers/MarksEntryController.h"
#include "features/academic/models/MarksSheetModel.h"

using namespace Qt::StringLiterals;

namespace {

// Slim enough that a short window shows a page of a real class.
constexpr int kRowHeight = 34;
// Sizes in pixels at 100 percent; scaled() turns them into those of the current zoom.
constexpr int kHeaderHeight = 50;
constexpr int kSubjectWidth = 100;
constexpr int kTotalWidth = 80;
// Indexed by column number, so it needs an entry for each column before
// MarksSheetModel::FirstSubject.
constexpr int kFixedWidths[] = {60, 220, 80, 70, 80, 100};

int scaled(int value, int percent)
{
    // Multiplies before dividing, as percent / 100 alone would be 0 below 100 in whole numbers.
    // Fractions are cut off: 34 at 90 percent gives 30.
    return value * percent / 100;
}

} // namespace

MarksGridView::MarksGridView(MarksSheetModel *model, QWidget *parent) : QTableView(parent), m_model(model)
{
    setObjectName(u"marksGrid"_s);
    setModel(model);
    setItemDelegate(new MarksCellDelegate(this));
    // Lets a single click or a change of the current cell open the editor, so no double click is
    // needed before typing.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // Tab is handled by the delegate's event filter, which follows the order of subjects.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setTextElideMode(Qt::ElideRight);
    // A reset may bring other columns. Connected after setModel(), so the view handles the reset
    // first and the widths then go to the new columns.
    connect(model, &QAbstractItemModel::modelReset, this, &MarksGridView::applySizes);
    setZoom(100);
}

void MarksGridView::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 50, 200);
    QFont body = font();
    // The zoom scales type and cells alike: at 150 percent the body is 19.5pt, the header 13.5pt,
    // a row 51 pixels and the header 75 pixels high.
    body.setPointSizeF(13.0 * m_zoom / 100);
    setFont(body);
    // The header's type goes through the style sheet, which would otherwise override it.
    setStyleSheet(u"QTableView#marksGrid { background: white; gridline-color: #E2E8F0; border: 1px solid #E2E8F0; "
                  "selection-background-color: #E8F5E9; selection-color: black; }"
                  "QTableView#marksGrid QHeaderView::section { background: #F1F5F4; color: #52606D; border: none; "
                  "border-right: 1px solid #E3E8EE; border-bottom: 1px solid #E3E8EE; font-weight: 600; "
                  "font-size: %1pt; padding: 0 2px; }"
                  "QTableView#marksGrid QScrollBar:horizontal { height: 10px; }"_s.arg(9.0 * m_zoom / 100, 0, 'f', 1));
    horizontalHeader()->setFixedHeight(scaled(kHeaderHeight, m_zoom));
    verticalHeader()->setDefaultSectionSize(scaled(kRowHeight, m_zoom));
    // Lowers the floor so that the style's own minimum does not stand in the way of small rows,
    // which are 17 pixels at 50 percent.
    verticalHeader()->setMinimumSectionSize(1);
    // Takes the row height of this zoom, so it has to be called again whenever the zoom changes.
    TableSizing::keepRowsInView(this, 8, scaled(kRowHeight, m_zoom));
    applySizes();
}

// Columns before FirstSubject take their own width, the total column its narrower one, and the
// rest are subjects. At 150 percent a subject column becomes 150 pixels and the total 120.
void MarksGridView::applySizes()
{
    const int columns = m_model->columnCount();
    for (int c = 0; c < columns; ++c) {
        int width = kSubjectWidth;
        if (c < MarksSheetModel::FirstSubject)
            width = kFixedWidths[c];
        else if (c == m_model->totalColumn())
            width = kTotalWidth;
        setColumnWidth(c, scaled(width, m_zoom));
    }
}

// Steps by rows or by subjects from one mark cell to another and opens the editor there. Returns
// false, leaving the current cell and its editor alone, when the target is missing, is no mark
// cell or cannot be edited.
bool MarksGridView::moveFrom(const QModelIndex &from, int rows, int subjects)
{
    const QString subjectId = m_model->subjectId(from.column());
    int column = from.column();
    if (subjects != 0) {
        // Neighbours in the whole subject list; one that is not shown ends the move.
        const QList<SheetSubject> &all = m_model->allSubjects();
        qsizetype at = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].id == subjectId)
                at = i;
        }
        // With subjects A, B and C and B not shown, a step right from A finds B, gets no column
        // for it and stops; it does not jump on to C. A column without a listed subject leaves at
        // at -1 and ends here as well.
        const qsizetype next = at + subjects;
        if (at < 0 || next < 0 || next >= all.size())
            return false;
        column = m_model->columnOf(all[next].id);
        if (column < 0)
            return false;
    }
    const QModelIndex target = m_model->index(from.row() + rows, column);
    if (!target.isValid() || m_model->kind(column) != MarksSheetModel::Kind::Marks
        || !(m_model->flags(target) & Qt::ItemIsEditable))
        return false;
    // The old editor is closed only after the target has passed the checks. NoHint keeps the view
    // from choosing a next cell by itself.
    if (QWidget *editor = indexWidget(from))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    setCurrentIndex(target);
    // Making the cell current may already have opened its editor through the edit triggers, so
    // edit() is called only if there is none.
    if (!indexWidget(target))
        edit(target);
    if (auto *field = qobject_cast<QLineEdit *>(indexWidget(target))) {
        field->setFocus();
        // With the old mark selected, the first key typed replaces it.
        field->selectAll();
    }
    return true;
}

// Offers the clipboard text to the model as one value, trimmed, so " 18 " becomes "18". The field
// is updated only if the model accepts it, and setText() does not emit textEdited, so the value is
// not written twice.
void MarksGridView::pasteInto(const QModelIndex &index, QWidget *editor)
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString text = data->text().trimmed();
    if (m_model->setData(index, text) && editor) {
        if (auto *field = qobject_cast<QLineEdit *>(editor))
            field->setText(text);
    }
}

// The view is also the Qt parent, so the delegate does not outlive the pointer it keeps.
MarksCellDelegate::MarksCellDelegate(MarksGridView *view) : QStyledItemDelegate(view), m_view(view) {}

QWidget *MarksCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    // The cast is not checked, so this delegate must serve a view set directly on a
    // MarksSheetModel, without a proxy in between.
    auto *model = qobject_cast<const MarksSheetModel *>(index.model());
    const MarksSheetModel::Kind kind = model->kind(index.column());
    // A persistent index follows its cell and turns invalid when the model is reset, so the
    // handlers below can drop a late write instead of hitting another student's cell.
    const QPersistentModelIndex at(index);
    auto *writable = const_cast<MarksSheetModel *>(model);
    if (kind == MarksSheetModel::Kind::Marks) {
        auto *field = new QLineEdit(parent);
        field->setObjectName(u"markEditor"_s);
        field->setAlignment(Qt::AlignCenter);
        field->setPlaceholderText(u"0"_s);
        field->setFrame(false);
        field->setFont(option.font);
        field->setStyleSheet(u"QLineEdit { border: 2px solid #1E88E5; background: white; }"_s);
        // Every change goes to the sheet at once. A refused one (above the
        // full marks) undoes only that key: the field shows what it held just
        // before it, which is what the sheet still holds, so the keys that
        // follow build on what the clerk sees ("40.5" against 25 leaves "4.5",
        // never ".5" or "20.0.5").
        auto accepted = std::make_shared<QString>(index.data(Qt::EditRole).toString());
        // textEdited reports the user's edits but not setText(), so restoring the text inside this
        // handler does not call it again.
        connect(field, &QLineEdit::textEdited, field, [field, at, writable, accepted](const QString &text) {
            if (!at.isValid())
                return;
            if (writable->setData(at, text)) {
                *accepted = text;
                return;
            }
            // Moves the cursor back by the change in length. Typing a refused third digit after
            // "45" leaves it at 3 - (3 - 2) = 2; a refused deletion of the point in "40.5" gives 2
            // - (3 - 4) = 3, again where it stood.
            const int cursor = field->cursorPosition() - int(text.size() - accepted->size());
            field->setText(*accepted);
            field->setCursorPosition(std::clamp(cursor, 0, int(accepted->size())));
        });
        return field;
    }
    if (kind == MarksSheetModel::Kind::Grade || kind == MarksSheetModel::Kind::Status) {
        auto *choice = new QComboBox(parent);
        choice->setFont(option.font);
        if (kind == MarksSheetModel::Kind::Grade) {
            choice->setObjectName(u"gradeEditor"_s);
            choice->setPlaceholderText(u"-"_s);
            choice->addItems(MarksEntryController::gradeLetters());
            connect(choice, &QComboBox::activated, choice, [choice, at, writable](int i) {
                if (at.isValid())
                    writable->setData(at, choice->itemText(i));
            });
        } else {
            choice->setObjectName(u"statusEditor"_s);
            choice->addItem(u"Present"_s, 0);
            choice->addItem(u"Absent"_s, 1);
            // Connected after the items are added, because the first addItem() moves the index
            // from -1 to 0 and would otherwise write "Present" just by opening the editor.
            connect(choice, &QComboBox::currentIndexChanged, choice, [choice, at, writable](int i) {
                if (at.isValid() && i >= 0)
                    writable->setData(at, choice->itemData(i));
            });
        }
        return choice;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void MarksCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *field = qobject_cast<QLineEdit *>(editor)) {
        const QString text = index.data(Qt::EditRole).toString();
        // The view may call this again while the clerk types. Leaving an equal text alone keeps
        // the cursor where it is.
        if (field->text() != text) {
            field->setText(text);
            field->end(false);
        }
        return;
    }
    if (auto *choice = qobject_cast<QComboBox *>(editor)) {
        // The status combo writes on any index change, so showing the stored value must not look
        // like a new choice.
        const QSignalBlocker block(choice);
        // The object name from createEditor() tells the two combos apart. A grade that is not in
        // the list gives -1, which shows the "-" placeholder.
        if (choice->objectName() == u"statusEditor"_s)
            choice->setCurrentIndex(index.data(Qt::EditRole).toInt() == 1 ? 1 : 0);
        else
            choice->setCurrentIndex(int(MarksEntryController::gradeLetters().indexOf(index.data(Qt::EditRole).toString())));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void MarksCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The editors write through as they change; committing again would
    // only repeat (or, for a refused text, retry) the last change.
    if (qobject_cast<QLineEdit *>(editor) || qobject_cast<QComboBox *>(editor))
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

void MarksCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &) const
{
    // Fills the whole cell, so the field's border runs along the cell's edge.
    editor->setGeometry(option.rect);
}

// Handles the keys of a mark field; combos and other events go to the base class. Qt sends
// ShortcutOverride before the key press, and accepting it keeps a shortcut elsewhere from taking
// the key. The action itself waits for KeyPress, so one stroke does not move twice.
bool MarksCellDelegate::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex at = m_view->currentIndex();
        int rows = 0;
        int subjects = 0;
        bool ours = true;
        // Tested before the plain keys so that the field's own paste is bypassed and pasteInto()
        // offers the whole clipboard text as the new mark.
        if (key->matches(QKeySequence::Paste)) {
            if (event->type() == QEvent::KeyPress)
                m_view->pasteInto(at, field);
            event->accept();
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: // Shift+Tab goes forward too, as teachers are used to
        case Qt::Key_Right:
            subjects = 1;
            break;
        case Qt::Key_Left:
            subjects = -1;
            break;
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            rows = 1;
            break;
        case Qt::Key_Up:
            rows = -1;
            break;
        default:
            ours = false;
        }
        // The key is used up even when moveFrom() finds nowhere to go. At the edge of the sheet
        // the base class would otherwise act on Tab or Enter in its own way.
        if (ours) {
            if (event->type() == QEvent::KeyPress)
                m_view->moveFrom(at, rows, subjects);
            event->accept();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

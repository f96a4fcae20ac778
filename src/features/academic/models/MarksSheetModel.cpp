/*
 * Presents the controller's marks sheet as a Qt table without copying the rows: cells are read
 * from the controller when a view asks, while the shown subjects, the lock and loading flags and
 * the two row maps are kept here. The controller's signals refresh that state, by a model reset
 * when rows or columns change and by dataChanged when only cells do. Edits take the opposite path,
 * from setData through the view-to-sheet map to the controller. The row maps hold sheet positions,
 * so sheetReset has to follow a change in the sheet's row count or order.
 */
#include "features/academic/models/MarksSheetModel.h"

#include <QColor>
#include <QFont>

#include "features/academic/controllers/MarksEntryController.h"
#include "features/academic/utils/MarkValue.h"

using namespace Qt::StringLiterals;

namespace {

// Compares position by position, so the same subjects in another order count as different and lead
// to a reset.
bool sameSubjects(const QList<SheetSubject> &a, const QList<SheetSubject> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].name != b[i].name || a[i].evaluationType != b[i].evaluationType
            || a[i].fullMarks != b[i].fullMarks || a[i].passMarks != b[i].passMarks)
            return false;
    }
    return true;
}

// Only an absent text becomes a dash; a stored empty text stays empty.
QString orDash(const std::optional<QString> &text)
{
    return text ? *text : u"-"_s;
}

const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGreyText(0x9E, 0x9E, 0x9E);
const QColor kGreyCell(0xF5, 0xF5, 0xF5);
const QColor kLightRed(0xFF, 0xEB, 0xEE);
const QColor kLightSlate(0xF1, 0xF5, 0xF9);

} // namespace

// The first reset is called by hand because a sheet loaded before the connections were made sends
// no signal to this model.
MarksSheetModel::MarksSheetModel(MarksEntryController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller)
{
    connect(controller, &MarksEntryController::sheetReset, this, &MarksSheetModel::reset);
    connect(controller, &MarksEntryController::changed, this, &MarksSheetModel::controllerChanged);
    connect(controller, &MarksEntryController::rowChanged, this, &MarksSheetModel::rowChanged);
    reset();
}

// Rebuilds both row maps together. With four students of whom sheet rows 1 and 3 match, m_visible
// is [1, 3] and m_viewRowOf is [-1, 0, -1, 1]. It changes the row count, so callers run it between
// beginResetModel and endResetModel.
void MarksSheetModel::filter()
{
    const MarksSheet &sheet = m_controller->sheet();
    const QString needle = m_search.toLower();
    m_visible.clear();
    // Resizes the map to the sheet as well as clearing it, so no entry of a longer earlier sheet
    // survives.
    m_viewRowOf.fill(-1, sheet.size());
    for (int i = 0; i < sheet.size(); ++i) {
        // A student without a name counts as an empty name: listed while the search is empty,
        // hidden by any needle.
        if (needle.isEmpty() || sheet[i].studentName.value_or(QString()).toLower().contains(needle)) {
            m_viewRowOf[i] = int(m_visible.size());
            m_visible.append(i);
        }
    }
}

void MarksSheetModel::reset()
{
    beginResetModel();
    m_shown = m_controller->shownSubjects();
    m_locked = m_controller->isLocked();
    m_loading = m_controller->isLoading();
    filter();
    endResetModel();
}

// An unchanged text returns early, since a model reset makes views drop their selection and
// current cell.
void MarksSheetModel::setSearchText(const QString &text)
{
    if (text == m_search)
        return;
    beginResetModel();
    m_search = text;
    filter();
    endResetModel();
}

// Picks the cheapest sufficient refresh. Different subjects change the columns and need a reset; a
// lock or loading change alters only colours and editability, so repainting the cells is enough
// and keeps the view's selection.
void MarksSheetModel::controllerChanged()
{
    if (!sameSubjects(m_shown, m_controller->shownSubjects())) {
        reset();
        return;
    }
    if (m_locked != m_controller->isLocked() || m_loading != m_controller->isLoading()) {
        m_locked = m_controller->isLocked();
        m_loading = m_controller->isLoading();
        // With no rows, index(0, 0) would be invalid and there is nothing to repaint.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

// Takes a sheet row and signals the whole line, as one edit can also alter the total, and an
// absence recolours the mark cells. A row filtered out, or outside the map, gives -1 and is
// ignored.
void MarksSheetModel::rowChanged(int sheetRow)
{
    const int row = m_viewRowOf.value(sheetRow, -1);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

// The tests run in column order, and the last line relies on them: only a column between Status
// and Total may index m_shown. With two subjects shown, columns 6 and 7 are subjects and 8 is the
// total.
MarksSheetModel::Kind MarksSheetModel::kind(int column) const
{
    if (column == Status)
        return Kind::Status;
    if (column < FirstSubject)
        return Kind::Plain;
    if (column >= totalColumn())
        return Kind::Total;
    return m_shown[column - FirstSubject].gradeEvaluated() ? Kind::Grade : Kind::Marks;
}

QString MarksSheetModel::subjectId(int column) const
{
    if (column < FirstSubject || column >= totalColumn())
        return {};
    return m_shown[column - FirstSubject].id;
}

int MarksSheetModel::columnOf(const QString &subjectId) const
{
    for (int i = 0; i < m_shown.size(); ++i) {
        if (m_shown[i].id == subjectId)
            return FirstSubject + i;
    }
    return -1;
}

const QList<SheetSubject> &MarksSheetModel::allSubjects() const
{
    return m_controller->subjects();
}

int MarksSheetModel::sheetRow(int viewRow) const
{
    return m_visible.value(viewRow, -1);
}

int MarksSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

// The extra column is Total: six student columns, two shown subjects and the total make 9.
int MarksSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : totalColumn() + 1;
}

// Governs mark and grade cells only. Status has its own test in flags(), otherwise a student
// marked absent could not be set present again.
bool MarksSheetModel::cellsEditable(const MarksSheetRow &row) const
{
    return row.isAbsent != 1 && !m_locked && !m_loading;
}

QVariant MarksSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_visible.size())
        return {};
    const int sheetIndex = m_visible[index.row()];
    const MarksSheetRow &row = m_controller->sheet()[sheetIndex];
    const int column = index.column();
    const Kind k = kind(column);
    if (role == SheetRowRole)
        return sheetIndex;
    if (role == SubjectIdRole)
        return subjectId(column);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column == Name ? Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);

    // Outside the subject columns the id is null, so the kind is tested before the cell is used. A
    // student with no entry for the subject yields an invalid value.
    const auto cell = row.marks.constFind(subjectId(column));
    const QVariant value = (k == Kind::Marks || k == Kind::Grade) && cell != row.marks.cend() ? cell->value : QVariant();

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (k) {
        case Kind::Plain:
            switch (column) {
            case Roll: return orDash(row.rollNo);
            case Name: return orDash(row.studentName);
            case Class: return orDash(row.gradeLevel);
            case Section: return orDash(row.sectionName);
            default: return orDash(row.batch);
            }
        case Kind::Status:
            // Editors get the stored number, matching the integer that setData reads back; only
            // the display uses words.
            if (role == Qt::EditRole)
                return row.isAbsent;
            return row.isAbsent == 1 ? u"Absent"_s : u"Present"_s;
        case Kind::Marks:
            return MarkValue::text(value);
        case Kind::Grade: {
            const QString letter = MarkValue::text(value);
            // A value outside the known letters shows as a dash, yet the edit role still hands out
            // the stored text.
            if (role == Qt::DisplayRole && !MarksEntryController::gradeLetters().contains(letter))
                return u"-"_s;
            return letter;
        }
        case Kind::Total:
            // The total is given the controller's full subject list, not the shown columns.
            return MarksEntryController::totalText(row, m_controller->subjects());
        }
        break;
    case Qt::ToolTipRole:
        if (column == Name)
            return orDash(row.studentName);
        break;
    case Qt::FontRole:
        if (column == Name || k == Kind::Grade || k == Kind::Total || k == Kind::Status) {
            QFont f;
            f.setBold(true);
            return f;
        }
        if (k == Kind::Marks) {
            QFont f;
            f.setWeight(QFont::Medium);
            return f;
        }
        break;
    case Qt::ForegroundRole:
        if (k == Kind::Status)
            return row.isAbsent == 1 ? kRed : kGreen;
        if (k == Kind::Marks || k == Kind::Grade) {
            // Grey is decided before the pass check, so a failing mark in a locked, loading or
            // absent row is not red.
            if (!cellsEditable(row))
                return kGreyText;
            if (k == Kind::Marks) {
                const std::optional<double> mark = MarkValue::number(value);
                // Strictly below: with a pass mark of 40, 39.5 is red and 40 is black. A value
                // that is not a number is never compared.
                if (mark && *mark < m_controller->limits(subjectId(column)).pass)
                    return kRed;
            }
            return QColor(Qt::black);
        }
        break;
    case Qt::BackgroundRole:
        if (k == Kind::Marks || k == Kind::Grade)
            return cellsEditable(row) ? QColor(Qt::white) : kGreyCell;
        if (k == Kind::Total)
            return row.isAbsent == 1 ? kLightRed : kLightSlate;
        break;
    default:
        break;
    }
    return {};
}

// Emits no dataChanged itself; the view is refreshed when the controller signals the changed row.
// The flags are checked again here because setData can be called without a view having asked for
// them.
bool MarksSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const int sheetIndex = m_visible[index.row()];
    switch (kind(index.column())) {
    case Kind::Marks:
        // Passes on the controller's answer, so a mark it does not accept is reported to the view
        // as a failed edit.
        return m_controller->setMark(sheetIndex, subjectId(index.column()), value.toString());
    case Kind::Grade:
        m_controller->setGradeLetter(sheetIndex, subjectId(index.column()), value.toString());
        return true;
    case Kind::Status:
        // Only 1 means absent; 0, or a value that does not convert to a number, sets the student
        // present.
        m_controller->setAbsent(sheetIndex, value.toInt() == 1);
        return true;
    default:
        return false;
    }
}

Qt::ItemFlags MarksSheetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Kind k = kind(index.column());
    const MarksSheetRow &row = m_controller->sheet()[m_visible[index.row()]];
    if ((k == Kind::Marks || k == Kind::Grade) && cellsEditable(row))
        f |= Qt::ItemIsEditable;
    // Unlike the mark cells, this leaves out the absence test.
    if (k == Kind::Status && !m_locked && !m_loading)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant MarksSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    // The order must follow the Column enum, as the section number indexes this list directly.
    static const QStringList fixed{u"Roll"_s, u"Student Name"_s, u"Class"_s, u"Sec"_s, u"Batch"_s, u"Status"_s};
    if (section < FirstSubject)
        return fixed[section].toUpper();
    if (section >= totalColumn())
        return u"TOTAL"_s;
    return MarksEntryController::headerLabel(m_shown[section - FirstSubject]).toUpper();
}

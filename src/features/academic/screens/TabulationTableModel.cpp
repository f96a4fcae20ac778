/*
 * Presents one page of a result sheet as a table: five fixed columns, one column per subject, then
 * six closing columns. Positions are relative: subtracting FirstSubject gives the subject index,
 * and subtracting the subject count as well gives the place in the closing group. data() answers
 * each role through the text, colour and font helpers, which all use this arithmetic, so a new
 * column has to be added to the widths, texts, colours and headings together. setPage() replaces
 * the content and setZoom() changes only the type size.
 */
#include "features/academic/screens/TabulationTableModel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QFont>

#include "features/academic/utils/TabulationExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
// The order is the column order; FirstSubject is not a column of its own but the count of fixed
// columns, 5.
enum Fixed { Roll, Name, Batch, Grade, Section, FirstSubject };
const QColor kBlue(0x15, 0x65, 0xC0);
const QColor kRed(0xC6, 0x28, 0x28);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kDarkRed(0x8B, 0x00, 0x00);
const QColor kGrey(0x75, 0x75, 0x75);

QColor symbolColour(const QString &symbol)
{
    // The letters are tried in the order A, B, C and may stand anywhere, so B and B+ are both
    // blue; D or an empty symbol falls through to red.
    if (symbol.contains(u'A'))
        return kGreen;
    if (symbol.contains(u'B'))
        return kBlue;
    if (symbol.contains(u'C'))
        return kOrange;
    return kRed;
}
} // namespace

TabulationTableModel::TabulationTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void TabulationTableModel::setPage(const QList<TabulationSubject> &subjects, const QList<TabulationRow> &rows)
{
    // The subjects set the number of columns, so a full reset is needed: views must drop their old
    // indexes before either list changes.
    beginResetModel();
    m_subjects = subjects;
    m_rows = rows;
    endResetModel();
}

void TabulationTableModel::setZoom(double zoom)
{
    m_zoom = zoom;
    // An empty page has no last row, and index(-1, ...) would be invalid. The headings exist even
    // then, so their signal is sent regardless.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QList<int> TabulationTableModel::baseWidths() const
{
    QList<int> widths{60, 200, 80, 50, 50};
    for (qsizetype i = 0; i < m_subjects.size(); ++i)
        widths << 100;
    // One width for each closing column, in the order text() shows them; the list must stay as
    // long as columnCount().
    widths << 80 << 60 << 80 << 100 << 140 << 60;
    return widths;
}

int TabulationTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TabulationTableModel::columnCount(const QModelIndex &parent) const
{
    // With 3 subjects this is 5 + 3 + 6 = 14. A valid parent gives 0, as cells of a table have no
    // children.
    return parent.isValid() ? 0 : FirstSubject + int(m_subjects.size()) + 6;
}

QFont TabulationTableModel::font(bool bold) const
{
    QFont f = QApplication::font();
    // The size never falls below 4 points: zoom 1.5 gives 13.5, while 0.4 would give 3.6 and is
    // raised to 4.
    f.setPointSizeF(std::max(4.0, 9.0 * m_zoom));
    f.setBold(bold);
    return f;
}

QString TabulationTableModel::text(const TabulationRow &row, int column) const
{
    const auto dash = [](const QString &t) { return t.isEmpty() ? u"-"_s : t; };
    switch (column) {
    case Roll:
        return row.roll;
    case Name:
        return row.name;
    case Batch:
        return dash(row.batch);
    case Grade:
        return dash(row.grade);
    case Section:
        return dash(row.section);
    default:
        break;
    }
    // The fixed columns have returned by now, so s is at least 0 and can index the subjects.
    const int s = column - FirstSubject;
    if (s < m_subjects.size())
        return TabulationExportHelper::cellText(row, m_subjects.at(s).id);
    switch (s - int(m_subjects.size())) {
    case 0:
        return TabulationExportHelper::number(row.total);
    case 1:
        return row.percentage + u'%';
    case 2:
        return dash(row.gradeSymbol);
    case 3:
        return row.result.isEmpty() ? u"PASS"_s : row.result.toUpper();
    case 4:
        return row.remarks;
    default:
        return row.rankText();
    }
}

QVariant TabulationTableModel::foreground(const TabulationRow &row, int column) const
{
    // Negative for the fixed columns, which then reach the default below and get no colour. An
    // invalid variant leaves the choice to the view.
    const int s = column - FirstSubject;
    if (s >= 0 && s < m_subjects.size()) {
        const TabulationSubject &subject = m_subjects.at(s);
        if (subject.isGradeEvaluated())
            return QBrush(kBlue);
        return TabulationExportHelper::cellFailed(row, subject) ? QVariant(QBrush(kRed)) : QVariant();
    }
    // Whatever is not "fail" in any letter case is painted as passed, in step with text(), which
    // shows an empty result as PASS.
    const bool failed = row.result.toLower() == QLatin1String("fail");
    switch (s - int(m_subjects.size())) {
    case 2:
        return QBrush(symbolColour(row.gradeSymbol));
    case 3:
        return QBrush(failed ? kRed : kGreen);
    case 4:
        return QBrush(failed ? kDarkRed : kGrey);
    default:
        return {};
    }
}

QVariant TabulationTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TabulationRow &row = m_rows.at(index.row());
    const int column = index.column();
    // Place in the closing group: 0 total, 1 percentage, 2 symbol, 3 result, 4 remarks, 5 rank. It
    // is negative for the columns before them.
    const int tail = column - FirstSubject - int(m_subjects.size());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return text(row, column);
    case Qt::ForegroundRole:
        return foreground(row, column);
    case Qt::FontRole:
        return font(column == Name || tail == 0 || tail == 2 || tail == 5 || tail == 3);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue((column == Name || tail == 4 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    case BadgeBackgroundRole:
        if (tail == 3)
            return row.result.toLower() == QLatin1String("fail") ? QColor(0xFF, 0xEB, 0xEE) : QColor(0xE8, 0xF5, 0xE9);
        return {};
    default:
        return {};
    }
}

QVariant TabulationTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // Taken from the same font() as the cells, so the headings follow the zoom.
    if (role == Qt::FontRole)
        return font(true);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((section == Name ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    static const QStringList fixed{u"ROLL"_s, u"NAME"_s, u"BATCH"_s, u"GR"_s, u"SEC"_s};
    static const QStringList tail{u"TOTAL"_s, u"%"_s, u"SYMBOL"_s, u"RESULT"_s, u"REMARKS"_s, u"RANK"_s};
    if (section < FirstSubject)
        return fixed.at(section);
    const int s = section - FirstSubject;
    if (s < m_subjects.size())
        return TabulationExportHelper::subjectHeader(m_subjects.at(s));
    // value() gives an empty text for a section past the last heading, where at() would fail.
    return tail.value(s - int(m_subjects.size()));
}

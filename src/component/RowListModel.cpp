/*
 * Serves a list view in one of three states: placeholder rows while loading, the rows themselves,
 * or a single note row when there are none. Placeholders win over the other two, and rowCount,
 * data and flags test the states in that same order, so a change to one must be made in all three.
 */
#include "component/RowListModel.h"

RowListModel::RowListModel(DisplayText display, QObject *parent)
    : QAbstractListModel(parent), m_display(std::move(display))
{
}

void RowListModel::setRows(const QList<QVariantMap> &rows)
{
    beginResetModel();
    m_rows = rows;
    m_placeholders = 0;
    endResetModel();
}

void RowListModel::showPlaceholders(int count)
{
    beginResetModel();
    m_rows.clear();
    m_placeholders = count;
    endResetModel();
}

// Sends no signal, though a note turns the count of an empty list from 0 to 1; set it before
// setRows or showPlaceholders, whose reset tells the view.
void RowListModel::setEmptyNote(const QIcon &icon, const QString &text)
{
    m_noteIcon = icon;
    m_note = text;
}

int RowListModel::find(const QString &key, const QVariant &value) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).value(key) == value)
            return int(i);
    }
    return -1;
}

int RowListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_placeholders > 0)
        return m_placeholders;
    return m_rows.isEmpty() ? (m_note.isEmpty() ? 0 : 1) : int(m_rows.size());
}

QVariant RowListModel::data(const QModelIndex &index, int role) const
{
    // Past this check an empty m_rows can only mean the note row, so m_rows.at below stays in
    // range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (m_placeholders > 0)
        return role == PlaceholderRole ? QVariant(true) : QVariant();
    if (m_rows.isEmpty()) {
        switch (role) {
        case Qt::DisplayRole:
            return m_note;
        case Qt::DecorationRole:
            return m_noteIcon;
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        default:
            return {};
        }
    }
    const QVariantMap &row = m_rows.at(index.row());
    switch (role) {
    case RowRole:
        return row;
    case Qt::DisplayRole:
        return m_display ? m_display(row) : QString();
    case PlaceholderRole:
        return false;
    default:
        return {};
    }
}

Qt::ItemFlags RowListModel::flags(const QModelIndex &index) const
{
    // Placeholders and the note can be neither selected nor clicked as rows.
    if (!index.isValid() || m_placeholders > 0 || m_rows.isEmpty())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

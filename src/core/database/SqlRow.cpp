/*
 * Turns a map into a row and back, and finds a cell by column name; a default-made row has no
 * columns and answers like an empty map.
 */
#include "core/database/SqlRow.h"

SqlRow::SqlRow(const QVariantMap &map)
{
    auto columns = std::make_shared<Columns>();
    m_values.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The size before the append is the position this key's value takes in m_values.
        columns->index.insert(it.key(), columns->names.size());
        columns->names << it.key();
        m_values << it.value();
    }
    m_columns = std::move(columns);
}

QVariant SqlRow::value(const QString &column) const
{
    if (!m_columns)
        return QVariant();
    const auto found = m_columns->index.constFind(column);
    return found == m_columns->index.cend() ? QVariant() : m_values.at(*found);
}

QVariantMap SqlRow::toMap() const
{
    QVariantMap map;
    if (!m_columns)
        return map;
    for (qsizetype i = 0; i < m_values.size(); ++i)
        map.insert(m_columns->names.at(i), m_values.at(i)); // the later of two like-named columns wins
    return map;
}

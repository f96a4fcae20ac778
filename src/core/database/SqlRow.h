#pragma once

#include <memory>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// One row of a list read: its values by column, the column names held once
// for every row of the read. Reads as a map does, at a fraction of a map's
// memory and allocations per row, for lists of many thousand rows.
class SqlRow {
public:
    struct Columns {
        QStringList names;
        // Of two columns named alike the later one answers, as in a map.
        QHash<QString, qsizetype> index;
    };

    SqlRow() = default;
    SqlRow(std::shared_ptr<const Columns> columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values))
    {
    }
    // The map's keys and values as a row of their own.
    explicit SqlRow(const QVariantMap &map);

    // An invalid QVariant when the read has no such column, as a map gives.
    QVariant value(const QString &column) const;
    QVariantMap toMap() const;

private:
    std::shared_ptr<const Columns> m_columns;
    QVariantList m_values;
};

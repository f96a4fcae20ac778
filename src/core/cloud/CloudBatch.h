#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The rows of one cloud table within a request of several: inserted, or
// updated where a row of the same key (the onConflict columns) exists; with
// onlyNew such a row is left as stored. Every row carries the same columns.
struct CloudBatch {
    QString table;
    QList<QVariantMap> rows;
    QStringList onConflict;
    bool onlyNew = false;

    // As push_rows takes it: {"table", "rows", "on_conflict", "only_new"}.
    QJsonObject toJson() const
    {
        QJsonArray list;
        for (const QVariantMap &row : rows)
            list.append(QJsonObject::fromVariantMap(row));
        return QJsonObject{{QStringLiteral("table"), table},
                           {QStringLiteral("rows"), list},
                           {QStringLiteral("on_conflict"), QJsonArray::fromStringList(onConflict)},
                           {QStringLiteral("only_new"), onlyNew}};
    }
};

#pragma once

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
};

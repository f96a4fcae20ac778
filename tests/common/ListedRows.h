#pragma once

#include <QStringList>
#include <QTest>

#include "component/RowWindowModel.h"

// The ids a list shows, top to bottom, each row waited for until its window
// is read: waiting on a window's signal instead races the read already on
// its way.
inline QStringList listedIds(RowWindowModel *model)
{
    QStringList ids;
    // A long list reaches its view a slice a turn.
    if (!QTest::qWaitFor([model] { return model->rowCount() == model->total(); }))
        return ids;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QVariantMap *row = nullptr;
        if (!QTest::qWaitFor([&] { return (row = model->rowAt(r)) != nullptr; }))
            return ids;
        ids << row->value(QStringLiteral("id")).toString();
    }
    return ids;
}

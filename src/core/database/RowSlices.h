#pragma once

#include <functional>

#include <QList>
#include <QStringList>
#include <QVariantList>

#include "core/pdf/PdfTable.h"

class DatabaseHelper;
class SqlConnection;

// A list's rows for an export drawn off the database worker (the export
// bar's feed, run on a pool thread): `read` gives up to `limit` rows in the
// list's order that come after `after`, the ordering values (ending in a
// unique one) of the last row the slice before handed on, empty for the
// first slice, and leaves there those of its own last row. Each slice is a
// database job of its own, so the page's own reads run between slices and
// the list is never held whole; a slice starts where the last one ended, so
// every row costs the same however far down the list it lies. The feed
// blocks the thread it runs on, never the UI thread's; `read`'s errors reach
// that thread.
namespace RowSlices {
using Read = std::function<QList<QStringList>(SqlConnection &db, int limit, QVariantList &after)>;
PdfTableRows feed(DatabaseHelper &db, Read read, int slice = 500);
} // namespace RowSlices

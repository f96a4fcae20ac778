#pragma once

#include <functional>

#include <QList>
#include <QStringList>

#include "core/pdf/PdfTable.h"

class DatabaseHelper;
class SqlConnection;

// A list's rows for an export drawn off the database worker (the export
// bar's feed, run on a pool thread): `read` gives up to `limit` rows from
// `offset` in the list's order, each slice in a database job of its own, so
// the page's own reads run between slices and the list is never held whole.
// The feed blocks the thread it runs on, never the UI thread's; `read`'s
// errors reach that thread.
namespace RowSlices {
using Read = std::function<QList<QStringList>(SqlConnection &db, int limit, int offset)>;
PdfTableRows feed(DatabaseHelper &db, Read read, int slice = 500);
} // namespace RowSlices

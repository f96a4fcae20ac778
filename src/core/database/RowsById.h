#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class DatabaseHelper;
class SqlConnection;

// The rows of a list of ids in the order of the list, read a slice at a time
// so a long selection (every row of a ten-year list ticked) is never held
// whole. `select` is constant SQL ending in a WHERE clause (its values in
// `params`); " AND <idColumn> IN (?, …)" is added per slice. Ids without a
// row are skipped. Runs on the database worker.
namespace RowsById {
void visit(SqlConnection &db, const QString &select, const QVariantList &params, const QString &idColumn,
           const QStringList &ids, const std::function<void(const QVariantMap &row)> &visit);
QList<QVariantMap> read(SqlConnection &db, const QString &select, const QVariantList &params, const QString &idColumn,
                        const QStringList &ids);

// The rows of a long list of ids for work off the database worker (a PDF
// drawn on a pool thread): each slice read by `read` in a database job of
// its own, so the rest of the program's reads run between slices. Blocks the
// calling thread, never the UI thread's; `read`'s errors reach the caller.
using SliceRead = std::function<QList<QVariantMap>(SqlConnection &db, const QStringList &slice)>;
void visitInJobs(DatabaseHelper &db, const QStringList &ids, const SliceRead &read,
                 const std::function<void(const QVariantMap &row)> &visit);
} // namespace RowsById

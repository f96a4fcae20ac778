/*
 * Hands over the rows of a long id list in slices: 450 ids make reads of 200, 200 and 50. visit()
 * and read() use one connection and follow the order of ids; visitInJobs() makes each slice a job
 * and keeps the order its read gives.
 */
#include "core/database/RowsById.h"

#include <QHash>

#include "core/database/DatabaseHelper.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace {
// Well below SQLite's limit on bound values, and a slice's rows stay small.
constexpr qsizetype kSlice = 200;
} // namespace

void RowsById::visit(SqlConnection &db, const QString &select, const QVariantList &params, const QString &idColumn,
                     const QStringList &ids, const std::function<void(const QVariantMap &row)> &visit)
{
    for (qsizetype at = 0; at < ids.size(); at += kSlice) {
        const QStringList slice = ids.mid(at, kSlice);
        // The caller's values bind first, so select must already have its WHERE and no placeholder
        // after it.
        QVariantList values = params;
        QStringList marks;
        for (const QString &id : slice) {
            values << id;
            marks << u"?"_s;
        }
        // IN promises no order, so rows are keyed by their "id" column, which select must return.
        // An id without a row is skipped.
        QHash<QString, QVariantMap> byId;
        for (const QVariantMap &row :
             db.query(select + u" AND %1 IN (%2)"_s.arg(idColumn, marks.join(u", "_s)), values))
            byId.insert(row.value(u"id"_s).toString(), row);
        for (const QString &id : slice) {
            const auto it = byId.constFind(id);
            if (it != byId.cend())
                visit(*it);
        }
    }
}

QList<QVariantMap> RowsById::read(SqlConnection &db, const QString &select, const QVariantList &params,
                                  const QString &idColumn, const QStringList &ids)
{
    QList<QVariantMap> rows;
    visit(db, select, params, idColumn, ids, [&rows](const QVariantMap &row) { rows << row; });
    return rows;
}

void RowsById::visitInJobs(DatabaseHelper &db, const QStringList &ids, const SliceRead &read,
                           const std::function<void(const QVariantMap &row)> &visit)
{
    for (qsizetype at = 0; at < ids.size(); at += kSlice) {
        // result() waits, so the captured reference to read stays valid and visit runs between
        // jobs, on the calling thread.
        const QList<QVariantMap> rows =
            db.run([&read, slice = ids.mid(at, kSlice)](SqlConnection &c) { return read(c, slice); }).result();
        for (const QVariantMap &row : rows)
            visit(row);
    }
}

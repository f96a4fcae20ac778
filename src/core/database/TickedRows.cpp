/*
 * Keeps ordered sets of ids in one temporary table, told apart by the list's key. Every function
 * that reads or writes the table first makes sure it exists, so no setup call is needed. Single
 * ids are written through one prepared statement run in a loop, while a query's ids are copied
 * inside SQLite without passing through the program.
 */
#include "core/database/TickedRows.h"

#include <atomic>

#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"

using namespace Qt::StringLiterals;

namespace {
// Well below SQLite's limit on bound values.
constexpr qsizetype kSlice = 200;

// SQLite fills seq itself with one more than the largest present, so sorting by it gives the order
// of insertion. The UNIQUE pair lets INSERT OR IGNORE skip an id already ticked, which keeps its
// first place.
void ensureTable(SqlConnection &db)
{
    db.exec(u"CREATE TEMP TABLE IF NOT EXISTS ticked_rows (seq INTEGER PRIMARY KEY, list INTEGER NOT NULL, "
                  "id TEXT NOT NULL, UNIQUE (list, id))"_s);
}

// marks(3) gives "?, ?, ?". Zero would still give one mark, but among() only passes slices with at
// least one id.
QString marks(qsizetype n)
{
    QString out = u"?"_s;
    for (qsizetype i = 1; i < n; ++i)
        out += u", ?"_s;
    return out;
}

void eachId(SqlConnection &db, const QString &sql, qint64 list, const QStringList &ids)
{
    ensureTable(db);
    SqlStatement st = db.prepare(sql);
    for (const QString &id : ids) {
        st.bindAll({list, id});
        st.exec();
        // SQLite refuses new bindings on a statement that was stepped and not reset.
        st.reset();
    }
}
} // namespace

qint64 TickedRows::newKey()
{
    // Atomic, so two threads asking at once get different keys. Counting from 1 leaves 0 unused,
    // which clear() relies on for an empty table.
    static std::atomic<qint64> next{1};
    return next++;
}

void TickedRows::add(SqlConnection &db, qint64 list, const QStringList &ids)
{
    eachId(db, u"INSERT OR IGNORE INTO temp.ticked_rows (list, id) VALUES (?, ?)"_s, list, ids);
}

void TickedRows::addQuery(SqlConnection &db, qint64 list, const QString &selectIds, const QVariantList &params)
{
    ensureTable(db);
    // The list's own SELECT, not a subquery of one: a subquery's ORDER BY
    // may be dropped, and the order is the ticks' order.
    const QString select = u"SELECT "_s;
    if (!selectIds.startsWith(select))
        throw AppError(u"Ticks can only be taken from a SELECT."_s);
    // "SELECT id FROM s WHERE c = ?" becomes "SELECT ?, id FROM s WHERE c = ?", so the list's key
    // must be bound ahead of the query's own values.
    QVariantList values{list};
    values << params;
    db.exec(u"INSERT OR IGNORE INTO temp.ticked_rows (list, id) SELECT ?, "_s + selectIds.mid(select.size()), values);
}

void TickedRows::remove(SqlConnection &db, qint64 list, const QStringList &ids)
{
    eachId(db, u"DELETE FROM temp.ticked_rows WHERE list = ? AND id = ?"_s, list, ids);
}

void TickedRows::clear(SqlConnection &db, qint64 list)
{
    ensureTable(db);
    // The one list with ticks empties the table whole, which SQLite does
    // without visiting its rows: every row of ten years unticked at once.
    const QVariantMap lists = db.queryOne(u"SELECT MIN(list) AS low, MAX(list) AS high FROM temp.ticked_rows"_s);
    // With lists 3 and 7 present, clearing 3 finds high = 7 and deletes by key. On an empty table
    // both are NULL and read as 0, which matches no key from newKey().
    if (lists.value(u"low"_s).toLongLong() == list && lists.value(u"high"_s).toLongLong() == list)
        db.exec(u"DELETE FROM temp.ticked_rows"_s);
    else
        db.exec(u"DELETE FROM temp.ticked_rows WHERE list = ?"_s, {list});
}

int TickedRows::count(SqlConnection &db, qint64 list)
{
    ensureTable(db);
    return db.scalar(u"SELECT COUNT(*) FROM temp.ticked_rows WHERE list = ?"_s, {list}).toInt();
}

QSet<QString> TickedRows::among(SqlConnection &db, qint64 list, const QStringList &ids)
{
    ensureTable(db);
    QSet<QString> out;
    // 450 ids are asked for in slices of 200, 200 and 50, each with one more bound value for the
    // list. No ids means no query and an empty set.
    for (qsizetype at = 0; at < ids.size(); at += kSlice) {
        const QStringList slice = ids.mid(at, kSlice);
        QVariantList values{list};
        for (const QString &id : slice)
            values << id;
        SqlStatement st =
            db.prepare(u"SELECT id FROM temp.ticked_rows WHERE list = ? AND id IN (%1)"_s.arg(marks(slice.size())));
        st.bindAll(values);
        while (st.step())
            out.insert(st.text(0));
    }
    return out;
}

QSet<QString> TickedRows::among(SqlConnection &db, qint64 list, const QList<QVariantMap> &rows)
{
    QStringList ids;
    for (const QVariantMap &row : rows)
        ids << row.value(u"id"_s).toString();
    return among(db, list, ids);
}

QStringList TickedRows::ids(SqlConnection &db, qint64 list)
{
    ensureTable(db);
    SqlStatement st = db.prepare(u"SELECT id FROM temp.ticked_rows WHERE list = ? ORDER BY seq"_s);
    st.bindAll({list});
    QStringList out;
    while (st.step())
        out << st.text(0);
    return out;
}

/*
 * Collects the rowids a connection's statements insert or update in the pushed tables and turns
 * them into rows of sync_operations. startTracking ties a Tracker to the connection through
 * SQLite's update hook, noteChange fills it while statements run, and then record stores it as one
 * operation or discard empties it. g_mutex guards only the map of trackers; a Tracker's contents
 * have no lock, so calls for one connection must not overlap.
 */
#include "core/database/PushOperations.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "core/database/SqlConnection.h"
#include "core/sync/SyncTables.h"

namespace PushOperations {

namespace {

struct Tracker {
    struct Table {
        QByteArray name;
        std::vector<qint64> rows;
    };
    std::vector<Table> tables;
    // Index of the table matched last; it stays valid because no Tracker is kept with an empty
    // table list.
    size_t last = 0;
    bool changed = false;
    bool paused = false;
};

std::mutex g_mutex;
std::unordered_map<sqlite3 *, std::unique_ptr<Tracker>> g_trackers;

Tracker *trackerOf(sqlite3 *handle)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_trackers.find(handle);
    return it == g_trackers.end() ? nullptr : it->second.get();
}

// Called by SQLite for every row a statement writes: kept cheap.
void noteChange(void *context, int op, const char *, const char *table, sqlite3_int64 rowid)
{
    auto *t = static_cast<Tracker *>(context);
    // A soft deletion is an update and so is noted; only a physical delete is passed over.
    if (t->paused || op == SQLITE_DELETE)
        return;
    // Bulk writes touch one table row after row: the last one first.
    if (std::strcmp(t->tables[t->last].name.constData(), table) != 0) {
        size_t i = 0;
        while (i < t->tables.size() && std::strcmp(t->tables[i].name.constData(), table) != 0)
            ++i;
        if (i == t->tables.size())
            return;
        t->last = i;
    }
    t->tables[t->last].rows.push_back(rowid);
    t->changed = true;
}

} // namespace

void startTracking(SqlConnection &c)
{
    if (c.tableColumns(kTableName).isEmpty())
        return;
    auto tracker = std::make_unique<Tracker>();
    for (const QString &table : SyncTables::order()) {
        if (SyncTables::isPushed(table))
            tracker->tables.push_back({table.toUtf8(), {}});
    }
    if (tracker->tables.empty())
        return;
    // The hook keeps a raw pointer, which stays good because moving the unique_ptr into the map
    // does not move the Tracker.
    sqlite3_update_hook(c.handle(), &noteChange, tracker.get());
    std::lock_guard lock(g_mutex);
    g_trackers[c.handle()] = std::move(tracker);
}

void stopTracking(sqlite3 *handle)
{
    if (!handle)
        return;
    // Held here until the function returns, so the Tracker is freed after the hook that points to
    // it is cleared.
    std::unique_ptr<Tracker> gone;
    {
        std::lock_guard lock(g_mutex);
        const auto it = g_trackers.find(handle);
        if (it == g_trackers.end())
            return;
        gone = std::move(it->second);
        g_trackers.erase(it);
    }
    sqlite3_update_hook(handle, nullptr, nullptr);
}

bool hasChanges(SqlConnection &c)
{
    const Tracker *t = trackerOf(c.handle());
    return t && t->changed;
}

void record(SqlConnection &c)
{
    Tracker *t = trackerOf(c.handle());
    if (!t || !t->changed)
        return;
    t->changed = false;
    // An empty table gives 1, and the rows inserted below for different tables share the number.
    const qint64 op = c.scalar(QStringLiteral("SELECT IFNULL(MAX(op), 0) + 1 FROM sync_operations")).toLongLong();
    SqlStatement insert = c.prepare(QStringLiteral("INSERT INTO sync_operations (op, table_name, row_ids) VALUES (?, ?, ?)"));
    for (Tracker::Table &table : t->tables) {
        if (table.rows.empty())
            continue;
        std::vector<qint64> rows = std::exchange(table.rows, {});
        // A row written several times is listed once: 7, 3, 7 becomes "3,7".
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        QByteArray text;
        text.reserve(qsizetype(rows.size()) * 8);
        for (qint64 row : rows) {
            if (!text.isEmpty())
                text += ',';
            text += QByteArray::number(row);
        }
        insert.reset();
        insert.bindAll({op, QString::fromUtf8(table.name), QString::fromLatin1(text)});
        insert.exec();
    }
    insert.reset();
}

void discard(SqlConnection &c)
{
    Tracker *t = trackerOf(c.handle());
    if (!t)
        return;
    for (Tracker::Table &table : t->tables)
        table.rows.clear();
    t->changed = false;
}

Pause::Pause(SqlConnection &c) : m_handle(c.handle())
{
    if (Tracker *t = trackerOf(m_handle)) {
        // Keeping the former state lets pauses nest: an inner one puts back true, and noting
        // resumes with the outermost.
        m_was = t->paused;
        t->paused = true;
    }
}

Pause::~Pause()
{
    if (Tracker *t = trackerOf(m_handle))
        t->paused = m_was;
}

} // namespace PushOperations

#pragma once

#include <QtGlobal>

class SqlConnection;

// SQLite's page cache, in KiB. The pages a read walks stay in it, so it
// bounds what a page over years of rows holds (a list's totals scan every
// payment); a bulk write into random-keyed indexes (the student import)
// takes the larger one for its run, else it re-reads the file per insert.
// Runs on the database worker.
namespace SqlPageCache {
inline constexpr int kKiB = 16 * 1024;
inline constexpr int kBulkKiB = 64 * 1024;

// The larger cache for one job; the connection's own again when it ends,
// which lets the extra pages go.
class Bulk {
public:
    explicit Bulk(SqlConnection &c);
    ~Bulk();
    Bulk(const Bulk &) = delete;
    Bulk &operator=(const Bulk &) = delete;

private:
    SqlConnection &m_connection;
    qint64 m_previous;
};

} // namespace SqlPageCache

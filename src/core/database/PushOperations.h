#pragma once

#include <QString>

class SqlConnection;
struct sqlite3;

// What each write job left for the sync to send: the rows of the synced
// tables one job changed are one operation, and the push sends an operation
// in one request so that the cloud never holds half of it. Local only; runs
// on the thread that owns the connection.
namespace PushOperations {

inline const QString kTableName = QStringLiteral("sync_operations");
// Notes the rows the pushed tables gain or change on this connection from
// now on, when the file has the operations table (a file of another layout
// has not). Nothing is noted for a connection never started.
void startTracking(SqlConnection &c);
// Forgets the connection (it is closing).
void stopTracking(sqlite3 *handle);
bool hasChanges(SqlConnection &c);
// Stores what the connection noted as one new operation, inside the
// caller's transaction, and forgets it. Nothing noted: nothing written.
void record(SqlConnection &c);
// Forgets what was noted (its transaction rolled back).
void discard(SqlConnection &c);

// Writes that are no operation of a user (the sync's own) go unnoted while
// one of these lives.
class Pause {
public:
    explicit Pause(SqlConnection &c);
    ~Pause();
    Pause(const Pause &) = delete;
    Pause &operator=(const Pause &) = delete;

private:
    sqlite3 *m_handle;
    bool m_was = false;
};

} // namespace PushOperations

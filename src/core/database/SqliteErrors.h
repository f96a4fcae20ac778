#pragma once

#include <QString>

struct sqlite3;

// The last error of `db` as the clerk reads it: SQLite's own text with the
// system's reason for a file it could not open or write ("Permission
// denied"), and a wait for another connection that ran out said in words
// rather than as "database is locked". Runs on the connection's thread.
QString sqliteErrorText(sqlite3 *db);

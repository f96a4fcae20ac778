#pragma once

// The plain C side of a benchmark: the SQLite C API on a database file, as
// the program's opening leaves it. Header-only; link SQLite.

#include <sqlite3.h>

#include <QFile>
#include <QString>

// One integer answer of sql (COUNT and the like).
inline int rawCount(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    sqlite3_step(s);
    const int n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return n;
}

// Opens path with foreign keys on and the schema already read, as the
// program's opening does before the timed part.
inline sqlite3 *openRawDatabase(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    rawCount(db, "SELECT COUNT(*) FROM sqlite_master");
    return db;
}

// Closes the last run's connection, if any, and opens path in its place.
inline void reopenRawDatabase(sqlite3 *&db, const QString &path)
{
    if (db)
        sqlite3_close(db);
    db = openRawDatabase(path);
}

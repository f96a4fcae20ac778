#pragma once

// The plain C side of a benchmark: the SQLite C API on a database file, as
// the program's opening leaves it. Header-only; link SQLite.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <QFile>
#include <QString>

#include "core/database/SqlPageCache.h"

// Runs sql (one or more statements); a failure ends the run with its message.
inline void rawExec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "plain C: %s: %s\n", sql, error);
        sqlite3_free(error);
        std::exit(1);
    }
}

// A prepared statement; a failure ends the run with its message.
inline sqlite3_stmt *rawPrepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plain C: %s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return s;
}

// A text column as UTF-8, empty for NULL.
inline std::string rawText(sqlite3_stmt *s, int column)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return t ? std::string(t, size_t(sqlite3_column_bytes(s, column))) : std::string();
}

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

// The program's page cache on a plain C connection, where both sides of a
// row must count the same cache (memory, or reads the cache decides).
inline void useProgramPageCache(sqlite3 *db, int kib = SqlPageCache::kKiB)
{
    const std::string sql = "PRAGMA cache_size = -" + std::to_string(kib);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

// Closes the last run's connection, if any, and opens path in its place.
inline void reopenRawDatabase(sqlite3 *&db, const QString &path)
{
    if (db)
        sqlite3_close(db);
    db = openRawDatabase(path);
}

// The registry's full read as the program runs it: every live student of
// the school with the family fields, in admission order (a scan of the
// table, which needs no sort). Bind the school's id to ?1.
inline constexpr const char *kRawAllStudentsSql =
    "SELECT s.*, p.father_name, p.mother_name, p.guardian_name, p.email AS parent_email, "
    "p.phone AS guardian_phone FROM students s "
    "LEFT JOIN parents p ON p.id = s.parent_id AND p.is_deleted = 0 "
    "WHERE +s.is_deleted = 0 AND +s.school_id = ? ORDER BY s.rowid";

// A student as a C program filling its own records keeps one: each text cell
// as UTF-8 (empty for NULL) and the two flags as numbers, as the program's
// record holds them.
struct RawStudent {
    std::vector<std::string> texts;
    sqlite3_int64 isSynced = 0;
    sqlite3_int64 isDeleted = 0;
};

// Every row of a statement over the students table (with or without the
// family fields joined in), its flag columns found by name once.
inline std::vector<RawStudent> readRawStudents(sqlite3_stmt *stmt)
{
    const int n = sqlite3_column_count(stmt);
    int synced = -1, deleted = -1;
    for (int c = 0; c < n; ++c) {
        if (std::strcmp(sqlite3_column_name(stmt, c), "is_synced") == 0)
            synced = c;
        else if (std::strcmp(sqlite3_column_name(stmt, c), "is_deleted") == 0)
            deleted = c;
    }
    std::vector<RawStudent> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        RawStudent row;
        row.texts.resize(static_cast<size_t>(n));
        for (int c = 0; c < n; ++c) {
            if (c == synced) {
                row.isSynced = sqlite3_column_int64(stmt, c);
            } else if (c == deleted) {
                row.isDeleted = sqlite3_column_int64(stmt, c);
            } else if (const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c))) {
                row.texts[size_t(c)].assign(text, size_t(sqlite3_column_bytes(stmt, c)));
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

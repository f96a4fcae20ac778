#pragma once

#include "core/database/DatabaseHelper.h"

// A test's database needs no safety against a power cut, and a commit that
// waits for the disk costs a busy machine milliseconds a row: fixtures write
// thousands, each its own commit. Set on the helper's connection, so once a
// helper is made; it opens the database, so not for a test of the opening.
inline void commitWithoutWaitingForDisk(DatabaseHelper &db)
{
    db.run([](SqlConnection &c) { c.execScript(QStringLiteral("PRAGMA synchronous = OFF")); }).waitForFinished();
}

#pragma once

#include <QString>

#include "core/utils/Clock.h"

class SqlConnection;

// Rules every writer follows: the one school key, random ids, the updated_at
// stamp and soft deletion. Safe on any thread.
namespace RecordConventions {

// Every local row carries this key; the school row must carry it too, since
// foreign keys tie the records to it.
inline const QString kSchoolKey = QStringLiteral("Badr_qkldie_10");

// A random version-4 UUID without braces.
QString newUuid();

// Local time as ISO-8601 without a zone: milliseconds always, microseconds
// only when not zero, so that stamps order correctly as text.
QString timestamp(Clock::TimePoint t);
inline QString nowTimestamp() { return timestamp(Clock::now()); }

// is_synced of a row this machine made by itself (a default, a seed) and has
// not sent yet: it goes up only where the cloud has no such row, and a row
// the cloud holds under its key replaces it. A user's edit sets 0 as usual.
inline constexpr int kSeededNotSynced = 2;

// The condition every read of live rows adds.
inline const QString kLiveRows = QStringLiteral("is_deleted = 0");

// Deletes the way every table does: is_deleted 1, is_synced 0, updated_at now,
// so the sync carries the deletion. Returns the number of rows marked; AppError
// for a table without those columns. Runs on the database worker.
int softDelete(SqlConnection &connection, const QString &table, const QString &id);

} // namespace RecordConventions

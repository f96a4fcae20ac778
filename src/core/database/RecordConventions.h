#pragma once

#include <QString>

#include "core/utils/Clock.h"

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

} // namespace RecordConventions

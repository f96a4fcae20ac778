#pragma once

#include <QString>

// The stamps this program writes, in their plain forms ("yyyy-MM-ddTHH:mm:ss",
// with ".zzz", with ".zzz+05:45"), told apart from everything else by their
// text alone. Each is a stamp to NepalDay, and its text begins with a day at
// most one from its day in Nepal. The test is deterministic, so an index can
// hold the rows that fail it: a sum over years of stamps then reads those
// few rows one by one and the rest by their text. Pure; any thread.
namespace PlainStamps {

// True for a plain stamp in the column; false (not NULL) otherwise.
QString sql(const QString &column);

} // namespace PlainStamps

#pragma once

#include <QString>

// The ids this program writes (UUIDs, of hex digits and dashes), told apart
// from every other id by their text alone. The test is deterministic, so an
// index can hold the few ids that fail it: a search text with a character no
// plain id holds reads only those, not every row's id. Pure; any thread.
namespace PlainIds {

// True where the column's id holds a character a plain id never does.
QString otherSql(const QString &column);

// Whether `text`, searched as LIKE '%text%', can match only ids that otherSql
// holds: it has a character, other than LIKE's wildcards, that no plain id
// has (LIKE folds ASCII case, so a letter past F in either case counts).
bool onlyOthersMatch(const QString &text);

} // namespace PlainIds

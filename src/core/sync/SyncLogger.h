#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "core/sync/models/TableSyncResult.h"
#include "core/utils/Clock.h"

// The sync log: one block of text per sync run, appended to
// kolvane_logs.txt in the user's documents folder. Any thread.
class SyncLogger {
public:
    static QString logFilePath();

    // The block of one run, written at the given time.
    static QString buildBlock(const TableResults &results, const std::optional<QString> &error, Clock::TimePoint at,
                              const QStringList &notices = {});

    // Appends the block; a failed write is only reported on the console.
    static void logSyncResult(const TableResults &results, const std::optional<QString> &error,
                              const QStringList &notices = {});
};

#pragma once

#include <QString>

// The debug log: time-stamped lines appended to kolvane_logs/debug_logs.txt in
// the user's documents folder, with one rotated file once it passes 1 MiB.
// Thread-safe; never passes an error to its caller.
class AppLogger {
public:
    static constexpr qint64 kRotateAbove = 1'048'576;

    // Appends "[yyyy-MM-dd HH:mm:ss] message" and returns once it is written.
    static void log(const QString &message);

    // The folder that holds the log files.
    static QString folder();
    // Tests only: another folder; an empty text restores the documents folder.
    static void setFolderOverride(const QString &folder);
};

#pragma once

#include <functional>
#include <memory>

#include <QString>

class QIODevice;

// A document built into a private file before it reaches its place: gone
// with the last holder, so a page closed mid-way or a cancelled save leaves
// nothing behind. The last holder may be the UI thread, and letting go of a
// long file takes the file system a while: a pool thread removes it.
struct WorkingFile {
    QString path;
    ~WorkingFile();
};
using WorkingFilePtr = std::shared_ptr<WorkingFile>;

// Writes a document into a new working file, in this run's working folder;
// throws AppError, the half-written file removed. Off the UI thread.
WorkingFilePtr buildWorkingFile(const std::function<void(QIODevice &out)> &write);

// Copies the working file to `path` whole, replacing any file there (a failed
// write leaves no half file); throws AppError. Off the UI thread.
void saveWorkingFile(const WorkingFile &working, const QString &path);

// Removes the working folders of runs that ended without letting go of them
// (a crash, a kill, a power cut): a folder whose run still holds its lock is
// left alone. Off the UI thread; the program queues it at start.
void removeStaleWorkingFiles();

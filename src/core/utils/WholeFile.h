#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

class QFileDevice;
class QIODevice;

// A file saved whole or not at all. What is written goes into a hidden file
// beside `path`, flushed and its size read back before it takes the name:
// Qt 6.4's QSaveFile::commit() answers true for a small file whose last bytes
// a full disk refused. On failure nothing new is left at `path` (a file
// already there stays as it was) and AppError says "Could not save <path>:
// <reason>". Any thread; it waits on the disk, so a long file is saved off the UI thread.
namespace WholeFile {

void save(const QString &path, const std::function<void(QIODevice &out)> &write);
void save(const QString &path, const QByteArray &bytes);

// Throws the same error unless every byte written to `file` so far is in
// it: no write failed on the way, the buffer flushes, and the size read back
// is what was written. For a file of the caller's own (a working file).
void checkWritten(QFileDevice &file, const QString &path);

} // namespace WholeFile

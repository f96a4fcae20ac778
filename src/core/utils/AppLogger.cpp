/*
 * Appends time-stamped lines to a text file, moving a file that has grown too large aside first.
 * One mutex guards both the folder override and the whole check, rotate and write sequence. Each
 * failing step throws inside log(), whose handler turns it into a console warning, so that line is
 * missing from the file.
 */
#include "core/utils/AppLogger.h"

#include <mutex>
#include <stdexcept>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/utils/Clock.h"

namespace {
std::mutex g_mutex;
QString g_folderOverride;

// Call with g_mutex held. log() uses this rather than folder(), which would lock the same
// non-recursive mutex a second time.
QString folderLocked()
{
    if (!g_folderOverride.isEmpty())
        return g_folderOverride;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    return documents + QStringLiteral("/kolvane_logs");
}
} // namespace

QString AppLogger::folder()
{
    std::lock_guard lock(g_mutex);
    return folderLocked();
}

void AppLogger::setFolderOverride(const QString &folder)
{
    std::lock_guard lock(g_mutex);
    g_folderOverride = folder;
}

void AppLogger::log(const QString &message)
{
    // One writer at a time, so a rotation never races another line.
    std::lock_guard lock(g_mutex);
    try {
        const QString dir = folderLocked();
        if (dir.isEmpty())
            throw std::runtime_error("no documents folder");
        if (!QDir().mkpath(dir))
            throw std::runtime_error("cannot create the log folder");

        const QString current = dir + QStringLiteral("/debug_logs.txt");
        const QString rotated = dir + QStringLiteral("/debug_logs_OLD.txt");
        QFileInfo info(current);
        // Measured before the new line is added: a file of exactly 1,048,576 bytes still takes one
        // more line, and the call after that rotates it.
        if (info.exists() && info.size() > kRotateAbove) {
            // QFile::rename does not overwrite, so the earlier rotated file has to go first.
            if (QFile::exists(rotated) && !QFile::remove(rotated))
                throw std::runtime_error("cannot remove the old rotated log");
            if (!QFile::rename(current, rotated))
                throw std::runtime_error("cannot rotate the log");
        }

        const QString line = u'[' + Clock::nowDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QStringLiteral("] ") + message + u'\n';
        QFile file(current);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = line.toUtf8();
        // write() may only fill a buffer; the flush brings out a disk error while it can still be
        // reported.
        if (file.write(bytes) != bytes.size() || !file.flush())
            throw std::runtime_error(file.errorString().toStdString());
        qInfo().noquote() << QStringLiteral("📝 LOG: ") + message;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Logging failed: ") + QString::fromUtf8(e.what());
    }
}

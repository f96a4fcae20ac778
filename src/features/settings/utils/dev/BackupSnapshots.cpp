/*
 * Finds backup files on disk and turns a chosen one back into text and table rows. list fills its
 * entries from the names and metadata of the files alone; content is read only in decode, which
 * needs nothing but a path.
 */
#include "features/settings/utils/dev/BackupSnapshots.h"

#include <algorithm>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include "core/utils/AppError.h"
#include "core/utils/CsvCodec.h"

namespace BackupSnapshots {

QString backupsFolder(const QString &mediaRoot)
{
    return QDir(mediaRoot).filePath(QStringLiteral("backups"));
}

QList<Entry> list(const QString &mediaRoot)
{
    QList<Entry> entries;
    const QString folder = backupsFolder(mediaRoot);
    // An empty root would resolve against the current working directory and could list an
    // unrelated "backups" folder there.
    if (mediaRoot.isEmpty() || !QFileInfo(folder).isDir())
        return entries;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.filePath().endsWith(QStringLiteral(".bak")))
            continue;
        entries.append({info.filePath(), info.dir().dirName(), info.fileName(), info.size(), info.lastModified()});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.modified > b.modified; });
    return entries;
}

Snapshot decode(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Could not read the file: ") + file.errorString());
    // Strict decoding stops at any character outside the alphabet, so the newline that may end the
    // file is trimmed first.
    const auto decoded =
        QByteArray::fromBase64Encoding(file.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw AppError(QStringLiteral("The file is not valid Base64 text."));
    QStringDecoder utf8(QStringDecoder::Utf8);
    Snapshot snapshot;
    snapshot.csvText = utf8(*decoded);
    // The conversion runs in the assignment above, so the error flag has a meaning only after it.
    if (utf8.hasError())
        throw AppError(QStringLiteral("The snapshot is not UTF-8 text."));
    snapshot.rows = CsvCodec::parse(*decoded);
    return snapshot;
}

QString describe(const Entry &entry)
{
    // 1536 bytes read as "1.5 KB".
    return entry.module.toUpper() + QStringLiteral(" • ")
           + QString::number(static_cast<double>(entry.size) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

} // namespace BackupSnapshots

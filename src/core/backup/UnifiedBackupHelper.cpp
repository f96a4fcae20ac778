/*
 * Turns a CSV text into one Base64 file in a folder of its own module; the text overload only
 * converts to UTF-8 and hands over to the byte one. Every failure inside the try is raised as an
 * exception, so the single catch logs it and the caller gets an empty path.
 */
#include "core/backup/UnifiedBackupHelper.h"

#include <QDir>
#include <QSaveFile>
#include <QtDebug>

#include "core/utils/AppError.h"
#include "core/utils/Clock.h"

QString UnifiedBackupHelper::createAutomaticBackup(const QString &module, const QString &csvText,
                                                   const QString &baseFolder)
{
    return createAutomaticBackup(module, csvText.toUtf8(), baseFolder);
}

QString UnifiedBackupHelper::createAutomaticBackup(const QString &module, const QByteArray &csvUtf8,
                                                   const QString &baseFolder)
{
    try {
        if (baseFolder.isEmpty())
            throw AppError(QStringLiteral("no media folder is set"));
        const QString folder = QDir(baseFolder).filePath(QStringLiteral("backups/") + module);
        if (!QDir().mkpath(folder))
            throw AppError(QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(folder));

        const QByteArray content = csvUtf8.toBase64();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
        const QString path = QDir::toNativeSeparators(
            QDir(folder).filePath(QStringLiteral("pre_import_%1.bak").arg(ms)));

        QSaveFile file(path);
        // QSaveFile fills a temporary file and renames it on commit, so a write that fails halfway
        // leaves no partial snapshot under the final name. The size check catches short writes.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
            throw AppError(file.errorString());
        qInfo().noquote() << QStringLiteral("System: Backup created at ") + path;
        return path;
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("Backup failed: ") + QString::fromUtf8(e.what());
    }
    return {};
}

/*
 * Writes a template into a per-user cache folder and hands it to the default program.
 * saveAndOpen() gets the path from folder(), saves, then opens, so a file that no program opens
 * still stays on disk.
 */
#include "core/utils/ImportTemplates.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "core/utils/AppError.h"
#include "core/utils/DesktopServices.h"
#include "core/utils/WholeFile.h"

QString ImportTemplates::folder()
{
    // The cache location is per user on every platform; the temporary
    // folder is shared by all users on Linux.
    const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                             .filePath(QStringLiteral("import-templates"));
    // mkpath() also succeeds for a folder already there, so the owner-only mode is applied again
    // on each call.
    if (QDir().mkpath(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString ImportTemplates::saveAndOpen(const QString &fileName, const QString &text)
{
    const QString prefix = QStringLiteral("Could not save or open the file: ");
    const QString dir = folder();
    // folder() returns its path even when creation failed, so the folder is tested before anything
    // is written.
    if (!QFileInfo(dir).isDir())
        throw AppError(prefix + QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(dir));
    const QString path = QDir(dir).filePath(fileName);
    WholeFile::save(path, text.toUtf8());
    if (!DesktopServices::openFile(path))
        throw AppError(prefix + QStringLiteral("no program is set to open ") + QDir::toNativeSeparators(path));
    return path;
}

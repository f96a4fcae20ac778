/*
 * Turns the configuration's two texts into the key pair and judges their form. Loading and
 * checking are separate steps: packaged() logs an unreadable configuration and returns an empty
 * pair, and the caller must run check() before using the keys.
 */
#include "core/backup/BackupKeys.h"

#include <QDebug>

#include "core/cloud/CloudConfig.h"
#include "core/utils/AppError.h"

namespace {

// Bytes of a multi-byte UTF-8 character fail whether char is signed (negative, below 0x20) or
// unsigned (above 0x7e). A space passes.
bool isPrintableAscii(const QByteArray &text)
{
    for (char c : text) {
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}

} // namespace

BackupKeys BackupKeys::fromConfig(const CloudConfig &config)
{
    return {config.backupKey.toUtf8(), config.backupIv.toUtf8()};
}

BackupKeys BackupKeys::packaged()
{
    try {
        return fromConfig(CloudConfig::load());
    } catch (const AppError &e) {
        qWarning().noquote() << QStringLiteral("Backup key: ") + e.message();
        return {};
    }
}

// Missing values are reported before malformed ones. Length alone is not enough: 30 letters and
// one é make 32 bytes in UTF-8, and only the character test refuses them.
void BackupKeys::check() const
{
    if (key.isEmpty() && iv.isEmpty())
        throw AppError(QStringLiteral("No backup key is configured: BACKUP_KEY and BACKUP_IV are missing from the "
                                      "program's configuration (.env)."));
    if (key.isEmpty())
        throw AppError(QStringLiteral("No backup key is configured: BACKUP_KEY is missing from the program's "
                                      "configuration (.env)."));
    if (iv.isEmpty())
        throw AppError(QStringLiteral("No backup key is configured: BACKUP_IV is missing from the program's "
                                      "configuration (.env)."));
    // Sizes in bytes: a non-ASCII character would make the byte count differ from what a person counts.
    if (key.size() != 32 || !isPrintableAscii(key))
        throw AppError(QStringLiteral("The backup key BACKUP_KEY in the program's configuration (.env) must be 32 "
                                      "ASCII characters."));
    if (iv.size() != 16 || !isPrintableAscii(iv))
        throw AppError(QStringLiteral("The backup initialisation vector BACKUP_IV in the program's configuration "
                                      "(.env) must be 16 ASCII characters."));
}

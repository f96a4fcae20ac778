// A backup archive from a pen drive: opened, or refused with a message
// before anything of it is held beyond the restore's limit.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "core/backup/BackupKeys.h"
#include "core/backup/BackupService.h"
#include "core/utils/AppError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const BackupKeys keys{QByteArray(32, 'k'), QByteArray(16, 'v')};
    const QByteArray archive(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        BackupService::openArchive(archive, keys);
    } catch (const AppError &) {
    }
    return 0;
}

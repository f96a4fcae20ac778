// A workbook from anywhere: the reader refuses it or reads it, never crashes
// and never takes more than its limits.
#include <cstddef>
#include <cstdint>

#include <QFile>
#include <QTemporaryDir>

#include "core/utils/AppError.h"
#include "core/utils/XlsxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    file.close();
    try {
        XlsxReader::readFirstSheet(path);
    } catch (const AppError &) {
    }
    return 0;
}

// Import CSV bytes from anywhere: parsed or refused with a message.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "core/utils/AppError.h"
#include "core/utils/CsvCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        CsvCodec::parseRecords(bytes, 2000000);
    } catch (const AppError &) {
    }
    return 0;
}

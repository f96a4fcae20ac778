#include "core/utils/WholeFile.h"

#include <QDir>
#include <QSaveFile>

#include "core/utils/AppError.h"

namespace WholeFile {

namespace {
[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw AppError(QStringLiteral("Could not save %1: %2").arg(QDir::toNativeSeparators(path), reason));
}
} // namespace

void save(const QString &path, const std::function<void(QIODevice &out)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    // A writer that does not check each write (a PDF painter) still finds
    // its bytes missing here.
    write(file);
    checkWritten(file, path);
    if (!file.commit())
        fail(path, file.errorString());
}

void checkWritten(QFileDevice &file, const QString &path)
{
    const qint64 written = file.pos();
    if (file.error() != QFileDevice::NoError || !file.flush())
        fail(path, file.errorString());
    // The bytes the file itself holds, not what its buffer took.
    const qint64 held = file.size();
    if (held != written)
        fail(path, QStringLiteral("only %1 of %2 bytes reached the disk").arg(held).arg(written));
}

void save(const QString &path, const QByteArray &bytes)
{
    save(path, [&](QIODevice &out) {
        if (out.write(bytes) != bytes.size())
            fail(path, out.errorString());
    });
}

} // namespace WholeFile

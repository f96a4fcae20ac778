/*
 * Packs named byte arrays into a ZIP in memory, and reads entries back from a file or from bytes,
 * over libzip's C handles. pack() lets the archive write into a memory source and reads that
 * source back once the archive is closed; its failures throw. A Reader instead holds either an
 * open handle or an error text, and its find() gives the entry that open() turns into a streaming
 * EntryDevice. The Reader owns the archive handle, so it must stay alive while its entries are
 * read.
 */
#include "core/utils/ZipArchive.h"

#include <utility>

#include <zip.h>

#include <QFile>

#include "core/utils/AppError.h"

namespace ZipArchive {

namespace {

QString reason(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

AppError packError(const QString &why)
{
    return AppError(QStringLiteral("Could not build the ZIP archive: ") + why);
}

// The whole content of a source that was written through, read back.
QByteArray sourceBytes(zip_source_t *source)
{
    if (zip_source_open(source) < 0)
        throw packError(reason(zip_source_error(source)));
    QByteArray bytes;
    char slice[64 * 1024];
    zip_int64_t n = 0;
    while ((n = zip_source_read(source, slice, sizeof slice)) > 0)
        bytes.append(slice, static_cast<qsizetype>(n));
    const bool failed = n < 0;
    // Taken before the source is closed, while its error is still that of the failed read.
    const QString why = failed ? reason(zip_source_error(source)) : QString();
    zip_source_close(source);
    if (failed)
        throw packError(why);
    return bytes;
}

} // namespace

QByteArray pack(const QList<Entry> &entries, const QDateTime &modified)
{
    // libzip removes an archive left without entries; the empty one is its end record alone.
    if (entries.isEmpty())
        return QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0');
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        const QString why = reason(&error);
        zip_error_fini(&error);
        throw packError(why);
    }
    // On success the archive takes over target; on failure it still belongs to this function,
    // hence the free below.
    zip_t *archive = zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString why = reason(&error);
        zip_error_fini(&error);
        zip_source_free(target);
        throw packError(why);
    }
    zip_error_fini(&error);
    // Kept past zip_close, which writes the archive into it.
    zip_source_keep(target);
    // For failures while the archive is open: the discard drops the archive with its own reference
    // to target, the free drops the one kept above.
    const auto release = [&] {
        zip_discard(archive);
        zip_source_free(target);
    };

    const time_t stamp = static_cast<time_t>(modified.toSecsSinceEpoch());
    for (const Entry &entry : entries) {
        // Borrowed: the entries outlive zip_close below.
        zip_source_t *data = zip_source_buffer(archive, entry.content.constData(),
                                               static_cast<zip_uint64_t>(entry.content.size()), 0);
        const QByteArray name = entry.name.toUtf8();
        // The archive takes data over only when the add succeeds; otherwise it is freed here. A
        // name that comes twice makes the add fail, and with it the whole pack.
        const zip_int64_t index = data ? zip_file_add(archive, name.constData(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            const QString why = QString::fromUtf8(zip_strerror(archive));
            if (data)
                zip_source_free(data);
            release();
            throw packError(why);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 0) < 0 || zip_file_set_mtime(archive, i, stamp, 0) < 0) {
            const QString why = QString::fromUtf8(zip_strerror(archive));
            release();
            throw packError(why);
        }
    }
    // The entries are read and compressed here, not when added. On success zip_close() frees the
    // archive, so only target is left to release below; on failure the archive is still there and
    // release() applies.
    if (zip_close(archive) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(archive));
        release();
        throw packError(why);
    }
    try {
        QByteArray bytes = sourceBytes(target);
        zip_source_free(target);
        return bytes;
    } catch (...) {
        zip_source_free(target);
        throw;
    }
}

EntryDevice::EntryDevice(zip_file *file) : m_file(file)
{
    // Unbuffered, so each read goes straight to zip_fread() without a second buffer in between.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

EntryDevice::~EntryDevice()
{
    zip_fclose(m_file);
}

qint64 EntryDevice::readData(char *data, qint64 maxSize)
{
    // A failure is final: later reads fail too, and the flag tells a damaged entry from its normal
    // end, where n is 0.
    if (m_failed)
        return -1;
    const zip_int64_t n = zip_fread(m_file, data, static_cast<zip_uint64_t>(maxSize));
    if (n < 0) {
        m_failed = true;
        setErrorString(QString::fromUtf8(zip_file_strerror(m_file)));
        return -1;
    }
    return n;
}

Reader Reader::fromFile(const QString &path)
{
    Reader reader;
    int code = 0;
    reader.m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!reader.m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        reader.m_error = reason(&error);
        zip_error_fini(&error);
    }
    return reader;
}

Reader Reader::fromBytes(const QByteArray &bytes)
{
    Reader reader;
    reader.m_bytes = bytes;
    zip_error_t error;
    zip_error_init(&error);
    // The source borrows its buffer (the 0 tells libzip not to free it), so it points into the
    // reader's own m_bytes, which lives as long as the archive.
    zip_source_t *source = zip_source_buffer_create(reader.m_bytes.constData(),
                                                    static_cast<zip_uint64_t>(reader.m_bytes.size()), 0, &error);
    if (source) {
        reader.m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!reader.m_zip)
            zip_source_free(source);
    }
    if (!reader.m_zip)
        reader.m_error = reason(&error);
    zip_error_fini(&error);
    return reader;
}

// Moving the QByteArray hands over its heap buffer, so the address an archive from fromBytes()
// reads stays the same. The null left in other keeps its destructor from discarding the archive.
Reader::Reader(Reader &&other) noexcept
    : m_zip(std::exchange(other.m_zip, nullptr)), m_bytes(std::move(other.m_bytes)), m_error(std::move(other.m_error))
{
}

Reader &Reader::operator=(Reader &&other) noexcept
{
    if (this != &other) {
        // Discarded before m_bytes is replaced, as the old archive may still refer to those bytes.
        if (m_zip)
            zip_discard(m_zip);
        m_zip = std::exchange(other.m_zip, nullptr);
        m_bytes = std::move(other.m_bytes);
        m_error = std::move(other.m_error);
    }
    return *this;
}

Reader::~Reader()
{
    if (m_zip)
        zip_discard(m_zip);
}

std::optional<Reader::Found> Reader::find(const QString &name, Qt::CaseSensitivity cs) const
{
    if (!m_zip)
        return std::nullopt;
    const QByteArray utf8 = name.toUtf8();
    const zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), cs == Qt::CaseInsensitive ? ZIP_FL_NOCASE : 0);
    if (index < 0)
        return std::nullopt;
    Found found;
    found.index = index;
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Without a known size declaredSize keeps its initial value; the entry still counts as found.
    if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
        found.declaredSize = static_cast<qint64>(stat.size);
    return found;
}

std::unique_ptr<EntryDevice> Reader::open(const Found &entry) const
{
    if (!m_zip || entry.index < 0)
        return nullptr;
    zip_file_t *file = zip_fopen_index(m_zip, static_cast<zip_uint64_t>(entry.index), 0);
    if (!file)
        return nullptr;
    return std::make_unique<EntryDevice>(file);
}

QStringList Reader::names() const
{
    QStringList names;
    if (!m_zip)
        return names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        // A name libzip cannot give is left out, so a position in this list need not be the
        // entry's index.
        if (const char *name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    }
    return names;
}

} // namespace ZipArchive

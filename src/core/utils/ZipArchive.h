#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>

struct zip;
struct zip_file;

// ZIP archives, read and written through libzip: backups and the workbooks
// an import reads. Any thread; one object is used by one thread at a time.
namespace ZipArchive {

struct Entry {
    QString name;
    QByteArray content;
};

// An archive in memory holding the entries in order, deflated, each stamped
// with `modified`. Throws AppError naming libzip's reason.
QByteArray pack(const QList<Entry> &entries, const QDateTime &modified = QDateTime::currentDateTime());

// One entry's inflated bytes, streamed: read() gives them slice by slice and
// fails (-1, failed() true) on a damaged entry, a bad checksum included.
class EntryDevice : public QIODevice {
public:
    explicit EntryDevice(zip_file *file);
    ~EntryDevice() override;
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file *m_file;
    bool m_failed = false;
};

// An archive opened for reading, from a file or from bytes. Every device it
// gives must go before it does.
class Reader {
public:
    // isOpen() false when the file or bytes are not a ZIP archive.
    static Reader fromFile(const QString &path);
    static Reader fromBytes(const QByteArray &bytes);
    Reader(Reader &&) noexcept;
    Reader &operator=(Reader &&) noexcept;
    ~Reader();

    bool isOpen() const { return m_zip != nullptr; }
    QString errorString() const { return m_error; }

    struct Found {
        qint64 index = -1;
        // The inflated size the archive declares; -1 when it does not say.
        qint64 declaredSize = -1;
    };
    // The entry of that name (compared without case when asked), or nothing.
    std::optional<Found> find(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
    // The entry's bytes as a device open for reading, or null when the entry
    // cannot be opened (an unknown method, a broken local header).
    std::unique_ptr<EntryDevice> open(const Found &entry) const;
    // The names of every entry, in archive order.
    QStringList names() const;

private:
    Reader() = default;
    zip *m_zip = nullptr;
    QByteArray m_bytes; // what a reader of bytes reads; must outlive m_zip
    QString m_error;
};

} // namespace ZipArchive

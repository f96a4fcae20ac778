#pragma once

#include <optional>

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

// The picture store: photos and documents of students and staff, and the
// school's logo, kept as small re-encoded files under one media folder,
// their bytes scrambled, named after the record's id. Records keep only the
// file name. All members are static; the base folder is process-wide and
// guarded, so every member may be called from any thread. The asynchronous
// members run on the global thread pool.
class StudentMediaService {
public:
    static constexpr qint64 kMaxSourceBytes = 5 * 1024 * 1024;
    static constexpr int kStoredWidth = 400;
    static const QString kTooLarge; // "TOO_LARGE"

    // The lookup order of decryptImage.
    static QStringList categories();

    static void setBaseFolder(const QString &path);
    static QString baseDataFolder();

    // The stored file name, "TOO_LARGE" for a source over 5 MiB, or nullopt on
    // any other failure (written to the console).
    static QFuture<std::optional<QString>> processAndSaveImage(const QString &sourcePath, const QString &id,
                                                               const QString &category);
    static std::optional<QString> processAndSaveImageNow(const QString &sourcePath, const QString &id,
                                                         const QString &category);

    // The picture's encoded bytes (JPEG or PNG) for a stored file name, or
    // nullopt when there is no such file or the name is not a bare file name.
    static QFuture<std::optional<QByteArray>> decryptImage(const QString &nameOrPath);
    static std::optional<QByteArray> decryptImageNow(const QString &nameOrPath);

    // The file name a record gets: first 8 characters of the id (only letters,
    // digits, "_" and "-" kept), "_", the category, ".dat". Empty when nothing
    // usable is left of the id.
    static QString storedFileName(const QString &id, const QString &category);
    // Where a stored name lives, or empty; the name must be a bare file name.
    static QString findStoredFile(const QString &nameOrPath);

    // XOR with the key byte; its own inverse.
    static QByteArray scramble(QByteArray bytes);
    static quint8 scrambleKey();
};

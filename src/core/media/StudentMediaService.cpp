/*
 * Stores pictures as small scrambled files and reads them back. Saving checks the source, category
 * and id, decodes and scales the picture, encodes it in memory, scrambles the bytes and writes
 * them to the category's folder under the base folder. Reading searches the category folders for
 * the name and applies the same XOR again. The asynchronous members run the matching Now members
 * on the thread pool. Both directions depend on the base folder, kept behind a mutex, and on the
 * scramble key setting; a file reads back correctly only if both still match those it was saved
 * with.
 */
#include "core/media/StudentMediaService.h"

#include <mutex>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QtConcurrent>
#include <QtDebug>

#include "core/utils/WholeFile.h"

// Travels in the same optional as a file name, so callers must compare with it before using the
// result as a name. A stored name ends in ".dat" and cannot be mistaken for it.
const QString StudentMediaService::kTooLarge = QStringLiteral("TOO_LARGE");

namespace {
// Guards g_baseFolder, which pool threads read while another thread may set it.
std::mutex g_mutex;
QString g_baseFolder;

// Scrambling only keeps pictures from showing up in a casual browse of the
// media folder; it is not encryption. Every installation that shares files
// (backups, cloud) must use the same byte.
constexpr int kDefaultScrambleKey = 0x5A;
const QString kScrambleKeySetting = QStringLiteral("media/scrambleKey");

// On Windows the folder is shared by the machine's accounts; elsewhere it lies in the current
// user's application data.
QString defaultBaseFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Users\\Public\\KolvaneApp");
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("media"));
#endif
}

// Carries the reason for a failed save up to the catch in processAndSaveImageNow, which logs it
// and returns nullopt.
struct SaveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString &why) { throw SaveError(why.toStdString()); }

// Nearest neighbour exactly as stored pictures have always been made: target
// (x, y) takes source (floor(x * w / W), floor(y * h / H)). Qt's fast scaling
// samples pixel centres instead, which shifts the picture by half a pixel.
QImage resizeNearest(const QImage &source, int width, int height)
{
    // Both formats use 32 bits a pixel, which the QRgb row pointers below rely on. Alpha is kept
    // if the source has it, and the JPEG branch later tests for that.
    const QImage src = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                       : QImage::Format_RGB32);
    QImage out(width, height, src.format());
    // 64-bit sizes keep the products below from overflowing. As x stays under the target width,
    // the index stays inside the row: from 1000 to 400 pixels, x = 399 reads 399 * 1000 / 400 =
    // 997.
    const qint64 sw = src.width(), sh = src.height();
    for (int y = 0; y < height; ++y) {
        const int sy = int(qint64(y) * sh / height);
        const auto *from = reinterpret_cast<const QRgb *>(src.constScanLine(sy));
        auto *to = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = from[qint64(x) * sw / width];
    }
    return out;
}

// Accepts a name that stays inside the folder it is appended to. A colon is refused because it can
// mark a Windows drive, and ".." is refused even in the middle of a name.
bool isBareName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(QLatin1String(".."))
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char(':')) && !name.contains(QChar(0));
}
} // namespace

QStringList StudentMediaService::categories()
{
    // Serves as the list of categories a save accepts and as the folders a lookup searches. Each
    // entry is both a folder name and the ending of the stored file name.
    return {QStringLiteral("staff_photos"), QStringLiteral("school"), QStringLiteral("profiles"),
            QStringLiteral("documents"), QStringLiteral("staff_docs")};
}

void StudentMediaService::setBaseFolder(const QString &path)
{
    // An empty path keeps the current folder; it does not bring back the default.
    if (path.isEmpty())
        return;
    {
        std::lock_guard lock(g_mutex);
        g_baseFolder = path;
    }
    qInfo().noquote() << QStringLiteral("Media Service active path: ") + path;
}

QString StudentMediaService::baseDataFolder()
{
    // The default is worked out on the first request and then kept until setBaseFolder replaces
    // it.
    std::lock_guard lock(g_mutex);
    if (g_baseFolder.isEmpty())
        g_baseFolder = defaultBaseFolder();
    return g_baseFolder;
}

quint8 StudentMediaService::scrambleKey()
{
    bool ok = false;
    // Read afresh on each call. Text that is not a number, or a number such as 300, gives the
    // default; 0 is accepted and leaves the bytes unchanged.
    const int key = QSettings().value(kScrambleKeySetting, kDefaultScrambleKey).toInt(&ok);
    return quint8(ok && key >= 0 && key <= 255 ? key : kDefaultScrambleKey);
}

QByteArray StudentMediaService::scramble(QByteArray bytes)
{
    const char key = char(scrambleKey());
    for (char &b : bytes)
        b = char(b ^ key);
    return bytes;
}

QString StudentMediaService::storedFileName(const QString &id, const QString &category)
{
    // The prefix is cut first, so a clean id keeps its usual name; anything
    // that could lead out of the folder is then dropped.
    QString prefix;
    // For example "a/b/12345678" is cut to "a/b/1234" and then cleaned to "ab1234", giving
    // "ab1234_profiles.dat" in the category profiles.
    for (QChar c : id.left(8)) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'))
            prefix += c;
    }
    if (prefix.isEmpty())
        return {};
    return prefix + QLatin1Char('_') + category + QStringLiteral(".dat");
}

std::optional<QString> StudentMediaService::processAndSaveImageNow(const QString &sourcePath, const QString &id,
                                                                   const QString &category)
{
    try {
        const QFileInfo source(sourcePath);
        if (!source.exists())
            fail(QStringLiteral("file not found: ") + sourcePath);
        // Tested before decoding, and returned without a log line so the caller can tell this case
        // from other failures. A file of exactly the limit passes.
        if (source.size() > kMaxSourceBytes)
            return kTooLarge;
        if (!categories().contains(category))
            fail(QStringLiteral("unknown category ") + category);
        const QString name = storedFileName(id, category);
        if (name.isEmpty())
            fail(QStringLiteral("the record id gives no usable file name"));

        const QString folder = QDir(baseDataFolder()).filePath(category);
        if (!QDir().mkpath(folder))
            fail(QStringLiteral("cannot create the folder ") + QDir::toNativeSeparators(folder));

        QImageReader reader(sourcePath);
        reader.setAutoTransform(true); // upright per the EXIF orientation
        reader.setAllocationLimit(256); // MB; a 5 MiB file may still unpack to a huge bitmap
        QImage image = reader.read();
        // A file that cannot be read is logged through fail; data that does not decode returns
        // nullopt without a message.
        if (image.isNull()) {
            if (reader.error() == QImageReader::FileNotFoundError || reader.error() == QImageReader::DeviceError)
                fail(reader.errorString());
            return std::nullopt; // not a picture
        }

        const int width = kStoredWidth;
        // Keeps the proportions and rounds to the nearest pixel in whole numbers: 3000 x 2000
        // gives (2000 * 400 * 2 + 3000) / 6000 = 267. A very flat picture would round to 0, hence
        // the minimum of 1. Sources narrower than 400 are enlarged.
        const int height = qMax(1, int((qint64(image.height()) * width * 2 + image.width()) / (qint64(image.width()) * 2)));
        if (image.width() != width || image.height() != height)
            image = resizeNearest(image, width, height);

        // Encoded in memory first, because the bytes must be scrambled before they reach the disk.
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        bool written = false;
        // The logo keeps its transparency as PNG. Both formats are stored under ".dat", so a
        // reader has to tell them apart by content.
        if (category == QLatin1String("school")) {
            qInfo().noquote() << QStringLiteral("Saving Logo as PNG (Transparent)");
            written = QImageWriter(&buffer, "png").write(image);
        } else {
            qInfo().noquote() << QStringLiteral("Saving Photo as JPG (Compressed)");
            if (image.hasAlphaChannel()) {
                // JPEG has no transparency: lay the picture on white, not black.
                QImage flat(image.size(), QImage::Format_RGB32);
                flat.fill(Qt::white);
                // The temporary painter is destroyed at the end of this statement, so the drawing
                // is finished before `flat` is used.
                QPainter(&flat).drawImage(0, 0, image);
                image = flat;
            }
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(70);
            written = writer.write(image);
        }
        if (!written)
            fail(QStringLiteral("the picture could not be encoded"));

        const QByteArray scrambled = scramble(encoded);
        WholeFile::save(QDir(folder).filePath(name), scrambled);
        // Just the name is returned, without its folder, so records stay valid when the base
        // folder and its files move together.
        return name;
    } catch (const std::exception &e) {
        // fail() made the text with toStdString, which yields UTF-8, so it is decoded the same way
        // here.
        qWarning().noquote() << QStringLiteral("Media Service Error: ") + QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

QFuture<std::optional<QString>> StudentMediaService::processAndSaveImage(const QString &sourcePath,
                                                                         const QString &id,
                                                                         const QString &category)
{
    // Captured by copy: the arguments are references that may be gone when the pool thread runs.
    return QtConcurrent::run([=] { return processAndSaveImageNow(sourcePath, id, category); });
}

QString StudentMediaService::findStoredFile(const QString &nameOrPath)
{
    QString name = nameOrPath;
    // A record from an older install may hold the full path; only its last
    // part is used, and only inside the category folders.
    const bool fullPath = nameOrPath.contains(QLatin1String(":\\")) || nameOrPath.startsWith(QLatin1Char('/'));
    if (fullPath) {
        if (nameOrPath.contains(QLatin1String("..")))
            return {};
        // Cuts at whichever separator comes last, so a Windows path also works on other systems:
        // "C:\old\ab12_profiles.dat" becomes "ab12_profiles.dat". A relative path is not shortened
        // and fails the check below because of its separator.
        const qsizetype cut = qMax(nameOrPath.lastIndexOf(QLatin1Char('/')), nameOrPath.lastIndexOf(QLatin1Char('\\')));
        name = nameOrPath.mid(cut + 1);
    }
    if (!isBareName(name))
        return {};
    const QDir base(baseDataFolder());
    // The first folder holding the name wins, so the order of categories() matters if two folders
    // hold the same name.
    for (const QString &category : categories()) {
        const QString path = base.filePath(category + QLatin1Char('/') + name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

std::optional<QByteArray> StudentMediaService::decryptImageNow(const QString &nameOrPath)
{
    const QString path = findStoredFile(nameOrPath);
    if (path.isEmpty()) {
        qWarning().noquote() << QStringLiteral("!!! MEDIA ERROR !!! File '") + nameOrPath
                + QStringLiteral("' not found in any subfolder of: ") + baseDataFolder();
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << QStringLiteral("Decryption Error: ") + file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so without this check a cut-off picture
    // would pass as complete. An empty file gives an empty array, not nullopt.
    if (file.error() != QFileDevice::NoError) {
        qWarning().noquote() << QStringLiteral("Decryption Error: ") + file.errorString();
        return std::nullopt;
    }
    return scramble(bytes);
}

QFuture<std::optional<QByteArray>> StudentMediaService::decryptImage(const QString &nameOrPath)
{
    return QtConcurrent::run([=] { return decryptImageNow(nameOrPath); });
}

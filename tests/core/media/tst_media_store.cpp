/*
 * Stores pictures through StudentMediaService and checks size, orientation, format, file name and
 * scrambling of what comes out. A typical test writes a source picture to one temporary folder,
 * lets the service save it under a second one, and reads it back by the returned name. The
 * service's base folder and the scramble key in QSettings outlive a single test, so init() sets
 * both afresh each time. Warnings the service is expected to log are announced before the call
 * that causes them.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSettings>
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "core/media/StudentMediaService.h"

using namespace Qt::StringLiterals;

namespace {
QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

QImage quadrants(int w, int h)
{
    // Four colours, so orientation and sampling show in the stored picture.
    QImage image(w, h, QImage::Format_RGB32);
    // Red is top left, green bottom left, blue top right and yellow bottom right. The halves are
    // integer divisions, so a picture one pixel high has no upper half: h / 2 is 0, and 4000x1
    // comes out green, then yellow.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? (y < h / 2 ? 0xFFFF0000 : 0xFF00FF00) : (y < h / 2 ? 0xFF0000FF : 0xFFFFFF00));
    return image;
}

// A JPEG with an EXIF block whose orientation tag is 6 (turn 90° clockwise).
QByteArray jpegWithOrientation6(const QImage &image)
{
    const QByteArray jpeg = encode(image, "jpeg");
    // Big-endian TIFF header whose last four bytes say that the first directory starts at offset
    // 8, right behind it. The explicit lengths here and below are needed because the data contains
    // zero bytes, at which a plain C string would end.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01", 2);                                   // one entry
    // The value is two bytes wide and sits at the left of its four-byte field, so the padding
    // zeros follow the 6.
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12); // Orientation = 6
    tiff += QByteArray("\x00\x00\x00\x00", 4);                           // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // The segment length counts its own two bytes but not the marker. The payload is 6 + 8 + 2 +
    // 12 + 4 = 32 bytes, so 34 is written, high byte first.
    const int length = int(payload.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += payload;
    // The first two bytes are the JPEG's start marker, which has to stay in front; the EXIF
    // segment goes directly behind it.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// A file that cannot be read or decoded gives a null image of size 0x0, so the callers' size
// checks fail with a plain mismatch.
QImage stored(const QString &name)
{
    const auto bytes = StudentMediaService::decryptImageNow(name);
    return bytes ? QImage::fromData(*bytes) : QImage();
}
} // namespace

// The tests share nothing but the two folders. Sources are kept apart from the media folder so
// that a listing of the latter shows what the service wrote and nothing else.
class TestMediaStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sizeLimit();
    void storedSize_data();
    void storedSize();
    void nearestNeighbourSampling();
    void uprightFromExif();
    void formatByCategory();
    void scramblingRoundTrip();
    void namesAndPrefixes_data();
    void namesAndPrefixes();
    void lookupOrderAndUnsafeNames();
    void notAPicture();
    void baseFolder();

private:
    std::unique_ptr<QTemporaryDir> m_media;
    std::unique_ptr<QTemporaryDir> m_sources;
};

// Qt Test calls this before each test function and again before each data row. Assigning a new
// QTemporaryDir deletes the previous folder with its files, so the service must be pointed at the
// new one. The key is removed because scramblingRoundTrip changes it and a failed check there
// would leave it set.
void TestMediaStore::init()
{
    m_media = std::make_unique<QTemporaryDir>();
    m_sources = std::make_unique<QTemporaryDir>();
    QSettings().remove(u"media/scrambleKey"_s);
    StudentMediaService::setBaseFolder(m_media->path());
}

void TestMediaStore::sizeLimit()
{
    const QByteArray png = encode(quadrants(20, 20), "png");
    QByteArray exact = png;
    // Padding brings the file to exactly the limit, 5 * 1024 * 1024 = 5,242,880 bytes, which must
    // still be accepted.
    exact.append(QByteArray(StudentMediaService::kMaxSourceBytes - png.size(), '\0')); // PNG ignores what follows its end
    QCOMPARE(exact.size(), 5242880);
    const QString ok = writeFile(m_sources->filePath(u"exact.png"_s), exact);
    // The asynchronous variant: result() blocks until the picture is stored. The name keeps the
    // first eight characters of the id and adds the category.
    QCOMPARE(StudentMediaService::processAndSaveImage(ok, u"3f2a9c1e-aaaa"_s, u"profiles"_s).result(),
             std::optional<QString>(u"3f2a9c1e_profiles.dat"_s));

    // One byte more is refused. The refusal comes back as the value TOO_LARGE and not as an empty
    // optional, so a caller has to test for it before taking the result as a file name.
    const QString big = writeFile(m_sources->filePath(u"big.png"_s), exact + '\0');
    QCOMPARE(StudentMediaService::processAndSaveImageNow(big, u"77777777-bbbb"_s, u"profiles"_s),
             std::optional<QString>(u"TOO_LARGE"_s));
    QVERIFY(!QFile::exists(m_media->filePath(u"profiles/77777777_profiles.dat"_s)));
}

// The stored width is 400 for every source, narrower ones included, and the height follows as 400
// * h / w, rounded. 800x3 gives 1.5 and becomes 2; 4000x1 gives 0.1, which would round to 0 and is
// held at 1.
void TestMediaStore::storedSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("800x600") << QSize(800, 600) << QSize(400, 300);
    QTest::newRow("300x301 rounds 401.33 down") << QSize(300, 301) << QSize(400, 401);
    QTest::newRow("half rounds up") << QSize(800, 3) << QSize(400, 2);
    QTest::newRow("already 400 wide") << QSize(400, 250) << QSize(400, 250);
    QTest::newRow("tall strip") << QSize(4000, 1) << QSize(400, 1);
}

void TestMediaStore::storedSize()
{
    QFETCH(QSize, source);
    QFETCH(QSize, expected);
    const QString path = writeFile(m_sources->filePath(u"s.png"_s), encode(quadrants(source.width(), source.height()), "png"));
    const auto name = StudentMediaService::processAndSaveImageNow(path, u"abcdef12"_s, u"school"_s);
    // The name is dereferenced next, so a failed save has to stop the test here.
    QVERIFY(name);
    QCOMPARE(stored(*name).size(), expected);
}

void TestMediaStore::nearestNeighbourSampling()
{
    // 3 columns to 400: column x takes source floor(x * 3 / 400): 0..133 -> 0, 134..266 -> 1, 267.. -> 2.
    QImage src(3, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y) {
        src.setPixel(0, y, 0xFF000000);
        src.setPixel(1, y, 0xFF808080);
        src.setPixel(2, y, 0xFFFFFFFF);
    }
    // The school category is stored as PNG, which is lossless, so the exact pixel values below can
    // be compared. JPEG would shift them slightly.
    const QString path = writeFile(m_sources->filePath(u"n.png"_s), encode(src, "png"));
    const QImage out = stored(*StudentMediaService::processAndSaveImageNow(path, u"abcdef12"_s, u"school"_s));
    QCOMPARE(out.size(), QSize(400, 400));
    // Both sides of each step are checked: 133 * 3 = 399 is still below 400 and 134 * 3 = 402 is
    // past it, then 266 * 3 = 798 is below 800 and 267 * 3 = 801 past it. A smoothing scaler would
    // give blended greys near these columns.
    QCOMPARE(out.pixel(133, 0), 0xFF000000u);
    QCOMPARE(out.pixel(134, 0), 0xFF808080u);
    QCOMPARE(out.pixel(266, 0), 0xFF808080u);
    QCOMPARE(out.pixel(267, 0), 0xFFFFFFFFu);
}

void TestMediaStore::uprightFromExif()
{
    // 300x200 turned a quarter: upright it is 200x300, stored 400x600.
    const QString path = writeFile(m_sources->filePath(u"r.jpg"_s), jpegWithOrientation6(quadrants(300, 200)));
    const QImage out = stored(*StudentMediaService::processAndSaveImageNow(path, u"abcdef12"_s, u"profiles"_s));
    QCOMPARE(out.size(), QSize(400, 600));
    // Turned clockwise, the source's bottom-left (green) comes to the top left.
    const QColor topLeft = out.pixelColor(40, 40);
    // The point (40, 40) lies well inside the 200x300 quadrant, away from the colour edges. The
    // profiles category is stored as JPEG, so the colour is tested against bounds and not for an
    // exact value.
    QVERIFY2(topLeft.green() > 200 && topLeft.red() < 80, qPrintable(topLeft.name()));
}

void TestMediaStore::formatByCategory()
{
    QImage logo(50, 50, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    const QString path = writeFile(m_sources->filePath(u"logo.png"_s), encode(logo, "png"));
    for (const QString &category : StudentMediaService::categories()) {
        const auto name = StudentMediaService::processAndSaveImageNow(path, u"SCH001"_s, category);
        // SCH001 has six characters, fewer than the eight a name keeps, so it appears whole.
        QCOMPARE(name, std::optional<QString>(u"SCH001_"_s + category + u".dat"_s));
        const QByteArray bytes = *StudentMediaService::decryptImageNow(*name);
        if (category == u"school"_s) {
            QVERIFY(bytes.startsWith("\x89PNG"));
            QCOMPARE(QImage::fromData(bytes).pixelColor(10, 10).alpha(), 0); // transparency kept
        } else {
            // JPEG has no alpha channel, so a transparent logo must be laid on a background before
            // it is saved. The bound of 240 leaves room for compression losses.
            QVERIFY2(bytes.startsWith("\xFF\xD8\xFF"), qPrintable(category));
            QCOMPARE(QImage::fromData(bytes).pixelColor(10, 10).lightness() > 240, true); // on white
        }
    }
}

void TestMediaStore::scramblingRoundTrip()
{
    const QString path = writeFile(m_sources->filePath(u"p.png"_s), encode(quadrants(40, 40), "png"));
    const QString name = *StudentMediaService::processAndSaveImageNow(path, u"12345678-x"_s, u"profiles"_s);
    // Read straight from the disk, past the service, to see the bytes as they are stored.
    QFile raw(m_media->filePath(u"profiles/"_s + name));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray onDisk = raw.readAll();
    QVERIFY(!onDisk.startsWith("\xFF\xD8"));
    // Scrambling is its own inverse: one pass over the stored bytes gives the picture, and two
    // passes give the stored bytes again.
    QCOMPARE(StudentMediaService::scramble(onDisk), *StudentMediaService::decryptImageNow(name));
    QCOMPARE(StudentMediaService::scramble(StudentMediaService::scramble(onDisk)), onDisk);

    // The key byte lives in a setting; a file scrambled with another key does not read back as a picture.
    QSettings().setValue(u"media/scrambleKey"_s, 0x21);
    // The new key takes effect at once, with no call to reload it. Bytes still come back under the
    // wrong key, so a returned value alone does not prove a readable picture.
    QVERIFY(!StudentMediaService::decryptImageNow(name)->startsWith("\xFF\xD8"));
    QSettings().remove(u"media/scrambleKey"_s);
    // With the setting gone the default key applies again, the one the file was stored with.
    QVERIFY(StudentMediaService::decryptImage(name).result()->startsWith("\xFF\xD8\xFF"));
}

// The id is cut to eight characters first and cleaned second. "../../etc/passwd" becomes
// "../../et" and then "et"; in the other order more of the path would survive. An empty expected
// name means that the save must be refused.
void TestMediaStore::namesAndPrefixes_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("uuid") << u"3f2a9c1e-1111-4222-8333-444455556666"_s << u"3f2a9c1e_profiles.dat"_s;
    QTest::newRow("short id whole") << u"ab12c"_s << u"ab12c_profiles.dat"_s;
    QTest::newRow("separators stripped") << u"../../etc/passwd"_s << u"et_profiles.dat"_s; // cut to 8, then cleaned
    QTest::newRow("backslash and colon") << u"C:\\x\\y"_s << u"Cxy_profiles.dat"_s;
    QTest::newRow("nothing usable") << u"../.."_s << QString();
}

void TestMediaStore::namesAndPrefixes()
{
    QFETCH(QString, id);
    QFETCH(QString, expected);
    QCOMPARE(StudentMediaService::storedFileName(id, u"profiles"_s), expected);
    const QString path = writeFile(m_sources->filePath(u"p.png"_s), encode(quadrants(10, 10), "png"));
    // Has to come before the save. Qt Test also fails the test if the announced message does not
    // arrive, so this line checks that the refusal is logged.
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Media Service Error: "_s));
    const auto name = StudentMediaService::processAndSaveImageNow(path, id, u"profiles"_s);
    // A refused save returns an empty optional, which is compared here as an empty string.
    QCOMPARE(name.value_or(QString()), expected);
    if (!expected.isEmpty())
        QVERIFY(QFile::exists(m_media->filePath(u"profiles/"_s + expected)));
    // Nothing lands outside the category folder.
    const QStringList top = QDir(m_media->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY(top.isEmpty() || top == QStringList{u"profiles"_s});
    // At most the one stored picture, so no temporary file may be left beside it. A folder that
    // does not exist lists as empty.
    QVERIFY(QDir(m_media->filePath(u"profiles"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() <= 1);
}

void TestMediaStore::lookupOrderAndUnsafeNames()
{
    QDir base(m_media->path());
    // The same file name goes into two category folders, each copy holding its folder's name, so
    // the content read back tells which folder was searched first.
    for (const char *folder : {"staff_photos", "profiles"}) {
        base.mkpath(QLatin1String(folder));
        writeFile(base.filePath(QLatin1String(folder) + u"/3f2a9c1e_profiles.dat"_s),
                  StudentMediaService::scramble(QByteArray(folder)));
    }
    QCOMPARE(*StudentMediaService::decryptImageNow(u"3f2a9c1e_profiles.dat"_s), QByteArray("staff_photos"));
    // A full path kept by an old record is looked up by its last part.
    QCOMPARE(*StudentMediaService::decryptImageNow(u"C:\\Users\\Public\\KolvaneApp\\profiles\\3f2a9c1e_profiles.dat"_s),
             QByteArray("staff_photos"));

    // A file outside the category folders is never read.
    writeFile(base.filePath(u"secret.dat"_s), "secret");
    const QStringList refused{u"../secret.dat"_s, u"profiles/../../secret.dat"_s, u"..\\secret.dat"_s,
                              u".."_s, u""_s, u"/etc/../secret.dat"_s};
    for (const QString &name : refused) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^!!! MEDIA ERROR !!! File '"_s));
        QVERIFY2(!StudentMediaService::decryptImageNow(name), qPrintable(name));
    }
    // A harmless name that matches no file gets a different warning from the refused names above.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not found in any subfolder of: "_s));
    QVERIFY(!StudentMediaService::decryptImage(u"missing.dat"_s).result());
}

void TestMediaStore::notAPicture()
{
    const QString path = writeFile(m_sources->filePath(u"doc.pdf"_s), "%PDF-1.4 not a picture");
    // The source exists but does not decode as an image. The result is an empty optional, unlike
    // the TOO_LARGE value for an oversized file.
    QCOMPARE(StudentMediaService::processAndSaveImageNow(path, u"abcdef12"_s, u"documents"_s), std::nullopt);
    QVERIFY(!QFile::exists(m_media->filePath(u"documents/abcdef12_documents.dat"_s)));
    // A source that is missing altogether gives the same empty result and must log a warning too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Media Service Error: "_s));
    QCOMPARE(StudentMediaService::processAndSaveImageNow(m_sources->filePath(u"none.png"_s), u"abcdef12"_s, u"documents"_s),
             std::nullopt);
}

void TestMediaStore::baseFolder()
{
    // An empty path is ignored and the folder set by init() stays in force.
    StudentMediaService::setBaseFolder(QString());
    QCOMPARE(StudentMediaService::baseDataFolder(), m_media->path());
    // A plain string must match the whole message, unlike the patterns used elsewhere. The folder
    // is only set and read back, nothing is saved to it.
    QTest::ignoreMessage(QtInfoMsg, "Media Service active path: /srv/school-media");
    StudentMediaService::setBaseFolder(u"/srv/school-media"_s);
    QCOMPARE(StudentMediaService::baseDataFolder(), u"/srv/school-media"_s);
}

KOLVANE_TEST_MAIN(TestMediaStore)
#include "tst_media_store.moc"

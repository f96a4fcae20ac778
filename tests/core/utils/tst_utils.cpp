#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtConcurrent>

#include "common/TestMain.h"
#include "core/utils/AppLogger.h"
#include "core/utils/DeviceInfoUtil.h"
#include "core/utils/FileNames.h"

class UtilsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstLineCreatesFolderAndFile();
    void rotatesOnlyAboveOneMebibyte_data();
    void rotatesOnlyAboveOneMebibyte();
    void concurrentWritersKeepLinesWhole();
    void appVersionComesFromTheBuild();
    void fileNamePartsStayInTheirFolder_data();
    void fileNamePartsStayInTheirFolder();

private:
    QString currentFile() const { return m_folder + QStringLiteral("/debug_logs.txt"); }
    QString rotatedFile() const { return m_folder + QStringLiteral("/debug_logs_OLD.txt"); }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
};

void UtilsTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_folder = m_dir->filePath(QStringLiteral("docs/kolvane_logs"));
    AppLogger::setFolderOverride(m_folder);
}

void UtilsTest::cleanup()
{
    AppLogger::setFolderOverride({});
}

void UtilsTest::firstLineCreatesFolderAndFile()
{
    QVERIFY(!QFileInfo::exists(m_folder));
    AppLogger::log(QStringLiteral("LOGIN_ATTEMPT: email=a@b.np\nsecond line"));
    const QString text = QString::fromUtf8(read(currentFile()));
    static const QRegularExpression line(
        QStringLiteral(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] LOGIN_ATTEMPT: email=a@b.np\nsecond line\n$)"));
    QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
}

void UtilsTest::rotatesOnlyAboveOneMebibyte_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("rotates");
    QTest::newRow("exactly 1 MiB stays") << qint64(1'048'576) << false;
    QTest::newRow("one byte more rotates") << qint64(1'048'577) << true;
}

void UtilsTest::rotatesOnlyAboveOneMebibyte()
{
    QFETCH(qint64, size);
    QFETCH(bool, rotates);
    QVERIFY(QDir().mkpath(m_folder));
    const QByteArray old(size, 'x');
    write(currentFile(), old);
    write(rotatedFile(), QByteArrayLiteral("previous rotation"));

    AppLogger::log(QStringLiteral("next"));

    const QByteArray current = read(currentFile());
    QVERIFY(current.endsWith("] next\n"));
    if (rotates) {
        QCOMPARE(read(rotatedFile()), old);
        QVERIFY(current.startsWith('['));
    } else {
        QCOMPARE(read(rotatedFile()), QByteArrayLiteral("previous rotation"));
        QVERIFY(current.startsWith(old));
    }
}

void UtilsTest::concurrentWritersKeepLinesWhole()
{
    // Large lines force several rotations while four threads write.
    const QString payload(20'000, u'y');
    QList<QFuture<void>> writers;
    for (int t = 0; t < 4; ++t) {
        writers << QtConcurrent::run([t, payload] {
            for (int i = 0; i < 60; ++i)
                AppLogger::log(QStringLiteral("w%1 ").arg(t) + payload);
        });
    }
    for (auto &w : writers)
        w.waitForFinished();
    const QByteArray all = read(rotatedFile()) + read(currentFile());
    const QList<QByteArray> lines = all.split('\n');
    QCOMPARE(lines.last(), QByteArray());
    for (qsizetype i = 0; i < lines.size() - 1; ++i)
        QCOMPARE(lines[i].size(), qsizetype(22 + 3 + 20'000));
    QVERIFY(QFileInfo(currentFile()).size() <= AppLogger::kRotateAbove + 22 + 3 + 20'000 + 1);
}

void UtilsTest::appVersionComesFromTheBuild()
{
    QCOMPARE(DeviceInfoUtil::getAppVersion(), QStringLiteral(KOLVANE_VERSION));
    QVERIFY(QRegularExpression(QStringLiteral(R"(^\d+\.\d+\.\d+$)")).match(DeviceInfoUtil::getAppVersion()).hasMatch());
}

void UtilsTest::fileNamePartsStayInTheirFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << QStringLiteral("Ram Bahadur") << QStringLiteral("Ram Bahadur");
    QTest::newRow("slash") << QStringLiteral("a/b") << QStringLiteral("a_b");
    QTest::newRow("climbs") << QStringLiteral("../../etc") << QStringLiteral(".._.._etc");
    QTest::newRow("windows") << QStringLiteral("C:\\x*?\"<>|") << QStringLiteral("C__x______");
    QTest::newRow("control") << QStringLiteral("a\tb\nc") << QStringLiteral("a_b_c");
    QTest::newRow("devanagari") << QStringLiteral("राम") << QStringLiteral("राम");
}

void UtilsTest::fileNamePartsStayInTheirFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(FileNames::safePart(name), safe);
}

KOLVANE_TEST_MAIN(UtilsTest)
#include "tst_utils.moc"

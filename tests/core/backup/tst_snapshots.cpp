/*
 * Checks the automatic backup helper against real files in temporary folders: the path it returns,
 * the Base64 text it writes, two backups in one millisecond, and a folder that cannot be made.
 * Tests that compare file names pin Clock with fixClock() first, since the name holds the clock's
 * milliseconds.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "core/backup/UnifiedBackupHelper.h"
#include "core/utils/Clock.h"

using namespace Qt::StringLiterals;

class TestSnapshots : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, failed ones included, so a pinned time does
    // not reach the next.
    void cleanup() { Clock::setOverride({}); }
    void writesBase64UnderModuleFolder_data();
    void writesBase64UnderModuleFolder();
    void sameMillisecondReplaces();
    void unwritableFolderFailsQuietly();
};

static void fixClock(qint64 ms)
{
    Clock::setOverride([ms] { return Clock::TimePoint(std::chrono::milliseconds(ms)); });
}

void TestSnapshots::writesBase64UnderModuleFolder_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("csv");
    QTest::newRow("students, Devanagari")
        << u"students"_s << u"ID,First Name\r\n1,राम\r\n2,\"Shah, Sita\""_s;
    QTest::newRow("staff, empty text") << u"staff"_s << QString();
}

void TestSnapshots::writesBase64UnderModuleFolder()
{
    QFETCH(QString, module);
    QFETCH(QString, csv);
    QTemporaryDir media;
    fixClock(1765000000123);
    const QString path = UnifiedBackupHelper::createAutomaticBackup(module, csv, media.path());
    const QString expected = QDir::toNativeSeparators(
        media.filePath(u"backups/"_s + module + u"/pre_import_1765000000123.bak"_s));
    QCOMPARE(path, expected);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    // The file is one unbroken Base64 line of the UTF-8 text; an empty text gives an empty file,
    // yet still a path.
    QCOMPARE(content, csv.toUtf8().toBase64());
    QVERIFY(!content.contains('\n'));
    QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(content)), csv);
}

void TestSnapshots::sameMillisecondReplaces()
{
    QTemporaryDir media;
    fixClock(1000);
    const QString a = UnifiedBackupHelper::createAutomaticBackup(u"parents"_s, u"first"_s, media.path());
    const QString b = UnifiedBackupHelper::createAutomaticBackup(u"parents"_s, u"second"_s, media.path());
    QCOMPARE(a, b);
    // Two calls at 1000 leave one file holding "second"; a single millisecond more gives a second
    // file beside it.
    fixClock(1001);
    UnifiedBackupHelper::createAutomaticBackup(u"parents"_s, u"third"_s, media.path());
    const QDir dir(media.filePath(u"backups/parents"_s));
    QCOMPARE(dir.entryList(QDir::Files), (QStringList{u"pre_import_1000.bak"_s, u"pre_import_1001.bak"_s}));
    QFile f(b);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QByteArray::fromBase64(f.readAll()), QByteArray("second"));
}

void TestSnapshots::unwritableFolderFailsQuietly()
{
    QTemporaryDir media;
    // A file where the "backups" folder should be: no folder can be made there,
    // whoever runs the test (root ignores permission bits).
    QFile blocker(media.filePath(u"backups"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Has to stand before the call that warns. It covers one message, hence the repeat below, and
    // fails the test if no such warning comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Backup failed: "_s));
    QCOMPARE(UnifiedBackupHelper::createAutomaticBackup(u"staff"_s, u"a,b"_s, media.path()), QString());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Backup failed: "_s));
    // An empty media path ends the same way: a warning and an empty path.
    QCOMPARE(UnifiedBackupHelper::createAutomaticBackup(u"staff"_s, u"a,b"_s, QString()), QString());
}

KOLVANE_TEST_MAIN(TestSnapshots)
#include "tst_snapshots.moc"

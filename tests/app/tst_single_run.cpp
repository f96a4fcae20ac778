#include <QDirIterator>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/TestMain.h"
#include "core/utils/SingleRun.h"

using namespace Qt::StringLiterals;

namespace {

struct Started {
    int code = -1;
    QString output;
};

// The real program started with `home` as its HOME; the test's event loop
// runs meanwhile, so a guard held here answers it.
Started startProgram(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(SECOND_START));
    Started started;
    if (!program.waitForStarted())
        return started;
    // A guard against a hang only.
    if (!QTest::qWaitFor([&] { return program.state() == QProcess::NotRunning; }, 120'000)) {
        program.kill();
        program.waitForFinished();
    }
    started.output = QString::fromLocal8Bit(program.readAll());
    started.code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return started;
}

// The data folder a run on `home` keeps its database in: where its hand-over file is.
QString dataFolderUnder(const QString &home)
{
    QDirIterator it(home, {u"kolvane.show-window"_s}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? QFileInfo(it.next()).absolutePath() : QString();
}

} // namespace

// One running program per data folder: a second start on the folder brings
// the running window forward and ends; a start on another folder runs.
class SingleRunTest : public QObject {
    Q_OBJECT

private slots:
    void oneRunPerFolder()
    {
        QTemporaryDir dir;
        const QString one = dir.filePath(u"one"_s), two = dir.filePath(u"two"_s);
        {
            SingleRun first(one);
            QCOMPARE(first.claim(), SingleRun::Claim::First);
            QSignalSpy asked(&first, &SingleRun::showRequested);

            SingleRun second(one);
            QCOMPARE(second.claim(), SingleRun::Claim::HandedOver);
            QCOMPARE(asked.count(), 1);
            SingleRun third(one);
            QCOMPARE(third.claim(), SingleRun::Claim::HandedOver);
            QCOMPARE(asked.count(), 2);

            SingleRun elsewhere(two);
            QCOMPARE(elsewhere.claim(), SingleRun::Claim::First);
            QCOMPARE(asked.count(), 2);
        }
        // Once the first has ended the folder is free again.
        SingleRun again(one);
        QCOMPARE(again.claim(), SingleRun::Claim::First);
    }

    // A holder that does not answer (hung, or a build before the hand-over):
    // the start says the program is open rather than running beside it.
    void silentHolderMeansAlreadyOpen()
    {
        QTemporaryDir dir;
        QLockFile held(dir.filePath(u"kolvane.lock"_s));
        QVERIFY(held.tryLock(0));
        SingleRun second(dir.path());
        QCOMPARE(second.claim(std::chrono::milliseconds(100)), SingleRun::Claim::AlreadyOpen);
    }

    // The real program's start: turned away with code 0 before it makes a
    // window while this test holds its folder, the holder asked for its
    // window; on another folder it runs.
    void secondStartHandsOver()
    {
        QTemporaryDir homes;
        const QString home = homes.filePath(u"a"_s), other = homes.filePath(u"b"_s);
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(other));

        const Started alone = startProgram(home);
        QVERIFY2(alone.code == 0 && alone.output.contains(u"window made"_s), qPrintable(alone.output));
        const QString folder = dataFolderUnder(home);
        QVERIFY2(!folder.isEmpty(), qPrintable(alone.output));

        SingleRun running(folder);
        QCOMPARE(running.claim(), SingleRun::Claim::First);
        QSignalSpy asked(&running, &SingleRun::showRequested);
        const Started second = startProgram(home);
        QCOMPARE(second.code, 0);
        QVERIFY2(!second.output.contains(u"window made"_s), qPrintable(second.output));
        QVERIFY2(second.output.contains(u"already open"_s), qPrintable(second.output));
        QCOMPARE(asked.count(), 1);

        const Started beside = startProgram(other);
        QVERIFY2(beside.code == 0 && beside.output.contains(u"window made"_s), qPrintable(beside.output));
        QCOMPARE(asked.count(), 1);
    }
};

KOLVANE_TEST_MAIN(SingleRunTest)
#include "tst_single_run.moc"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtConcurrent>

#include "common/CloudStandin.h"
#include "common/TestMain.h"
#include "component/WorkingFile.h"
#include "core/sync/CloudSyncRemote.h"
#include "core/utils/AppError.h"
#include "core/utils/LongJobs.h"

using namespace Qt::StringLiterals;

// What the program does as it ends and as it starts again: long jobs end
// while what they use stands, and what an earlier run left behind goes.
class ProgramEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void staleWorkingFilesGoAtStart();
    void endingFailsTheCloudCallsALongJobWaitsOn();

private:
    QTemporaryDir m_temp;
};

void ProgramEndTest::initTestCase()
{
    QVERIFY(m_temp.isValid());
    // Working folders of this test only: other programs' stay out of reach.
    qputenv("TMPDIR", m_temp.path().toLocal8Bit());
    QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
}

void ProgramEndTest::staleWorkingFilesGoAtStart()
{
    const QDir temp(QDir::tempPath());
    const auto write = [](const QString &path, const QByteArray &bytes = "%PDF-1.4 half") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A run killed mid-document: its folder's lock names a process that is gone.
    QProcess gone;
    gone.start(u"true"_s);
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QVERIFY(temp.mkdir(u"kolvane-work-Dead01"_s));
    write(temp.filePath(u"kolvane-work-Dead01/document-abc123.pdf"_s));
    write(temp.filePath(u"kolvane-work-Dead01.lock"_s),
          QByteArray::number(deadPid) + "\nkolvane\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    // A run still drawing: its lock is held.
    QVERIFY(temp.mkdir(u"kolvane-work-Live01"_s));
    write(temp.filePath(u"kolvane-work-Live01/document-def456.pdf"_s));
    QLockFile live(temp.filePath(u"kolvane-work-Live01.lock"_s));
    QVERIFY(live.tryLock(0));
    // A working file of a run from before the folders, and a file that is not one.
    write(temp.filePath(u"kolvane-Ab12Cd.pdf"_s));
    write(temp.filePath(u"kolvane-notes.pdf"_s));
    // This run's own document, built and still held.
    const WorkingFilePtr mine = buildWorkingFile([](QIODevice &out) { out.write("%PDF-1.4 mine"); });

    removeStaleWorkingFiles();

    QVERIFY(!temp.exists(u"kolvane-work-Dead01"_s));
    QVERIFY(!temp.exists(u"kolvane-work-Dead01.lock"_s));
    QVERIFY(temp.exists(u"kolvane-work-Live01/document-def456.pdf"_s));
    QVERIFY(!temp.exists(u"kolvane-Ab12Cd.pdf"_s));
    QVERIFY(temp.exists(u"kolvane-notes.pdf"_s));
    QVERIFY(QFile::exists(mine->path));
}

// A sync's thread blocked on a cloud call that never answers: ending the
// program fails the call at once, and the wait for the long jobs serves the
// calls they make on the UI thread meanwhile (a plain wait would hang).
void ProgramEndTest::endingFailsTheCloudCallsALongJobWaitsOn()
{
    CloudStandin standin;
    QVERIFY2(standin.start(), qPrintable(standin.errorString()));
    QVERIFY(standin.injectFaults(u"hang"_s, 100));
    // Far beyond any test's run: only the ending can end the call.
    CloudClient cloud(standin.clientOptions(600'000), nullptr);
    CloudSyncRemote remote(&cloud);

    QFuture<QString> job = QtConcurrent::run(longJobThreads(), [&remote]() -> QString {
        try {
            remote.selectPage(u"students"_s, {}, {u"id"_s}, {});
            return u"answered"_s;
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    });
    cloud.endRequests();
    endLongJobs();

    QVERIFY(job.isFinished());
    QCOMPARE(job.result(), u"The program is closing."_s);
    QVERIFY(longJobsEnding());
}

KOLVANE_TEST_MAIN(ProgramEndTest)
#include "tst_program_end.moc"

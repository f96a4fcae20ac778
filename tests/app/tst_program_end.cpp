#include <atomic>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include "common/CloudStandin.h"
#include "common/TestMain.h"
#include "component/WorkingFile.h"
#include "core/export/TableExportWriter.h"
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
    void closedMidWorkEndsByItself();
    void staleWorkingFilesGoAtStart();
    // The program's end is one-way: these end it last.
    void stoppedDocumentLeavesNothing();
    void endWaitsForAJobAnAnswerStarts();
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

// The real program, signed in on an office of 3,000 students, its window
// closed while the expense log's PDF is drawn, a sync waits on a cloud that
// never answers and a backup runs: it ends by itself, with code 0 and nothing
// half-written left behind.
void ProgramEndTest::closedMidWorkEndsByItself()
{
    CloudStandin standin;
    QVERIFY2(standin.start(), qPrintable(standin.errorString()));
    // Signing in goes through; every read and write of the sync hangs.
    QVERIFY(standin.injectFaults(u"hang"_s, 1'000'000, u"/rest/v1/"_s));

    QTemporaryDir run;
    QVERIFY(run.isValid());
    const QDir root(run.path());
    QVERIFY(root.mkdir(u"home"_s) && root.mkdir(u"tmp"_s));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, root.filePath(u"home"_s));
    env.insert(u"TMPDIR"_s, root.filePath(u"tmp"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    // No keychain of the machine is reached.
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);

    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(CLOSED_MID_WORK),
                  {standin.url(), standin.anonKey(), CloudStandin::seedEmail(), CloudStandin::seedPassword(),
                   CloudStandin::seedUserId(), u"3000"_s});
    QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    // A guard against a hang only: a clean end comes long before.
    const bool ended = program.waitForFinished(120'000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(program.readAll());
    QVERIFY2(ended, qPrintable(output));
    QVERIFY2(output.contains(u"closing: sync=1 backup=1 document=1"_s), qPrintable(output));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QStringList left;
    QDirIterator it(run.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.fileName().startsWith(u"kolvane-work"_s) || file.suffix() == u"pdf"_s)
            left << file.filePath();
    }
    QCOMPARE(left, QStringList());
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

namespace {
QStringList workingDocuments()
{
    QStringList found;
    const QDir temp(QDir::tempPath());
    for (const QString &folder : temp.entryList({u"kolvane-work-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString &name : QDir(temp.filePath(folder)).entryList(QDir::Files))
            found << temp.filePath(folder + u"/"_s + name);
    return found;
}
} // namespace

// A long list's PDF held in its reader as the program ends: it stops at the
// next row, its working file goes, and nothing reaches the place it was to
// be saved.
void ProgramEndTest::stoppedDocumentLeavesNothing()
{
    const QString target = QDir(QDir::tempPath()).filePath(u"Student_Report.pdf"_s);
    const QStringList before = workingDocuments();
    QSemaphore held;
    QSemaphore gate;
    std::atomic<int> readAfterGate = 0;
    bool gateShut = true;
    const PdfTableRows rows = [&](const PdfTableRowSink &sink) {
        for (int i = 0; i < 5000; ++i) {
            if (i == 3 && gateShut) {
                gateShut = false;
                held.release();
                gate.acquire();
            }
            if (!gateShut)
                ++readAfterGate;
            sink({QString::number(i + 1), u"Student %1"_s.arg(i + 1), u"Class 5"_s});
        }
    };
    QFuture<void> job = QtConcurrent::run(longJobThreads(), [&rows, target] {
        const WorkingFilePtr working = buildWorkingFile([&rows](QIODevice &out) {
            TableExportWriter::writeTablePdf(out, u"Student_Report"_s, {u"S.N."_s, u"Name"_s, u"Class"_s}, rows);
        });
        saveWorkingFile(*working, target);
    });
    // A failed check must not leave the job held for the pool's last wait.
    auto release = qScopeGuard([&gate] { gate.release(); });
    // Far beyond any run: only a fault leaves the reader unreached.
    QVERIFY(held.tryAcquire(1, 120'000));
    release.dismiss();

    // Opened from inside the end's wait, once the jobs were told to stop.
    QTimer::singleShot(0, [&gate] { gate.release(); });
    endLongJobs();

    QVERIFY(job.isFinished());
    QString error;
    try {
        job.waitForFinished();
    } catch (...) {
        error = errorText(std::current_exception());
    }
    QCOMPARE(error, u"The program is closing."_s);
    QCOMPARE(readAfterGate.load(), 1);
    QStringList left = workingDocuments();
    for (const QString &path : before)
        left.removeAll(path);
    QCOMPARE(left, QStringList());
    QVERIFY(!QFile::exists(target));
}

// A job's answer, handled on the window's thread during the end's wait,
// starts one more job (as a backup's read starts its archive): the end waits
// for that one too, or it would run on while what it uses goes.
void ProgramEndTest::endWaitsForAJobAnAnswerStarts()
{
    QObject window;
    std::atomic<bool> secondEnded = false;
    static_cast<void>(QtConcurrent::run(longJobThreads(), [&window, &secondEnded] {
        QMetaObject::invokeMethod(&window, [&secondEnded] {
            static_cast<void>(QtConcurrent::run(longJobThreads(), [&secondEnded] {
                // Long enough to outlive a wait that missed it.
                QThread::msleep(200);
                secondEnded = true;
            }));
        }, Qt::QueuedConnection);
    }));
    endLongJobs();
    QVERIFY(secondEnded);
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

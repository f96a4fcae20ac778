/*
 * Decides which of several starts on one data folder keeps running, by a lock file and a request
 * file beside it. The holder empties the request file and then watches it; a later start appends a
 * line and waits in a local event loop until the file is empty again. Size alone carries the
 * meaning: a filled file is a request, an emptied one the answer.
 */
#include "core/utils/SingleRun.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QTimer>

namespace {
const QString kLockName = QStringLiteral("kolvane.lock");
// A later start appends a line; the holder shows its window and empties it.
const QString kRequestName = QStringLiteral("kolvane.show-window");

qint64 sizeOf(const QString &path)
{
    // Gives 0 for a missing file too, so the size alone does not show that the file is there.
    return QFileInfo(path).size();
}
} // namespace

SingleRun::SingleRun(QString folder, QObject *parent) : QObject(parent), m_folder(std::move(folder)) {}

SingleRun::~SingleRun() = default;

SingleRun::Claim SingleRun::claim(std::chrono::milliseconds wait)
{
    const QDir folder(m_folder);
    const QString request = folder.filePath(kRequestName);
    if (!QDir().mkpath(m_folder))
        return Claim::First;
    m_lock = std::make_unique<QLockFile>(folder.filePath(kLockName));
    // Never stale by age: only a lock whose process is gone is taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        // Emptied before the watch begins, so a request left by an earlier run does not fire the
        // watcher.
        QFile file(request);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.close();
            m_watcher = new QFileSystemWatcher({request}, this);
            connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &SingleRun::answerRequest);
        }
        return Claim::First;
    }
    const QLockFile::LockError why = m_lock->error();
    m_lock.reset();
    if (why != QLockFile::LockFailedError)
        return Claim::First;

    // Watched before asking, so the holder's answer cannot come first.
    QFileSystemWatcher answer({request});
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    bool asked = false;
    // This start's own append can fire the watcher as well; the file is not empty then, so the
    // loop goes on.
    const auto answered = [&] {
        if (asked && QFileInfo::exists(request) && sizeOf(request) == 0)
            loop.exit(1);
    };
    connect(&answer, &QFileSystemWatcher::fileChanged, &loop, answered);
    connect(&timeout, &QTimer::timeout, &loop, [&loop] { loop.exit(0); });
    QFile file(request);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write("show\n") != 5 || !file.flush())
        return Claim::AlreadyOpen;
    file.close();
    asked = true;
    if (sizeOf(request) == 0)
        return Claim::HandedOver;
    timeout.start(wait);
    return loop.exec() == 1 ? Claim::HandedOver : Claim::AlreadyOpen;
}

void SingleRun::answerRequest()
{
    const QString request = QDir(m_folder).filePath(kRequestName);
    // A file replaced rather than written drops out of the watch.
    if (!m_watcher->files().contains(request) && QFileInfo::exists(request))
        m_watcher->addPath(request);
    if (sizeOf(request) == 0)
        return;
    // Emptying is the answer and comes before the signal, so slow slots do not keep the other
    // start waiting. It can fire the watcher again; the size check above ends that round.
    QFile file(request);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.close();
    emit showRequested();
}

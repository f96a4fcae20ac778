#include "component/WorkingFile.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "core/utils/AppError.h"
#include "core/utils/LongJobs.h"
#include "core/utils/WholeFile.h"

using namespace Qt::StringLiterals;

namespace {

const QString kFolderPrefix = u"kolvane-work-"_s;

// Held while a run makes its folder and while a start clears old ones, so a
// folder is never taken for stale between its making and its locking.
std::unique_ptr<QLockFile> holdFoldersLock()
{
    auto lock = std::make_unique<QLockFile>(QDir::tempPath() + u"/kolvane-work.lock"_s);
    lock->setStaleLockTime(0);
    if (!lock->tryLock(10'000))
        throw AppError(u"The working folders are held by another program: %1"_s.arg(lock->fileName()));
    return lock;
}

// This run's folder, locked until the run ends; removed then with what it holds.
class RunFolder {
public:
    RunFolder()
    {
        const auto held = holdFoldersLock();
        QTemporaryDir dir(QDir::tempPath() + u"/"_s + kFolderPrefix + u"XXXXXX"_s);
        if (!dir.isValid())
            throw AppError(u"Could not make a working folder for documents: %1"_s.arg(dir.errorString()));
        dir.setAutoRemove(false);
        m_path = dir.path();
        m_lock = std::make_unique<QLockFile>(m_path + u".lock"_s);
        m_lock->setStaleLockTime(0);
        if (!m_lock->tryLock(0))
            throw AppError(u"Could not lock the working folder %1."_s.arg(m_path));
    }
    ~RunFolder()
    {
        QDir(m_path).removeRecursively();
        m_lock->unlock();
    }
    const QString &path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

const QString &runFolder()
{
    static QMutex mutex;
    static std::unique_ptr<RunFolder> folder;
    QMutexLocker lock(&mutex);
    if (!folder)
        folder = std::make_unique<RunFolder>();
    return folder->path();
}

} // namespace

WorkingFile::~WorkingFile()
{
    if (!path.isEmpty())
        static_cast<void>(QtConcurrent::run(longJobThreads(), [path = path] { QFile::remove(path); }));
}

WorkingFilePtr buildWorkingFile(const std::function<void(QIODevice &out)> &write)
{
    QTemporaryFile file(runFolder() + u"/document-XXXXXX.pdf"_s);
    file.setAutoRemove(false);
    if (!file.open())
        throw AppError(u"Could not make a working file for the document: %1"_s.arg(file.errorString()));
    // A document stopped or failed half-way goes now, before its job ends:
    // the program's end waits for the job, not for a later removal.
    try {
        write(file);
        WholeFile::checkWritten(file, file.fileName());
    } catch (...) {
        file.remove();
        throw;
    }
    auto working = std::make_shared<WorkingFile>();
    working->path = file.fileName();
    return working;
}

void saveWorkingFile(const WorkingFile &working, const QString &path)
{
    QFile source(working.path);
    if (!source.open(QIODevice::ReadOnly))
        throw AppError(u"Could not read the document back: %1"_s.arg(source.errorString()));
    WholeFile::save(path, [&](QIODevice &target) {
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty())
                throw AppError(u"Could not read the document back: %1"_s.arg(source.errorString()));
            if (target.write(chunk) != chunk.size())
                throw AppError(u"Could not save %1: %2"_s.arg(QDir::toNativeSeparators(path), target.errorString()));
        }
    });
}

void removeStaleWorkingFiles()
{
    const auto held = holdFoldersLock();
    const QDir temp(QDir::tempPath());
    static const QRegularExpression folderName(u"^kolvane-work-[A-Za-z0-9]{6}$"_s);
    for (const QString &name : temp.entryList({kFolderPrefix + u"*"_s}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!folderName.match(name).hasMatch())
            continue;
        const QString path = temp.filePath(name);
        QLockFile owner(path + u".lock"_s);
        owner.setStaleLockTime(0);
        // Taken only when no live run holds it: a dead run's lock counts as stale.
        if (!owner.tryLock(0))
            continue;
        QDir(path).removeRecursively();
        owner.unlock();
    }
    // Working files of runs from before the folders, straight in the temporary folder.
    static const QRegularExpression looseName(u"^kolvane-[A-Za-z0-9]{6}\\.pdf$"_s);
    for (const QString &name : temp.entryList({u"kolvane-*.pdf"_s}, QDir::Files)) {
        if (looseName.match(name).hasMatch())
            QFile::remove(temp.filePath(name));
    }
}

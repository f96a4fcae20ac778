#include "component/WorkingFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "core/utils/AppError.h"
#include "core/utils/LongJobs.h"

using namespace Qt::StringLiterals;

WorkingFile::~WorkingFile()
{
    if (!path.isEmpty())
        static_cast<void>(QtConcurrent::run(longJobThreads(), [path = path] { QFile::remove(path); }));
}

WorkingFilePtr buildWorkingFile(const std::function<void(QIODevice &out)> &write)
{
    QTemporaryFile file(QDir::tempPath() + u"/kolvane-XXXXXX.pdf"_s);
    file.setAutoRemove(false);
    if (!file.open())
        throw AppError(u"Could not make a working file for the document: %1"_s.arg(file.errorString()));
    auto working = std::make_shared<WorkingFile>();
    working->path = file.fileName();
    write(file);
    if (!file.flush())
        throw AppError(u"Could not write the document: %1"_s.arg(file.errorString()));
    return working;
}

void saveWorkingFile(const WorkingFile &working, const QString &path)
{
    QFile source(working.path);
    QSaveFile target(path);
    if (!source.open(QIODevice::ReadOnly))
        throw AppError(u"Could not read the document back: %1"_s.arg(source.errorString()));
    if (!target.open(QIODevice::WriteOnly))
        throw AppError(u"Could not save %1: %2"_s.arg(path, target.errorString()));
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            throw AppError(u"Could not save %1: %2"_s.arg(path, target.errorString()));
    }
    if (!target.commit())
        throw AppError(u"Could not save %1: %2"_s.arg(path, target.errorString()));
}

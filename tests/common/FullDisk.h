#pragma once

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// A full file system: a 64 KB tmpfs mounted on a private folder and filled
// to its last byte, so a file made there opens but its bytes are refused,
// as on a full disk (where a small file's bytes are refused only when the
// write buffer is flushed). Mounting needs root, as the suite has on CI;
// where it is refused, why() says so and the test skips.
class FullDisk {
public:
    FullDisk()
    {
        if (!m_dir.isValid()) {
            m_why = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray where = QFile::encodeName(m_dir.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
            m_why = QStringLiteral("a tmpfs cannot be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        m_mounted = true;
        QFile filler(path(kFiller));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            m_why = filler.errorString();
            return;
        }
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        while (filler.write("x", 1) == 1) {
        }
        filler.close();
        QFile probe(path(QStringLiteral("probe")));
        const bool refused = probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && probe.write("x", 1) != 1;
        probe.close();
        probe.remove();
        if (!refused)
            m_why = QStringLiteral("the tmpfs did not fill");
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isReady() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    // What is on it besides the filler, hidden files too.
    QStringList entries() const
    {
        QStringList out = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        out.removeAll(kFiller);
        return out;
    }

private:
    static inline const QString kFiller = QStringLiteral("filler");
    QTemporaryDir m_dir;
    QString m_why;
    bool m_mounted = false;
};

#pragma once

// Reads a PDF back the way a person would, through poppler's command-line
// tools (poppler-utils, installed by the set-up script).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace PdfText {

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QString run(const QString &program, const QStringList &args, bool *ok = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool done = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Text of a PDF file; `page` 0 means every page. With `layout`, columns keep
// their places on the line.
inline QString fileText(const QString &path, int page = 0, bool layout = true)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << path << QStringLiteral("-");
    return run(QStringLiteral("pdftotext"), args);
}

inline int filePages(const QString &path)
{
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    return QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
}

// KOLVANE_KEEP_EXPORTS names a folder that keeps a copy for a look by eye.
inline void keep(const QString &path, const QString &name)
{
    if (qEnvironmentVariableIsSet("KOLVANE_KEEP_EXPORTS")) {
        const QString target = qEnvironmentVariable("KOLVANE_KEEP_EXPORTS") + QLatin1Char('/') + name;
        QFile::remove(target);
        QFile::copy(path, target);
    }
}

// The same for PDF bytes, through a temporary file.
class Bytes {
public:
    explicit Bytes(const QByteArray &pdf)
    {
        m_file.setFileTemplate(QStringLiteral("kolvane-pdf-XXXXXX.pdf"));
        if (m_file.open()) {
            m_file.write(pdf);
            m_file.flush();
        }
    }
    QString path() const { return m_file.fileName(); }
    QString text(int page = 0, bool layout = true) const { return fileText(path(), page, layout); }
    int pages() const { return filePages(path()); }

private:
    QTemporaryFile m_file;
};

} // namespace PdfText

/*
 * Puts a record and a one-shot prepared answer in front of Qt's file dialogs. A getter first
 * records its request, then returns the prepared answer if one waits, and otherwise opens the real
 * dialog. The state is shared by the whole program, so an unused answer waits for the next
 * matching call until resetRecord() drops it.
 */
#include "component/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace {
// An unset optional means nothing is prepared, while one holding an empty string is a prepared
// cancel. Open and save dialogs share this slot.
std::optional<QString> g_nextFile;
std::optional<QString> g_nextDir;
QString g_lastSuggested;
QString g_lastFilter;
int g_count = 0;

void record(const QString &suggested, const QString &filter)
{
    g_lastSuggested = suggested;
    g_lastFilter = filter;
    ++g_count;
}

std::optional<QString> take(std::optional<QString> &slot)
{
    std::optional<QString> value = std::move(slot);
    // A moved-from optional still holds a value; without the reset the following dialog would be
    // answered too.
    slot.reset();
    return value;
}
} // namespace

QString FileDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                                     const QString &filter)
{
    record(directory, filter);
    if (auto answer = take(g_nextFile))
        return *answer;
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QString FileDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &suggestedName,
                                     const QString &filter)
{
    record(suggestedName, filter);
    if (auto answer = take(g_nextFile))
        return *answer;
    QString start = suggestedName;
    // A bare "list.pdf" starts in the documents folder, an absolute path stays as given; the
    // record keeps the name as passed.
    if (QDir::isRelativePath(start)) {
        const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        start = QDir(docs).filePath(suggestedName);
    }
    return QFileDialog::getSaveFileName(parent, caption, start, filter);
}

QString FileDialogs::getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    record(directory, {});
    if (auto answer = take(g_nextDir))
        return *answer;
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

void FileDialogs::setNextFileName(const QString &path) { g_nextFile = path; }
void FileDialogs::setNextDirectory(const QString &path) { g_nextDir = path; }
QString FileDialogs::lastSuggestedName() { return g_lastSuggested; }
QString FileDialogs::lastFilter() { return g_lastFilter; }
int FileDialogs::shownCount() { return g_count; }

void FileDialogs::resetRecord()
{
    g_lastSuggested.clear();
    g_lastFilter.clear();
    g_count = 0;
    g_nextFile.reset();
    g_nextDir.reset();
}

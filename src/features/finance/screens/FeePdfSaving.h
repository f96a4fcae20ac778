#pragma once

#include <exception>
#include <functional>

#include <QByteArray>
#include <QString>

class QDialog;
class QIODevice;
class QWidget;

// The road the finance documents take to the user: a busy dialog that
// cannot be dismissed while one is built, then the save dialog, the file
// written whole (a failed write leaves no half file) and opened. UI thread
// only, but for a Build, which runs on a pool thread.
namespace FeePdfSaving {

// An application-modal "please wait" over `parent`, already shown; the caller
// closes and deletes it.
QDialog *openBusy(QWidget *parent, const QString &text, const QString &detail = {});

enum class Outcome { Cancelled, Opened, SavedNotOpened };

// Asks where to save (title, suggested name, "pdf" only), writes the bytes and
// opens the file. Throws AppError when the file cannot be written. `savedPath`
// receives the chosen path.
Outcome saveAndOpen(QWidget *parent, const QByteArray &bytes, const QString &title, const QString &suggestedName,
                    QString *savedPath = nullptr);

// Writes a document into `out` on a pool thread, telling the busy dialog how
// far it has come through `progress` (any thread); throws AppError.
using Progress = std::function<void(const QString &step)>;
using Build = std::function<void(QIODevice &out, const Progress &progress)>;

struct Export {
    QString busyText;
    QString saveTitle;
    // Asked once the document is built.
    std::function<QString()> suggestedName;
    // The console's name for it: "the receipt", "the statement".
    QString what;
    // A page's own busy dialog, opened; none: openBusy's. Its QLabel named
    // "busyDetail", if any, shows the progress.
    std::function<QDialog *(QWidget *parent)> busyDialog = {};
};

// The road of a document that grows with the school's rows: built on a pool
// thread straight into a working file (the busy dialog showing its progress),
// then the save dialog, the file moved to the chosen place off the UI thread
// (a failed write leaves no half file) and opened. A failure is said in the
// page's message bar, naming the file and the reason, and on the console; a
// saved file that would not open gets its console line; `finished` runs at
// the end either way, with the failure (null when the file was saved or the
// save cancelled). All on the UI thread, and only while `parent`
// lives. Nothing that grows with the document runs on the UI thread or is
// held in memory.
void buildSaveAndOpen(QWidget *parent, const Export &what, Build build,
                      std::function<void(const std::exception_ptr &error)> finished);

} // namespace FeePdfSaving

#pragma once

#include <QByteArray>
#include <QString>

class QDialog;
class QWidget;

// The road every fee document takes from bytes to the user: a busy dialog
// that cannot be dismissed while it is built, then the save dialog, the file
// written whole (a failed write leaves no half file) and opened.
// UI thread only.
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

} // namespace FeePdfSaving

#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// The last steps every document export shares. UI thread only.
namespace DocumentSaving {

// "<base>_<local time in `stamp` form>.pdf".
QString stampedName(const QString &base, const QString &stamp);

// Asks where to save (only "pdf" offered, `suggested` proposed), appends
// ".pdf" when the chosen path lacks it, writes the bytes over any file there
// and opens the file with its default program. Returns the path written, or
// empty when the dialog was cancelled; throws AppError naming the file and
// the reason when it cannot be written.
QString saveAndOpen(QWidget *screen, const QString &title, const QString &suggested, const QByteArray &pdf);

} // namespace DocumentSaving

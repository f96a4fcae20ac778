#pragma once

#include <QString>
#include <QVariantMap>

class QDialog;
class QHBoxLayout;

// Small shared pieces of the fleet and stop pages. UI thread only.
namespace TransportStyle {

// The row's value as text, or `fallback` when the value is missing (an empty
// text stays empty).
QString orDefault(const QVariantMap &row, const QString &key, const QString &fallback);
// A dialog's bold title with a close button that rejects the dialog.
QHBoxLayout *dialogTitle(QDialog *dialog, const QString &title);

} // namespace TransportStyle

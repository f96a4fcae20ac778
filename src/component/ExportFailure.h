#pragma once

#include <QString>

class QWidget;

// A document that was not made or not saved says so where the clerk looks:
// the message bar of the page it was asked from (the reason names the file),
// and the console; it stays until the clerk closes it. A save that fails in
// silence, or a message gone before it is read, leaves the clerk believing
// the file exists. UI thread only.
void reportExportFailure(QWidget *page, const QString &error);

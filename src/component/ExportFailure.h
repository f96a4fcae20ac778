#pragma once

#include <QString>

class QWidget;

// A document that was not made or not saved says so where the clerk looks:
// the message bar of the page it was asked from (the reason names the file),
// and the console. A save that fails in silence leaves the clerk believing
// the file exists. UI thread only.
void reportExportFailure(QWidget *page, const QString &error);

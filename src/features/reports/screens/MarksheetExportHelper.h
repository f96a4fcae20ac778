#pragma once

#include <QColor>
#include <QFuture>
#include <QList>
#include <QString>
#include <QVariantMap>

class DatabaseHelper;
class QWidget;

// Produces marksheet files: one student's, or one document with a page per
// result row; offers the save dialog, writes the file, opens it and reports
// on the screen's message bar. Each row is printed under its own exam. The
// returned future finishes when the export is over, whatever its outcome.
// UI thread only.
class MarksheetExportHelper {
public:
    static QFuture<void> generateSingle(QWidget *screen, const QString &displayFormat, const QVariantMap &result,
                                        const QString &templateId, DatabaseHelper &db);
    static QFuture<void> generateBulk(const QColor &accent, QWidget *screen, const QString &displayFormat,
                                      const QList<QVariantMap> &results, const QString &templateId,
                                      DatabaseHelper &db);
    // "<base>_yyyyMMdd_HHmm.pdf" through the save dialog; false when it was
    // not written (cancelled or failed; a failure is shown).
    static bool saveAndOpenFile(QWidget *screen, const QString &baseName, const QByteArray &pdf);
};

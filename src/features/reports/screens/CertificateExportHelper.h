#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QVariantMap>

class DatabaseHelper;
class QWidget;

// Produces character and transfer certificates: one student's, or one
// document with a page per record (records carrying `selected_conduct` and
// `selected_reason`); offers the save dialog, writes and opens the file.
// Failures show on the screen's message bar. The returned future finishes
// when the production is over, whatever its outcome. UI thread only.
class CertificateExportHelper {
public:
    static QFuture<void> generate(QWidget *screen, const QString &docType, const QVariantMap &student,
                                  const QString &conduct, const QString &reason, const QString &templateId,
                                  DatabaseHelper &db);
    static QFuture<void> generateBulk(QWidget *screen, const QString &docType, const QList<QVariantMap> &students,
                                      const QString &templateId, DatabaseHelper &db);
};

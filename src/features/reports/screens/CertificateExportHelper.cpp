/*
 * Turns certificate records into one PDF and offers it for saving, with a busy dialog shown
 * meanwhile. The two public methods prepare the records, the file name and the wording, and
 * produce does the rest in three stages: the school row is read on the database worker, the pages
 * are made on a long-job thread, and saving happens back on the UI thread. Errors end in the log
 * or on the screen, and the returned future finishes without an exception either way, so callers
 * cannot tell success from failure by it.
 */
#include "features/reports/screens/CertificateExportHelper.h"

#include <QPointer>
#include <QPromise>
#include <QtConcurrent>
#include <QtDebug>

#include "component/ExportFailure.h"
#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "core/utils/LongJobs.h"
#include "core/utils/Clock.h"
#include "features/reports/screens/DocumentBusyDialog.h"
#include "features/reports/screens/DocumentSaving.h"
#include "features/reports/templates/TemplateManager.h"
#include "features/reports/utils/DocumentSources.h"

using namespace Qt::StringLiterals;

namespace {
const QString kNoSchool = u"School info missing"_s;

// The wording in which a single and a bulk run differ. errorPrefix goes to the log with the
// error's text, while failure is the short message the user sees.
struct Run {
    QString busyText;
    QString saveTitle;
    QString suggested;
    QString errorPrefix;
    QString failure;
};

QFuture<void> produce(QWidget *screen, const QString &docType, const QList<QVariantMap> &records,
                      const QString &templateId, DatabaseHelper &db, const Run &run)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // The screen can be closed while the work runs, and the busy dialog deletes itself on closing,
    // so both are held by pointers that turn null.
    QPointer<QWidget> guard(screen);
    QPointer<DocumentBusyDialog> busy = new DocumentBusyDialog(screen, run.busyText);
    busy->setAttribute(Qt::WA_DeleteOnClose);
    busy->show();
    auto fail = [guard, busy, run, promise](const QString &text) {
        if (busy)
            busy->close();
        qWarning().noquote() << run.errorPrefix + text;
        if (guard)
            MessageBar::forWidget(guard)->showError(run.failure, 4000);
        promise->finish();
    };
    // The rendering is chained to longJobThreads() so that it holds up neither the database worker
    // nor the UI. An exception in either stage skips what follows and reaches the error handler of
    // await. The records are captured by value because the caller's list may be gone by then.
    QFuture<QByteArray> pdf =
        onUi(db.run([](SqlConnection &c) { return DocumentSources::readSchool(c, kNoSchool); }))
            .then(longJobThreads(), [docType, records, templateId](const QVariantMap &school) {
                QList<QVariantMap> dated;
                dated.reserve(records.size());
                for (const QVariantMap &record : records)
                    dated << DocumentSources::withCertificateDates(record);
                return TemplateManager::getCertificates(docType, DocumentSources::withLogo(school), dated, templateId);
            });
    // No context object is passed; the handlers check guard themselves and finish the promise even
    // when the screen is gone.
    await(
        pdf,
        [guard, busy, run, promise, fail](const QByteArray &bytes) {
            if (!guard) {
                promise->finish();
                return;
            }
            if (busy)
                busy->close();
            // An exception leaving this handler would skip finish() below and keep the caller
            // waiting, so it is reported here instead.
            try {
                DocumentSaving::saveAndOpen(guard, run.saveTitle, run.suggested, bytes);
            } catch (const std::exception &) {
                reportExportFailure(guard, errorText(std::current_exception()));
            }
            promise->finish();
        },
        [fail](const std::exception_ptr &error) { fail(errorText(error)); });
    return promise->future();
}
} // namespace

QFuture<void> CertificateExportHelper::generate(QWidget *screen, const QString &docType, const QVariantMap &student,
                                                const QString &conduct, const QString &reason,
                                                const QString &templateId, DatabaseHelper &db)
{
    // Works on a copy and adds the two keys that bulk records already carry, so both ways meet in
    // produce with the same shape of record.
    QVariantMap record = student;
    record.insert(u"selected_conduct"_s, conduct);
    record.insert(u"selected_reason"_s, reason);
    const QString name = record.value(u"name"_s).toString();
    const QString suggested = docType + u'_' + DocumentSources::fileNamePart(name) + u'_'
        + Clock::nowDateTime().toLocalTime().toString(u"yyyyMMdd"_s) + u".pdf"_s;
    return produce(screen, docType, {record}, templateId, db,
                   Run{u"Preparing Certificate..."_s, u"Save Certificate"_s, suggested, u"Certificate Error: "_s,
                       u"Failed to generate certificate"_s});
}

QFuture<void> CertificateExportHelper::generateBulk(QWidget *screen, const QString &docType,
                                                    const QList<QVariantMap> &students, const QString &templateId,
                                                    DatabaseHelper &db)
{
    // The stamp goes down to the minute, so bulk files made at different times of a day get
    // different names.
    const QString suggested = DocumentSaving::stampedName(u"Bulk_"_s + docType, u"yyyyMMdd_HHmm"_s);
    return produce(screen, docType, students, templateId, db,
                   Run{u"Generating "_s + QString::number(students.size()) + u" Certificates..."_s,
                       u"Save All Certificates"_s, suggested, u"Bulk Export Error: "_s,
                       u"Failed to generate bulk certificates"_s});
}

/*
 * Turns result rows into a marksheet PDF and hands it to the user. Both exports share one path:
 * build() reads the data on the database worker and draws the bytes on a pool thread, then the UI
 * callback passes them to saveAndOpenFile(). A failure is reported on the screen's message bar and
 * the returned future still finishes normally, so a caller learns that the export is over but not
 * how it went. The screen may be destroyed during the work, so the callbacks reach it through a
 * QPointer.
 */
#include "features/reports/screens/MarksheetExportHelper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent>
#include <QtDebug>

#include "component/ExportFailure.h"
#include "component/MessageBar.h"
#include "core/database/DatabaseHelper.h"
#include "core/utils/Await.h"
#include "core/utils/LongJobs.h"
#include "features/reports/screens/DocumentBusyDialog.h"
#include "features/reports/screens/DocumentSaving.h"
#include "features/reports/utils/DocumentSources.h"

using namespace Qt::StringLiterals;

namespace {
const QString kNoSchool = u"School info not found"_s;

MessageBar *barOf(QWidget *screen) { return screen ? MessageBar::forWidget(screen) : nullptr; }

// The document's bytes, drawn on the thread pool once the worker has read
// what it needs.
QFuture<QByteArray> build(DatabaseHelper &db, const QList<QVariantMap> &results, bool libraryCredit,
                          std::function<QByteArray(const DocumentSources::Marksheets &)> draw)
{
    // The captures are copies, so the caller's list may change while the read waits. If the read
    // throws, QFuture skips the drawing step and carries the exception to the error handler that
    // await() was given.
    return onUi(db.run([results, libraryCredit](SqlConnection &c) {
               return DocumentSources::readMarksheets(c, results, libraryCredit, kNoSchool);
           }))
        .then(longJobThreads(), [draw = std::move(draw)](DocumentSources::Marksheets sheets) {
            sheets.school = DocumentSources::withLogo(sheets.school);
            return draw(sheets);
        });
}
} // namespace

bool MarksheetExportHelper::saveAndOpenFile(QWidget *screen, const QString &baseName, const QByteArray &pdf)
{
    const QString name = DocumentSaving::stampedName(baseName, u"yyyyMMdd_HHmm"_s);
    try {
        // An empty path is a cancelled dialog: nothing is shown. A failed write arrives as an
        // exception instead and is reported below.
        if (DocumentSaving::saveAndOpen(screen, u"Save Marksheet PDF"_s, name, pdf).isEmpty())
            return false;
    } catch (const std::exception &) {
        reportExportFailure(screen, errorText(std::current_exception()));
        return false;
    }
    if (MessageBar *bar = barOf(screen))
        bar->showSuccess(u"Exported: "_s + name);
    return true;
}

QFuture<void> MarksheetExportHelper::generateSingle(QWidget *screen, const QString &displayFormat,
                                                    const QVariantMap &result, const QString &templateId,
                                                    DatabaseHelper &db)
{
    // QPromise cannot be copied, so the success and error callbacks share one; whichever runs must
    // finish it, or the caller would wait for ever.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QPointer<QWidget> guard(screen);
    // A missing or empty name leaves the plain "Marksheet" as the base of the file name.
    const QVariant name = result.value(u"student_name"_s);
    const QString base = name.isNull() || name.toString().isEmpty()
        ? u"Marksheet"_s
        : u"Marksheet_"_s + DocumentSources::fileNamePart(name.toString());
    await(
        build(db, {result}, true,
              [displayFormat, templateId](const DocumentSources::Marksheets &sheets) {
                  // build() was given exactly one result, so the first student is the one asked
                  // for.
                  const auto &one = sheets.students.first();
                  return TemplateManager::getMarksheet(displayFormat, sheets.school, one.result, one.marks, templateId);
              }),
        [guard, base, promise](const QByteArray &pdf) {
            if (guard)
                saveAndOpenFile(guard, base, pdf);
            promise->finish();
        },
        [guard, promise](const std::exception_ptr &error) {
            const QString text = errorText(error);
            qWarning().noquote() << u"Export Error: "_s + text;
            if (MessageBar *bar = barOf(guard))
                bar->showError(text);
            promise->finish();
        });
    return promise->future();
}

QFuture<void> MarksheetExportHelper::generateBulk(const QColor &accent, QWidget *screen, const QString &displayFormat,
                                                  const QList<QVariantMap> &results, const QString &templateId,
                                                  DatabaseHelper &db)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QPointer<QWidget> guard(screen);
    // The dialog is a child of the screen and dies with it, so it is held by a QPointer too.
    QPointer<DocumentBusyDialog> busy =
        new DocumentBusyDialog(screen, u"Generating "_s + QString::number(results.size()) + u" marksheets..."_s);
    busy->setAttribute(Qt::WA_DeleteOnClose);
    busy->show();
    const auto closeBusy = [busy] {
        if (busy)
            busy->close();
    };
    await(
        build(db, results, false,
              [accent, displayFormat, templateId](const DocumentSources::Marksheets &sheets) {
                  return TemplateManager::getMarksheets(accent, displayFormat, sheets.school, sheets.students,
                                                        templateId);
              }),
        [guard, closeBusy, promise](const QByteArray &pdf) {
            closeBusy();
            if (guard)
                saveAndOpenFile(guard, u"Bulk_Marksheets"_s, pdf);
            promise->finish();
        },
        [guard, closeBusy, promise](const std::exception_ptr &error) {
            closeBusy();
            // The log gets the detail; the user sees a general text, unlike in generateSingle(),
            // which shows the error's own.
            qWarning().noquote() << u"Bulk Export Error: "_s + errorText(error);
            if (MessageBar *bar = barOf(guard))
                bar->showError(u"An error occurred during export"_s);
            promise->finish();
        });
    return promise->future();
}

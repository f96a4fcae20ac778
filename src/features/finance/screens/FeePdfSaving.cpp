/*
 * Takes a finished PDF or a function that builds one to a file the user picks, then opens it.
 * saveAndOpen does this in one blocking call for bytes already in memory and throws on failure.
 * buildSaveAndOpen chains two pool jobs with a save dialog between them: build into a working
 * file, ask for the path, move the file there. Errors thrown in either job travel through its
 * promise to one failure handler, so the outcome reaches the caller through `finished` and not as
 * an exception.
 */
#include "features/finance/screens/FeePdfSaving.h"

#include <memory>

#include <QDebug>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryFile>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "component/ExportFailure.h"
#include "component/FileDialogs.h"
#include "component/WorkingFile.h"
#include "core/utils/AppError.h"
#include "core/utils/Await.h"
#include "core/utils/DesktopServices.h"
#include "core/utils/LongJobs.h"
#include "core/utils/WholeFile.h"

using namespace Qt::StringLiterals;

namespace {
// Refuses Escape and the close button: the work behind it cannot be stopped.
class BusyDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    // QDialog sends both Escape and a close request through reject(), so an empty body blocks
    // them. close() has no effect either; hide() still works, and closeBusy relies on that.
    void reject() override {}
};
} // namespace

namespace FeePdfSaving {

QDialog *openBusy(QWidget *parent, const QString &text, const QString &detail)
{
    auto *dialog = new BusyDialog(parent);
    dialog->setObjectName(u"feeBusyDialog"_s);
    dialog->setWindowTitle(text);
    dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 20);
    auto *bar = new QProgressBar;
    bar->setObjectName(u"busyBar"_s);
    // Equal minimum and maximum make the bar run without a percentage, as the length of the work
    // is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    // A plain moving block: the style's own striped bar is painted through
    // Qt's shared pool, and every frame waits for its threads to get a CPU.
    bar->setStyleSheet(u"QProgressBar#busyBar { border: none; background: #e3e8ee; }"
                       "QProgressBar#busyBar::chunk { background: #2d6a4f; }"_s);
    bar->setFixedHeight(6);
    column->addWidget(bar);
    auto *label = new QLabel(text);
    label->setObjectName(u"busyText"_s);
    label->setStyleSheet(u"font-weight: 600;"_s);
    column->addWidget(label);
    // Also where a long build says how far it has come.
    auto *sub = new QLabel(detail);
    // buildSaveAndOpen finds the label by this name, so renaming it silently ends the progress
    // text.
    sub->setObjectName(u"busyDetail"_s);
    sub->setStyleSheet(u"color: #757575;"_s);
    sub->setVisible(!detail.isEmpty());
    column->addWidget(sub);
    // open() returns at once, unlike exec(), so the caller can start the work while the dialog
    // shows.
    dialog->open();
    return dialog;
}

Outcome saveAndOpen(QWidget *parent, const QByteArray &bytes, const QString &title, const QString &suggestedName,
                    QString *savedPath)
{
    const QString path = FileDialogs::getSaveFileName(parent, title, suggestedName, u"PDF (*.pdf)"_s);
    if (path.isEmpty())
        return Outcome::Cancelled;
    // A failed write throws here, so savedPath is set only once the file is written.
    WholeFile::save(path, bytes);
    if (savedPath)
        *savedPath = path;
    // The file stays in place even when no program opens it; the outcome lets the caller say so.
    return DesktopServices::openFile(path) ? Outcome::Opened : Outcome::SavedNotOpened;
}

void buildSaveAndOpen(QWidget *parent, const Export &what, Build build,
                      std::function<void(const std::exception_ptr &error)> finished)
{
    auto failed = [parent, finished](const std::exception_ptr &error) {
        reportExportFailure(parent, errorText(error));
        finished(error);
    };
    // Copies the noun out of `what`, a reference that need not outlive this call, while this
    // lambda runs much later. A cancelled save also ends here, with a null error.
    auto done = [finished, noun = what.what](Outcome outcome, const QString &path) {
        if (outcome == Outcome::SavedNotOpened)
            qWarning().noquote() << u"Export Error: %1 was saved to %2 but could not be opened."_s.arg(noun, path);
        finished({});
    };
    // Guarded pointers, because the dialog belongs to `parent` and can be destroyed with it while
    // the build is still running.
    QPointer<QDialog> busy = what.busyDialog ? what.busyDialog(parent) : openBusy(parent, what.busyText);
    QPointer<QLabel> detail = busy->findChild<QLabel *>(u"busyDetail"_s);
    auto closeBusy = [busy] {
        if (busy) {
            busy->hide();
            busy->deleteLater();
        }
    };
    // A few lines a second are enough for the eye, whatever the build's pace.
    Progress progress = [detail, shown = std::make_shared<QElapsedTimer>()](const QString &step) {
        // The timer is invalid until its first start, so the first step passes. Steps at 0, 40, 90
        // and 130 ms show those at 0 and 130; a skipped step is not shown later.
        if (shown->isValid() && shown->elapsed() < 100)
            return;
        shown->start();
        // The build calls this from a pool thread, while widgets may be touched on the UI thread
        // only. The label is tested inside the queued call, since it may vanish before that call
        // runs.
        QMetaObject::invokeMethod(
            qApp,
            [detail, step] {
                if (detail) {
                    detail->setText(step);
                    detail->show();
                }
            },
            Qt::QueuedConnection);
    };
    await(
        QtConcurrent::run(longJobThreads(), [build = std::move(build), progress](QPromise<WorkingFilePtr> &promise) {
            try {
                // The build writes straight into the working file's device, so the result passed
                // on is a handle to the file, not its contents.
                promise.addResult(buildWorkingFile([&](QIODevice &out) { build(out, progress); }));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        }),
        [parent, what, closeBusy, done, failed](const WorkingFilePtr &working) {
            // Closed before the save dialog opens, as an application-modal window would otherwise
            // stand in front of it.
            closeBusy();
            QString path;
            // suggestedName is the caller's code and may throw; catching here turns that into an
            // ordinary reported failure.
            try {
                path = FileDialogs::getSaveFileName(parent, what.saveTitle, what.suggestedName(), u"PDF (*.pdf)"_s);
            } catch (...) {
                failed(std::current_exception());
                return;
            }
            if (path.isEmpty()) {
                done(Outcome::Cancelled, {});
                return;
            }
            // The job keeps its own copy of `working`, because the reference given to this
            // callback is not valid once it returns.
            await(
                QtConcurrent::run(longJobThreads(), [working, path](QPromise<void> &promise) {
                    try {
                        saveWorkingFile(*working, path);
                    } catch (...) {
                        promise.setException(std::current_exception());
                    }
                }),
                [done, path] { done(DesktopServices::openFile(path) ? Outcome::Opened : Outcome::SavedNotOpened, path); },
                failed, parent);
        },
        [closeBusy, failed](const std::exception_ptr &error) {
            // The busy dialog goes first, so the message in the page's bar is not left behind a
            // modal window.
            closeBusy();
            failed(error);
        },
        parent);
}

} // namespace FeePdfSaving

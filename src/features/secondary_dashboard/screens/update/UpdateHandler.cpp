/*
 * Runs the update check from a screen to the handover: a modal wait covers the screen while
 * UpdaterService fetches the manifest, then the answer becomes an error bar, a toast or an offer
 * dialog. Accepting the offer starts the separate updater with the patch address and asks this
 * program to exit; the download is left to that other program. The work is asynchronous, so the
 * screen is held through QPointer. The process starter and exit handler are shared by the whole
 * process, so a replacement stays until the next one is set.
 */
#include "features/secondary_dashboard/screens/update/UpdateHandler.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/IconFont.h"
#include "core/utils/WhileAlive.h"
#include "component/MessageBar.h"
#include "features/secondary_dashboard/utils/UpdaterService.h"

namespace {

constexpr auto kRocketIcon = static_cast<IconFont::Icon>(0xf135);

// The function-local static is built on first use and handed out by reference, so
// setProcessStarter() replaces the very object that executeDownload() calls. A detached process
// goes on running after this program ends, which the handover depends on.
UpdateHandler::Starter &starter()
{
    static UpdateHandler::Starter s = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments);
    };
    return s;
}

std::function<void(int)> &exitHandler()
{
    // QCoreApplication::exit() only tells the event loop to leave, so the caller goes on running
    // after this returns.
    static std::function<void(int)> e = [](int code) { QCoreApplication::exit(code); };
    return e;
}

// WA_DeleteOnClose makes the dialog free itself once it is accepted or rejected, so a caller must
// not use the pointer after control is back in the event loop.
QDialog *darkDialog(QWidget *parent, const QString &name)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStyleSheet(QStringLiteral(
        "QDialog { background: #1E2A32; border-radius: 16px; } QLabel { color: white; }"
        "QPushButton { padding: 8px 18px; border-radius: 6px; font-weight: bold; }"));
    return dialog;
}

// A waiting dialog that only the flow itself closes.
class UpdateCheckingDialog : public QDialog {
public:
    explicit UpdateCheckingDialog(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("updateCheckingDialog"));
        setModal(true);
        setStyleSheet(QStringLiteral("QDialog { background: #1E2A32; } QLabel { color: white; }"));
        auto *layout = new QVBoxLayout(this);
        auto *spinner = new QProgressBar(this);
        // A range of 0 to 0 turns the bar into a busy indicator, since the length of the check is
        // not known.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedHeight(6);
        auto *title = new QLabel(QStringLiteral("Checking for updates"), this);
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
        layout->addWidget(spinner);
        layout->addWidget(title, 0, Qt::AlignHCenter);
        layout->addWidget(new QLabel(QStringLiteral("Connecting to Kolvane Cloud..."), this), 0, Qt::AlignHCenter);
    }

protected:
    // QDialog routes the window's close button through reject() as well, so that is swallowed too.
    // accept() takes another path and still closes the dialog, which is how startUpdateFlow() ends
    // the wait.
    void reject() override {} // Escape does not close it
};

} // namespace

QString UpdateHandler::updaterPath()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("updater.exe");
#else
    const QString name = QStringLiteral("updater");
#endif
    // applicationDirPath() ends without a slash, hence the one added here: a program in /opt/app
    // gets /opt/app/updater.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

void UpdateHandler::setProcessStarter(Starter s)
{
    starter() = std::move(s);
}

void UpdateHandler::setExitHandler(std::function<void(int)> e)
{
    exitHandler() = std::move(e);
}

void UpdateHandler::startUpdateFlow(QWidget *context)
{
    QPointer<QWidget> screen(context);
    auto *waiting = new UpdateCheckingDialog(context);
    waiting->setAttribute(Qt::WA_DeleteOnClose);
    waiting->open();

    // The waiting dialog owns the request and is itself a child of the screen, so destroying the
    // screen ends both.
    auto service = std::make_shared<UpdaterService>(waiting, UpdaterService::configuredManifestUrl(),
                                                    QCoreApplication::applicationVersion());
    QPointer<QDialog> dialog(waiting);
    onUi(service->checkForUpdate()).then(whileAlive(waiting, [service, screen, dialog](const UpdateResult &result) {
        if (!screen || !screen->isVisible())
            return;
        if (dialog)
            dialog->accept();
        // The error is tested first because a failed check also has hasUpdate false and would
        // otherwise be announced as being on the latest version.
        if (!result.error.isEmpty())
            MessageBar::forWidget(screen)->showError(QStringLiteral("Update check failed: ") + result.error);
        else if (result.hasUpdate)
            showNewVersionDialog(screen, result);
        else
            showToast(screen, QStringLiteral("You are on the latest version"));
    }));
}

void UpdateHandler::showNewVersionDialog(QWidget *context, const UpdateResult &result)
{
    QDialog *dialog = darkDialog(context, QStringLiteral("updateOfferDialog"));
    dialog->setWindowTitle(QStringLiteral("Update v") + result.version);
    auto *layout = new QVBoxLayout(dialog);
    auto *rocket = new QLabel(dialog);
    rocket->setObjectName(QStringLiteral("updateIcon"));
    rocket->setPixmap(IconFont::pixmap(kRocketIcon, 20, Qt::white));
    auto *title = new QLabel(QStringLiteral("Update v") + result.version, dialog);
    title->setObjectName(QStringLiteral("updateTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    auto *heading = new QHBoxLayout;
    heading->addWidget(rocket);
    heading->addWidget(title, 1);
    auto *whatsNew = new QLabel(QStringLiteral("What's New:"), dialog);
    whatsNew->setStyleSheet(QStringLiteral("font-weight: bold; color: #52B788;"));
    auto *changelog = new QLabel(result.changelog, dialog);
    changelog->setObjectName(QStringLiteral("updateChangelog"));
    changelog->setWordWrap(true);
    // The text comes from the manifest; a QLabel left to detect the format could render markup in
    // it instead of showing it as written.
    changelog->setTextFormat(Qt::PlainText);
    auto *later = new QPushButton(QStringLiteral("LATER"), dialog);
    later->setObjectName(QStringLiteral("laterButton"));
    auto *upgrade = new QPushButton(QStringLiteral("UPGRADE NOW"), dialog);
    upgrade->setObjectName(QStringLiteral("upgradeButton"));
    upgrade->setStyleSheet(QStringLiteral("background: #2D6A4F; color: white;"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(later);
    buttons->addWidget(upgrade);
    layout->addLayout(heading);
    layout->addWidget(whatsNew);
    layout->addWidget(changelog);
    layout->addLayout(buttons);

    QObject::connect(later, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<QWidget> screen(context);
    // Copied because the result is only a reference and the button may be clicked long after the
    // caller's object is gone.
    const QString patchUrl = result.patchUrl;
    QObject::connect(upgrade, &QPushButton::clicked, dialog, [dialog, screen, patchUrl] {
        // accept() only schedules the dialog's deletion, so the captures are still valid for the
        // next call.
        dialog->accept();
        executeDownload(screen, patchUrl);
    });
    dialog->open();
}

void UpdateHandler::executeDownload(QWidget *context, const QString &patchUrl)
{
    // The updater gets the patch address first and this program's own path second. Exit is
    // requested only after a successful start, so a failed one leaves the program running with a
    // message.
    if (starter()(updaterPath(), {patchUrl, QCoreApplication::applicationFilePath()})) {
        exitHandler()(0);
        return;
    }
    showToast(context, QStringLiteral("Updater failed to start"));
}

void UpdateHandler::showToast(QWidget *context, const QString &text)
{
    // A null context, such as an emptied QPointer, drops the message.
    if (context)
        MessageBar::forWidget(context)->showInfo(text, 2000);
}

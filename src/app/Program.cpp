#include "Program.h"

#include <memory>

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "component/MessageBoxes.h"
#include "component/WorkingFile.h"
#include "core/cloud/CloudClient.h"
#include "core/cloud/CloudConfig.h"
#include "core/cloud/SecureSupabaseStorage.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "core/utils/AppError.h"
#include "core/utils/AppRoot.h"
#include "core/utils/LongJobs.h"
#include "core/utils/SingleRun.h"
#include "features/auth/data/CoreServices.h"
#include "features/auth/screens/KolvaneApp.h"

namespace {

void console(const QString &line)
{
    qInfo().noquote() << line;
}

} // namespace

int runProgram(int argc, char *argv[], const StartHooks &hooks)
{
    QApplication app(argc, argv);
    // Let go of only after the worker's last job, below.
    std::unique_ptr<SingleRun> singleRun;
    // Made after the application and so gone before it: the worker finishes
    // its jobs while Qt's objects (the locale, the calendars) still stand. A
    // window closed while a page's read runs would otherwise meet them gone.
    struct StopWorkerAtExit {
        ~StopWorkerAtExit() { DatabaseHelper::instance().stop(); }
    } stopWorker;
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    QApplication::setApplicationVersion(QStringLiteral(KOLVANE_VERSION));
    AppTheme::apply(app);
    // One running program per data folder: two on one file would back up
    // half-written bytes, lock each other out and miss each other's restore.
    const QString dataFolder = QFileInfo(DatabaseHelper::instance().getDatabasePath()).absolutePath();
    singleRun = std::make_unique<SingleRun>(dataFolder);
    switch (singleRun->claim()) {
    case SingleRun::Claim::First:
        break;
    case SingleRun::Claim::HandedOver:
        console(QStringLiteral("🚀 Kolvane is already open on ") + dataFolder + QStringLiteral(": its window was brought forward."));
        return 0;
    case SingleRun::Claim::AlreadyOpen:
        console(QStringLiteral("❌ Kolvane is already open on ") + dataFolder);
        MessageBoxes::information(nullptr, QStringLiteral("Kolvane is already open"),
                                  QStringLiteral("Kolvane is already open with this school's records (%1). Switch to "
                                                 "its window, or close it before starting Kolvane again.")
                                      .arg(QDir::toNativeSeparators(dataFolder)));
        return 0;
    }
    // Before the window: its first database job opens the database.
    CoreServices::install(DatabaseHelper::instance());
    if (hooks.prepare)
        hooks.prepare(DatabaseHelper::instance());

    // The window is prepared first and shown as soon as the event loop runs,
    // whatever step start-up has reached by then.
    auto window = std::make_unique<KolvaneApp>(DatabaseHelper::instance());
    QTimer::singleShot(0, window.get(), &KolvaneApp::showWhenReady);
    QObject::connect(singleRun.get(), &SingleRun::showRequested, window.get(), [w = window.get()] {
        if (w->isMinimized())
            w->showNormal();
        w->show();
        w->raise();
        w->activateWindow();
    });
    // Working files a crashed or killed run left behind.
    static_cast<void>(QtConcurrent::run(longJobThreads(), [] {
        try {
            removeStaleWorkingFiles();
        } catch (...) {
            console(QStringLiteral("❌ Could not clear old working files: ") + errorText(std::current_exception()));
        }
    }));

    CloudConfig config;
    try {
        config = CloudConfig::load();
        console(QStringLiteral("✅ DEBUG: .env file loaded successfully."));
    } catch (...) {
        console(QStringLiteral("❌ DEBUG: .env file could not be loaded: ") + errorText(std::current_exception()));
    }

    SecureSupabaseStorage sessionStore;
    CloudClient::Options options;
    options.url = config.url;
    options.anonKey = config.anonKey;
    if (hooks.cloud)
        hooks.cloud(options);
    CloudClient cloud(options, hooks.cloud ? nullptr : &sessionStore);
    AppRoot::instance().setCloudClient(&cloud);
    window->start(cloud);
    // While the keychain and the worker answer.
    AppTheme::fillFontDatabase();
    if (hooks.started)
        hooks.started(*window, cloud);
    const int code = app.exec();
    // Nothing a long job uses goes before the job ends. The pages go first,
    // so no answer reaches them; the cloud's waiting calls fail; then every
    // long job is waited for while the cloud client, the database worker and
    // Qt's objects (fonts, locale) still stand.
    window.reset();
    cloud.endRequests();
    endLongJobs();
    AppRoot::instance().reset();
    AppRoot::instance().setCloudClient(nullptr);
    return code;
}

// Opens the main window offscreen on a made-up school, visits every page the
// router knows and writes one picture per page at the window's smallest size
// and at 1600 × 1000:
//   page-gallery <folder>    pictures into <folder>/min and <folder>/1600x1000
//   page-gallery --list      the page ids, one a line
// Exits non-zero when a page does not open or Qt warns about a layout or a
// missing resource while it is shown.

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLayout>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "DemoSchool.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "features/auth/data/CoreServices.h"
#include "features/auth/screens/KolvaneApp.h"
#include "features/dashboard/screens/DashboardScreen.h"
#include "features/dashboard/screens/PageRouter.h"

namespace {

struct Problem {
    QString page;
    QString message;
};

// The handler runs on whichever thread warns (the database worker too).
QMutex g_lock;
QString g_page = QStringLiteral("(start-up)");
QList<Problem> g_problems;
QtMessageHandler g_previous = nullptr;

// What a picture cannot show: a layout Qt refused or a file it could not find.
bool isPageFault(const QString &message)
{
    static const QRegularExpression fault(
        QStringLiteral("layout|QPixmap|QIcon|QImage|Cannot open|Could not open|Cannot find|Could not find|"
                       "No such file|qrc:|\":/"),
        QRegularExpression::CaseInsensitiveOption);
    return fault.match(message).hasMatch();
}

void report(const QString &page, const QString &message)
{
    QMutexLocker lock(&g_lock);
    g_problems.append({page, message});
}

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isPageFault(message)) {
        QMutexLocker lock(&g_lock);
        g_problems.append({g_page, message});
    }
    if (g_previous)
        g_previous(type, context, message);
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Lets a page finish what it loads: its database jobs (in order on the one
// worker) and the UI continuations they post, twice over for chained loads.
void settle()
{
    for (int round = 0; round < 3; ++round) {
        wait(60);
        DatabaseHelper::instance().run([](SqlConnection &) {}).waitForFinished();
    }
    wait(150);
}

QStringList pageIds()
{
    // The home page has no row of its own; rows without a page yet show it.
    QStringList ids{QStringLiteral("home")};
    for (const Route &route : PageRouter::routes()) {
        if (route.build)
            ids << route.pageId;
    }
    return ids;
}

bool save(QWidget &window, const QString &folder, const QString &page)
{
    const QString path = QDir(folder).filePath(page + QStringLiteral(".png"));
    if (window.grab().save(path))
        return true;
    report(page, QStringLiteral("could not write ") + path);
    return false;
}

DashboardScreen *waitForDashboard(KolvaneApp &window)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000) {
        if (auto *dashboard = qobject_cast<DashboardScreen *>(window.currentScreen())) {
            if (!dashboard->isLoading())
                return dashboard;
        }
        wait(20);
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    // Everything the program keeps (its database, media, settings) goes to a
    // folder thrown away at the end, never to the user's own.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "page-gallery: no temporary folder\n");
        return 2;
    }
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: page-gallery <output folder> | --list\n");
        return 2;
    }
    if (args.first() == QLatin1String("--list")) {
        for (const QString &id : pageIds())
            std::printf("%s\n", qPrintable(id));
        return 0;
    }

    const QDir out(args.first());
    const QString smallest = out.filePath(QStringLiteral("min"));
    const QString large = out.filePath(QStringLiteral("1600x1000"));
    for (const QString &folder : {smallest, large}) {
        if (!QDir(folder).removeRecursively() || !QDir().mkpath(folder)) {
            std::fprintf(stderr, "page-gallery: cannot prepare %s\n", qPrintable(folder));
            return 2;
        }
    }

    g_previous = qInstallMessageHandler(recordMessage);
    AppTheme::apply(app);
    DatabaseHelper &db = DatabaseHelper::instance();
    CoreServices::install(db);
    try {
        db.transaction([](SqlConnection &c) { DemoSchool::seed(c); }).waitForFinished();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "page-gallery: the demo school could not be stored: %s\n", e.what());
        return 1;
    }

    KolvaneApp window(db);
    window.resize(KolvaneApp::kWidth, KolvaneApp::kHeight);
    window.show();
    window.chooseInitialScreen();
    DashboardScreen *dashboard = waitForDashboard(window);
    if (!dashboard) {
        std::fprintf(stderr, "page-gallery: the main window did not open for the demo principal\n");
        return 1;
    }

    const QStringList pages = pageIds();
    int written = 0;
    for (const QString &page : pages) {
        {
            QMutexLocker lock(&g_lock);
            g_page = page;
        }
        dashboard->changeState([page](ShellState &s) {
            s = ShellState{};
            s.currentPageId = page;
        });
        window.resize(1600, 1000);
        settle();
        const bool opened = page == QLatin1String("home") || dashboard->breadcrumbTexts().size() > 1;
        if (!opened) {
            report(page, QStringLiteral("the router showed the home page instead"));
            continue;
        }
        written += save(window, large, page) ? 1 : 0;

        // The smallest the window goes: its layout's minimum for this page.
        window.layout()->activate();
        window.resize(window.minimumSize().expandedTo(window.minimumSizeHint()).expandedTo(QSize(1, 1)));
        settle();
        written += save(window, smallest, page) ? 1 : 0;
        std::printf("%-24s min %dx%d\n", qPrintable(page), window.width(), window.height());
    }
    qInstallMessageHandler(g_previous);
    for (const Problem &p : std::as_const(g_problems))
        std::fprintf(stderr, "FAULT %s: %s\n", qPrintable(p.page), qPrintable(p.message));
    std::printf("%d pages, %d pictures in %s\n", int(pages.size()), written, qPrintable(out.absolutePath()));
    return g_problems.isEmpty() && written == 2 * pages.size() ? 0 : 1;
}

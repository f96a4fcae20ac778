// Opens the main window offscreen on a made-up school, visits every page the
// router knows and writes one picture per page at the window's smallest size
// (1024 × 640), at two sizes between (a 1366 × 768 laptop at 125 %, and
// 1280 × 720), at 1600 × 1000 and on two screens lower than the smallest
// window (1093 × 614 and 911 × 485, a 1366 × 768 laptop at 125 % and 150 %
// above a 40 px taskbar, where the window takes the screen's free area and
// the save bars, the captions and the promotion table's rows are checked,
// and the fee counter and the Cloud Sync page whole), and one more per loaded state of the pages
// whose first screen is a prompt or a dialog (<page>~<state>.png, see
// LoadedStates.cpp, and <page>~<state>#<dialog>.png beside the smallest):
//   page-gallery <folder>    pictures into <folder>/min, <folder>/1093x640,
//                            <folder>/1280x720, <folder>/1600x1000, <folder>/1093x614
//                            and <folder>/911x485
//   page-gallery --list      the page ids, one a line
// Each page and state is then laid out at window sizes from the smallest to
// 1920 × 1080 and must come to rest at each (a crash there names the page
// and the size).
// Exits non-zero when a page does not open, anything warns while it is shown,
// a page is wider than a window of up to 1280 px, a list shows too few rows in it,
// or a control's text does not fit it, loses an "&", draws an icon the
// program's icon font lacks or from the machine's, or shows a character no
// font on the machine has (see PageChecks.cpp), except
// the faults listed in the file GALLERY_KNOWN names.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLayout>
#include <QMutex>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include "DemoSchool.h"
#include "LoadedStates.h"
#include "PageChecks.h"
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

void report(const QString &page, const QString &message)
{
    QMutexLocker lock(&g_lock);
    g_problems.append({page, message});
}

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // What a picture cannot show (a layout Qt refused, a file it could not
    // find, an argument a text lacked, an icon the font lacks): any warning.
    // Qt's shaper says so of a Latin font asked for Devanagari before it
    // falls back to a font that has the script; the text still draws.
    static const QString kShaperFallback = QStringLiteral("OpenType support missing for");
    // The offscreen platform says so of every dialog it shows; a screen does not.
    static const QString kOffscreenDialog = QStringLiteral("This plugin does not support propagateSizeHints()");
    // And of every tooltip the checks hover out.
    static const QString kOffscreenTip = QStringLiteral("This plugin does not support raise()");
    if (type != QtDebugMsg && type != QtInfoMsg && !message.trimmed().startsWith(kShaperFallback) &&
        message.trimmed() != kOffscreenDialog && message.trimmed() != kOffscreenTip) {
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

// What a crash says: the page and the window size being laid out, written
// before each step so a stack overflow in a layout can still name them.
char g_crashNote[256] = "page-gallery: crashed at start-up\n";

void sayCrash(int signal)
{
    (void)!::write(STDERR_FILENO, g_crashNote, std::strlen(g_crashNote));
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// A layout that runs without end overflows the stack: the note is written
// from a stack of its own.
void noteCrashes()
{
    static char altStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = sayCrash;
    action.sa_flags = SA_ONSTACK;
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
    sigaction(SIGABRT, &action, nullptr);
}

void noteStep(const QString &page, QSize size)
{
    std::snprintf(g_crashNote, sizeof g_crashNote, "FAULT %s: crashed laying itself out at %dx%d\n", qPrintable(page),
                  size.width(), size.height());
}

// Where every widget of the window lies, to tell a layout that came to rest
// from one that still moves.
QList<QRect> geometries(const QWidget &window)
{
    QList<QRect> all;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (w->isVisible())
            all << QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
    }
    return all;
}

// Delivers what the window's layouts queue until they come to rest; false
// when they still move after many rounds (two layouts asking for each other).
bool layoutsSettle(const QWidget &window)
{
    QList<QRect> last = geometries(window);
    for (int round = 0; round < 40; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QList<QRect> now = geometries(window);
        if (now == last)
            return true;
        last = std::move(now);
    }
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
    // Qt warns at start-up about a missing runtime folder; give it one.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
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
    // Largest first, as a clerk narrows the window. Between the largest and
    // the smallest, cards and bars wrap: two sizes there are checked too.
    struct Size {
        QString folder;
        QSize size;
        bool widthToo;
        bool smallScreen = false;
        int classRows = 0; // of the promotion table, on a small screen
    };
    // A screen smaller than the window's smallest size (a 1366 × 768 laptop
    // at 125 % and at 150 %, above a 40 px taskbar): the window takes the
    // screen's free area, and the pages scroll, but what a clerk does at a
    // save bar (the amount and the button that takes it) stays in view,
    // every caption is whole, and the promotion table shows a class.
    const QSize smallScreen(911, 485);
    const QList<Size> sizes{{QStringLiteral("1600x1000"), QSize(1600, 1000), false},
                            {QStringLiteral("1280x720"), QSize(1280, 720), true},
                            {QStringLiteral("1093x640"), QSize(1093, KolvaneApp::kMinHeight), true},
                            {QStringLiteral("min"), QSize(KolvaneApp::kMinWidth, KolvaneApp::kMinHeight), true},
                            {QStringLiteral("1093x614"), QSize(1093, 614), false, true, 8},
                            {QStringLiteral("911x485"), smallScreen, false, true, 5}};
    for (const Size &size : sizes) {
        const QString folder = out.filePath(size.folder);
        if (!QDir(folder).removeRecursively() || !QDir().mkpath(folder)) {
            std::fprintf(stderr, "page-gallery: cannot prepare %s\n", qPrintable(folder));
            return 2;
        }
    }

    noteCrashes();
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
    // As on a small screen, where the window opens within its free area.
    window.setMinimumSize(smallScreen);
    window.resize(KolvaneApp::kWidth, KolvaneApp::kHeight);
    window.show();
    window.chooseInitialScreen();
    DashboardScreen *dashboard = waitForDashboard(window);
    if (!dashboard) {
        std::fprintf(stderr, "page-gallery: the main window did not open for the demo principal\n");
        return 1;
    }

    auto *slot = window.findChild<QScrollArea *>(QStringLiteral("pageSlot"));
    if (!slot) {
        std::fprintf(stderr, "page-gallery: the main window has no page slot\n");
        return 1;
    }
    const auto setPage = [](const QString &name) {
        std::snprintf(g_crashNote, sizeof g_crashNote, "FAULT %s: crashed\n", qPrintable(name));
        QMutexLocker lock(&g_lock);
        g_page = name;
    };
    // Pictures the page as it stands at every size and checks it at each.
    const auto photograph = [&](const QString &name) {
        int saved = 0;
        for (const Size &size : sizes) {
            window.resize(size.size);
            settle();
            if (window.size() != size.size)
                report(name, QStringLiteral("%1: the window grew to %2x%3").arg(size.folder).arg(window.width()).arg(window.height()));
            // The cashier's counter is used on such a laptop all day: its
            // figures whole and its bills' columns in view, not its save bar
            // alone (its bills lie below the student, the terminal scrolls).
            // Every other page: no wider than the window, captions and figures whole.
            const bool counter = size.smallScreen && name.startsWith(QLatin1String("fee_collection"));
            QStringList faults = size.smallScreen && !counter ? PageChecks::onSmallScreen(*slot)
                                                              : PageChecks::check(*slot, size.widthToo || counter, !counter);
            if (size.classRows > 0)
                faults << PageChecks::rowsInView(*slot, QStringLiteral("promotionTable"), size.classRows);
            for (const QString &fault : faults)
                report(name, size.folder + QStringLiteral(": ") + fault);
            saved += save(window, out.filePath(size.folder), name) ? 1 : 0;
        }
        for (const QString &fault : PageChecks::undrawnCharacters(*slot))
            report(name, fault);
        // A dialog a step opened over the page: read and pictured (beside
        // the page's smallest picture), then closed for the next state.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            const QString shown = name + QLatin1Char('#') + dialog->objectName();
            for (const QString &fault : PageChecks::undrawnCharacters(*dialog))
                report(name, dialog->objectName() + QStringLiteral(": ") + fault);
            for (const QString &fault : PageChecks::dialogInFreeArea(*dialog))
                report(name, fault);
            save(*dialog, out.filePath(QStringLiteral("min")), shown);
            dialog->reject();
        }
        std::printf("%-40s %d pictures\n", qPrintable(name), saved);
        return saved;
    };
    // Every window size a clerk may give the window, from the smallest the
    // program allows (a screen's free area) to a 1920 × 1080 screen: the page
    // lays itself out at each and comes to rest. A page whose layout asks for
    // a scroll bar that asks for the other layout again crashes the program
    // (the stack runs out) or never rests. Widths and heights finer where
    // laptops and netbooks at 125 % and 150 % leave their free areas.
    const QList<int> sweepWidths{911, 1000, 1024, 1093, 1200, 1280, 1366, 1600, 1920};
    const QList<int> sweepHeights{485, 520, 544, 560, 600, 640, 720, 800, 1080};
    const auto sweep = [&](const QString &name) {
        QElapsedTimer took;
        took.start();
        for (int height : sweepHeights) {
            for (int width : sweepWidths) {
                const QSize size(width, height);
                noteStep(name, size);
                window.resize(size);
                if (!layoutsSettle(window))
                    report(name, QStringLiteral("the layout does not come to rest at %1x%2").arg(width).arg(height));
            }
        }
        noteStep(name, window.size());
        std::printf("%-40s swept %d sizes in %lld ms\n", qPrintable(name), int(sweepWidths.size() * sweepHeights.size()),
                    took.elapsed());
    };
    const auto open = [&](const QString &page) {
        dashboard->changeState([page](ShellState &s) {
            s = ShellState{};
            s.currentPageId = page;
        });
        window.resize(1600, 1000);
        settle();
        return page == QLatin1String("home") || dashboard->breadcrumbTexts().size() > 1;
    };

    const QStringList pages = pageIds();
    const QList<LoadedStates::State> loaded = LoadedStates::states();
    int written = 0;
    int expected = 0;
    // GALLERY_ONLY=<pattern> pictures only the pages whose id it matches (while mending one).
    const QRegularExpression only(qEnvironmentVariable("GALLERY_ONLY"));
    for (const QString &page : pages) {
        if (!only.match(page).hasMatch())
            continue;
        setPage(page);
        expected += int(sizes.size());
        if (!open(page)) {
            report(page, QStringLiteral("the router showed the home page instead"));
            continue;
        }
        written += photograph(page);
        sweep(page);

        for (const LoadedStates::State &state : loaded) {
            if (state.pageId != page)
                continue;
            const QString name = page + QLatin1Char('~') + state.name;
            setPage(name);
            expected += int(sizes.size());
            open(page);
            const QStringList missed = LoadedStates::drive(slot->widget(), state.steps, settle);
            for (const QString &step : missed)
                report(name, QStringLiteral("no control for the step: ") + step);
            written += photograph(name);
            sweep(name);
        }
    }
    qInstallMessageHandler(g_previous);
    // Faults already filed and not yet mended are listed, not failed on:
    // GALLERY_KNOWN names a file of "<page>: <start of the fault>" lines.
    QStringList known;
    if (QFile list(qEnvironmentVariable("GALLERY_KNOWN")); list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QString &line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
            if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1Char('#')))
                known << line.trimmed();
        }
    }
    QList<Problem> faults;
    for (const Problem &p : std::as_const(g_problems)) {
        const QString line = p.page + QStringLiteral(": ") + p.message;
        const bool listed = std::any_of(known.cbegin(), known.cend(), [&](const QString &k) { return line.startsWith(k); });
        std::fprintf(stderr, "%s %s\n", listed ? "KNOWN" : "FAULT", qPrintable(line));
        if (!listed)
            faults << p;
    }
    std::printf("%d pages, %d pictures in %s, %d faults\n", int(pages.size()), written, qPrintable(out.absolutePath()),
                int(faults.size()));
    return faults.isEmpty() && written == expected ? 0 : 1;
}

// Cold start and offline sign-in.
//
// Cold start: from a fresh home, from a school's home and from one signed in
// before, a new process of the program's start-up, in the order the
// program's main() takes it (theme, core services, the window, the cloud
// client and its session store, the first opening of the database, the
// choice of the first screen), until the first screen is painted; beside a
// new process that shows and paints a bare 1280 x 800 Qt window. Each child
// writes "ready" when its window is painted; the time runs from the launch to
// that line. Both run on the offscreen platform of this headless machine, on a
// screen where the program's window opens at 1280 x 800 too; each row is
// followed by the two processes' CPU time to that line.
//
// Offline sign-in: AuthService::login on a school whose principal signed in
// on this machine before, beside plain C on the SQLite API reading the
// stored hash, checking it with libxcrypt's bcrypt and stamping last_login.
// The goal is the bcrypt check and 5 ms.
//
// Usage: bench_startup [rounds]   (default 7)
#include <crypt.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "common/BenchTable.h"
#include "common/FirstPaint.h"
#include "common/RawDatabase.h"
#include "core/cloud/CloudClient.h"
#include "core/cloud/CloudConfig.h"
#include "core/cloud/SecureSupabaseStorage.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/theme/AppTheme.h"
#include "core/utils/AppRoot.h"
#include "features/auth/data/AuthService.h"
#include "features/auth/data/CoreServices.h"
#include "features/auth/screens/FirstRunScreen.h"
#include "features/auth/screens/KolvaneApp.h"
#include "features/auth/screens/LoginScreen.h"
#include "features/auth/screens/StartupErrorScreen.h"
#include "features/auth/utils/PasswordHasher.h"
#include "features/dashboard/screens/DashboardScreen.h"

namespace {

const QString kEmail = QStringLiteral("principal@badr.edu.np");
const QString kPassword = QStringLiteral("Namaste-2081");

template<class T>
void waitFor(QFuture<T> future)
{
    if (future.isFinished())
        return;
    QEventLoop loop;
    future.then(&loop, [&loop](auto &&...) { loop.quit(); }).onFailed(&loop, [&loop] { loop.quit(); });
    if (!future.isFinished())
        loop.exec();
}

// The child: the program's start-up until the expected first screen is painted.
int programStartUp(int argc, char **argv, const QByteArray &expected)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvane"));
    AppTheme::apply(app);
    CoreServices::install(DatabaseHelper::instance());

    KolvaneApp window(DatabaseHelper::instance());
    QByteArray reached;
    FirstPaint firstPaint;
    QObject::connect(&window, &KolvaneApp::screenChanged, &window, [&](QWidget *screen) {
        if (qobject_cast<LoginScreen *>(screen))
            reached = "login";
        else if (qobject_cast<DashboardScreen *>(screen))
            reached = "main";
        else if (qobject_cast<FirstRunScreen *>(screen))
            reached = "first-run";
        else if (qobject_cast<StartupErrorScreen *>(screen))
            reached = "another screen"; // the run fails
        else
            return; // the waiting page
        screen->installEventFilter(&firstPaint);
    });
    // "ready" once the screen's first paint has reached the window.
    firstPaint.painted = [&] {
        // Paints of another size than the bare window's are not compared.
        if (window.size() != QSize(1280, 800))
            reached = "a window of another size";
        std::printf("ready %s cpu %.3f\n", reached.constData(), processCpuMs());
        std::fflush(stdout);
        QApplication::quit();
    };
    QTimer::singleShot(0, &window, &KolvaneApp::showWhenReady);

    CloudConfig config;
    try {
        config = CloudConfig::load();
    } catch (...) {
    }
    SecureSupabaseStorage sessionStore;
    CloudClient::Options options;
    options.url = config.url;
    options.anonKey = config.anonKey;
    CloudClient cloud(options, &sessionStore);
    // The first opening runs on the worker and the font database fills while
    // the keychain answers, as in main().
    QFuture<QVariant> probe = DatabaseHelper::instance().run(
        [](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'staff'")); });
    QFuture<void> cloudReady = cloud.initialize();
    AppTheme::fillFontDatabase();
    waitFor(cloudReady);
    probe.waitForFinished();
    AppRoot::instance().setCloudClient(&cloud);
    window.chooseInitialScreen();
    QApplication::exec();
    AppRoot::instance().reset();
    AppRoot::instance().setCloudClient(nullptr);
    return reached == expected ? 0 : 1;
}

// A school office's file: the school and its principal, signed in here before or not.
void makeOffice(const QString &path, bool signedIn, const QString &hash)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.run([signedIn, hash](SqlConnection &c) {
          c.exec(QStringLiteral("INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', '2081-01-01T10:00:00.000', 1)"),
                 {RecordConventions::kSchoolKey});
          c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role, last_login, updated_at, is_synced) "
                                "VALUES ('u-principal', ?, ?, 'Principal', ?, 'principal', ?, '2081-01-01T10:00:00.000', 1)"),
                 {RecordConventions::kSchoolKey, kEmail, hash,
                  signedIn ? QVariant(QStringLiteral("2081-01-01T10:00:00.000")) : QVariant()});
      }).waitForFinished();
}

// One child process at a time: the timed part ends at its "ready" line, which
// carries the child's CPU time so far (every thread); the wait for its exit
// comes before the next launch, untimed.
struct Launcher {
    std::unique_ptr<QProcess> process;
    bool failed = false;
    std::vector<double> cpuMs;

    void finishLast()
    {
        if (!process)
            return;
        process->waitForFinished(60000);
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            failed = true;
        process.reset();
    }

    void launch(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(program, arguments);
        QByteArray out;
        while (!out.contains("ready") && process->waitForReadyRead(60000))
            out += process->readAllStandardOutput();
        if (!out.contains("ready"))
            failed = true;
        const qsizetype cpu = out.indexOf(" cpu ");
        if (cpu >= 0)
            cpuMs.push_back(out.mid(cpu + 5).trimmed().split('\n').first().toDouble());
    }
};

bool rawSignIn(sqlite3 *db, const QByteArray &email, const QByteArray &password)
{
    sqlite3_stmt *find = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, password_hash, is_active FROM users WHERE email = ? LIMIT 1", -1, &find, nullptr);
    sqlite3_bind_text(find, 1, email.constData(), int(email.size()), SQLITE_STATIC);
    if (sqlite3_step(find) != SQLITE_ROW) {
        sqlite3_finalize(find);
        return false;
    }
    const std::string id = reinterpret_cast<const char *>(sqlite3_column_text(find, 0));
    const std::string hash = reinterpret_cast<const char *>(sqlite3_column_text(find, 1));
    const bool active = sqlite3_column_type(find, 2) == SQLITE_NULL || sqlite3_column_int64(find, 2) != 0;
    sqlite3_finalize(find);
    crypt_data data{};
    const char *out = crypt_r(password.constData(), hash.c_str(), &data);
    if (!out || std::strlen(out) != hash.size())
        return false;
    unsigned char diff = 0; // every byte compared, as a constant-time check does
    for (size_t i = 0; i < hash.size(); ++i)
        diff |= static_cast<unsigned char>(out[i] ^ hash[i]);
    if (diff != 0 || !active)
        return false;
    sqlite3_stmt *stamp = nullptr;
    sqlite3_prepare_v2(db, "UPDATE users SET last_login = ? WHERE id = ?", -1, &stamp, nullptr);
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    sqlite3_bind_text(stamp, 1, now.constData(), int(now.size()), SQLITE_STATIC);
    sqlite3_bind_text(stamp, 2, id.c_str(), int(id.size()), SQLITE_STATIC);
    sqlite3_step(stamp);
    sqlite3_finalize(stamp);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "child")
        return programStartUp(argc, argv, argv[2]);

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const QString hash = PasswordHasher::hash(kPassword);
    const QString loginHome = dir.filePath(QStringLiteral("login"));
    const QString mainHome = dir.filePath(QStringLiteral("main"));
    makeOffice(loginHome + QStringLiteral("/Kolvane/kolvane.db"), false, hash);
    makeOffice(mainHome + QStringLiteral("/Kolvane/kolvane.db"), true, hash);

    printHeader("cold start (a new process until its first screen is painted, offscreen platform) beside a bare Qt "
                "window process, and offline sign-in beside plain C with libxcrypt's bcrypt");

    const QString self = QCoreApplication::applicationFilePath();
    const QString bare = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench_bare_window"));
    // The offscreen platform's own screen is 800 x 800, where the program's
    // window opens at that size (it fits its window to the screen) while the
    // bare one stays 1280 x 800: both run on a screen that holds 1280 x 800.
    const QString screenConfig = dir.filePath(QStringLiteral("screen.json"));
    {
        QFile config(screenConfig);
        if (!config.open(QIODevice::WriteOnly)
            || config.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                            R"( "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]})")
                   < 0) {
            std::fprintf(stderr, "the screen configuration could not be written\n");
            return 1;
        }
    }
    const auto environmentFor = [&screenConfig](const QString &home) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_DATA_HOME"), home);
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screenConfig);
        return e;
    };
    const QString freshHome = dir.filePath(QStringLiteral("fresh"));
    for (const auto &[home, screen, label] :
         {std::tuple{freshHome, QStringLiteral("first-run"), QStringLiteral("cold start to the first-run screen (fresh home)")},
          std::tuple{loginHome, QStringLiteral("login"), QStringLiteral("cold start to the sign-in screen")},
          std::tuple{mainHome, QStringLiteral("main"), QStringLiteral("cold start to the main window (signed in before)")}}) {
        const QProcessEnvironment env = environmentFor(home);
        Launcher product;
        Launcher anchor;
        const bool fresh = home == freshHome;
        SideBySide r = alternate(
            rounds, [&] { product.launch(self, {QStringLiteral("child"), screen}, env); },
            [&] { anchor.launch(bare, {}, env); },
            [&] {
                product.finishLast();
                // Every round from a home that holds nothing yet, untimed.
                if (fresh)
                    QDir(home).removeRecursively();
            },
            [&] { anchor.finishLast(); });
        product.finishLast();
        anchor.finishLast();
        if (product.failed || anchor.failed || product.cpuMs.size() != anchor.cpuMs.size()) {
            std::fprintf(stderr, "%s: a child did not reach its window\n", qPrintable(label));
            return 1;
        }
        std::vector<double> cpuRatios;
        for (size_t i = 0; i < product.cpuMs.size(); ++i)
            cpuRatios.push_back(anchor.cpuMs[i] > 0 ? product.cpuMs[i] / anchor.cpuMs[i] : 0);
        r.productCpuMs = medianOf(product.cpuMs);
        r.rawCpuMs = medianOf(anchor.cpuMs);
        r.cpuRatio = medianOf(cpuRatios);
        printRow(label, 1, r, "2x");
        printCpuRow(r);
    }

    // Offline sign-in on the file of a school signed in here before.
    const QString office = dir.filePath(QStringLiteral("signin.db"));
    makeOffice(office, true, hash);
    DatabaseHelper db(office);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    AuthService auth(nullptr, db);
    sqlite3 *raw = openRawDatabase(office);
    // Both sides share the file: wait out the program's writes as its own connection does.
    sqlite3_busy_timeout(raw, 5000);
    bool ok = true;
    const SideBySide signIn = alternate(
        rounds,
        [&] {
            QFuture<QString> answer = auth.login(kEmail, kPassword);
            waitFor(answer);
            ok = ok && answer.result().isNull();
        },
        [&] { ok = ok && rawSignIn(raw, kEmail.toUtf8(), kPassword.toUtf8()); });
    sqlite3_close(raw);
    if (!ok) {
        std::fprintf(stderr, "a sign-in was refused\n");
        return 1;
    }
    printRow(QStringLiteral("offline sign-in (bcrypt cost 10)"), 1, signIn, "bcrypt + 5 ms");
    std::printf("offline sign-in beyond the bcrypt check: %.2f ms (median program less median plain C)\n",
                signIn.productMs - signIn.rawMs);
    return 0;
}

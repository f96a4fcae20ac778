// Cold start and offline sign-in.
//
// Cold start: from a fresh home, from a school's home and from a school of
// 2,000 students (a year of bills, marks and attendance, payments of the last
// five months, a staff with its attendance) signed in before, a new process of
// the program itself until its first screen is painted (the main window with
// its home page: the home page's figures may still be on their way); beside
// the yardstick, a new process that shows and paints that same first screen
// as the best plain Qt program would (for the main window the same title
// bar, sidebar, header and cards, for the sign-in and first-run screens the
// same backdrop and card, with the same texts, fonts and icon font, no
// database).
// Every start's goal is 1.5 times it, to its first paint and until idle
// after it, in wall and in CPU time. Both children run their own main()
// unchanged; a watch preloaded into each notes its first paint of the screen
// asked for, then waits until the process is idle (the work a program puts
// off until its first screen is shown counts there) and writes both moments'
// wall time from the launch and CPU time (every thread), so both are timed
// alike. Both run on the offscreen platform of this headless machine, on a
// screen where the program's window opens at 1280 x 800 too; each row is
// followed by the two processes' CPU time.
// A last row, with no goal, is the yardstick beside a bare 1280 x 800 window
// without text: what the first screen's texts, fonts and widgets cost any
// program here.
//
// Offline sign-in: AuthService::login on a school whose principal signed in
// on this machine before, beside plain C on the SQLite API reading the
// stored hash, checking it with libxcrypt's bcrypt and stamping last_login.
// The goal is the bcrypt check and 5 ms.
//
// "home": the home page alone in this process, on a school of 5,000
// students whose payments fill the chart's five months: the longest the UI
// thread goes without running its events as the page opens, and from then
// until its figures are shown; worst of the rounds.
//
// Usage: bench_startup [rounds]   (default 7)
//        bench_startup home [rounds]
#include <crypt.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include "common/BenchTable.h"
#include "common/PageMeasures.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/NepaliDateTime.h"
#include "features/auth/data/AuthService.h"
#include "features/auth/utils/PasswordHasher.h"
#include "features/dashboard/screens/HomePage.h"
#include "features/dashboard/screens/PageRouter.h"
#include "sync/SchoolSeed.h"

namespace {

const QString kEmail = QStringLiteral("principal@badr.edu.np");
const QString kPassword = QStringLiteral("Namaste-2081");
constexpr int kStudents = 2'000;
constexpr int kPaidDays = 150; // the home page's chart shows five months
constexpr int kHomeStudents = 5'000;

template<class T>
void waitFor(QFuture<T> future)
{
    if (future.isFinished())
        return;
    QEventLoop loop;
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

// A school office's file: the school and its principal, signed in here
// before or not; with `students`, a school of that size as the office holds
// it after a year: its payments fall on the last five months, and a staff of
// one to twenty students marks its attendance every day.
void makeOffice(const QString &path, bool signedIn, const QString &hash, int students = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.run([signedIn, hash, students](SqlConnection &c) {
          SqlTransaction tx(c);
          c.exec(QStringLiteral("INSERT INTO schools (id, name, updated_at, is_synced) VALUES (?, 'Badr Academy', '2081-01-01T10:00:00.000', 1)"),
                 {RecordConventions::kSchoolKey});
          c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role, last_login, updated_at, is_synced) "
                                "VALUES ('u-principal', ?, ?, 'Principal', ?, 'principal', ?, '2081-01-01T10:00:00.000', 1)"),
                 {RecordConventions::kSchoolKey, kEmail, hash,
                  signedIn ? QVariant(QStringLiteral("2081-01-01T10:00:00.000")) : QVariant()});
          if (students > 0) {
              const QString stamp = QStringLiteral("2081-01-01T10:00:00.000");
              SchoolSeed::seed(c, students, stamp, true);
              c.exec(QStringLiteral("UPDATE fee_transactions SET payment_date = date('now', '-' || (rowid % ?) || ' days') "
                                    "|| 'T' || printf('%02d:%02d:00.000', 9 + rowid % 8, rowid % 60)"),
                     {kPaidDays});
              auto staff = c.prepare(QStringLiteral("INSERT INTO staff (id, school_id, staff_type, first_name, last_name, designation, "
                                                    "status, updated_at) VALUES (?, ?, 'Teaching', ?, 'Thapa', 'Teacher', 'active', ?)"));
              const int staffCount = std::max(1, students / 20);
              for (int s = 0; s < staffCount; ++s) {
                  staff.reset();
                  staff.bindAll({QStringLiteral("stf-%1").arg(s), RecordConventions::kSchoolKey, QStringLiteral("Staff %1").arg(s), stamp});
                  staff.exec();
              }
              auto day = c.prepare(QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, "
                                                  "updated_at) VALUES (?, ?, 'Teaching', 'Morning', ?, ?, ?)"));
              const QDate today = QDate::currentDate();
              for (int d = 0; d < kPaidDays; ++d) {
                  QJsonObject marks;
                  for (int s = 0; s < staffCount; ++s)
                      marks.insert(QStringLiteral("stf-%1").arg(s), (s + d) % 23 == 0 ? QStringLiteral("Leave")
                                                                    : (s + d) % 11 == 0 ? QStringLiteral("Absent")
                                                                                        : QStringLiteral("Present"));
                  day.reset();
                  day.bindAll({QStringLiteral("sat-%1").arg(d), RecordConventions::kSchoolKey,
                               NepaliDateTime::fromGregorianDate(today.addDays(-d)).format(QStringLiteral("yyyy-MM-dd")),
                               QString::fromUtf8(QJsonDocument(marks).toJson(QJsonDocument::Compact)), stamp});
                  day.exec();
              }
          }
          tx.commit();
      }).waitForFinished();
}

// One child process at a time. Each writes, once idle, its own wall time
// (from the launch, on the monotonic clock both share) and CPU time (every
// thread) at its first paint and at idle; the wait for its exit comes before
// the next launch, untimed.
struct Launcher {
    std::unique_ptr<QProcess> process;
    QByteArray failure;
    std::vector<double> paintMs, paintCpuMs, idleMs, idleCpuMs;

    void finishLast()
    {
        if (!process)
            return;
        process->waitForFinished(60000);
        if (failure.isEmpty() && (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0))
            failure = "it did not end normally: status " + QByteArray::number(int(process->exitStatus())) + " code " + QByteArray::number(process->exitCode());
        process.reset();
    }

    // `painted` names the first screen; the child ends once idle after its first paint.
    void launch(const QString &program, const QStringList &arguments, const QByteArray &painted,
                QProcessEnvironment environment)
    {
        environment.insert(QStringLiteral("KOLVANE_BENCH_PAINTED"), QString::fromLatin1(painted));
        process = std::make_unique<QProcess>();
        process->setStandardErrorFile(QProcess::nullDevice());
        const double launched = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
        environment.insert(QStringLiteral("KOLVANE_BENCH_LAUNCHED"), QString::number(launched, 'f', 3));
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        QByteArray out;
        while (!out.contains('\n') && process->waitForReadyRead(60000))
            out += process->readAllStandardOutput();
        // "ready <class> <width>x<height> cpu <ms> wall <ms> idle-cpu <ms> idle-wall <ms>"
        const QList<QByteArray> words = out.trimmed().split(' ');
        if (words.size() != 11 || words[0] != "ready" || words[3] != "cpu" || words[5] != "wall" || words[9] != "idle-wall") {
            failure = "it never reached its first screen";
            return;
        }
        // Paints of another screen or another size than the bare window's are not compared.
        if (words[1] != painted && painted != "window")
            failure = "it reached " + words[1];
        else if (words[2] != "1280x800")
            failure = "its window was " + words[2];
        paintCpuMs.push_back(words[4].toDouble());
        paintMs.push_back(words[6].toDouble());
        idleCpuMs.push_back(words[8].toDouble());
        idleMs.push_back(words[10].toDouble());
    }
};

// Two children's figures of the same rounds, side by side.
SideBySide sideBySide(const std::vector<double> &product, const std::vector<double> &raw,
                      const std::vector<double> &productCpu, const std::vector<double> &rawCpu)
{
    std::vector<double> ratios, cpuRatios;
    for (size_t i = 0; i < product.size(); ++i) {
        ratios.push_back(raw[i] > 0 ? product[i] / raw[i] : 0);
        cpuRatios.push_back(rawCpu[i] > 0 ? productCpu[i] / rawCpu[i] : 0);
    }
    return {medianOf(product), medianOf(raw), medianOf(ratios), *std::min_element(ratios.begin(), ratios.end()),
            *std::max_element(ratios.begin(), ratios.end()), medianOf(productCpu), medianOf(rawCpu), medianOf(cpuRatios)};
}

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

// Whether a widget has painted since it was watched.
struct PaintSeen : QObject {
    bool seen = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        seen = seen || event->type() == QEvent::Paint;
        return false;
    }
};

// The home page opened on `path`, worst of `rounds`: its opening (built,
// shown, until its first paint) and the wait for its figures (until the
// school's name is shown, with the paint that follows).
int homePageStalls(const QString &path, int rounds)
{
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished(); // the indexes; not timed
    std::vector<double> opened, figures;
    for (int round = 0; round < rounds; ++round) {
        const ShellSession session;
        std::unique_ptr<HomePage> page;
        PaintSeen painted;
        opened.push_back(longestUiStall([&] {
            if (!page) {
                page = std::make_unique<HomePage>(db, session, [](const QString &) {});
                page->installEventFilter(&painted);
                page->resize(1280, 800);
                page->show();
            }
            return painted.seen;
        }));
        auto *name = page->findChild<QLabel *>(QStringLiteral("homeSchoolName"));
        QElapsedTimer waited;
        waited.start();
        figures.push_back(longestUiStall([&] { return !name->text().isEmpty() || waited.elapsed() > 60'000; }));
        if (name->text().isEmpty()) {
            std::fprintf(stderr, "home page: its figures did not come within a minute\n");
            return 1;
        }
    }
    std::sort(opened.begin(), opened.end());
    std::sort(figures.begin(), figures.end());
    printSolo(QStringLiteral("home page opened (built, shown, painted), longest stall"), kHomeStudents,
              opened.back(), "<= 100 ms");
    printSolo(QStringLiteral("  then until its figures are shown, longest stall"), kHomeStudents, figures.back(),
              "<= 100 ms");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool homeOnly = argc > 1 && std::strcmp(argv[1], "home") == 0;
    // The program's starts are child processes: this one needs widgets only for the home page.
    if (homeOnly)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = homeOnly ? std::make_unique<QApplication>(argc, argv)
                                                     : std::make_unique<QCoreApplication>(argc, argv);
    const int roundsArg = homeOnly ? 2 : 1;
    const int rounds = argc > roundsArg ? std::max(1, std::atoi(argv[roundsArg])) : 7;
    QTemporaryDir dir;
    const QString hash = PasswordHasher::hash(kPassword);
    if (homeOnly) {
        const QString office = dir.filePath(QStringLiteral("home.db"));
        makeOffice(office, true, hash, kHomeStudents);
        printHeader("the home page in this process on a school of 5,000 students, its payments on the chart's five "
                    "months: the longest UI-thread stall as it opens and until its figures are shown");
        return homePageStalls(office, rounds);
    }
    const QString loginHome = dir.filePath(QStringLiteral("login"));
    const QString mainHome = dir.filePath(QStringLiteral("main"));
    makeOffice(loginHome + QStringLiteral("/Kolvane/kolvane.db"), false, hash);
    makeOffice(mainHome + QStringLiteral("/Kolvane/kolvane.db"), true, hash, kStudents);

    printHeader("cold start (the program's process until its first screen is painted, offscreen platform) beside the "
                "same first screen in plain Qt timed alike, and offline sign-in beside plain C with libxcrypt's "
                "bcrypt");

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
    const QString freshHome = dir.filePath(QStringLiteral("fresh"));
    const auto environmentFor = [&screenConfig, &freshHome](const QString &home) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("XDG_DATA_HOME"), home);
        // A new installation has no settings either (what it noted of the keychain).
        if (home == freshHome)
            e.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screenConfig);
        e.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOLVANE_PAINT_WATCH));
        return e;
    };
    // Each start beside the same screen in plain Qt (its own yardstick for
    // each screen); the last row, with no goal, is the main window's
    // yardstick beside a window without text.
    const QString program = QStringLiteral(KOLVANE_PROGRAM);
    const QString yardstick = QStringLiteral(KOLVANE_TEXT_WINDOW);
    const QStringList none;
    for (const auto &[child, childArguments, anchorChild, anchorArguments, home, screen, label, goal] :
         {std::tuple{program, none, yardstick, QStringList{QStringLiteral("first-run")}, freshHome,
                     QByteArray("FirstRunScreen"), QStringLiteral("cold start to the first-run screen (fresh home)"), "1.5x"},
          std::tuple{program, none, yardstick, QStringList{QStringLiteral("sign-in")}, loginHome, QByteArray("LoginScreen"),
                     QStringLiteral("cold start to the sign-in screen"), "1.5x"},
          std::tuple{program, none, yardstick, QStringList{QStringLiteral("main")}, mainHome, QByteArray("HomePage"),
                     QStringLiteral("cold start to the main window, %1 students, signed in").arg(kStudents), "1.5x"},
          std::tuple{yardstick, QStringList{QStringLiteral("main")}, QStringLiteral(KOLVANE_BARE_WINDOW), none, mainHome,
                     QByteArray("window"), QStringLiteral("reference: the main window's first screen in plain Qt beside a bare window"),
                     "-"}}) {
        const QProcessEnvironment env = environmentFor(home);
        Launcher product;
        Launcher anchor;
        const bool fresh = home == freshHome;
        // Each launch waits until both children before it have ended: a child
        // still closing (the program's worker finishing the home page's read)
        // would slow the next one on the same processor.
        const auto finishBoth = [&] {
            product.finishLast();
            anchor.finishLast();
            // Every round from a home that holds nothing yet, untimed.
            if (fresh)
                QDir(home).removeRecursively();
        };
        // Alternated; each side's own figures are the timing, not the launcher's.
        static_cast<void>(alternate(
            rounds, [&] { product.launch(child, childArguments, screen, env); },
            [&] { anchor.launch(anchorChild, anchorArguments, "window", env); }, finishBoth, finishBoth));
        product.finishLast();
        anchor.finishLast();
        if (!product.failure.isEmpty() || !anchor.failure.isEmpty() || product.paintMs.size() != anchor.paintMs.size()) {
            std::fprintf(stderr, "%s: the %s child failed: %s\n", qPrintable(label), product.failure.isEmpty() ? "yardstick" : "program's",
                         (product.failure.isEmpty() ? anchor.failure : product.failure).constData());
            return 1;
        }
        const SideBySide painted = sideBySide(product.paintMs, anchor.paintMs, product.paintCpuMs, anchor.paintCpuMs);
        printRow(label, 1, painted, goal);
        printCpuRow(painted);
        const SideBySide idle = sideBySide(product.idleMs, anchor.idleMs, product.idleCpuMs, anchor.idleCpuMs);
        printRow(QStringLiteral("  until idle after it"), 1, idle, goal);
        printCpuRow(idle);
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

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>

#include "common/CloudStandin.h"
#include "common/TestMain.h"
#include "core/cloud/KeychainModule.h"
#include "core/cloud/SecureSupabaseStorage.h"
#include "core/media/StudentMediaService.h"
#include "core/theme/AppTheme.h"
#include "core/utils/AppLogger.h"
#include "core/utils/AppRoot.h"
#include "features/auth/AuthTestDb.h"
#include "features/auth/screens/FirstRunScreen.h"
#include "features/auth/screens/KolvaneApp.h"
#include "features/auth/screens/LoginScreen.h"
#include "features/dashboard/screens/DashboardScreen.h"
#include "features/finance/data/FeeRepository.h"

using namespace Qt::StringLiterals;

namespace {

// A keychain that holds the answer to a read until released, and notes the
// order of what it was asked and answered.
struct HeldKeychain : KeychainModule {
    // Written in the order things happen: "read" when asked, "read answered" when the held answer
    // is let go, "write" when a write is asked for. Removals leave no entry, so a test comparing
    // the list does not see them.
    QStringList events;
    // Empty until the first read, so a test must see "read" in the events before it calls this. A
    // second read replaces the first one's answer, which then can no longer be given.
    std::function<void()> heldRead;

    // Nothing is answered here: the callback is parked in heldRead, and the caller stays waiting
    // until the test runs it.
    void read(const QString &, const QString &, QObject *context, Answered answered) override
    {
        events << u"read"_s;
        // The asker may be destroyed while its answer is held. The QPointer turns null then, so
        // the release is still noted but the callback is not run.
        heldRead = [this, context = QPointer<QObject>(context), answered = std::move(answered)] {
            events << u"read answered"_s;
            if (context)
                answered({Answer::Outcome::NotFound, {}, {}});
        };
    }
    // Unlike a read, a write is answered without the test's help, though through the event loop.
    void write(const QString &, const QString &, const QString &, QObject *context, Answered answered) override
    {
        events << u"write"_s;
        // Queued, so the callback runs after write has returned, as from a real asynchronous
        // keychain. With the asker as the context, Qt drops the call if the asker is destroyed
        // first.
        QMetaObject::invokeMethod(
            context, [answered = std::move(answered)] { answered({Answer::Outcome::Done, {}, {}}); }, Qt::QueuedConnection);
    }
    // Answers Done through the event loop in the same way as a write, but adds nothing to the
    // events.
    void remove(const QString &, const QString &, QObject *context, Answered answered) override
    {
        QMetaObject::invokeMethod(
            context, [answered = std::move(answered)] { answered({Answer::Outcome::Done, {}, {}}); }, Qt::QueuedConnection);
    }
};

} // namespace

// The screens before sign-in, driven by object name: the login form, the
// first-run download and the application's choice and swaps of screens.
class AuthScreensTest : public QObject {
    Q_OBJECT
private slots:
    // The theme goes on the application before a screen is built, and the log is turned into a
    // temporary folder so that its size can be measured without other programs writing to it.
    void initTestCase()
    {
        AppTheme::apply(*qApp);
        QVERIFY(m_logDir.isValid());
        AppLogger::setFolderOverride(m_logDir.path());
    }

    // The tests that install a client keep it as a local variable, so AppRoot must drop the
    // pointer before the next test can reach it.
    void cleanup() { AppRoot::instance().setCloudClient(nullptr); }

    void loginRefusesEmptyFields_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("no e-mail") << QString() << u"secret"_s;
        QTest::newRow("no password") << u"office@school.np"_s << QString();
        QTest::newRow("neither") << QString() << QString();
    }
    // The refusal is made in the click itself: message, busy state and button are read with no
    // wait between, so a check that first went to the database would fail here.
    void loginRefusesEmptyFields()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        AuthTestDb t;
        LoginScreen screen(t.db());
        QTest::keyClicks(field(screen, "emailField"), email);
        QTest::keyClicks(field(screen, "passwordField"), password);
        // Taken after the typing and just before the click, so a difference can come only from
        // what the press wrote. If the log does not exist yet, both sizes are 0.
        const qint64 logSize = debugLogSize();
        QTest::mouseClick(button(screen, "loginButton"), Qt::LeftButton);
        QCOMPARE(screen.message(), u"Please fill in all fields"_s);
        QVERIFY(!screen.isBusy());
        QVERIFY(button(screen, "loginButton")->isEnabled());
        QCOMPARE(debugLogSize(), logSize); // no sign-in attempt was made
    }

    // Enter in the e-mail moves on to an empty password; Enter in the
    // password signs in, on both sign-in screens.
    void enterSubmitsBothSignInScreens()
    {
        AuthTestDb t;
        t.addSchool();
        t.addUser(u"u1"_s, u"office@school.np"_s, u"secret"_s);
        LoginScreen login(t.db());
        login.show();
        QSignalSpy signedIn(&login, &LoginScreen::signedIn);
        QTest::keyClicks(field(login, "emailField"), u"office@school.np"_s);
        QTest::keyClick(field(login, "emailField"), Qt::Key_Return);
        // Had this Enter submitted the form, the empty password would have brought up the "fill in
        // all fields" message. No message and no busy state show that it did not.
        QVERIFY(!login.isBusy());
        QVERIFY(login.message().isEmpty());
        QTest::keyClicks(field(login, "passwordField"), u"secret"_s);
        QTest::keyClick(field(login, "passwordField"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 15000);

        // No cloud address here: the refusal shows that Enter started it.
        FirstRunScreen first(t.db());
        QTest::keyClick(field(first, "passwordField"), Qt::Key_Return);
        QCOMPARE(first.message(), u"Please fill in all fields"_s);
    }

    // Follows one successful sign-in from the press to the signal, with a second press in between
    // that must not start another.
    void loginTrimsAndIsBusyUntilReplaced()
    {
        AuthTestDb t;
        t.addSchool();
        t.addUser(u"u1"_s, u"office@school.np"_s, u"secret"_s);
        LoginScreen screen(t.db());
        QSignalSpy signedIn(&screen, &LoginScreen::signedIn);
        // Blanks around both are dropped; a password of blanks would pass the
        // empty check and be sent as empty text.
        QTest::keyClicks(field(screen, "emailField"), u"  office@school.np \t"_s);
        QTest::keyClicks(field(screen, "passwordField"), u"  secret  "_s);
        QTest::mouseClick(button(screen, "loginButton"), Qt::LeftButton);
        QVERIFY(screen.isBusy());
        QVERIFY(!button(screen, "loginButton")->isEnabled());
        QVERIFY(button(screen, "loginButton")->text().isEmpty()); // the ring replaces the label
        QTest::mouseClick(button(screen, "loginButton"), Qt::LeftButton); // ignored while busy
        QTRY_COMPARE_WITH_TIMEOUT(signedIn.count(), 1, 15000);
        // Gives a second signedIn, had the extra click started one, time to arrive before the
        // count is compared again.
        QTest::qWait(100);
        QCOMPARE(signedIn.count(), 1);
        // Success does not end the busy state: the screen stays locked until its owner swaps it
        // for the next one, so no further sign-in can start in the meantime.
        QVERIFY(screen.isBusy());
        QVERIFY(!t.scalar(u"SELECT last_login FROM users"_s).isNull());
    }

    // The stored password is "secret" and the typed one "Secret", so this also shows that case
    // matters. A failed try must leave both inputs as typed.
    void loginShowsTheMessageAndKeepsTheInput()
    {
        AuthTestDb t;
        t.addSchool();
        t.addUser(u"u1"_s, u"office@school.np"_s, u"secret"_s);
        LoginScreen screen(t.db(), u"Your session has ended."_s);
        QCOMPARE(screen.message(), u"Your session has ended."_s);
        QTest::keyClicks(field(screen, "emailField"), u"office@school.np"_s);
        QTest::keyClicks(field(screen, "passwordField"), u"Secret"_s);
        QTest::mouseClick(button(screen, "loginButton"), Qt::LeftButton);
        // Read before waiting for the answer, so the empty text is the old message being cleared
        // and not yet the result of the try.
        QCOMPARE(screen.message(), QString()); // cleared by the press
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isBusy(), 15000);
        QCOMPARE(screen.message(), u"Invalid login credentials."_s);
        QVERIFY(button(screen, "loginButton")->isEnabled());
        QCOMPARE(button(screen, "loginButton")->text(), u"Login to Dashboard"_s);
        QCOMPARE(field(screen, "emailField")->text(), u"office@school.np"_s);
        QCOMPARE(field(screen, "passwordField")->text(), u"Secret"_s);
    }

    void passwordCanBeShownAndHidden()
    {
        AuthTestDb t;
        LoginScreen screen(t.db());
        QLineEdit *password = field(screen, "passwordField");
        auto *toggle = screen.findChild<QAction *>(u"passwordVisibilityToggle"_s);
        QVERIFY(toggle);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        toggle->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        toggle->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QVERIFY(button(screen, "forgotPasswordButton")->isEnabled());
    }

    // lastLogin is what the user row is given. In the second school row it is empty text rather
    // than NULL, which must also count as not signed in; without a school no user is added and the
    // value is unused.
    void applicationChoosesTheFirstScreen_data()
    {
        QTest::addColumn<bool>("school");
        QTest::addColumn<QVariant>("lastLogin");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no school row") << false << QVariant() << u"firstRunScreen"_s;
        QTest::newRow("nobody signed in") << true << QVariant(u""_s) << u"loginScreen"_s;
        QTest::newRow("someone signed in") << true << QVariant(u"2026-02-01T09:00:00.000"_s) << u"dashboardScreen"_s;
    }
    void applicationChoosesTheFirstScreen()
    {
        QFETCH(bool, school);
        QFETCH(QVariant, lastLogin);
        QFETCH(QString, expected);
        AuthTestDb t;
        if (school) {
            t.addSchool();
            t.addUser(u"u1"_s, u"office@school.np"_s, u"secret"_s, lastLogin);
        }
        KolvaneApp app(t.db());
        QVERIFY(app.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(app.windowTitle(), u"KOLVANE - Nepal"_s);
        app.chooseInitialScreen();
        // The macro calls currentScreen() again at each poll, so it follows the swap from whatever
        // is shown while the database is read.
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), expected, 10000);
    }

    // The start's maintenance waits for the main window's screen, not its
    // loading spinner, and then still runs: an old audit row goes.
    void maintenanceRunsOnceTheMainWindowIsPainted()
    {
        // A user with a last login leads straight to the main window, and the audit row dated 2001
        // is old enough for the maintenance to delete, which makes its disappearance the sign that
        // the work ran.
        AuthTestDb t;
        t.addSchool();
        t.addUser(u"u1"_s, u"office@school.np"_s, u"secret"_s, u"2026-02-01T09:00:00.000"_s);
        t.exec(u"INSERT INTO audit_logs (id, school_id, table_name, record_id, action, timestamp) "
               "VALUES ('old', 's', 'students', 'r', 'INSERT', '2001-01-01T00:00:00.000')"_s);
        KolvaneApp app(t.db());
        app.resize(1280, 800);
        // The window has to be shown: without a paint the maintenance this test waits for would
        // not be started.
        app.show();
        app.chooseInitialScreen();
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"dashboardScreen"_s, 10000);
        auto *dashboard = qobject_cast<DashboardScreen *>(app.currentScreen());
        QTRY_VERIFY_WITH_TIMEOUT(!dashboard->isLoading(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(t.scalar(u"SELECT COUNT(*) FROM audit_logs WHERE id = 'old'"_s).toInt(), 0, 10000);
    }

    // The base folder is one value for the process. The school without a path is tried first,
    // since it must leave the value as found; the second school then changes it.
    void mediaFolderFollowsTheSchoolRow()
    {
        const QString before = StudentMediaService::baseDataFolder();
        {
            AuthTestDb t;
            t.addSchool(); // no media_root_path
            KolvaneApp app(t.db());
            app.chooseInitialScreen();
            QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"loginScreen"_s, 10000);
            QCOMPARE(StudentMediaService::baseDataFolder(), before);
        }
        AuthTestDb t;
        t.addSchool(m_logDir.filePath(u"media"_s));
        KolvaneApp app(t.db());
        app.chooseInitialScreen();
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"loginScreen"_s, 10000);
        QCOMPARE(StudentMediaService::baseDataFolder(), m_logDir.filePath(u"media"_s));
    }

    void unreadableDatabaseShowsTheErrorAndRetries()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"kolvane.db"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // SQLite checks the header at the start of the file. A run of 'x' does not match it, so
        // the open fails with "file is not a database" instead of creating tables.
        file.write(QByteArray(8192, 'x'));
        file.close();
        DatabaseHelper db(path);
        KolvaneApp app(db);
        app.chooseInitialScreen();
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"startupErrorScreen"_s, 10000);
        // Guarded, because the application replaces this screen during the test.
        QPointer<QWidget> errorScreen = app.currentScreen();
        shownError(errorScreen, path, u"file is not a database"_s);

        // Once the file is readable again, "Try Again" goes on as usual.
        QVERIFY(QFile::remove(path));
        // With the file removed, opening makes a new and empty database. It has no school row, so
        // the next screen is the first-run one and not the login.
        QTest::mouseClick(errorScreen->findChild<QPushButton *>(u"retryButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"firstRunScreen"_s, 10000);
    }

    void signInOpensTheMainWindowAndLogoutReturns()
    {
        AuthTestDb t;
        t.addSchool();
        t.addUser(u"u1"_s, u"office@school.np"_s, u"secret"_s);
        KolvaneApp app(t.db());
        app.showLogin();
        QWidget *login = app.currentScreen();
        QTest::keyClicks(login->findChild<QLineEdit *>(u"emailField"_s), u"office@school.np"_s);
        QTest::keyClicks(login->findChild<QLineEdit *>(u"passwordField"_s), u"secret"_s);
        QTest::mouseClick(login->findChild<QPushButton *>(u"loginButton"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"dashboardScreen"_s, 15000);

        auto *dashboard = qobject_cast<DashboardScreen *>(app.currentScreen());
        QVERIFY(dashboard);
        // The signal is sent by hand, so the log-out work itself is not run here. What is tested
        // is that the application answers it by going back to the login.
        emit dashboard->logoutCompleted();
        QTRY_COMPARE(app.currentScreen()->objectName(), u"loginScreen"_s);
    }

    // Two tries on the same screen: a refused one, which must store nothing and leave the form
    // usable, then an accepted one, which must store the school and move on to the login.
    void firstRunDownloadsTheSchool()
    {
        CloudStandin standin(standinOptions());
        QVERIFY2(standin.start(), qPrintable(standin.errorString()));
        CloudClient cloud(standin.clientOptions(), nullptr);
        AppRoot::instance().setCloudClient(&cloud);
        AuthTestDb t;
        KolvaneApp app(t.db());
        app.showFirstRun();
        auto *screen = qobject_cast<FirstRunScreen *>(app.currentScreen());
        QVERIFY(screen);

        // A wrong password: the service's reason, and the form stays for another try.
        QTest::keyClicks(field(*screen, "emailField"), u" principal@badr-school.test "_s);
        QTest::keyClicks(field(*screen, "passwordField"), u"wrong"_s);
        QTest::mouseClick(button(*screen, "connectButton"), Qt::LeftButton);
        QVERIFY(screen->isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), 15000);
        QVERIFY2(screen->message().contains(u"Invalid login credentials"_s), qPrintable(screen->message()));
        // The refused try must not leave a half-made school behind, as a school row is what sends
        // the next start to the login instead of this screen.
        QCOMPARE(t.scalar(u"SELECT COUNT(*) FROM schools"_s).toInt(), 0);

        // Blanks around the password are dropped, as the login drops them.
        field(*screen, "passwordField")->clear();
        QTest::keyClicks(field(*screen, "passwordField"), u" Kolvane#2024  "_s);
        QTest::mouseClick(button(*screen, "connectButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"loginScreen"_s, 15000);
        const QVariantMap school = t.one(u"SELECT * FROM schools"_s);
        QCOMPARE(school.value(u"id"_s).toString(), RecordConventions::kSchoolKey);
        QCOMPARE(school.value(u"name"_s).toString(), u"Badr Academy"_s);
        // Rows that came from the cloud are stored as synced already, so they do not count as
        // local changes waiting to be sent.
        QCOMPARE(school.value(u"is_synced"_s).toInt(), 1);
        QCOMPARE(t.scalar(u"SELECT COUNT(*) FROM document_settings WHERE is_synced = 1"_s).toInt(), 2);
    }

    // A new installation shows the first-run screen before it makes the file
    // or asks the keychain; both start once it is painted. A Connect pressed
    // while both are still held waits for them and stores the school beside
    // the default fee categories, and the session is written after the
    // keychain's answer (read after it, the answer would mark it not held).
    void firstRunActsAtOnceOnANewInstallation()
    {
        CloudStandin standin(standinOptions());
        QVERIFY2(standin.start(), qPrintable(standin.errorString()));
        const QString service = u"kolvane-first-run-test"_s;
        const QString heldKey = u"keychain/%1/holdsSession"_s.arg(service);
        // Settings outlast the run, so a value left by an earlier one is removed first; otherwise
        // the check at the end could pass without a session being written.
        QSettings().remove(heldKey);
        HeldKeychain keychain;
        SecureSupabaseStorage store(service, &keychain);
        CloudClient cloud(standin.clientOptions(), &store);
        AppRoot::instance().setCloudClient(&cloud);
        AuthTestDb t;
        t.db().setFirstOpenJobsEnabled(true);
        QSemaphore seedMay;
        // The step runs as a database job and blocks there until the semaphore is released. Jobs
        // run in order, so the storing of the school has to wait behind it.
        t.db().setFirstOpenStep([&seedMay](SqlConnection &c) {
            seedMay.acquire();
            FeeRepository(c, RecordConventions::kSchoolKey).ensureDefaultCategoriesExist();
        });
        // Let go before the helper waits for its jobs, whatever fails.
        const auto release = qScopeGuard([&seedMay] { seedMay.release(); });

        KolvaneApp app(t.db());
        app.start(cloud);
        auto *screen = qobject_cast<FirstRunScreen *>(app.currentScreen());
        QVERIFY(screen);
        // start has already chosen the first-run screen, yet neither the file nor a keychain
        // question exists: the choice is made without them.
        QVERIFY(!QFile::exists(t.path()));
        QVERIFY(keychain.events.isEmpty());
        app.resize(1280, 800);
        app.show();
        QTRY_COMPARE_WITH_TIMEOUT(keychain.events, QStringList{u"read"_s}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(t.path()), 10000);

        QTest::keyClicks(field(*screen, "emailField"), u"principal@badr-school.test"_s);
        QTest::keyClicks(field(*screen, "passwordField"), u"Kolvane#2024"_s);
        QTest::mouseClick(button(*screen, "connectButton"), Qt::LeftButton);
        QVERIFY(screen->isBusy());
        // Connect was pressed while the first read is still open. It must wait for that answer,
        // not ask a second time or write ahead of it.
        QCOMPARE(keychain.events, QStringList{u"read"_s});

        keychain.heldRead();
        // The school is downloaded and waits to be stored behind the first opening's step.
        QTRY_COMPARE_WITH_TIMEOUT(screen->status(), u"Saving the school record on this computer…"_s, 15000);
        QCOMPARE(app.currentScreen(), screen);
        seedMay.release();
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"loginScreen"_s, 15000);
        QCOMPARE(t.scalar(u"SELECT COUNT(*) FROM schools WHERE is_synced = 1"_s).toInt(), 1);
        QCOMPARE(t.scalar(u"SELECT COUNT(*) FROM fee_categories WHERE name = 'Admission'"_s).toInt(), 1);
        // The order is the point: the answer "not found" comes before the write, so it cannot
        // overrule the session that has just been stored.
        QCOMPARE(keychain.events, (QStringList{u"read"_s, u"read answered"_s, u"write"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(QSettings().value(heldKey).toBool(), true, 10000);
        QSettings().remove(heldKey);
    }

    // A new installation whose file cannot be made says so once its
    // first-run screen is up, not after the school is downloaded.
    void newInstallationThatCannotBeMadeShowsTheError()
    {
        QTemporaryDir dir;
        // A plain file stands where the path below needs a folder, so the database's folder cannot
        // be made. The error is then expected to name this blocking file.
        QFile blocker(dir.filePath(u"not-a-folder"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DatabaseHelper db(dir.filePath(u"not-a-folder/kolvane.db"_s));
        CloudClient cloud(CloudClient::Options{}, nullptr);
        AppRoot::instance().setCloudClient(&cloud);
        KolvaneApp app(db);
        app.start(cloud);
        // The first-run screen comes up although the file cannot be made, because start does not
        // touch the file; the failure follows once the window is painted.
        QCOMPARE(app.currentScreen()->objectName(), u"firstRunScreen"_s);
        app.resize(1280, 800);
        app.show();
        QTRY_COMPARE_WITH_TIMEOUT(app.currentScreen()->objectName(), u"startupErrorScreen"_s, 10000);
        shownError(app.currentScreen(), blocker.fileName(), u"Not a directory"_s);
    }

    void firstRunExplainsWhatWentWrong_data()
    {
        QTest::addColumn<bool>("withAddress");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no cloud address") << false << u"cloud service address is missing"_s;
        QTest::newRow("no connection") << true << u"No connection to the cloud service"_s;
    }
    void firstRunExplainsWhatWentWrong()
    {
        QFETCH(bool, withAddress);
        QFETCH(QString, expected);
        CloudStandin stopped;
        // Started and stopped again to get a well-formed address at which nothing answers any
        // more, which gives the "no connection" case without leaving the machine.
        QVERIFY2(stopped.start(), qPrintable(stopped.errorString()));
        CloudClient::Options options = stopped.clientOptions(3000);
        stopped.stop();
        if (!withAddress)
            options.url.clear();
        CloudClient cloud(options, nullptr);
        AppRoot::instance().setCloudClient(&cloud);

        AuthTestDb t;
        FirstRunScreen screen(t.db());
        QTest::keyClicks(field(screen, "emailField"), u"principal@badr-school.test"_s);
        QTest::keyClicks(field(screen, "passwordField"), u"Kolvane#2024"_s);
        QTest::mouseClick(button(screen, "connectButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.isBusy(), 15000);
        QVERIFY2(screen.message().contains(expected), qPrintable(screen.message()));
        QVERIFY(button(screen, "connectButton")->isEnabled());
    }

private:
    // The start-up error names the file and the system's reason, not only advice.
    static void shownError(QWidget *screen, const QString &file, const QString &cause)
    {
        // Gathers the text of the labels on the screen, so the check does not depend on which
        // label holds the message.
        QStringList shown;
        for (const QLabel *label : screen->findChildren<QLabel *>())
            shown << label->text();
        const QString all = shown.join(u'\n');
        QVERIFY2(all.contains(file + u": "_s) && all.contains(cause), qPrintable(all));
    }

    static QLineEdit *field(QWidget &screen, const char *name)
    {
        // A missing widget ends the run through qFatal, so callers may use the result without a
        // check. QVERIFY would not do here, as it returns without a value.
        auto *w = screen.findChild<QLineEdit *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no field %s", name);
        return w;
    }
    static QPushButton *button(QWidget &screen, const char *name)
    {
        auto *w = screen.findChild<QPushButton *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no button %s", name);
        return w;
    }
    // QFileInfo gives 0 for a file that does not exist, so this works before the first log line is
    // written.
    qint64 debugLogSize() const { return QFileInfo(AppLogger::folder() + u"/debug_logs.txt"_s).size(); }
    static CloudStandin::Options standinOptions()
    {
        CloudStandin::Options options;
        // KOLVANE_SOURCE_DIR must name the source folder. Unset, it gives an empty text and the
        // path would start at the root of the disk.
        options.seedFile = qEnvironmentVariable("KOLVANE_SOURCE_DIR") + u"/tests/data/auth/standin-seed.json"_s;
        return options;
    }

    // Lives as long as the test object, because the log folder points into it during the whole
    // run; the media test also uses a path inside it.
    QTemporaryDir m_logDir;
};

KOLVANE_TEST_MAIN(AuthScreensTest)
#include "tst_auth_screens.moc"

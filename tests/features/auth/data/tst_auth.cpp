/*
 * Runs password hashing, the first-screen choice, first-run storage and sign-in with a null cloud
 * client. Tests that need seeded data build their own AuthTestDb, call the code under test and
 * read the tables back. Login answers with a string in which a null QString means success. The
 * signed-in state lives in users.last_login, which login sets, getCurrentUser reads and logout
 * clears. Errors thrown inside database jobs travel through the QFuture and come out at
 * waitForFinished. The tests share only the log folder, which is redirected before the first of
 * them runs.
 */
#include <QFile>

#include "common/TestMain.h"
#include "core/utils/AppLogger.h"
#include "features/auth/AuthTestDb.h"
#include "features/auth/data/AuthService.h"
#include "features/auth/data/StartupRepository.h"

using namespace Qt::StringLiterals;
using StartupRepository::InitialScreen;

// Sign-in without the cloud, the first-screen choice and the first-run
// storage step, each on a fresh database file.
class AuthTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Qt Test skips the remaining tests when initTestCase fails, so nothing is logged to a
        // folder that could not be created.
        QVERIFY(m_logDir.isValid());
        AppLogger::setFolderOverride(m_logDir.path());
    }

    void passwordHashesAreBcryptCostTen()
    {
        // The expected 60 characters are the 7 of "$2b$10$", 22 of salt and 31 of checksum.
        const QString hash = PasswordHasher::hash(QStringLiteral("S3cret pass"));
        QVERIFY2(hash.startsWith(QStringLiteral("$2b$10$")), qPrintable(hash));
        QCOMPARE(hash.size(), 60);
        QVERIFY(PasswordHasher::verify(QStringLiteral("S3cret pass"), hash));
        // The two near misses drop the last letter and change the case of the first, so
        // verification must cover the whole text and respect case.
        QVERIFY(!PasswordHasher::verify(QStringLiteral("S3cret pas"), hash));
        QVERIFY(!PasswordHasher::verify(QStringLiteral("s3cret pass"), hash));
        // A new salt every time.
        QVERIFY(PasswordHasher::hash(QStringLiteral("S3cret pass")) != hash);
        // Hashes made elsewhere with the older prefixes still verify.
        QString legacy = hash;
        // Index 2 is the letter after "$2", so "$2b$10$" becomes "$2a$10$" while cost, salt and
        // checksum stay as they were.
        legacy[2] = QLatin1Char('a');
        QVERIFY(PasswordHasher::verify(QStringLiteral("S3cret pass"), legacy));
    }

    void storedTextThatIsNotBcryptIsAnError_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain text") << QStringLiteral("password123");
        QTest::newRow("md5 crypt") << QStringLiteral("$1$abcdefgh$0123456789abcdefghijkl");
        // The prefix and the 22 salt characters are there, 29 in all, but the checksum is missing,
        // so a test of the prefix alone would let this row through.
        QTest::newRow("truncated bcrypt") << QStringLiteral("$2b$10$abcdefghijklmnopqrstuv");
    }
    void storedTextThatIsNotBcryptIsAnError()
    {
        QFETCH(QString, stored);
        // Throwing, instead of returning false, keeps a damaged row apart from a wrong password.
        // Login relies on that difference, as brokenStoredHashIsAnUnexpectedError shows.
        QVERIFY_THROWS_EXCEPTION(AppError, PasswordHasher::verify(QStringLiteral("x"), stored));
    }

    void firstScreenChoice_data()
    {
        QTest::addColumn<bool>("school");
        QTest::addColumn<QVariant>("lastLogin");
        QTest::addColumn<int>("expected");
        // The missing school outweighs the signed-in user: with a school, the same last_login
        // leads to the dashboard.
        QTest::newRow("no school, a signed-in user") << false << QVariant(QStringLiteral("2026-01-01T10:00:00.000"))
                                                     << int(InitialScreen::FirstRun);
        QTest::newRow("school, empty last_login") << true << QVariant(QString(u""_s)) << int(InitialScreen::Login);
        QTest::newRow("school, null last_login") << true << QVariant() << int(InitialScreen::Login);
        QTest::newRow("school, signed-in user") << true << QVariant(QStringLiteral("2026-01-01T10:00:00.000"))
                                                << int(InitialScreen::Dashboard);
    }
    void firstScreenChoice()
    {
        QFETCH(bool, school);
        QFETCH(QVariant, lastLogin);
        QFETCH(int, expected);
        AuthTestDb t;
        // A users row without its school can only come from outside the
        // program (a restore gone wrong); let it in to see the choice.
        t.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        if (school)
            t.addSchool(QStringLiteral("/srv/media"));
        // No password is given, so password_hash is null. The choice of screen has to work from
        // the school and last_login alone.
        t.addUser(QStringLiteral("u1"), QStringLiteral("a@school.np"), {}, lastLogin);
        // SQLite does not recheck existing rows when enforcement comes back on, so the user
        // without a school stays in the table for the choice below.
        t.exec(QStringLiteral("PRAGMA foreign_keys = ON"));

        const auto choice =
            t.db().run([](SqlConnection &c) { return StartupRepository::chooseInitialScreen(c); }).result();
        QCOMPARE(int(choice.screen), expected);
        // The media root comes back together with the screen. Without a school row there is
        // nothing to read it from, and it stays empty.
        QCOMPARE(choice.mediaRootPath, school ? QStringLiteral("/srv/media") : QString());
    }

    void unreadableDatabaseIsAnErrorNotAFirstRun()
    {
        // Declared before the database helper, so the helper is destroyed first and the folder is
        // removed after it.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kolvane.db"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A zero-length file would open as a new, empty SQLite database and look like a first run.
        // These 8192 bytes lack the SQLite header, so reading them has to fail.
        file.write(QByteArray(8192, 'x'));
        file.close();
        DatabaseHelper db(path);
        auto future = db.run([](SqlConnection &c) { return StartupRepository::chooseInitialScreen(c); });
        // The exception is raised in the database job, kept in the future and thrown again here.
        // Creating the helper and queueing the job must not throw, since both happen outside this
        // check.
        QVERIFY_THROWS_EXCEPTION(AppError, future.waitForFinished());
    }

    void firstRunStorageStoresSchoolAndSettingsAsSynced()
    {
        AuthTestDb t;
        QVariantMap school = schoolFromCloud();
        school.insert(QStringLiteral("created_at"), QStringLiteral("2026-01-01T00:00:00+00:00")); // cloud-only column
        // A transaction is required here: storeFirstRunData throws when called through a plain
        // run(), as firstRunStorageIsAllOrNothing checks.
        t.db()
            .transaction([school](SqlConnection &c) {
                StartupRepository::storeFirstRunData(c, school, {settings(u"marksheet"_s), settings(u"transfer_cert"_s)});
            })
            .waitForFinished();
        QCOMPARE(t.scalar(QStringLiteral("SELECT name FROM schools WHERE id = ?"), {RecordConventions::kSchoolKey})
                     .toString(),
                 QStringLiteral("Shree Cloud School"));
        // The school map carries is_synced = 0 and the settings maps carry no such key, so the 1
        // found in the tables is set by the storage step and not copied from its input.
        QCOMPARE(t.scalar(QStringLiteral("SELECT is_synced FROM schools")).toInt(), 1);
        QCOMPARE(t.scalar(QStringLiteral("SELECT COUNT(*) FROM document_settings WHERE is_synced = 1")).toInt(), 2);

        // Storing again (a second first run) updates in place: the users that
        // point at the school stay, which a delete-and-insert would refuse.
        t.addUser(QStringLiteral("u1"), QStringLiteral("a@school.np"), QStringLiteral("pw"));
        // Only the name changes. The updated_at value is the same as in the first store, so the
        // update must not depend on a newer timestamp.
        school.insert(QStringLiteral("name"), QStringLiteral("Shree Cloud School (renamed)"));
        t.db()
            .transaction([school](SqlConnection &c) {
                StartupRepository::storeFirstRunData(c, school, {settings(u"marksheet"_s, u"modern"_s)});
            })
            .waitForFinished();
        QCOMPARE(t.scalar(QStringLiteral("SELECT name FROM schools")).toString(),
                 QStringLiteral("Shree Cloud School (renamed)"));
        // The first store wrote the default "classic" for this doc_type, so "modern" shows that
        // the existing settings were overwritten.
        QCOMPARE(t.scalar(QStringLiteral("SELECT template_id FROM document_settings WHERE doc_type = 'marksheet'"))
                     .toString(),
                 QStringLiteral("modern"));
        QCOMPARE(t.scalar(QStringLiteral("SELECT COUNT(*) FROM users")).toInt(), 1);
    }

    void firstRunStorageIsAllOrNothing()
    {
        AuthTestDb t;
        // The broken settings come after a school and a valid settings row, so there is earlier
        // work for the failure to undo.
        QVariantMap broken = settings(u"character_cert"_s);
        broken.insert(QStringLiteral("template_id"), QVariant()); // NOT NULL
        auto future = t.db().transaction([broken](SqlConnection &c) {
            StartupRepository::storeFirstRunData(c, schoolFromCloud(), {settings(u"marksheet"_s), broken});
        });
        QVERIFY_THROWS_EXCEPTION(AppError, future.waitForFinished());
        // Both counts must be zero. A school left behind alone would stop the next start from
        // choosing the first-run screen.
        QCOMPARE(t.scalar(QStringLiteral("SELECT COUNT(*) FROM schools")).toInt(), 0);
        QCOMPARE(t.scalar(QStringLiteral("SELECT COUNT(*) FROM document_settings")).toInt(), 0);

        // And it refuses to run outside a transaction at all.
        auto bare = t.db().run([](SqlConnection &c) { StartupRepository::storeFirstRunData(c, schoolFromCloud(), {}); });
        // The refusal must come before any write, because without a transaction there would be no
        // rollback to remove the school again.
        QVERIFY_THROWS_EXCEPTION(AppError, bare.waitForFinished());
        QCOMPARE(t.scalar(QStringLiteral("SELECT COUNT(*) FROM schools")).toInt(), 0);
    }

    void offlineSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("active");
        QTest::addColumn<QString>("expected");
        const QString invalid = AuthService::invalidCredentialsMessage();
        QTest::newRow("right password") << u"office@school.np"_s << u"Namaste#1"_s << 1 << QString();
        QTest::newRow("wrong password") << u"office@school.np"_s << u"Namaste#2"_s << 1 << invalid;
        // The password is right, yet the message is the same as for a wrong one, so the text alone
        // does not tell the two cases apart.
        QTest::newRow("deactivated account") << u"office@school.np"_s << u"Namaste#1"_s << 0 << invalid;
        // Another letter case is another user: not known here, and with no
        // cloud to ask, the sign-in ends as an unexpected error.
        QTest::newRow("other letter case")
            << u"Office@school.np"_s << u"Namaste#1"_s << 1 << AuthService::unexpectedErrorMessage();
    }
    void offlineSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, active);
        QFETCH(QString, expected);
        AuthTestDb t;
        t.addSchool();
        // The stored account is the same for each row apart from its active flag. The typed e-mail
        // and password come from the data table.
        t.addUser(QStringLiteral("u1"), QStringLiteral("office@school.np"), QStringLiteral("Namaste#1"), {}, active);

        // The temporary service lives until the end of the full expression, so it is still there
        // while awaitResult spins the event loop.
        const QString result = awaitResult(AuthService(nullptr, t.db()).login(email, password));
        QCOMPARE(result, expected);
        // QCOMPARE treats a null and an empty QString as equal, so nullness is compared
        // separately: only null stands for success.
        QCOMPARE(result.isNull(), expected.isNull());
        const QVariant lastLogin = t.scalar(QStringLiteral("SELECT last_login FROM users WHERE id = 'u1'"));
        // A refused sign-in must leave last_login null, otherwise the next start would open the
        // dashboard for that user.
        QCOMPARE(lastLogin.isNull(), !expected.isNull());
        if (expected.isNull()) {
            // A second service object finds the user, so the sign-in is remembered in the database
            // and not in the object that performed it.
            const auto current = awaitResult(AuthService(nullptr, t.db()).getCurrentUser());
            QVERIFY(current);
            QCOMPARE(current->value(QStringLiteral("id")).toString(), QStringLiteral("u1"));
        }
    }

    void brokenStoredHashIsAnUnexpectedError()
    {
        AuthTestDb t;
        t.addSchool();
        t.exec(QStringLiteral("INSERT INTO users (id, school_id, email, password_hash) VALUES ('u1', ?, 'a@b.np', "
                              "'not-a-hash')"),
               {RecordConventions::kSchoolKey});
        // The exception from PasswordHasher::verify must not escape through the future. Login
        // turns it into a message, and a different one from that for invalid credentials.
        QCOMPARE(awaitResult(AuthService(nullptr, t.db()).login(u"a@b.np"_s, u"x"_s)),
                 AuthService::unexpectedErrorMessage());
    }

    void currentUserAndLogout()
    {
        AuthTestDb t;
        t.addSchool();
        AuthService auth(nullptr, t.db());
        // With no users at all there is no current user, and re-authentication answers false
        // instead of throwing, even though the cloud client is null.
        QVERIFY(!awaitResult(auth.getCurrentUser()));
        QVERIFY(!awaitResult(auth.reAuthenticate(u"anything"_s)));

        t.addUser(u"u1"_s, u"a@school.np"_s, {}, u"2026-03-01T09:00:00.000"_s);
        // This value differs from u1's only by three more digits. As text, "…00.000123" sorts
        // after its own prefix "…00.000", so u2 counts as the latest sign-in.
        t.addUser(u"u2"_s, u"b@school.np"_s, {}, u"2026-03-01T09:00:00.000123"_s);
        t.addUser(u"u3"_s, u"c@school.np"_s, {}, u""_s);
        auto current = awaitResult(auth.getCurrentUser());
        QVERIFY(current);
        QCOMPARE(current->value(u"id"_s).toString(), u"u2"_s);

        // The future of logout carries no value, while awaitResult returns one, so the
        // continuation supplies a bool.
        awaitResult(auth.logout().then([] { return true; }));
        // More than one row had a last_login. Clearing only u2 would make u1 the current user
        // after logging out.
        QCOMPARE(t.scalar(u"SELECT COUNT(*) FROM users WHERE last_login IS NOT NULL"_s).toInt(), 0);
        QVERIFY(!awaitResult(auth.getCurrentUser()));
    }

    void currentUserOfAnUnreadableDatabaseIsNone()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(u"kolvane.db"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
        file.close();
        DatabaseHelper db(file.fileName());
        // Here the read error is swallowed and reported as no user, unlike chooseInitialScreen,
        // which throws for the same kind of file.
        QVERIFY(!awaitResult(AuthService(nullptr, db).getCurrentUser()));
    }

    void passwordsNeverReachTheLog()
    {
        AuthTestDb t;
        t.addSchool();
        t.addUser(u"u1"_s, u"office@school.np"_s, u"Pw-in-the-log?"_s);
        // The three calls take different paths: a local match, a local mismatch, and an unknown
        // e-mail that goes on to the online sign-in.
        awaitResult(AuthService(nullptr, t.db()).login(u"office@school.np"_s, u"Pw-in-the-log?"_s));
        awaitResult(AuthService(nullptr, t.db()).login(u"office@school.np"_s, u"Other-pw-in-log"_s));
        awaitResult(AuthService(nullptr, t.db()).login(u"new@school.np"_s, u"Third-pw-in-log"_s));
        QFile log(AppLogger::folder() + u"/debug_logs.txt"_s);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // These two lines prove that the log was written and read. Without them the checks for
        // absent passwords would also pass on an empty file.
        QVERIFY(text.contains(u"LOGIN_ATTEMPT: email=office@school.np"_s));
        QVERIFY(text.contains(u"ONLINE_LOGIN_START: email=new@school.np"_s));
        // Fragments are searched for instead of whole passwords, so a partly cut password is found
        // too. This one belongs to the first password, the next one to the other two.
        QVERIFY(!text.contains(u"-in-the-log"_s));
        QVERIFY(!text.contains(u"-pw-in-log"_s));
    }

private:
    // The row as the cloud would deliver it, under the fixed school key that the settings and
    // users refer to.
    static QVariantMap schoolFromCloud()
    {
        return {{u"id"_s, RecordConventions::kSchoolKey},
                {u"name"_s, u"Shree Cloud School"_s},
                {u"available_grades"_s, u"[\"1\",\"2\"]"_s},
                {u"updated_at"_s, u"2026-01-01T00:00:00.000"_s},
                {u"is_synced"_s, 0}};
    }
    // A complete settings row; firstRunStorageIsAllOrNothing breaks its copy by setting
    // template_id to null.
    static QVariantMap settings(const QString &docType, const QString &templateId = u"classic"_s)
    {
        return {{u"doc_type"_s, docType},
                {u"school_id"_s, RecordConventions::kSchoolKey},
                {u"template_id"_s, templateId},
                {u"display_format"_s, u"both"_s}};
    }

    // A member, so the folder outlives each single test and the log can be written throughout the
    // run.
    QTemporaryDir m_logDir;
};

KOLVANE_TEST_MAIN(AuthTest)
#include "tst_auth.moc"

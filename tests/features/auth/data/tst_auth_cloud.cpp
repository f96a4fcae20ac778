#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "common/CloudStandin.h"
#include "common/TestMain.h"
#include "core/utils/AppLogger.h"
#include "features/auth/AuthTestDb.h"
#include "features/auth/data/AuthService.h"

using namespace Qt::StringLiterals;

namespace {
// The cloud's id for the teacher account. Tests that seed a local row under it depend on the
// online sign-in writing the same id.
const QString kTeacherId = u"0b6c1f9a-2222-4d7e-9a10-000000000002"_s;
const QString kTeacher = u"teacher@badr-school.test"_s;
const QString kPrincipal = u"principal@badr-school.test"_s;
} // namespace

// Sign-in against the cloud stand-in, started once for the whole test with
// its own seed of accounts and profiles.
class AuthCloudTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_logDir.isValid());
        AppLogger::setFolderOverride(m_logDir.path());
        QVERIFY2(m_standin.start(), qPrintable(m_standin.errorString()));
    }

    // Runs before each data row as well, so a test that expects no session cannot see one left by
    // an earlier sign-in.
    void init() { m_cloud = std::make_unique<CloudClient>(m_standin.clientOptions(), nullptr); }
    void cleanup() { m_cloud.reset(); }

    void firstOnlineSignInStoresTheUser_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QJsonObject>("permissions");
        QTest::newRow("profile with permissions")
            << kTeacher << u"new-pass"_s << u"Ram Thapa"_s << u"teacher"_s
            << QJsonObject{{u"student_list"_s, true}, {u"fee_collection"_s, false}};
        QTest::newRow("profile without permissions")
            << u"clerk@badr-school.test"_s << u"clerk-pass"_s << u"Hari Karki"_s << u"accountant"_s << QJsonObject{};
    }
    void firstOnlineSignInStoresTheUser()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, username);
        QFETCH(QString, role);
        QFETCH(QJsonObject, permissions);
        AuthTestDb t;
        t.addSchool();

        // The users table is still empty, so this login has to go to the cloud.
        QCOMPARE(awaitResult(AuthService(m_cloud.get(), t.db()).login(email, password)), QString());
        const QVariantMap row = t.one(u"SELECT * FROM users WHERE email = ?"_s, {email});
        QVERIFY(!row.isEmpty());
        QCOMPARE(row.value(u"username"_s).toString(), username);
        QCOMPARE(row.value(u"role"_s).toString(), role);
        QCOMPARE(row.value(u"school_id"_s).toString(), RecordConventions::kSchoolKey);
        QCOMPARE(row.value(u"is_synced"_s).toInt(), 1);
        QCOMPARE(row.value(u"is_active"_s).toInt(), 1);
        QVERIFY(!row.value(u"last_login"_s).toString().isEmpty());
        // The hash is made on this machine from the typed password, with the same prefix and cost
        // that tst_auth.cpp expects.
        const QString hash = row.value(u"password_hash"_s).toString();
        QVERIFY(hash.startsWith(u"$2b$10$"_s));
        QVERIFY(PasswordHasher::verify(password, hash));
        const QString stored = row.value(u"permissions"_s).toString();
        // Comparing parsed objects is not enough here: invalid JSON also parses to an empty
        // object, so the stored text itself must be "{}".
        if (permissions.isEmpty())
            QCOMPARE(stored, u"{}"_s);
        // Compared as objects, since key order and spacing in the stored text do not matter.
        QCOMPARE(QJsonDocument::fromJson(stored.toUtf8()).object(), permissions);

        // The stored hash lets the next sign-in work with the cloud unreachable.
        AuthService offline(nullptr, t.db());
        QCOMPARE(awaitResult(offline.login(email, password)), QString());
    }

    void wrongLocalPasswordMakesNoCloudCall()
    {
        AuthTestDb t;
        t.addSchool();
        // Known here with an older password; the cloud already has "new-pass".
        t.addUser(kTeacherId, kTeacher, u"old-pass"_s);
        // The cloud would accept this password, but the local hash does not match and its refusal
        // is final.
        QCOMPARE(awaitResult(AuthService(m_cloud.get(), t.db()).login(kTeacher, u"new-pass"_s)),
                 AuthService::invalidCredentialsMessage());
        // A background sign-in started by mistake would need time to finish. Checking the session
        // at once could pass before it appeared.
        QTest::qWait(300);
        QVERIFY(!m_cloud->currentSession());
        QVERIFY(t.scalar(u"SELECT last_login FROM users"_s).isNull());
    }

    void offlineMatchSignsInToTheCloudInTheBackground()
    {
        AuthTestDb t;
        t.addSchool();
        t.addUser(u"0b6c1f9a-1111-4d7e-9a10-000000000001"_s, kPrincipal, u"Kolvane#2024"_s);
        // The answer comes from the local hash. The service object is gone after this statement,
        // yet the sign-in it started must still reach the shared client.
        QCOMPARE(awaitResult(AuthService(m_cloud.get(), t.db()).login(kPrincipal, u"Kolvane#2024"_s)), QString());
        QTRY_VERIFY_WITH_TIMEOUT(m_cloud->currentSession().has_value(), 15000);

        // Re-authentication for the sync uses the current user's e-mail.
        AuthService auth(m_cloud.get(), t.db());
        // Only a password is passed. The e-mail comes from the row whose last_login the login
        // above has just set, so the order of the two calls matters.
        QVERIFY(awaitResult(auth.reAuthenticate(u"Kolvane#2024"_s)));
        QVERIFY(!awaitResult(auth.reAuthenticate(u"wrong"_s)));
    }

    void onlineRefusals_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        // Left empty where no particular log line is expected; the check is then skipped.
        QTest::addColumn<QString>("logLine");
        // The cloud's own text, unchanged.
        QTest::newRow("unknown account") << u"nobody@badr-school.test"_s << u"x"_s << u"Invalid login credentials"_s
                                         << u"AUTH_EXCEPTION: Invalid login credentials"_s;
        // With no local row for the teacher, the old password is judged by the cloud and its text
        // is returned, not the local message for invalid credentials.
        QTest::newRow("wrong cloud password") << kTeacher << u"old-pass"_s << u"Invalid login credentials"_s
                                              << u"AUTH_EXCEPTION: Invalid login credentials"_s;
        // The password is accepted here and in the next row. The refusal comes afterwards, from
        // the missing or inactive profile.
        QTest::newRow("no profile") << u"noprofile@badr-school.test"_s << u"np-pass"_s
                                    << AuthService::profileNotFoundMessage() << QString();
        QTest::newRow("deactivated profile") << u"retired@badr-school.test"_s << u"gone-pass"_s
                                             << AuthService::invalidCredentialsMessage() << QString();
    }
    void onlineRefusals()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QFETCH(QString, logLine);
        AuthTestDb t;
        t.addSchool();
        QCOMPARE(awaitResult(AuthService(m_cloud.get(), t.db()).login(email, password)), expected);
        // A refused sign-in must store nothing, otherwise the account would become known on this
        // machine and could be checked offline.
        QCOMPARE(t.scalar(u"SELECT COUNT(*) FROM users"_s).toInt(), 0);
        if (!logLine.isEmpty())
            QVERIFY(debugLog().contains(logLine));
        // The cloud accepted this password, so a session may exist when the profile is refused. It
        // has to end, possibly only after login has answered, hence the retrying check.
        if (email.startsWith(u"retired"_s))
            QTRY_VERIFY(!m_cloud->currentSession());
    }

    void rowWithoutHashOrOldEmailIsReplacedByTheOnlineSignIn_data()
    {
        QTest::addColumn<QString>("localEmail");
        QTest::addColumn<bool>("withHash");
        // The row is found by e-mail but has no hash to compare with, so the cloud must decide.
        QTest::newRow("same e-mail, no hash") << kTeacher << false;
        // The typed e-mail finds no local row, yet the account has the same id. A plain insert
        // would collide with the existing row.
        QTest::newRow("same account, another e-mail") << u"ram.old@badr-school.test"_s << true;
    }
    void rowWithoutHashOrOldEmailIsReplacedByTheOnlineSignIn()
    {
        QFETCH(QString, localEmail);
        QFETCH(bool, withHash);
        AuthTestDb t;
        t.addSchool();
        t.addUser(kTeacherId, localEmail, withHash ? u"whatever"_s : QString());
        QCOMPARE(awaitResult(AuthService(m_cloud.get(), t.db()).login(kTeacher, u"new-pass"_s)), QString());
        // Still one row: the online sign-in replaced the old one in both cases instead of adding a
        // second.
        QCOMPARE(t.scalar(u"SELECT COUNT(*) FROM users"_s).toInt(), 1);
        const QVariantMap row = t.one(u"SELECT * FROM users"_s);
        QCOMPARE(row.value(u"id"_s).toString(), kTeacherId);
        QCOMPARE(row.value(u"email"_s).toString(), kTeacher);
        // In the second case the row held a hash of "whatever", so a match with "new-pass" shows
        // that the hash was replaced too.
        QVERIFY(PasswordHasher::verify(u"new-pass"_s, row.value(u"password_hash"_s).toString()));
    }

    void stoppedCloud()
    {
        AuthTestDb t;
        t.addSchool();
        t.addUser(u"u1"_s, u"a@badr-school.test"_s, u"pw"_s, u"2026-01-01T08:00:00.000"_s);
        CloudStandin stopped;
        QVERIFY2(stopped.start(), qPrintable(stopped.errorString()));
        // The client takes its options while the server is running, and only then is the server
        // stopped, so it points at a server that no longer answers.
        CloudClient cloud(stopped.clientOptions(3000), nullptr);
        stopped.stop();

        // The teacher is unknown locally, so the cloud is needed. An unreachable server gives the
        // no-connection message, whereas a null client gives the unexpected-error one.
        QCOMPARE(awaitResult(AuthService(&cloud, t.db()).login(kTeacher, u"new-pass"_s)),
                 AuthService::noConnectionMessage());
        // A known user still signs in; only the background attempt fails.
        QCOMPARE(awaitResult(AuthService(&cloud, t.db()).login(u"a@badr-school.test"_s, u"pw"_s)), QString());
        // Logging out needs no cloud either.
        awaitResult(AuthService(&cloud, t.db()).logout().then([] { return true; }));
        // Covers both the last_login seeded above and the one written by the sign-in.
        QCOMPARE(t.scalar(u"SELECT COUNT(*) FROM users WHERE last_login IS NOT NULL"_s).toInt(), 0);
        QVERIFY(!cloud.currentSession());
    }

private:
    QString debugLog() const
    {
        // An unreadable log yields an empty string, so a caller looking for a line fails instead
        // of passing unnoticed.
        QFile log(AppLogger::folder() + u"/debug_logs.txt"_s);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QTemporaryDir m_logDir;
    // Static because it supplies the initial value of m_standin while the test object is still
    // being constructed.
    static CloudStandin::Options standinOptions()
    {
        CloudStandin::Options options;
        // The seed is looked up under KOLVANE_SOURCE_DIR, so that variable must be set. Without it
        // the path would start at "/tests".
        options.seedFile = qEnvironmentVariable("KOLVANE_SOURCE_DIR") + u"/tests/data/auth/standin-seed.json"_s;
        return options;
    }

    // Declared before m_cloud, so the client is destroyed before the server it talks to.
    CloudStandin m_standin{standinOptions()};
    std::unique_ptr<CloudClient> m_cloud;
};

KOLVANE_TEST_MAIN(AuthCloudTest)
#include "tst_auth_cloud.moc"

/*
 * Signs users in, first against the local users table and through the cloud when that table holds
 * no password hash for the e-mail. login() answers with a message that is empty on success; the
 * work is done by a LoginFlow, which passes from step to step through await() and deletes itself
 * in finish(). An online sign-in stores the user with a fresh hash, so that a later one can be
 * checked locally. The current user is not held in memory: it is the row with the latest
 * last_login, which sign-in stamps and logout() clears.
 */
#include "features/auth/data/AuthService.h"

#include <memory>

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "core/cloud/CloudClient.h"
#include "core/cloud/CloudError.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlUpsert.h"
#include "core/utils/AppLogger.h"
#include "core/utils/Await.h"
#include "features/auth/utils/PasswordHasher.h"

namespace {

void console(const QString &line)
{
    qInfo().noquote() << line;
}

// A value the cloud answered for a boolean column: false, 0 and "false" are off.
bool isOff(const QVariant &value)
{
    // A missing value counts as on, so a profile without the column is not refused. Text is
    // trimmed first: " FALSE " and "0" are off, while other texts go on to toBool().
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed().compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0
               || value.toString().trimmed() == QStringLiteral("0");
    return !value.toBool();
}

// The profile's permissions as JSON text: "{}" when there are none; a value
// that is already text is encoded once more, as a JSON string, because
// readers decode a second time when the first decoding gives text.
QString permissionsText(const QVariant &permissions)
{
    if (!permissions.isValid() || permissions.isNull())
        return QStringLiteral("{}");
    const QJsonValue value = QJsonValue::fromVariant(permissions);
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    // A scalar: encode it inside an array and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // The text {} is wrapped as ["{}"], six characters, and the middle four are kept: the quotes
    // stay and only the brackets go.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// The users row of this machine that sign-in looks at.
struct LocalUser {
    QString id;
    QString passwordHash; // empty when the row holds none
    // A missing value in the row leaves the account active, as start() treats NULL the same way as
    // isOff() does.
    bool active = true;
};

// One run of login(): a chain of asynchronous steps that owns itself and is
// deleted when it delivers its message. The password lives only here.
class LoginFlow {
public:
    LoginFlow(QPointer<CloudClient> cloud, DatabaseHelper *db, QString email, QString password)
        : m_cloud(std::move(cloud)), m_db(db), m_email(std::move(email)), m_password(std::move(password))
    {
        // Started here so that the future is already running when login() takes it.
        m_promise.start();
    }

    QFuture<QString> future() { return m_promise.future(); }

    // First step: looks the e-mail up in the local table and picks the offline or the online path.
    // A failed query ends the flow through fail().
    void start()
    {
        AppLogger::log(QStringLiteral("LOGIN_ATTEMPT: email=") + m_email);
        // A copy for the database job, which then captures no pointer to the flow.
        const QString email = m_email;
        await(
            m_db->run([email](SqlConnection &c) -> std::optional<LocalUser> {
                const QVariantMap row = c.queryOne(
                    QStringLiteral("SELECT id, password_hash, is_active FROM users WHERE email = ? LIMIT 1"), {email});
                if (row.isEmpty())
                    return std::nullopt;
                LocalUser user;
                user.id = row.value(QStringLiteral("id")).toString();
                user.passwordHash = row.value(QStringLiteral("password_hash")).toString();
                const QVariant active = row.value(QStringLiteral("is_active"));
                user.active = active.isNull() || active.toLongLong() != 0;
                return user;
            }),
            [this](const std::optional<LocalUser> &user) {
                // A row without a hash (the sync stores users that way) is not
                // known here: that user signs in through the cloud.
                if (user && !user->passwordHash.isEmpty())
                    offlineLogin(*user);
                else
                    onlineLogin();
            },
            [this](std::exception_ptr e) { fail(e); });
    }

private:
    // Checks the password against the stored hash, without needing the cloud for the answer. The
    // user is captured by value below because the reference does not outlive this call.
    void offlineLogin(const LocalUser &user)
    {
        // Checking a hash can take long, so it runs on the thread pool and the calling thread
        // stays free.
        await(
            QtConcurrent::run(&PasswordHasher::verify, m_password, user.passwordHash),
            [this, user](bool match) {
                // A deactivated account gets the same answer as a wrong password.
                if (!match || !user.active) {
                    finish(AuthService::invalidCredentialsMessage());
                    return;
                }
                console(QStringLiteral("✅ OFFLINE PASSWORD MATCH"));
                // Not waited for: the local check has already decided, and the cloud's answer
                // changes nothing in this sign-in. It gets its own copies because the flow may be
                // deleted before that answer arrives.
                backgroundOnlineLogin(m_cloud, m_email, m_password);
                const QString id = user.id;
                // The stamp is what makes this row the current user. finish() waits for it, so
                // getCurrentUser() finds the row once login() has answered; if the update fails,
                // the sign-in fails too.
                await(
                    m_db->run([id](SqlConnection &c) {
                        c.exec(QStringLiteral("UPDATE users SET last_login = ? WHERE id = ?"),
                               {RecordConventions::nowTimestamp(), id});
                    }),
                    [this] { finish(QString()); }, [this](std::exception_ptr e) { fail(e); });
            },
            [this](std::exception_ptr e) { fail(e); });
    }

    // Signs in at the cloud, then goes on to readProfile() with the id from the session. Each
    // branch that ends the flow returns straight away, since fail() and finish() delete this
    // object.
    void onlineLogin()
    {
        console(QStringLiteral("--- ONLINE LOGIN START ---"));
        AppLogger::log(QStringLiteral("ONLINE_LOGIN_START: email=") + m_email);
        // The pointer is null when no client was given and also once the client has been
        // destroyed.
        if (!m_cloud) {
            fail(std::make_exception_ptr(AppError(QStringLiteral("The cloud service is not set up."))));
            return;
        }
        await(
            m_cloud->signInWithPassword(m_email, m_password),
            [this](const CloudSession &session) {
                if (session.user.id.isEmpty()) {
                    finish(AuthService::userNotFoundMessage());
                    return;
                }
                readProfile(session.user.id);
            },
            [this](std::exception_ptr e) { fail(e); });
    }

    // Lets the user in only with a profile that is not switched off. Until storeUser() is reached,
    // nothing has been written to the local table.
    void readProfile(const QString &userId)
    {
        // Checked again because the client may have been destroyed while the sign-in was pending.
        if (!m_cloud) {
            fail(std::make_exception_ptr(AppError(QStringLiteral("The cloud service is not set up."))));
            return;
        }
        await(
            m_cloud->selectOne(QStringLiteral("profiles"), CloudQuery().eq(QStringLiteral("id"), userId)),
            [this, userId](const std::optional<QVariantMap> &profile) {
                if (!profile) {
                    finish(AuthService::profileNotFoundMessage());
                    return;
                }
                if (isOff(profile->value(QStringLiteral("is_active")))) {
                    // Leave no cloud session behind for a refused account.
                    if (m_cloud)
                        m_cloud->signOut();
                    finish(AuthService::invalidCredentialsMessage());
                    return;
                }
                storeUser(userId, *profile);
            },
            [this](std::exception_ptr e) { fail(e); });
    }

    // Hashes the password on the thread pool, then writes the user to the local table. With the
    // hash in place, the next sign-in with this e-mail takes the offline path.
    void storeUser(const QString &userId, const QVariantMap &profile)
    {
        await(
            QtConcurrent::run(&PasswordHasher::hash, m_password),
            [this, userId, profile](const QString &hash) {
                // One stamp serves both last_login and updated_at, so the two columns hold the
                // same moment.
                const QString now = RecordConventions::nowTimestamp();
                const QVariantMap row{
                    {QStringLiteral("id"), userId},
                    {QStringLiteral("school_id"), profile.value(QStringLiteral("school_id"))},
                    {QStringLiteral("email"), m_email},
                    {QStringLiteral("username"), profile.value(QStringLiteral("full_name"))},
                    {QStringLiteral("password_hash"), hash},
                    {QStringLiteral("role"), profile.value(QStringLiteral("role"))},
                    {QStringLiteral("permissions"), permissionsText(profile.value(QStringLiteral("permissions")))},
                    {QStringLiteral("is_active"), 1},
                    {QStringLiteral("last_login"), now},
                    {QStringLiteral("updated_at"), now},
                    {QStringLiteral("is_synced"), 1},
                };
                // The delete and the upsert belong in one transaction: if the second fails, the
                // first must not remain, or the user's old row would be lost.
                await(
                    m_db->transaction([row](SqlConnection &c) {
                        // Replaces a row with the same id or the same e-mail;
                        // an upsert keeps the row in place rather than deleting it.
                        c.exec(QStringLiteral("DELETE FROM users WHERE email = ? AND id <> ?"),
                               {row.value(QStringLiteral("email")), row.value(QStringLiteral("id"))});
                        SqlUpsert::upsert(c, QStringLiteral("users"), row);
                    }),
                    [this] {
                        console(QStringLiteral("✅ ONLINE LOGIN SUCCESS & LOCAL DATA SYNCED"));
                        AppLogger::log(QStringLiteral("LOGIN_SUCCESS: ") + m_email + QStringLiteral(" (Online)"));
                        finish(QString());
                    },
                    [this](std::exception_ptr e) { fail(e); });
            },
            [this](std::exception_ptr e) { fail(e); });
    }

    // Static, so it cannot touch the flow, which may be gone when the answer comes. Either outcome
    // is only written to the console.
    static void backgroundOnlineLogin(QPointer<CloudClient> cloud, const QString &email, const QString &password)
    {
        if (!cloud) {
            console(QStringLiteral("📡 Background Auth failed (Offline)."));
            return;
        }
        await(
            cloud->signInWithPassword(email, password),
            [](const CloudSession &) { console(QStringLiteral("🌐 Background Supabase Auth Success.")); },
            [](std::exception_ptr) { console(QStringLiteral("📡 Background Auth failed (Offline).")); });
    }

    // Turns an error into the message for the user and ends the flow. Rethrowing is the way to get
    // at the type inside an exception_ptr. A lost connection has its own message and a refused
    // sign-in shows the service's text; other cloud errors and foreign exceptions leave the try
    // block and get the general message, with the details in the log.
    void fail(std::exception_ptr error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const CloudError &e) {
            if (e.kind() == CloudError::Kind::NoConnection) {
                finish(AuthService::noConnectionMessage());
                return;
            }
            if (e.kind() == CloudError::Kind::Auth) {
                AppLogger::log(QStringLiteral("AUTH_EXCEPTION: ") + e.message());
                finish(e.message());
                return;
            }
        } catch (...) {
        }
        const QString text = errorText(error);
        AppLogger::log(QStringLiteral("FATAL_LOGIN_ERROR: ") + text);
        console(QStringLiteral("❌ LOGIN ERROR: ") + text);
        finish(AuthService::unexpectedErrorMessage());
    }

    // The single way out, to be reached once per flow. The result is added before the promise
    // finishes, and the deletion comes last; a caller must not touch a member after this returns.
    void finish(const QString &message)
    {
        m_promise.addResult(message);
        m_promise.finish();
        delete this;
    }

    QPointer<CloudClient> m_cloud;
    // Not guarded as the cloud pointer is, so the database helper has to outlive each running
    // flow.
    DatabaseHelper *m_db;
    QString m_email;
    QString m_password;
    QPromise<QString> m_promise;
};

} // namespace

AuthService::AuthService(CloudClient *cloud, DatabaseHelper &db) : m_cloud(cloud), m_db(db) {}

QFuture<QString> AuthService::login(const QString &email, const QString &password)
{
    auto *flow = new LoginFlow(m_cloud, &m_db, email, password);
    // Taken before start(), because the flow deletes itself when it ends and must not be used
    // after that.
    QFuture<QString> future = flow->future();
    flow->start();
    return future;
}

// Confirms the password of the current user by signing in at the cloud with the stored e-mail. The
// local hash is not consulted, so without a connection the answer is false, as it is for a missing
// user, a missing client or any error.
QFuture<bool> AuthService::reAuthenticate(const QString &password)
{
    // Shared because several callbacks hold it and a QPromise cannot be copied; it lives until the
    // last of them is gone.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto done = [promise](bool ok) {
        promise->addResult(ok);
        promise->finish();
    };
    // The callbacks capture this copy and not the service, so they stay valid if the service is
    // destroyed meanwhile.
    QPointer<CloudClient> cloud = m_cloud;
    await(
        getCurrentUser(),
        [cloud, password, done](const std::optional<QVariantMap> &user) {
            if (!user || !cloud) {
                done(false);
                return;
            }
            await(
                cloud->signInWithPassword(user->value(QStringLiteral("email")).toString(), password),
                [done](const CloudSession &session) { done(!session.user.id.isEmpty()); },
                [done](std::exception_ptr) { done(false); });
        },
        [done](std::exception_ptr) { done(false); });
    return promise->future();
}

// Reads the user who signed in last. Several rows can carry a stamp, since signing in does not
// clear the others, and the latest one wins. A failed read is logged and then gives the same empty
// answer as no signed-in user, so callers of this future see no exception.
QFuture<std::optional<QVariantMap>> AuthService::getCurrentUser()
{
    auto promise = std::make_shared<QPromise<std::optional<QVariantMap>>>();
    promise->start();
    auto done = [promise](std::optional<QVariantMap> user) {
        promise->addResult(std::move(user));
        promise->finish();
    };
    await(
        m_db.run([](SqlConnection &c) -> std::optional<QVariantMap> {
            const QVariantMap row = c.queryOne(QStringLiteral(
                "SELECT * FROM users WHERE last_login IS NOT NULL AND last_login != '' ORDER BY last_login DESC LIMIT 1"));
            if (row.isEmpty())
                return std::nullopt;
            return row;
        }),
        done,
        [done](std::exception_ptr e) {
            qWarning().noquote() << QStringLiteral("❌ Current user could not be read: ") + errorText(e);
            done(std::nullopt);
        });
    return promise->future();
}

QFuture<void> AuthService::logout()
{
    // The cloud client drops its session and the stored copy at once; telling
    // the service may fail offline, and that must not keep anyone signed in.
    if (m_cloud) {
        await(
            m_cloud->signOut(), [] {},
            [](std::exception_ptr e) {
                qInfo().noquote() << QStringLiteral("📡 Cloud sign-out failed: ") + errorText(e);
            });
    }
    // Clears the stamp in all rows: clearing only the latest would make the user who signed in
    // before it the current one. The returned future covers this update alone, not the cloud
    // sign-out.
    return m_db.run([](SqlConnection &c) { c.exec(QStringLiteral("UPDATE users SET last_login = NULL")); });
}

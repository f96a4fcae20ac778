#pragma once

#include <memory>

#include <QDeadlineTimer>
#include <QFuture>
#include <QTemporaryDir>
#include <QTest>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/auth/utils/PasswordHasher.h"

// A fresh database file per test, with the school row and helpers to seed
// and read users. Its jobs are waited for here; production code never blocks.
class AuthTestDb {
public:
    AuthTestDb()
    {
        m_db = std::make_unique<DatabaseHelper>(m_dir.filePath(QStringLiteral("kolvane.db")));
        m_db->setFirstOpenJobsEnabled(false);
    }

    DatabaseHelper &db() { return *m_db; }
    QString path() const { return m_dir.filePath(QStringLiteral("kolvane.db")); }

    void exec(const QString &sql, const QVariantList &params = {})
    {
        m_db->run([sql, params](SqlConnection &c) { c.exec(sql, params); }).waitForFinished();
    }
    QVariantMap one(const QString &sql, const QVariantList &params = {})
    {
        return m_db->run([sql, params](SqlConnection &c) { return c.queryOne(sql, params); }).result();
    }
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        return m_db->run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }).result();
    }

    void addSchool(const QString &mediaRoot = {})
    {
        exec(QStringLiteral("INSERT INTO schools (id, name, media_root_path) VALUES (?, ?, ?)"),
             {RecordConventions::kSchoolKey, QStringLiteral("Shree Test Secondary School"),
              mediaRoot.isEmpty() ? QVariant() : QVariant(mediaRoot)});
    }

    // A user known on this machine; an empty password stores no hash.
    void addUser(const QString &id, const QString &email, const QString &password, const QVariant &lastLogin = {},
                 int active = 1)
    {
        exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, password_hash, role, permissions, "
                            "is_active, last_login) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {id, RecordConventions::kSchoolKey, email, QStringLiteral("Test User"),
              password.isEmpty() ? QVariant() : QVariant(PasswordHasher::hash(password)), QStringLiteral("admin"),
              QStringLiteral("{}"), active, lastLogin});
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseHelper> m_db;
};

// The result of a future that finishes on the UI thread, spinning the event
// loop meanwhile. Fails the test on timeout.
template<class T>
T awaitResult(QFuture<T> future, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!future.isFinished() && !deadline.hasExpired())
        QTest::qWait(10);
    if (!future.isFinished())
        qFatal("A future did not finish in time");
    return future.result();
}

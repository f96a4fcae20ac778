/*
 * Gives a test a throwaway DatabaseHelper whose jobs run on its worker while run(), exec(),
 * query() and scalar() hold the calling thread until the result or the exception is there.
 */
#pragma once

#include <memory>

#include <QTemporaryDir>

#include "common/QuickCommits.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"

// A fresh database in a temporary folder holding the school row that every
// registry row points at. Blocking helpers are fine in tests.
class TestDatabase {
public:
    explicit TestDatabase(bool withSchool = true)
        : m_helper(std::make_unique<DatabaseHelper>(m_dir.filePath(QStringLiteral("kolvane.db"))))
    {
        // Must come before the first job, and the next line already runs one, which opens the
        // database.
        m_helper->setFirstOpenJobsEnabled(false);
        commitWithoutWaitingForDisk(*m_helper);
        if (withSchool) {
            exec(QStringLiteral("INSERT INTO schools (id, name) VALUES (?, ?)"),
                 {RecordConventions::kSchoolKey, QStringLiteral("Test School")});
        }
    }

    DatabaseHelper &helper() { return *m_helper; }
    QString folder() const { return m_dir.path(); }

    // Runs fn(SqlConnection&) on the worker and waits; exceptions are rethrown.
    template<class F>
    auto run(F &&fn)
    {
        using R = std::invoke_result_t<std::decay_t<F> &, SqlConnection &>;
        auto future = m_helper->run(std::forward<F>(fn));
        // A QFuture<void> has no result() to return, but waitForFinished() still rethrows what the
        // job threw.
        if constexpr (std::is_void_v<R>)
            future.waitForFinished();
        else
            return future.result();
    }

    int exec(const QString &sql, const QVariantList &params = {})
    {
        return m_helper->run([sql, params](SqlConnection &c) { return c.exec(sql, params); }).result();
    }
    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {})
    {
        return m_helper->run([sql, params](SqlConnection &c) { return c.query(sql, params); }).result();
    }
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        return m_helper->run([sql, params](SqlConnection &c) { return c.scalar(sql, params); }).result();
    }

private:
    // Declared before m_helper, which opens its file in here: members are destroyed in reverse, so
    // the helper goes before the folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseHelper> m_helper;
};

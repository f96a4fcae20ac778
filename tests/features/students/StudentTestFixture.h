/*
 * Gives the student tests a throwaway database and short blocking calls on it. An SQL call is
 * handed to DatabaseHelper as a job and its future is waited for, so the statement has ended when
 * the call returns. The functions that add rows build on exec and return the new row's id for
 * later links and lookups. Futures whose continuations need the event loop go through waitFor
 * instead, since blocking on them would hold up that loop.
 */
#pragma once

#include <QFuture>
#include <QTemporaryDir>
#include <QTest>

#include "common/QuickCommits.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "features/students/models/StudentModel.h"

// A fresh database with the school row, shared by the student tests.
class StudentTestDatabase {
public:
    StudentTestDatabase()
    {
        m_db = std::make_unique<DatabaseHelper>(m_dir.filePath(QStringLiteral("students.db")));
        m_db->setFirstOpenJobsEnabled(false);
        commitWithoutWaitingForDisk(*m_db);
        exec(QStringLiteral("INSERT INTO schools (id, name, available_grades, available_sections) VALUES (?, ?, ?, ?)"),
             {RecordConventions::kSchoolKey, QStringLiteral("Test School"), QStringLiteral("[\"1\",\"2\",\"10\"]"),
              QStringLiteral("[\"A\",\"B\"]")});
    }

    DatabaseHelper &db() { return *m_db; }
    QString dir() const { return m_dir.path(); }

    // The job copies the text and the parameters. result() blocks until it is done and rethrows
    // what the job threw, so a failing statement surfaces in the calling test.
    int exec(const QString &sql, const QVariantList &params = {})
    {
        return m_db->run([=](SqlConnection &c) { return c.exec(sql, params); }).result();
    }
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        return m_db->run([=](SqlConnection &c) { return c.scalar(sql, params); }).result();
    }
    QList<QVariantMap> query(const QString &sql, const QVariantList &params = {})
    {
        return m_db->run([=](SqlConnection &c) { return c.query(sql, params); }).result();
    }
    int count(const QString &table)
    {
        // Table names here are fixed by the tests.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

    QString addFamily(const QString &father, const QString &phone)
    {
        const QString id = RecordConventions::newUuid();
        exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, phone, updated_at) VALUES (?, ?, ?, ?, ?)"),
             {id, RecordConventions::kSchoolKey, father, phone, RecordConventions::nowTimestamp()});
        return id;
    }

    // Given values replace the defaults or add columns: {reg_no: 10005} makes six columns and six
    // placeholders. QVariantMap keeps its keys sorted, so keys() and values() run in the same
    // order and each value meets its column.
    QString addStudent(const QVariantMap &values)
    {
        QVariantMap row{{QStringLiteral("id"), RecordConventions::newUuid()},
                        {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                        {QStringLiteral("first_name"), QStringLiteral("Student")},
                        {QStringLiteral("status"), QStringLiteral("active")},
                        {QStringLiteral("updated_at"), RecordConventions::nowTimestamp()}};
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.insert(it.key(), it.value());
        QStringList marks;
        for (qsizetype i = 0; i < row.size(); ++i)
            marks << QStringLiteral("?");
        exec(QStringLiteral("INSERT INTO students (%1) VALUES (%2)").arg(row.keys().join(u','), marks.join(u',')),
             row.values());
        return row.value(QStringLiteral("id")).toString();
    }

private:
    // Declared before the database so that it is destroyed after it: the file is closed before its
    // directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<DatabaseHelper> m_db;
};

// Runs the event loop until the future is done (continuations run on it).
template<class T>
bool waitFor(const QFuture<T> &future, int ms = 10000)
{
    // False means the time ran out. A future that ended with an exception counts as finished, so
    // the caller still has to ask it for the error.
    return QTest::qWaitFor([&] { return future.isFinished(); }, ms);
}

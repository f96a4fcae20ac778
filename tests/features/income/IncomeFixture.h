/*
 * Plants income rows by raw SQL, past the repository, so a test can store deleted rows, another
 * school's rows or dates that do not parse.
 */
#pragma once

#include <QFuture>
#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"

// A school with income rows written straight into the table.
struct IncomeFixture {
    TestDatabase db;

    void addIncome(const QString &id, const QString &category, double amount, const QString &date,
                   const QVariant &receivedFrom = QStringLiteral("Ram"), const QVariant &reference = QStringLiteral("R1"),
                   const QString &method = QStringLiteral("Cash"), const QString &remarks = QString(),
                   int deleted = 0, const QString &school = RecordConventions::kSchoolKey)
    {
        // The bind list follows the column order, so method goes before reference although the
        // parameters come the other way round.
        db.exec(QStringLiteral("INSERT INTO other_income (id, school_id, category, amount, income_date, received_from, "
                               "payment_method, reference_no, remarks, updated_at, is_deleted) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '2024-07-01T10:00:00.000', ?)"),
                {id, school, category, amount, date, receivedFrom, method, reference, remarks, deleted});
    }

    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }

    // Waits for a future whose continuations run on this thread.
    template<class T>
    static bool finish(QFuture<T> future)
    {
        // qWaitFor keeps the event loop turning; a blocking wait would hold the thread the
        // continuations need. False means ten seconds passed.
        return QTest::qWaitFor([&] { return future.isFinished(); }, 10000);
    }
};

// Keeps the order of the rows, so comparing the result checks sorting too.
inline QStringList idsOf(const QList<QVariantMap> &rows)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value(QStringLiteral("id")).toString();
    return out;
}

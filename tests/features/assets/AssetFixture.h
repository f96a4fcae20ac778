/*
 * Gives each asset test its own database, short ways to write and read rows, and a way to wait for
 * a controller's answer.
 */
#pragma once

#include <QFuture>
#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"

// A school with asset rows written straight into the table.
struct AssetFixture {
    TestDatabase db;

    // A fixed time in the past, so a later write shows up as a changed updated_at.
    static QString stamp() { return QStringLiteral("2024-07-01T10:00:00.000"); }

    // Rows start as synced, so any row found with is_synced = 0 afterwards was written by the code
    // under test.
    void addAsset(const QString &id, const QString &name, const QString &category, qint64 quantity, double price,
                  const QString &status = QStringLiteral("Active"), const QVariant &salePrice = {},
                  const QVariant &plate = {}, const QString &purchaseDate = QStringLiteral("2024-01-01T00:00:00.000"))
    {
        db.exec(QStringLiteral("INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, "
                               "purchase_date, plate_number, location, condition, status, sale_price, updated_at, "
                               "is_synced) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Store', 'Good', ?, ?, ?, 1)"),
                {id, RecordConventions::kSchoolKey, name, category, quantity, price, purchaseDate, plate, status,
                 salePrice, stamp()});
    }

    // An id that is not found gives an empty map. The table name is joined into the text because
    // SQL cannot bind a name as a parameter.
    QVariantMap row(const QString &table, const QString &id)
    {
        return db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {id}).value(0);
    }

    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }

    // Waits for a controller's future (its continuations run on this thread)
    // and returns its error text, empty on success.
    template<class T>
    static QString finish(QFuture<T> future)
    {
        // qWaitFor keeps the event loop turning, which continuations on this thread need; blocking
        // here would stall them.
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
            return QStringLiteral("timed out");
        // waitForFinished rethrows an exception stored in the future, which is how a failure
        // becomes text.
        try {
            future.waitForFinished();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

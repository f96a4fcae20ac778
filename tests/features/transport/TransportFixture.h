/*
 * Seeds transport tables with plain SQL, so a test fixes each row's state, with constant dates and
 * is_synced = 1, without going through the code under test. It then reads rows back and waits for
 * futures.
 */
#pragma once

#include <QFuture>
#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"

// A school with vehicles, their asset rows and stops written straight into the tables.
struct TransportFixture {
    TestDatabase db;

    void addAsset(const QString &id, const QString &name)
    {
        db.exec(QStringLiteral("INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, "
                               "purchase_date, condition, status, updated_at, is_synced) "
                               "VALUES (?, ?, ?, 'Vehicles', 1, 2500000, '2024-01-01T00:00:00.000', 'Good', "
                               "'Active', '2024-01-01T00:00:00.000', 1)"),
                {id, RecordConventions::kSchoolKey, name});
    }

    // An optional value left out is bound as a null QVariant and stored as NULL. Pass deleted = 1
    // for a row that stays in the table but is marked as deleted.
    void addVehicle(const QString &id, const QString &name, const QVariant &assetId = {},
                    const QString &type = QStringLiteral("Bus"), const QString &status = QStringLiteral("Active"),
                    const QVariant &plate = {}, const QVariant &driver = {},
                    const QString &updatedAt = QStringLiteral("2024-07-01T10:00:00.000"), int deleted = 0)
    {
        db.exec(QStringLiteral("INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, "
                               "plate_number, driver_name, status, updated_at, is_synced, is_deleted) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                {id, RecordConventions::kSchoolKey, assetId, name, type, plate, driver, status, updatedAt, deleted});
    }

    void addStop(const QString &id, const QString &vehicleId, const QString &name, double fee,
                 const QVariant &time = {})
    {
        db.exec(QStringLiteral("INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name, monthly_fee, "
                               "arrival_time, updated_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, "
                               "'2024-07-01T10:00:00.000', 1)"),
                {id, RecordConventions::kSchoolKey, vehicleId, name, fee, time});
    }

    QVariantMap row(const QString &table, const QString &id)
    {
        // The table name is joined into the text because SQL cannot bind it; the id is bound. An
        // unknown id gives an empty map, and rows marked as deleted are found too.
        return db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {id}).value(0);
    }

    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }

    template<class T>
    static T finish(QFuture<T> future)
    {
        // Waits by running the event loop, so steps that must run on this thread can finish. After
        // 10 seconds qFatal ends the whole test program.
        if (!QTest::qWaitFor([&] { return future.isFinished(); }, 10000))
            qFatal("future timed out");
        // A QFuture<void> has no result to return, so the return is compiled only for other types.
        if constexpr (!std::is_void_v<T>)
            return future.result();
    }
};

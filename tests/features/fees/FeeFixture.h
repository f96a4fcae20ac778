/*
 * Seeds one school into a test database with plain SQL, so that fee tests run against known
 * students, categories and stops. The add helpers write through the shared db under one school key
 * and one fixed timestamp; seedSchool calls them in bulk, and the two readers fetch what the
 * tested code wrote. The struct adds no rows of its own when built, so a test either takes the
 * ready school or adds just what it needs.
 */
#pragma once

#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"

// A small school for the fee tests: students of grades "5", "10" and none in
// every status, fee categories of each frequency, and stops with a fee, with
// none, without a value and deleted.
struct FeeFixture {
    TestDatabase db;

    QString stamp() const { return QStringLiteral("2024-07-01T10:00:00.000"); }

    // The first name is "Name-" plus the id, so id "b" can be searched and recognised as "Name-b".
    // An empty roll is bound as SQL NULL, not as empty text; a default QVariant does the same for
    // grade, section or bus stop.
    void addStudent(const QString &id, const QVariant &grade, const QString &status, const QVariant &busStop,
                    const QString &roll = {}, const QVariant &section = QStringLiteral("A"),
                    const QVariant &lastName = QStringLiteral("Thapa"))
    {
        db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, "
                               "bus_stop, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, QStringLiteral("Name-") + id, lastName, grade, section,
                 roll.isEmpty() ? QVariant() : QVariant(roll), busStop, status, stamp()});
    }

    void addCategory(const QString &id, const QString &name, const QVariant &frequency, double amount,
                     const QVariant &grade = QStringLiteral("All"))
    {
        db.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, "
                               "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, name, frequency, amount, grade, stamp()});
    }

    void addStop(const QString &id, const QVariant &fee, bool deleted = false)
    {
        // Every stop hangs on the one vehicle 'bus', written first so that vehicle_id has a row to
        // point at. OR IGNORE lets a second stop keep that row instead of failing on its duplicate
        // id.
        db.exec(QStringLiteral("INSERT OR IGNORE INTO transport_vehicles (id, school_id, vehicle_name, updated_at) "
                               "VALUES ('bus', ?, 'Bus 1', ?)"),
                {RecordConventions::kSchoolKey, stamp()});
        db.exec(QStringLiteral("INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name, monthly_fee, "
                               "is_deleted, updated_at) VALUES (?, ?, 'bus', ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, QStringLiteral("Stop ") + id, fee, deleted ? 1 : 0, stamp()});
    }

    // The school of the bill-run table.
    void seedSchool()
    {
        addStop(QStringLiteral("p500"), 500.0);
        addStop(QStringLiteral("p0"), 0.0);
        addStop(QStringLiteral("pnull"), QVariant());
        addStop(QStringLiteral("pdel"), 500.0, true);
        // Each student pairs a status with one stop case: l5 has left although its stop costs 500,
        // and sx has no grade or section and rides to the deleted stop.
        addStudent(QStringLiteral("s5"), QStringLiteral("5"), QStringLiteral("active"), QStringLiteral("p500"));
        addStudent(QStringLiteral("h5"), QStringLiteral("5"), QStringLiteral("hold"), QStringLiteral("p0"));
        addStudent(QStringLiteral("l5"), QStringLiteral("5"), QStringLiteral("left"), QStringLiteral("p500"));
        addStudent(QStringLiteral("s10"), QStringLiteral("10"), QStringLiteral("active"), QStringLiteral("pnull"));
        addStudent(QStringLiteral("sx"), QVariant(), QStringLiteral("active"), QStringLiteral("pdel"), {}, QVariant());
        addCategory(QStringLiteral("mall"), QStringLiteral("Tuition"), QStringLiteral("Monthly"), 1500);
        addCategory(QStringLiteral("m5"), QStringLiteral("Computer"), QStringLiteral("Monthly"), 1500, QStringLiteral("5"));
        // The grade reads "Grade 10" here but "10" on student s10, so a plain text comparison
        // would not pair them.
        addCategory(QStringLiteral("m10"), QStringLiteral("Lab"), QStringLiteral("Monthly"), 1500, QStringLiteral("Grade 10"));
        addCategory(QStringLiteral("mzero"), QStringLiteral("Free"), QStringLiteral("Monthly"), 0);
        addCategory(QStringLiteral("y"), QStringLiteral("Annual"), QStringLiteral("Yearly"), 1500);
        addCategory(QStringLiteral("o"), QStringLiteral("Deposit"), QStringLiteral("One-Time"), 1500);
        addCategory(QStringLiteral("e"), QStringLiteral("Exam Fees"), QStringLiteral("Event-Based"), 1500);
        addCategory(QStringLiteral("nf"), QStringLiteral("Library"), QVariant(), 1500, QVariant());
    }

    // Sorted by id, so a test can compare the whole list whatever the order of insertion.
    QStringList invoiceIds()
    {
        QStringList ids;
        for (const QVariantMap &r : db.query(QStringLiteral("SELECT id FROM fee_invoices ORDER BY id")))
            ids << r.value(QStringLiteral("id")).toString();
        return ids;
    }

    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }
};

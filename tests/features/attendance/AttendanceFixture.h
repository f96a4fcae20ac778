/*
 * Fills a test database with people and lets a test count or break the writes that follow. Rows go
 * in as given, so a test can store nulls, blanks and odd values for the code under test to meet.
 * countWrites and failWrites install SQLite triggers, so they act on inserts made after the call:
 * a test that needs seeded rows in the same table adds them first.
 */
#pragma once

#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"

// Students, families and staff for the attendance tests, written straight
// into the tables.
class AttendanceDb : public TestDatabase {
public:
    QString addParent(const QString &phone, bool deleted = false)
    {
        const QString id = RecordConventions::newUuid();
        exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, phone, is_deleted) VALUES (?, ?, 'F', ?, ?)"),
             {id, RecordConventions::kSchoolKey, phone, deleted ? 1 : 0});
        return id;
    }

    // grade/section may be null QVariant() for a missing value.
    QString addStudent(const QString &id, const QVariant &grade, const QVariant &section,
                       const QString &status = QStringLiteral("active"), const QVariantMap &more = {})
    {
        QVariantMap row{{QStringLiteral("id"), id},
                        {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                        {QStringLiteral("first_name"), QStringLiteral("First %1").arg(id)},
                        {QStringLiteral("last_name"), QStringLiteral("Last")},
                        {QStringLiteral("grade"), grade},
                        {QStringLiteral("section"), section},
                        {QStringLiteral("status"), status}};
        // Applied last, as QVariantMap::insert replaces an existing key: an entry in more wins
        // over the default above.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            row.insert(it.key(), it.value());
        insert(QStringLiteral("students"), row);
        return id;
    }

    QString addStaff(const QString &id, const QString &type, const QString &shift,
                     const QString &status = QStringLiteral("active"))
    {
        insert(QStringLiteral("staff"), {{QStringLiteral("id"), id},
                                         {QStringLiteral("school_id"), RecordConventions::kSchoolKey},
                                         {QStringLiteral("first_name"), QStringLiteral("Staff %1").arg(id)},
                                         {QStringLiteral("staff_type"), type},
                                         {QStringLiteral("shift"), shift},
                                         {QStringLiteral("status"), status}});
        return id;
    }

    // keys() and values() of a map come in the same key order, so each mark meets its own column's
    // value: id and grade give (grade,id) VALUES (?,?).
    void insert(const QString &table, const QVariantMap &row)
    {
        QStringList marks;
        for (qsizetype i = 0; i < row.size(); ++i)
            marks << QStringLiteral("?");
        // Table names are fixed by the tests.
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, row.keys().join(u','), marks.join(u',')),
             row.values());
    }

    // Counts every write into a table from now on (REPLACE counts once).
    void countWrites(const QString &table)
    {
        // The trigger fires on INSERT, so a plain UPDATE is not counted. It is named after its
        // table, and SQLite refuses a second one of the same name.
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS write_count (n INTEGER)"));
        exec(QStringLiteral("INSERT INTO write_count VALUES (0)"));
        exec(QStringLiteral("CREATE TRIGGER count_%1 AFTER INSERT ON %1 BEGIN UPDATE write_count SET n = n + 1; END")
                 .arg(table));
    }
    int writes() { return scalar(QStringLiteral("SELECT n FROM write_count")).toInt(); }

    // Every later insert into the table fails with the given text.
    void failWrites(const QString &table, const QString &text)
    {
        // ABORT undoes the failing statement and hands the text on as its error message. The text
        // lands inside a quoted SQL literal, so it must hold no single quote.
        exec(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
                 .arg(table, text));
    }
};

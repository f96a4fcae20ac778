/*
 * Fills a test database by plain SQL, past the application's own save code, so that a test starts
 * from rows that code did not shape. The adders store rows as already synced under one fixed time,
 * which makes a later write that clears the flag or moves the time stand out. addClass builds on
 * addSubject and addLink, liveRanges and count read the outcome back, and failWrites belongs after
 * the starting rows, since its trigger can hit the adders too.
 */
#pragma once

#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"

// Library subjects, class-subject links and grading ranges written directly,
// as the subject library and earlier saves leave them.
struct GradeSettingsFixture {
    TestDatabase db;

    static QString stamp() { return QStringLiteral("2024-07-01T10:00:00.000"); }

    void addSubject(const QString &id, const QString &name, const QVariant &category = QStringLiteral("Theory"),
                    bool deleted = false)
    {
        db.exec(QStringLiteral("INSERT INTO subjects (id, school_id, name, category, updated_at, is_synced, is_deleted) "
                               "VALUES (?, ?, ?, ?, ?, 1, ?)"),
                {id, RecordConventions::kSchoolKey, name, category, stamp(), deleted ? 1 : 0});
    }

    // Type and evaluation are neighbours of the same QVariant type, so swapped arguments compile
    // and store a wrong link.
    void addLink(const QString &id, const QString &grade, const QString &subjectId,
                 const QVariant &type = QStringLiteral("Main"), const QVariant &evaluation = QStringLiteral("Marks"),
                 bool deleted = false)
    {
        db.exec(QStringLiteral("INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
                               "evaluation_type, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                {id, RecordConventions::kSchoolKey, grade, subjectId, type, evaluation, stamp(), deleted ? 1 : 0});
    }

    // A class with one linked subject, so that it is in the class lists.
    void addClass(const QString &grade)
    {
        // The ids derive from the grade: "5" gives subject "sub-5", named "English 5", and link
        // "link-5". A second call for the same grade would insert the same ids again.
        const QString subject = QStringLiteral("sub-") + grade;
        addSubject(subject, QStringLiteral("English ") + grade);
        addLink(QStringLiteral("link-") + grade, grade, subject);
    }

    // Three doubles stand in a row: lower bound, upper bound, then grade point.
    void addRange(const QString &id, const QString &grade, const QString &symbol, double minimum, double maximum,
                  double gradePoint, bool deleted = false)
    {
        db.exec(QStringLiteral("INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
                               "max_percentage, gpa_point, updated_at, is_synced, is_deleted) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                {id, RecordConventions::kSchoolKey, grade, symbol, minimum, maximum, gradePoint, stamp(),
                 deleted ? 1 : 0});
    }

    // Makes the next write that meets `when` fail, as a full disk would.
    void failWrites(const QString &table, const QString &event, const QString &when)
    {
        // The trigger stays for every matching write, not just one, and its fixed name allows one
        // per database. ABORT undoes only the failing statement, so earlier writes of an open
        // transaction remain until the caller rolls back.
        db.exec(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON %2 WHEN %3 "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                    .arg(event, table, when));
    }

    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }

    // "symbol min-max gp" of the live ranges of a class, by symbol.
    QStringList liveRanges(const QString &grade)
    {
        // Whole numbers print without decimals, so a range of 80.0 to 100.0 with point 4.0 reads
        // "A 80-100 4".
        QStringList out;
        for (const QVariantMap &r :
             db.query(QStringLiteral("SELECT grade_name, min_percentage, max_percentage, gpa_point FROM grading_systems "
                                     "WHERE target_grade = ? AND is_deleted = 0 ORDER BY grade_name"),
                      {grade}))
            out << QStringLiteral("%1 %2-%3 %4")
                       .arg(r.value(QStringLiteral("grade_name")).toString())
                       .arg(r.value(QStringLiteral("min_percentage")).toDouble())
                       .arg(r.value(QStringLiteral("max_percentage")).toDouble())
                       .arg(r.value(QStringLiteral("gpa_point")).toDouble());
        return out;
    }
};

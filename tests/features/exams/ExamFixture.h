/*
 * Gives exam and subject tests a fresh database and short helpers that insert one row each under
 * the shared school key. A test calls seed() for the common set, or the helpers alone for a school
 * of its own, and then checks tables with count(). Nothing is inserted until one of them is
 * called.
 */
#pragma once

#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"

// A school with a library, class links, a category and students of classes
// "10" and "5", for the exam and subject tests.
struct ExamFixture {
    TestDatabase db;

    // One fixed time for every row, so a later change to a row shows as a different updated_at.
    static QString stamp() { return QStringLiteral("2024-07-01T10:00:00.000"); }

    // The code is null unless given, and credits are a QVariant so that they can be null as well.
    void addSubject(const QString &id, const QString &name, const QVariant &code = {}, const QVariant &credits = 4.0,
                    bool deleted = false)
    {
        db.exec(QStringLiteral("INSERT INTO subjects (id, school_id, name, code, credit_hours, is_deleted, updated_at) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, name, code, credits, deleted ? 1 : 0, stamp()});
    }
    // Links are stored as already synced, so a test can see whether a change marks them for
    // syncing again.
    void addLink(const QString &id, const QString &grade, const QString &subject, const QString &type = QStringLiteral("Main"),
                 double credits = 4.0, const QString &evaluation = QStringLiteral("Marks"), bool deleted = false)
    {
        db.exec(QStringLiteral("INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
                               "evaluation_type, credit_hours, is_deleted, updated_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                {id, RecordConventions::kSchoolKey, grade, subject, type, evaluation, credits, deleted ? 1 : 0, stamp()});
    }
    void addCategory(const QString &id, const QString &name)
    {
        db.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, weightage, updated_at) VALUES (?, ?, ?, 10, ?)"),
                {id, RecordConventions::kSchoolKey, name, stamp()});
    }
    // The start date is used as the end date too, so the exam lasts one day, and a null start
    // leaves both empty. The session is the same for all exams.
    void addExam(const QString &id, const QString &type, const QString &name, const QVariant &start, int status = 1)
    {
        db.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date, "
                               "status, updated_at) VALUES (?, ?, ?, 'SESSION-2081', ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, type, name, start, start, status, stamp()});
    }
    void addStudent(const QString &id, const QString &grade)
    {
        db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
                               "VALUES (?, ?, 'N', 'S', ?, 'A', 'active', ?)"),
                {id, RecordConventions::kSchoolKey, grade, stamp()});
    }

    // Library: Mathematics (MATH-1), Science (SCI), Nepali (removed); links:
    // class 10 Mathematics and Science, class 5 Mathematics; category "term".
    void seed()
    {
        // Subjects go in before the links that refer to them. Nepali is kept as a row marked
        // deleted, so a plain count of subjects gives 3 and not 2.
        addSubject(QStringLiteral("math"), QStringLiteral("Mathematics"), QStringLiteral("MATH-1"));
        addSubject(QStringLiteral("sci"), QStringLiteral("Science"), QStringLiteral("SCI"), 3.5);
        addSubject(QStringLiteral("nep"), QStringLiteral("Nepali"), QStringLiteral("NEP"), 4.0, true);
        addLink(QStringLiteral("l10m"), QStringLiteral("10"), QStringLiteral("math"));
        addLink(QStringLiteral("l10s"), QStringLiteral("10"), QStringLiteral("sci"), QStringLiteral("Optional"), 3.5);
        addLink(QStringLiteral("l5m"), QStringLiteral("5"), QStringLiteral("math"));
        // Adds a category but no exam; a test that needs one calls addExam with "term".
        addCategory(QStringLiteral("term"), QStringLiteral("Terminal"));
        addStudent(QStringLiteral("st10"), QStringLiteral("10"));
        addStudent(QStringLiteral("st5"), QStringLiteral("5"));
    }

    // A result that is null also reads as 0.
    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }
};

/*
 * Sets up a small school for the marks tests by direct SQL. The constructor stores the exam
 * category and then two exams that refer to it, so each test adds only the subjects, routine rows,
 * students, marks and results it is about. Defaults agree across the helpers: section A and batch
 * 2081 recur in students and results, and marks carry the same batch, so rows added separately
 * belong together. Rows get one fixed time where they get a time at all, against which a later
 * save can be seen.
 */
#pragma once

#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"

// A school with one exam category, exams "term" (Terminal) and "unit"
// (Unit Test) of session SESSION-2081, and helpers for subjects, class links,
// routine rows, students and marks.
struct MarksFixture {
    TestDatabase db;

    static QString stamp() { return QStringLiteral("2024-07-01T10:00:00.000"); }

    MarksFixture()
    {
        // The category goes in before the exams, which all name 'cat' as their type.
        db.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, weightage, updated_at) "
                               "VALUES ('cat', ?, 'Term', 10, ?)"),
                {RecordConventions::kSchoolKey, stamp()});
        addExam(QStringLiteral("term"), QStringLiteral("Terminal"), QStringLiteral("2024-07-10"));
        addExam(QStringLiteral("unit"), QStringLiteral("Unit Test"), QStringLiteral("2024-05-10"));
    }

    // The start date is stored as the end date too, so each exam lasts one day.
    void addExam(const QString &id, const QString &name, const QString &start,
                 const QString &session = QStringLiteral("SESSION-2081"))
    {
        db.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date, "
                               "updated_at) VALUES (?, ?, 'cat', ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, session, name, start, start, stamp()});
    }
    // A library subject linked to a grade.
    void addSubject(const QString &id, const QString &name, const QString &grade,
                    const QString &evaluation = QStringLiteral("Marks"), const QString &type = QStringLiteral("Main"))
    {
        // A subject taught in two grades is added twice; the second call leaves the library row
        // alone and adds only the link. The code is the id in capitals, "eng" giving "ENG".
        db.exec(QStringLiteral("INSERT OR IGNORE INTO subjects (id, school_id, name, code, credit_hours, updated_at) "
                               "VALUES (?, ?, ?, ?, 4.0, ?)"),
                {id, RecordConventions::kSchoolKey, name, id.toUpper(), stamp()});
        // The link id joins grade and subject, so "eng" in grade 5 is "5-eng" and in grade 6
        // "6-eng".
        db.exec(QStringLiteral("INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
                               "evaluation_type, credit_hours, updated_at) VALUES (?, ?, ?, ?, ?, ?, 4.0, ?)"),
                {grade + u'-' + id, RecordConventions::kSchoolKey, grade, id, type, evaluation, stamp()});
    }
    // Full and pass marks hold for one exam, subject and grade together, as the id "term-eng-6"
    // shows.
    void addRoutine(const QString &exam, const QString &subject, const QString &grade, double full, double pass)
    {
        db.exec(QStringLiteral("INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, "
                               "full_marks, pass_marks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {exam + u'-' + subject + u'-' + grade, RecordConventions::kSchoolKey, exam, subject, grade, full, pass,
                 stamp()});
    }
    // Last name, roll and batch are QVariants, so a test can leave them empty and see how the
    // sheet copes.
    void addStudent(const QString &id, const QString &first, const QVariant &last, const QString &grade,
                    const QVariant &roll, const QString &section = QStringLiteral("A"),
                    const QVariant &batch = QStringLiteral("2081"))
    {
        db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, "
                               "batch, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'active', ?)"),
                {id, RecordConventions::kSchoolKey, first, last, grade, section, roll, batch, stamp()});
    }
    // The caller chooses the id, because tests check whether a save keeps it. Four texts follow it
    // in the order student, subject, exam, grade; a swap would compile. The row starts as synced.
    void addMark(const QString &id, const QString &student, const QString &subject, const QString &exam,
                 const QString &grade, const QVariant &value, int absent = 0)
    {
        db.exec(QStringLiteral("INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, "
                               "batch, marks_obtained, is_absent, updated_at, is_synced) "
                               "VALUES (?, ?, ?, ?, ?, ?, '2081', ?, ?, ?, 1)"),
                {id, RecordConventions::kSchoolKey, student, subject, exam, grade, value, absent, stamp()});
    }
    // Writes a final result row with the id "term_st" for exam "term" and student "st". The exam's
    // own is_locked column is left as it was.
    void addResult(const QString &exam, const QString &student, const QString &grade)
    {
        db.exec(QStringLiteral("INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, "
                               "batch) VALUES (?, ?, ?, ?, ?, 'A', '2081')"),
                {exam + u'_' + student, RecordConventions::kSchoolKey, exam, student, grade});
    }
    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }
};

/*
 * Writes the rows a tabulation sheet is made from, then drives a TabulationController over them.
 * The constructor stores the exam type that the exams refer to, so a test adds exams, subjects,
 * students, marks, ranges and rules in whatever combination it needs. The static helpers generate
 * and lock start the controller's asynchronous work and wait until both its future and its busy
 * flag say it is over. Ids are mostly built from the arguments, which lets a test name a row
 * without looking it up, but also limits which calls can be repeated.
 */
#pragma once

#include <QSignalSpy>
#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"
#include "features/academic/controllers/TabulationController.h"

// An exam, its class's subjects, students and marks written directly, as
// the exam set-up, the class settings and marks entry leave them.
struct TabulationFixture {
    TestDatabase db;

    static QString stamp() { return QStringLiteral("2026-07-01T10:00:00.000"); }

    TabulationFixture()
    {
        // Must come before any addExam, which writes 'type-1' as the type of each exam.
        db.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name) VALUES ('type-1', ?, 'Terminal')"),
                {RecordConventions::kSchoolKey});
    }

    // The lock is the exam's own is_locked column, 0 or 1; no result rows are written with it.
    void addExam(const QString &id, const QString &name, const QString &session = QStringLiteral("SESSION-2083"),
                 int locked = 0, const QString &start = QStringLiteral("2026-07-20"))
    {
        db.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, is_locked, "
                               "updated_at) VALUES (?, ?, 'type-1', ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, session, name, start, locked, stamp()});
    }

    // A library subject linked to the class; with full marks, a schedule row of the exam.
    void addSubject(const QString &examId, const QString &grade, const QString &id, const QString &name,
                    const QString &type = QStringLiteral("Main"), const QString &evaluation = QStringLiteral("Marks"),
                    const QVariant &full = 100.0, const QVariant &pass = 35.0)
    {
        // OR IGNORE lets one library subject be added for several classes; the name given first
        // stays.
        db.exec(QStringLiteral("INSERT OR IGNORE INTO subjects (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, name, stamp()});
        // The link id holds grade and subject but not the exam, as in "link-5eng". Calling again
        // for the same pair with a second exam would insert that link id twice.
        db.exec(QStringLiteral("INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
                               "evaluation_type, credit_hours, updated_at) VALUES (?, ?, ?, ?, ?, ?, 4.0, ?)"),
                {QStringLiteral("link-") + grade + id, RecordConventions::kSchoolKey, grade, id, type, evaluation,
                 stamp()});
        // Passing QVariant() as the full marks leaves the schedule row out, which gives a subject
        // the class has but the exam sets no limits for. The pass marks are then ignored.
        if (full.isValid())
            db.exec(QStringLiteral("INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, "
                                   "full_marks, pass_marks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("sch-") + examId + grade + id, RecordConventions::kSchoolKey, examId, id, grade,
                     full, pass, stamp()});
    }

    // The last name and batch are QVariants so that a student can be stored without them.
    void addStudent(const QString &id, const QString &first, const QVariant &last, const QString &grade,
                    const QString &section, const QString &roll, const QVariant &batch = QStringLiteral("2083"))
    {
        db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, "
                               "batch, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, first, last, grade, section, roll, batch, stamp()});
    }

    // A saved mark, already pushed by an earlier sync.
    void addMark(const QString &examId, const QString &grade, const QString &student, const QString &subject,
                 const QVariant &value)
    {
        // Stored as synced, so a test can tell whether a later write marks the row for sending
        // again.
        db.exec(QStringLiteral("INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, "
                               "marks_obtained, updated_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                {markId(student, subject), RecordConventions::kSchoolKey, student, subject, examId, grade, value,
                 stamp()});
    }
    // Gives the id addMark stores, such as "mark-st1-eng" for "st1" and "eng". The exam is not
    // part of it, so the same student and subject in two exams would share one id.
    static QString markId(const QString &student, const QString &subject)
    {
        return QStringLiteral("mark-") + student + QLatin1Char('-') + subject;
    }

    // The id is a new one on each call, so tests have to find a range by its grade and symbol.
    void addRange(const QString &grade, const QString &symbol, double minimum, double maximum, double gradePoint)
    {
        db.exec(QStringLiteral("INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
                               "max_percentage, gpa_point, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {RecordConventions::newUuid(), RecordConventions::kSchoolKey, grade, symbol, minimum, maximum,
                 gradePoint, stamp()});
    }

    // One rule per grade, since the id is "rule-" plus the grade. The bracketed words in the
    // remarks are stored as they stand; nothing is filled in here. The two counts are main fails
    // first, then optional fails.
    void addRule(const QString &grade, double minimum, int mainFails, int optionalFails,
                 const QVariant &pass = QStringLiteral("Passed! Grade: [SCORE_SYMBOL]"),
                 const QVariant &fail = QStringLiteral("Failed in [MAIN_FAILED] subjects."))
    {
        db.exec(QStringLiteral("INSERT INTO result_promotion_settings (id, school_id, target_grade, "
                               "min_overall_percentage, max_main_fails_allowed, max_optional_fails_allowed, "
                               "pass_remark_default, fail_remark_default, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("rule-") + grade, RecordConventions::kSchoolKey, grade, minimum, mainFails,
                 optionalFails, pass, fail, stamp()});
    }

    // Makes the next write that meets `when` fail, as a full disk would.
    void failWrites(const QString &table, const QString &event, const QString &when = QStringLiteral("1"))
    {
        // With the default condition "1" each write of that kind to the table fails, for as long
        // as the trigger exists. The three texts go in with one arg call, so a percent sign inside
        // the condition is not taken for a placeholder.
        db.exec(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON %2 WHEN %3 "
                               "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
                    .arg(event, table, when));
    }

    int count(const QString &sql, const QVariantList &params = {}) { return db.scalar(sql, params).toInt(); }

    // Generates as the page does and waits for the sheet.
    static bool generate(TabulationController &controller, const QString &exam, const QString &grade,
                         const QString &section = QStringLiteral("All"))
    {
        // The selection has to be set first, because the fetch takes no arguments.
        controller.setSelection(exam, grade, section);
        QFuture<void> run = controller.fetchTabulationData();
        // qWaitFor keeps the event loop turning, so work queued to this thread can run; blocking
        // on the future would hold it up. True means the run ended within 10 seconds, not that it
        // succeeded, so the test must still check the controller's outcome.
        return QTest::qWaitFor([&] { return run.isFinished() && !controller.isLoading(); }, 10000);
    }

    static bool lock(TabulationController &controller)
    {
        // No exam is passed, so the controller's own state decides what gets locked. As in
        // generate, the result tells only that the wait ended in time.
        QFuture<void> run = controller.lockExam();
        return QTest::qWaitFor([&] { return run.isFinished() && !controller.isLocking(); }, 10000);
    }
};

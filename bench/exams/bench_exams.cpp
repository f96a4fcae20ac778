// Creating an exam over 600 class links and reading its rows back, and
// copying a 12-subject class to 50 classes one insert at a time; beside each,
// the same statements straight on the SQLite C API. Prints the best of nine
// runs of each and the ratio.
#include <cstdio>
#include <functional>
#include <memory>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/exams/controllers/ClassSubjectSetupController.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/data/SubjectRepository.h"

namespace {

constexpr int kClasses = 20;
constexpr int kSubjects = 30; // 20 × 30 = 600 links
// The source class is one of the 50, so a copy makes 49 × 12 = 588 links. Both copy checks and the
// printed row count use kCopyClasses - 1 for that reason.
constexpr int kCopyClasses = 50;
constexpr int kCopySubjects = 12;
constexpr int kRuns = 9;
// Points to the directory owned by main, which sets it before the first database is built. The two
// builders below read it, so neither can be called earlier.
QTemporaryDir *g_dir = nullptr;

const QString kSchool = RecordConventions::kSchoolKey;
const QString kStart = QStringLiteral("2025-05-01T00:00:00.000");
const QString kEnd = QStringLiteral("2025-05-10T00:00:00.000");

QString examDatabase()
{
    return freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        c.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name) VALUES ('term', ?, 'Terminal')"), {kSchool});
        SubjectRepository subjects(c, kSchool);
        for (int s = 0; s < kSubjects; ++s)
            subjects.insertSubject({{QStringLiteral("id"), QStringLiteral("sub%1").arg(s)},
                                    {QStringLiteral("name"), QStringLiteral("Subject %1").arg(s)}});
        // Links each of the 30 subjects to grades "1" to "20". These 600 links are what an exam
        // turns into schedule rows, and both sides check for exactly that number.
        for (int g = 0; g < kClasses; ++g) {
            for (int s = 0; s < kSubjects; ++s)
                subjects.linkSubjectToClass({{QStringLiteral("id"), RecordConventions::newUuid()},
                                             {QStringLiteral("grade_level"), QString::number(g + 1)},
                                             {QStringLiteral("subject_id"), QStringLiteral("sub%1").arg(s)}});
        }
    });
}

QString copyDatabase()
{
    return freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        SubjectRepository subjects(c, kSchool);
        for (int s = 0; s < kCopySubjects; ++s) {
            subjects.insertSubject({{QStringLiteral("id"), QStringLiteral("sub%1").arg(s)},
                                    {QStringLiteral("name"), QStringLiteral("Subject %1").arg(s)}});
            // Only grade "1" gets links, so it is the one source to copy from. The 4.5 credit
            // hours appear again as a literal in copyRaw's INSERT; change both together, or the
            // two sides write different rows.
            subjects.linkSubjectToClass({{QStringLiteral("id"), RecordConventions::newUuid()},
                                         {QStringLiteral("grade_level"), QStringLiteral("1")},
                                         {QStringLiteral("subject_id"), QStringLiteral("sub%1").arg(s)},
                                         {QStringLiteral("credit_hours"), 4.5}});
        }
    });
}

// The list runs from "1" to "50" and so includes the source class itself. The check in
// copyThroughController expects no new links for it.
QStringList copyClasses()
{
    QStringList out;
    for (int g = 1; g <= kCopyClasses; ++g)
        out << QString::number(g);
    return out;
}

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers rely on it, as they pass
// temporaries such as newUuid().toUtf8() that are gone before the statement is stepped.
void text(sqlite3_stmt *s, int n, const QByteArray &v)
{
    sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// The helper on `path`, opened (schema checked, worker started) before timing.
std::unique_ptr<DatabaseHelper> openHelper(const QString &path)
{
    auto db = std::make_unique<DatabaseHelper>(path);
    db->setFirstOpenJobsEnabled(false);
    db->open().waitForFinished();
    return db;
}

// Creation and reading back are one job on the helper. The name, dates, type and the marks 100 and
// 35 match what createRaw writes. A refused creation comes back as -1, which fails the row check
// and is printed.
void createThroughRepository(DatabaseHelper &db)
{
    const int rows = db.run([](SqlConnection &c) {
                           ExamRepository exams(c, kSchool);
                           if (!exams.createExamInstance({}, {}, kEnd, QStringLiteral("First Terminal"), kStart, 100, 35,
                                                         QStringLiteral("term")))
                               return -1;
                           // The SELECT has no WHERE, so it relies on the database holding a
                           // single exam. That is why each run begins on a fresh file.
                           const QString id = c.scalar(QStringLiteral("SELECT id FROM exams")).toString();
                           return int(exams.getRoutineSlots(id).size());
                       }).result();
    if (rows != kClasses * kSubjects)
        std::fprintf(stderr, "the exam has %d rows\n", rows);
}

void createRaw(sqlite3 *db)
{
    const QByteArray school = kSchool.toUtf8();
    const QByteArray examId = RecordConventions::newUuid().toUtf8();
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    // Takes the write lock at once and puts the exam and its 600 schedule rows into one commit.
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *exam = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date, status, "
                           "updated_at, is_synced, is_deleted) VALUES (?, ?, 'term', 'SESSION-2082', 'First Terminal', ?, ?, 1, ?, 0, 0)",
                       -1, &exam, nullptr);
    text(exam, 1, examId);
    text(exam, 2, school);
    text(exam, 3, kStart.toUtf8());
    text(exam, 4, kEnd.toUtf8());
    text(exam, 5, now);
    sqlite3_step(exam);
    sqlite3_finalize(exam);
    sqlite3_stmt *links = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM class_subjects WHERE school_id = ? AND is_deleted = 0", -1, &links, nullptr);
    text(links, 1, school);
    sqlite3_stmt *row = nullptr;
    // The conflict clause does not fire here: the exam id is new and each subject is linked once
    // to a grade. It is still part of the statement SQLite has to compile and run.
    sqlite3_prepare_v2(db, "INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
                           "session_index, is_no_exam, full_marks, pass_marks, updated_at, is_synced, is_deleted) "
                           "VALUES (?, ?, ?, ?, ?, NULL, NULL, 0, 0, 100, 35, ?, 0, 0) "
                           "ON CONFLICT (exam_id, subject_id, grade_level) DO UPDATE SET full_marks = excluded.full_marks",
                       -1, &row, nullptr);
    while (sqlite3_step(links) == SQLITE_ROW) {
        text(row, 1, RecordConventions::newUuid().toUtf8());
        text(row, 2, school);
        text(row, 3, examId);
        // The numbers are positions in SELECT *: column 3 goes to subject_id and column 2 to
        // grade_level. They follow the order in which class_subjects declares its columns, so a
        // column placed before these would shift them.
        text(row, 4, reinterpret_cast<const char *>(sqlite3_column_text(links, 3)));
        text(row, 5, reinterpret_cast<const char *>(sqlite3_column_text(links, 2)));
        text(row, 6, now);
        sqlite3_step(row);
        // The statement has to be reset before the next link can be bound to it.
        sqlite3_reset(row);
    }
    sqlite3_finalize(links);
    sqlite3_finalize(row);
    exec(db, "COMMIT");
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(db, "SELECT sch.*, s.name AS subject_name FROM exam_schedules sch LEFT JOIN subjects s ON "
                           "sch.subject_id = s.id WHERE sch.exam_id = ? AND sch.school_id = ? AND sch.is_deleted = 0 "
                           "ORDER BY sch.exam_date ASC, sch.start_time ASC",
                       -1, &read, nullptr);
    text(read, 1, examId);
    text(read, 2, school);
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(read) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(read); ++c) {
            // The text is asked for before its length. sqlite3_column_text may convert the value,
            // and sqlite3_column_bytes then gives the size of that converted text; a NULL adds 0.
            sqlite3_column_text(read, c);
            bytes += size_t(sqlite3_column_bytes(read, c));
        }
    }
    sqlite3_finalize(read);
    if (rows != kClasses * kSubjects || bytes == 0)
        std::fprintf(stderr, "the raw exam has %d rows\n", rows);
}

// Reading the links is part of the timed work, as it is in copyRaw.
void copyThroughController(DatabaseHelper &db)
{
    const int made = db.run([](SqlConnection &c) {
                           const QList<QVariantMap> links = SubjectRepository(c, kSchool).getAllClassSubjectLinks();
                           return ClassSubjectSetupController::copyLinks(c, QStringLiteral("1"), copyClasses(), links);
                       }).result();
    if (made != (kCopyClasses - 1) * kCopySubjects)
        std::fprintf(stderr, "the copy made %d links\n", made);
}

void copyRaw(sqlite3 *db)
{
    const QByteArray school = kSchool.toUtf8();
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(db, "SELECT subject_id, credit_hours, subject_type, evaluation_type FROM class_subjects "
                           "WHERE school_id = ? AND is_deleted = 0 AND grade_level = '1'",
                       -1, &read, nullptr);
    text(read, 1, school);
    // The subjects are collected and the SELECT finalized before any insert, because the inserts
    // go into the very table it reads.
    QList<QByteArray> subjects;
    while (sqlite3_step(read) == SQLITE_ROW)
        subjects << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(read, 0)));
    sqlite3_finalize(read);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, evaluation_type, "
                           "credit_hours, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, 'Main', 'Marks', 4.5, ?, 0, 0)",
                       -1, &insert, nullptr);
    int made = 0;
    // Starts at 2, since class 1 is the source. There is no BEGIN around the loop, so each of the
    // 588 inserts commits by itself.
    for (int g = 2; g <= kCopyClasses; ++g) {
        for (const QByteArray &s : subjects) {
            text(insert, 1, RecordConventions::newUuid().toUtf8());
            text(insert, 2, school);
            text(insert, 3, QByteArray::number(g));
            text(insert, 4, s);
            text(insert, 5, RecordConventions::nowTimestamp().toUtf8());
            // Only inserts that ran to completion are counted, so one turned down by a constraint
            // shows up in the check below.
            if (sqlite3_step(insert) == SQLITE_DONE)
                ++made;
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    if (made != (kCopyClasses - 1) * kCopySubjects)
        std::fprintf(stderr, "the raw copy made %d links\n", made);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Switches off info and warning messages in all Qt logging categories, so they do not mix with
    // the printed table.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QTemporaryDir dir;
    g_dir = &dir;
    // Each side opens its fresh database before the timer: the program's helper
    // (schema check, worker start) and the plain C connection alike.
    std::unique_ptr<DatabaseHelper> helper;
    sqlite3 *raw = nullptr;
    // The last two functions prepare a new file for each side before its run. The creation needs
    // this because createThroughRepository looks for the only exam in the database.
    const SideBySide create = alternate(
        kRuns, [&] { createThroughRepository(*helper); }, [&] { createRaw(raw); },
        [&] {
            // The old helper is destroyed before the new file is made. With a plain assignment it
            // would stay alive until the new helper had been opened.
            helper.reset();
            helper = openHelper(examDatabase());
        },
        [&] { reopenRawDatabase(raw, examDatabase()); });
    // Fresh files again: after one run classes 2 to 50 already have their links, and a second copy
    // would no longer be the same work.
    const SideBySide copy = alternate(
        kRuns, [&] { copyThroughController(*helper); }, [&] { copyRaw(raw); },
        [&] {
            helper.reset();
            helper = openHelper(copyDatabase());
        },
        [&] { reopenRawDatabase(raw, copyDatabase()); });
    helper.reset();
    sqlite3_close(raw);
    printHeader("an exam's creation through the repository and a class's subjects copied through the controller, "
                "beside the same INSERTs and SELECTs in C, each side on its own fresh database");
    printRow(QStringLiteral("create an exam over the class links, read its rows back"), kClasses * kSubjects, create,
             "<= 2x");
    printRow(QStringLiteral("copy a 12-subject class to 50 classes, one insert each"), (kCopyClasses - 1) * kCopySubjects,
             copy, "<= 2x");
    return 0;
}

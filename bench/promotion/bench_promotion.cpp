// Loading a class of 500 students in Exam mode (10 subjects each, results
// computed from the marks) and promoting all 500 in one transaction, each
// through the program's repository on the database worker beside the same
// SELECTs and UPDATEs on the SQLite C API over a copy of the same database in
// the same run. Prints both times and the ratio. Then the page itself: the
// longest the UI thread goes without running its events while the class
// loads into its table, and while the promoted class loads again, each
// until the rows in view have their editors.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/PageMeasures.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/UiFuture.h"
#include "features/academic/data/MarksRepository.h"
#include "features/academic/data/PromotionRepository.h"
#include "features/academic/data/PromotionSettingsRepository.h"
#include "features/academic/screens/StudentPromotionScreen.h"
#include "features/academic/utils/ResultComputation.h"
#include "features/academic/utils/PromotionRules.h"

namespace {

// Sizes the seeded class, the promotion list from everyone() and the row count pageStalls() waits
// for, so all three stay in step when it changes.
constexpr int kStudents = 500;
// Subjects are numbered from 0 and the last one is seeded as optional, so 10 gives nine main
// subjects and one optional.
constexpr int kSubjects = 10;
constexpr int kRuns = 15;
const QString kGrade = QStringLiteral("9");
const QString kExam = QStringLiteral("term");

// Borrowed from main(), which owns the directory. It must be set before the first call of
// templateDatabase() and stay valid through pageStalls(), since both dereference it.
QTemporaryDir *g_dir = nullptr;

const QString &templateDatabase()
{
    // A function-local static, so the seeding runs on the first call alone and later calls return
    // the same path. The timed promotions and the page work on copies of this file, so they all
    // start from the same rows.
    static const QString path = freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        const QString now = RecordConventions::nowTimestamp();
        const QString school = RecordConventions::kSchoolKey;
        // One transaction round all the inserts. Without it SQLite would commit each of the 500
        // student rows and 5,000 mark rows separately, which is far slower.
        SqlTransaction tx(c);
        c.exec(QStringLiteral("UPDATE schools SET available_grades = '[\"8\",\"9\",\"10\"]', "
                              "available_sections = '[\"A\",\"B\"]' WHERE id = ?"),
               {school});
        c.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('cat', ?, 'Term', ?)"),
               {school, now});
        c.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, "
                              "updated_at) VALUES (?, ?, 'cat', 'S-2081', 'Terminal', '2081-04-01', ?)"),
               {kExam, school, now});
        // The pass rule: at least 35 percent overall, with at most one main and one optional
        // subject failed. rawLoad() reads these three values back by column position.
        c.exec(QStringLiteral("INSERT INTO result_promotion_settings (id, school_id, target_grade, "
                              "min_overall_percentage, max_main_fails_allowed, max_optional_fails_allowed) "
                              "VALUES ('rule', ?, ?, 35, 1, 1)"),
               {school, kGrade});
        // Five bands of 20 points: g = 0 covers 0 to 20 with grade point 0, and g = 4 covers 80 to
        // 100 with grade point 4. Neighbouring bands share their edge value.
        for (int g = 0; g < 5; ++g) {
            c.exec(QStringLiteral("INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
                                  "max_percentage, gpa_point, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QStringLiteral("band%1").arg(g), school, kGrade, QStringLiteral("G%1").arg(g), g * 20.0,
                    g * 20.0 + 20, g * 1.0, now});
        }
        for (int s = 0; s < kSubjects; ++s) {
            const QString id = QStringLiteral("sub%1").arg(s);
            c.exec(QStringLiteral("INSERT INTO subjects (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"),
                   {id, school, QStringLiteral("Subject %1").arg(s), now});
            c.exec(QStringLiteral("INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
                                  "evaluation_type, credit_hours, updated_at) VALUES (?, ?, ?, ?, ?, 'Marks', 4, ?)"),
                   {QStringLiteral("cs%1").arg(s), school, kGrade, id,
                    s == kSubjects - 1 ? QStringLiteral("Optional") : QStringLiteral("Main"), now});
            // Each subject needs its schedule row for this exam: the full marks of 100 and the
            // pass marks of 35 are stored here, not on the subject or on the class's link to it.
            c.exec(QStringLiteral("INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, "
                                  "full_marks, pass_marks, updated_at) VALUES (?, ?, ?, ?, ?, 100, 35, ?)"),
                   {QStringLiteral("es%1").arg(s), school, kExam, id, kGrade, now});
        }
        // Both statements are compiled once and rebound for every row. is_synced starts at 1, so a
        // promotion that sets it to 0 really changes the column.
        SqlStatement student = c.prepare(QStringLiteral(
            "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, batch, status, "
            "updated_at, is_synced) VALUES (?, ?, ?, 'Shrestha', ?, ?, ?, '2081', 'active', ?, 1)"));
        SqlStatement mark = c.prepare(QStringLiteral(
            "INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, batch, "
            "marks_obtained, updated_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, '2081', ?, ?, 1)"));
        for (int n = 0; n < kStudents; ++n) {
            const QString id = QStringLiteral("st%1").arg(n);
            // Sections alternate by number, even in A and odd in B, and everyone() uses the same
            // parity. Roll numbers start at 1 and are bound as text.
            student.bindAll({id, school, QStringLiteral("Student %1").arg(n), kGrade,
                             n % 2 ? QStringLiteral("B") : QStringLiteral("A"), QString::number(n + 1), now});
            student.exec();
            student.reset();
            for (int s = 0; s < kSubjects; ++s) {
                // Marks come from a formula, so each run sees the same class. Student 0 gets 0,
                // 13, 26, 39, 52, 65, 78, 91, 4 and 17 over the ten subjects. As 7 * 100 is a
                // multiple of 100, the pattern repeats every 100 students.
                mark.bindAll({QStringLiteral("m%1-%2").arg(n).arg(s), school, id, QStringLiteral("sub%1").arg(s), kExam,
                              kGrade, double((n * 7 + s * 13) % 100), now});
                mark.exec();
                mark.reset();
            }
        }
        tx.commit();
    });
    return path;
}

// Parameters count from 1 here, while column() counts from 0. SQLITE_TRANSIENT makes SQLite copy
// the bytes before the call returns; callers pass temporaries from toUtf8() that are gone by the
// time the statement is stepped.
void bindText(sqlite3_stmt *s, int n, const QByteArray &v)
{
    sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// Makes a deep copy, because SQLite's own text pointer is valid only until the next step, reset or
// finalize. An SQL NULL arrives as a null pointer and becomes a null QByteArray.
QByteArray column(sqlite3_stmt *s, int n)
{
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, n)));
}

// The same reads in plain C: the class's students, the lock check, the
// subjects with their limits, the scale, the rule and the marks; then each
// student's totals and fail counts against the rule.
int rawLoad(sqlite3 *db)
{
    const QByteArray grade = kGrade.toUtf8();
    const QByteArray exam = kExam.toUtf8();
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    struct Student {
        QByteArray id;
        double obtained = 0, possible = 0;
        int mainFails = 0, optionalFails = 0;
        bool listed = false;
    };
    // Students are found through their index in the list, not through a pointer, because appending
    // can move the elements.
    QList<Student> students;
    QHash<QByteArray, qsizetype> indexOf;
    sqlite3_stmt *s = nullptr;
    // Roll numbers are text, so the cast is what puts 9 before 10; first name and id settle ties.
    sqlite3_prepare_v2(db, "SELECT id, CASE WHEN last_name IS NULL OR trim(last_name) = '' THEN first_name "
                           "ELSE first_name || ' ' || last_name END, roll_no, COALESCE(status, 'active'), grade, section, "
                           "batch FROM students WHERE grade = ? AND school_id = ? AND is_deleted = 0 AND (? = 0 OR batch = ?) "
                           "ORDER BY CAST(roll_no AS INTEGER), first_name, id", -1, &s, nullptr);
    bindText(s, 1, grade);
    bindText(s, 2, school);
    // The flag is 0, so the condition "? = 0 OR batch = ?" holds for every row and students of all
    // batches are read, whatever the fourth parameter is.
    sqlite3_bind_int(s, 3, 0);
    bindText(s, 4, QByteArray());
    while (sqlite3_step(s) == SQLITE_ROW) {
        // The size is taken before the append, so it is the index the new student is about to get:
        // 0 for the first row.
        indexOf.insert(column(s, 0), students.size());
        students.append({column(s, 0)});
    }
    sqlite3_finalize(s);

    // The lock check is stepped for its cost only. Neither answer is used in the count below.
    sqlite3_prepare_v2(db, "SELECT 1 FROM exam_results_final WHERE exam_id = ? AND grade_level = ? LIMIT 1", -1, &s, nullptr);
    bindText(s, 1, exam);
    bindText(s, 2, grade);
    sqlite3_step(s);
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "SELECT is_locked FROM exams WHERE id = ?", -1, &s, nullptr);
    bindText(s, 1, exam);
    sqlite3_step(s);
    sqlite3_finalize(s);

    struct Subject {
        double full, pass;
        bool optional;
    };
    QHash<QByteArray, Subject> subjects;
    // The left join keeps a subject that has no schedule for the exam. Its limits are then NULL,
    // which sqlite3_column_double reads as 0: it adds nothing to the possible total and no mark
    // from 0 up fails it. Grouping by id gives one row per subject.
    sqlite3_prepare_v2(db, "SELECT s.id, s.name, s.code, cs.evaluation_type, cs.subject_type, cs.credit_hours, "
                           "es.full_marks, es.pass_marks FROM subjects s JOIN class_subjects cs ON cs.subject_id = s.id "
                           "LEFT JOIN exam_schedules es ON es.subject_id = s.id AND es.exam_id = ? "
                           "AND es.grade_level = cs.grade_level WHERE cs.grade_level = ? AND cs.school_id = ? "
                           "AND cs.is_deleted = 0 GROUP BY s.id ORDER BY s.name, s.id", -1, &s, nullptr);
    bindText(s, 1, exam);
    bindText(s, 2, grade);
    bindText(s, 3, school);
    while (sqlite3_step(s) == SQLITE_ROW)
        subjects.insert(column(s, 0), {sqlite3_column_double(s, 6), sqlite3_column_double(s, 7), column(s, 4) == "Optional"});
    sqlite3_finalize(s);

    sqlite3_prepare_v2(db, "SELECT grade_name, min_percentage, max_percentage, gpa_point FROM grading_systems "
                           "WHERE target_grade = ? AND is_deleted = 0 ORDER BY min_percentage DESC", -1, &s, nullptr);
    bindText(s, 1, grade);
    // The bands are read to the end and dropped, so reading the scale is part of the measured time
    // although the pass count needs no grade names.
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_finalize(s);
    // These stand when the grade has no rule row: no minimum percentage, but not a single failed
    // subject allowed.
    double minimum = 0;
    int mainAllowed = 0, optionalAllowed = 0;
    sqlite3_prepare_v2(db, "SELECT * FROM result_promotion_settings WHERE target_grade = ? AND is_deleted = 0 LIMIT 1",
                       -1, &s, nullptr);
    bindText(s, 1, grade);
    if (sqlite3_step(s) == SQLITE_ROW) {
        // SELECT * is read by position, so 3, 4 and 5 depend on the order of the table's columns.
        // Adding or moving a column ahead of them would change the rule without any error.
        minimum = sqlite3_column_double(s, 3);
        mainAllowed = sqlite3_column_int(s, 4);
        optionalAllowed = sqlite3_column_int(s, 5);
    }
    sqlite3_finalize(s);

    // This has to come after the students and the subjects, because each mark is looked up in both
    // hashes. A mark of a student outside the list is skipped.
    sqlite3_prepare_v2(db, "SELECT student_id, subject_id, marks_obtained FROM marks_entry WHERE exam_id = ? "
                           "AND grade_level = ? AND school_id = ? AND is_deleted = 0 ORDER BY rowid", -1, &s, nullptr);
    bindText(s, 1, exam);
    bindText(s, 2, grade);
    bindText(s, 3, school);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto found = indexOf.constFind(column(s, 0));
        if (found == indexOf.cend())
            continue;
        // The reference stays valid because the list no longer grows in this loop.
        Student &st = students[*found];
        // Set by the first mark found. A student with no mark at all is never counted as passing,
        // even where the minimum is 0.
        st.listed = true;
        const Subject subject = subjects.value(column(s, 1));
        const double marks = sqlite3_column_double(s, 2);
        st.obtained += marks;
        st.possible += subject.full;
        // A mark equal to the pass mark is a pass: with 35 required, 35 is enough and 34 adds one
        // to the optional or the main count.
        if (marks < subject.pass)
            ++(subject.optional ? st.optionalFails : st.mainFails);
    }
    sqlite3_finalize(s);
    int passing = 0;
    for (const Student &st : students) {
        // The test avoids a division by zero for a student with no marks or with subjects that
        // have no full marks.
        const double percentage = st.possible > 0 ? st.obtained * 100 / st.possible : 0;
        // Each condition must hold. Student 0 has 385 of 1000, or 38.5 percent, which clears the
        // minimum of 35, but the marks 0, 13, 26 and 4 are four main fails against one allowed, so
        // nothing is added.
        passing += st.listed && percentage >= minimum && st.mainFails <= mainAllowed
            && st.optionalFails <= optionalAllowed;
    }
    return passing;
}

// The ids must match those seeded in templateDatabase(), or the updates would find no row. Each
// student moves to grade 10 and batch 2082 and keeps the section held before.
QList<PromotionEntry> everyone()
{
    QList<PromotionEntry> entries;
    for (int n = 0; n < kStudents; ++n)
        entries.append({QStringLiteral("st%1").arg(n), QStringLiteral("active"), QStringLiteral("10"),
                        n % 2 ? QStringLiteral("B") : QStringLiteral("A"), QStringLiteral("2082"),
                        QStringLiteral("active")});
    return entries;
}

// Writes to the database it is given, so every run needs a fresh copy. All rows share one
// timestamp, taken before the transaction begins.
void rawPromote(sqlite3 *db, const QList<PromotionEntry> &entries)
{
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    // IMMEDIATE takes the write lock at the start instead of at the first update.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE students SET grade = ?, section = ?, batch = ?, status = ?, updated_at = ?, "
                           "is_synced = 0 WHERE id = ? AND school_id = ?", -1, &s, nullptr);
    for (const PromotionEntry &e : entries) {
        bindText(s, 1, e.targetGrade.toUtf8());
        bindText(s, 2, e.targetSection.toUtf8());
        bindText(s, 3, e.targetBatch.toUtf8());
        bindText(s, 4, e.targetStatus.toUtf8());
        bindText(s, 5, now);
        bindText(s, 6, e.id.toUtf8());
        bindText(s, 7, school);
        sqlite3_step(s);
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // reset must come before the next entry is bound.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

// Runs five rounds, each with its own database copy, helper and screen, because a round's
// promotion writes to the students it has loaded. The screen is declared after the helper it
// refers to and so is destroyed before it.
void pageStalls(const QString &source)
{
    std::vector<double> loads, promotions;
    for (int round = 0; round < 5; ++round) {
        DatabaseHelper db(copyBenchDatabase(*g_dir, source));
        db.setFirstOpenJobsEnabled(false);
        // An empty job, waited for, so that opening the database is over before the screen is
        // built and is not counted as a stall.
        db.run([](SqlConnection &) {}).waitForFinished();
        StudentPromotionScreen screen(db);
        screen.resize(1280, 800);
        screen.show();
        PromotionController *c = screen.controller();
        // Runs events until the source grades are there and the controller is idle.
        // WaitForMoreEvents sleeps between events instead of spinning.
        while (c->sourceGrades().isEmpty() || c->isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The mode, grade, exam and batch are all set outside the measurement, which begins with
        // the fetch.
        c->setMode(PromotionController::Mode::Exam);
        c->setSourceGrade(kGrade);
        c->setExamId(kExam);
        c->setCurrentBatch(QStringLiteral("2081"));
        // The callback starts the load on its first call and then serves as the test for being
        // done. The row count keeps an idle controller without the class from ending the wait, and
        // isPlacingRows() extends it until the table has caught up.
        loads.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                c->fetchStudentsWithResults();
            }
            return !c->isLoading() && c->rows().size() == kStudents && !screen.isPlacingRows();
        }));
        // The round written, then the class read again, as CONFIRM does.
        bool written = false;
        // The row count is no part of this test, since a promotion can change who belongs to the
        // class. Until the flag is set, an idle controller does not end the wait.
        promotions.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                // The continuation holds a reference to this round's flag, so it must run before
                // the round ends; waiting for the flag ensures that. The second read starts only
                // after the write has finished.
                onUi(c->executePromotionBatch()).then([&written, c](bool) {
                    written = true;
                    c->fetchStudentsWithResults();
                });
            }
            return written && !c->isLoading() && !screen.isPlacingRows();
        }));
    }
    // Sorted ascending, so back() is the worst of the five rounds and the figure to hold against
    // the limit.
    std::sort(loads.begin(), loads.end());
    std::sort(promotions.begin(), promotions.end());
    printSolo(QStringLiteral("Promotion page: class loaded, longest UI-thread stall"), kStudents, loads.back(),
              "<= 100 ms");
    printSolo(QStringLiteral("  the class promoted and read again, longest stall"), kStudents, promotions.back(),
              "<= 100 ms");
}

int main(int argc, char *argv[])
{
    // Must precede the QApplication, which picks its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    QTemporaryDir dir;
    // The directory is removed when main() returns, so the helpers and raw connections below are
    // closed before then, each within its own block.
    g_dir = &dir;
    const QString source = templateDatabase();
    printHeader("the promotion page's exam-mode load and the class's promotion through PromotionRepository, beside "
                "the same SQL in C");

    {
        // Both sides read the template itself here. Later copies are made from this file, so
        // nothing in this block may write to it.
        DatabaseHelper db(source);
        db.setFirstOpenJobsEnabled(false);
        db.run([](SqlConnection &) {}).waitForFinished();
        qsizetype rows = 0;
        sqlite3 *raw = openRawDatabase(source);
        int rawPassing = 0;
        const SideBySide load = alternate(kRuns, [&] {
            // result() blocks until the worker has finished, so the time includes handing the job
            // over and back as well as the queries and the building of rows.
            rows = db.run([](SqlConnection &c) {
                         const QList<PromotionRow> built = PromotionRules::buildRows(
                             PromotionRepository(c).getStudentsWithStatus(kGrade, kExam, std::nullopt),
                             PromotionRules::Mode::Exam, kGrade, false, QStringLiteral("2082"));
                         return PromotionRules::defaultSelection(built).size();
                     }).result();
        }, [&] { rawPassing = rawLoad(raw); });
        sqlite3_close(raw);
        // Both variables hold the figure from the last run. A difference is reported on stderr and
        // the benchmark carries on.
        if (rows != rawPassing)
            std::fprintf(stderr, "passing students differ: %lld vs %d\n", static_cast<long long>(rows), rawPassing);
        printRow(QStringLiteral("Exam mode load of a class, results computed"), kStudents, load, "within 2x");
        // Where the time goes: the tabulation's own computation over the same
        // inputs, in memory.
        struct Inputs {
            QList<TabulationSubject> subjects;
            QList<GradingBand> bands;
            std::optional<PassRule> rule;
            QList<TabulationStudent> students;
        };
        // The inputs are collected in one job and returned by value, so the timing that follows
        // touches no database. The rule stays empty when the grade has no settings row.
        const Inputs in = db.run([](SqlConnection &c) {
                               Inputs out;
                               for (const SheetSubject &s : MarksRepository(c).getSubjectsForMarksEntry(kExam, kGrade))
                                   out.subjects.append({s.id, s.name.value_or(QString()), {}, s.evaluationType.value_or(QString()),
                                                        s.subjectType.value_or(QString()), s.creditHours, s.fullMarks,
                                                        s.passMarks});
                               out.bands = ResultComputation::bandsFromRows(c.query(
                                   QStringLiteral("SELECT * FROM grading_systems WHERE target_grade = ?"), {kGrade}));
                               if (const auto row = PromotionSettingsRepository(c).fetch(kGrade))
                                   out.rule = ResultComputation::passRuleFromRow(*row);
                               for (const MarksSheetRow &r :
                                    MarksRepository(c).getMarksEntryData(kExam, kGrade, std::nullopt, true)) {
                                   TabulationStudent student;
                                   student.id = r.studentId;
                                   for (auto it = r.marks.cbegin(); it != r.marks.cend(); ++it)
                                       student.marks.insert(it.key(), {it->value, it->entryId});
                                   out.students.append(student);
                               }
                               return out;
                           }).result();
        // The rules are built inside the timed part, once per run, and then applied to every
        // student, so their setup cost is included.
        const double computation = bestMs(kRuns, [&] {
            const ResultComputation::SheetRules rules(kGrade, in.subjects, in.bands, in.rule);
            for (const TabulationStudent &student : in.students)
                rules.verdict(student);
        });
        printSolo(QStringLiteral("  of which the result computation alone"), kStudents, computation, "-");
    }

    {
        const QList<PromotionEntry> entries = everyone();
        std::unique_ptr<DatabaseHelper> db;
        sqlite3 *raw = nullptr;
        // The first two callbacks are the timed sides and the last two prepare them. Both db and
        // raw start out null, so a side's preparation has to run before its first timing, and a
        // fresh copy is needed each time because promoting changes the rows.
        const SideBySide promote = alternate(
            kRuns,
            [&] { db->transaction([entries](SqlConnection &c) { PromotionRepository(c).promoteStudents(entries); })
                      .waitForFinished(); },
            [&] { rawPromote(raw, entries); },
            [&] {
                // Destroys the old helper before the next copy is made. Assignment alone would
                // build the new helper first, while the old one was still open.
                db.reset();
                db = std::make_unique<DatabaseHelper>(copyBenchDatabase(dir, source));
                db->setFirstOpenJobsEnabled(false);
                db->run([](SqlConnection &) {}).waitForFinished();
            },
            [&] { reopenRawDatabase(raw, copyBenchDatabase(dir, source)); });
        db.reset();
        sqlite3_close(raw);
        printRow(QStringLiteral("Promote the whole class in one transaction"), kStudents, promote, "within 2x");
    }
    pageStalls(source);
    return 0;
}

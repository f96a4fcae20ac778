// "Generate" for one class, computation included, and the lock of that sheet
// (a snapshot update per mark, then a final result per student), each
// through the program's path on the database worker beside plain C on the
// SQLite API giving the same rows, over a copy of the same database in the
// same run. The school has ten classes of four sections each, ten subjects a
// class and two exams marked (a terminal and the final), at 2,000 and 20,000
// students; the class is a tenth of the school. Prints both times and the ratio.
#include <sqlite3.h>

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchParts.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/academic/controllers/TabulationController.h"

namespace {

// Students are dealt out by i % kClasses and sections by the remainder of the place in class by
// kSections, so these counts shape every seeded row as well as the sizes the checks expect.
constexpr int kClasses = 10;
constexpr int kSections = 4;
constexpr int kSubjects = 10;
constexpr int kRuns = 5;
// The terminal comes first, so the final's marks are the later rows.
const QStringList kExams{QStringLiteral("exam-terminal"), QStringLiteral("exam-final")};
// Both sides generate and lock this exam alone; the terminal's marks are there as rows the reads
// have to pass over.
const QString kExam = QStringLiteral("exam-final");
const QString kGrade = QStringLiteral("9");

// Has to be set before the first call of templateDatabase, which seeds this many students once and
// keeps the result.
int g_students = 20'000;
// Borrowed from main, where the directory lives on the stack; it must be set before any database
// is made.
QTemporaryDir *g_dir = nullptr;

// Equals the seeded size of a class when the number of students is a multiple of kClasses: 2,000
// students give 200. The final checks compare row counts with this value.
int classSize()
{
    return g_students / kClasses;
}

// Students are admitted in turn across the classes, as a school fills: a
// class's rows and marks lie spread over the whole table.
const QString &templateDatabase()
{
    // A function static, so the seeding runs on the first call and later calls return the same
    // path. Every copy therefore starts from the same rows and ids.
    static const QString path = freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        const QString now = RecordConventions::nowTimestamp();
        const QString school = RecordConventions::kSchoolKey;
        // One transaction spans the whole seeding; without it SQLite would commit each insert by
        // itself, and there are twenty marks for every student.
        SqlTransaction tx(c);
        c.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name) VALUES ('t', ?, 'Terminal')"), {school});
        for (const QString &exam : kExams)
            c.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name) "
                                  "VALUES (?, ?, 't', 'SESSION-2083', ?)"),
                   {exam, school, exam});
        for (int s = 0; s < kSubjects; ++s)
            c.exec(QStringLiteral("INSERT INTO subjects (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("sub%1").arg(s), school, QStringLiteral("Subject %1").arg(s), now});
        const QStringList symbols{QStringLiteral("A+"), QStringLiteral("A"), QStringLiteral("B+"), QStringLiteral("B"),
                                  QStringLiteral("C+"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("NG")};
        // Runs from high to low and pairs by index with symbols, so the two lists must keep the
        // same length. Each band's top is derived from the floor before it.
        const QList<double> floors{90, 80, 70, 60, 50, 40, 35, 0};
        for (int g = 1; g <= kClasses; ++g) {
            const QString grade = QString::number(g);
            for (int s = 0; s < kSubjects; ++s) {
                const QString id = QStringLiteral("sub%1").arg(s);
                // Subject 9 is the only optional one, which leaves nine main subjects in each
                // class. rawGenerate leaves a failed optional subject out of its count of fails.
                c.exec(QStringLiteral("INSERT INTO class_subjects (id, school_id, grade_level, subject_id, "
                                      "subject_type, evaluation_type, credit_hours) VALUES (?, ?, ?, ?, ?, 'Marks', 4.0)"),
                       {QStringLiteral("link%1-%2").arg(g).arg(s), school, grade, id,
                        s == 9 ? QStringLiteral("Optional") : QStringLiteral("Main")});
                for (const QString &exam : kExams)
                    c.exec(QStringLiteral("INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, "
                                          "full_marks, pass_marks) VALUES (?, ?, ?, ?, ?, 100, 35)"),
                           {QStringLiteral("sch-%1-%2-%3").arg(exam).arg(g).arg(s), school, exam, id, grade});
            }
            // For r = 1 this gives A from 80 to 89.99 with 3.5 points: the floor above is 90, less
            // 0.01, and 4.0 - 1 * 0.5. The first band has no floor above it and ends at 100.
            for (int r = 0; r < symbols.size(); ++r)
                c.exec(QStringLiteral("INSERT INTO grading_systems (id, school_id, target_grade, grade_name, "
                                      "min_percentage, max_percentage, gpa_point) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {RecordConventions::newUuid(), school, grade, symbols.at(r), floors.at(r),
                        r == 0 ? 100.0 : floors.at(r - 1) - 0.01, 4.0 - r * 0.5});
            // Passing takes 35 percent overall and no failed main subject, while one failed
            // optional subject is allowed. The raw side reads only the percentage and has the rest
            // built into its condition.
            c.exec(QStringLiteral("INSERT INTO result_promotion_settings (id, school_id, target_grade, "
                                  "min_overall_percentage, max_main_fails_allowed, max_optional_fails_allowed, "
                                  "pass_remark_default, fail_remark_default) VALUES (?, ?, ?, 35, 0, 1, "
                                  "'Passed! Grade: [SCORE_SYMBOL]', 'Failed in [MAIN_FAILED] subjects.')"),
                   {QStringLiteral("rule%1").arg(g), school, grade});
        }
        SqlStatement student = c.prepare(QStringLiteral(
            "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, batch) "
            "VALUES (?, ?, 'Student', ?, ?, ?, ?, '2083')"));
        for (int i = 0; i < g_students; ++i) {
            // The student's place within the class. Student 48 is in class 9 (1 + 48 % 10) at
            // place 4, which gives section A (4 % 4 = 0) and roll number 2 (4 / 4 + 1).
            const int inClass = i / kClasses;
            student.bindAll({QStringLiteral("st%1").arg(i), school, QString::number(i), QString::number(1 + i % kClasses),
                             QString(QChar(u'A' + inClass % kSections)), QString::number(inClass / kSections + 1)});
            student.exec();
            // The statement is prepared once and run for every student, so it has to be reset
            // before the next bindAll.
            student.reset();
        }
        // Each exam's marks entered class by class, a subject at a time.
        SqlStatement mark = c.prepare(QStringLiteral(
            "INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, batch, "
            "marks_obtained, updated_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, ?, '2083', ?, ?, 1)"));
        for (const QString &exam : kExams) {
            for (int g = 1; g <= kClasses; ++g) {
                for (int s = 0; s < kSubjects; ++s) {
                    // Starting at g - 1 and stepping by kClasses visits exactly the students whose
                    // grade was set to g above: for class 9 these are 8, 18, 28 and so on.
                    for (int i = g - 1; i < g_students; i += kClasses) {
                        // Class and section are repeated on the mark and must follow the same
                        // formulas as the student's row. Marks are fixed by student and subject
                        // and run from 0.5 to 99.5: student 8 in subject 3 gets (56 + 39) % 100 +
                        // 0.5 = 95.5, in both exams.
                        mark.bindAll({QStringLiteral("m-%1-%2-%3").arg(exam).arg(i).arg(s), school,
                                      QStringLiteral("st%1").arg(i), QStringLiteral("sub%1").arg(s), exam,
                                      QString::number(g), QString(QChar(u'A' + (i / kClasses) % kSections)),
                                      double((i * 7 + s * 13) % 100) + 0.5, now});
                        mark.exec();
                        mark.reset();
                    }
                }
            }
        }
        tx.commit();
    });
    return path;
}

// Each caller gets a copy of its own, so what one side or run writes is not there for the next.
QString freshCopy()
{
    return copyBenchDatabase(*g_dir, templateDatabase());
}

// SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the call. Callers pass
// temporaries, such as the joined result id, which are gone before the statement is stepped.
// Parameters count from 1, unlike the columns in text.
void bindText(sqlite3_stmt *s, int n, const QByteArray &v)
{
    sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// Copies the value out, because SQLite's pointer holds only until the next step, reset or
// finalize. The text is fetched before its length, so that the length is that of the UTF-8 form.
// NULL becomes an empty array.
QByteArray text(sqlite3_stmt *s, int column)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return p ? QByteArray(p, sqlite3_column_bytes(s, column)) : QByteArray();
}

// Filled by position, so the order of the fields matters: the query returns the credit before the
// full and pass marks, and rawGenerate picks the columns accordingly.
struct RawSubject {
    QByteArray id, name, type;
    double full, pass, credit;
};
struct RawBand {
    QByteArray symbol;
    double minimum, maximum, point;
};
// The subject is an index into the list filled by rawGenerate, so rows are only meaningful
// together with that list. Point and symbol start empty and are set in the second pass.
struct RawMark {
    QByteArray entry;
    int subject;
    double marks, point;
    QByteArray symbol;
};
// A rank of 0 means the student did not pass; rawLock derives both the status and the NULL rank
// from it.
struct RawRow {
    QByteArray id, name, roll, section, batch;
    QList<RawMark> marks;
    double total = 0, percentage = 0;
    int mainFails = 0, rank = 0;
    QByteArray symbol;
};

// Takes the first band whose floor is reached, so the bands must come sorted from the highest
// floor down, as the query orders them. The maximum is not consulted: 89.995 misses 90 and lands
// in A by its floor of 80. The result is null below the lowest floor and points into the caller's
// list.
const RawBand *band(const QList<RawBand> &bands, double percentage)
{
    for (const RawBand &b : bands) {
        if (b.minimum <= percentage)
            return &b;
    }
    return nullptr;
}

// The same reads as Generate and a plain computation of each row (totals,
// bands, fails, pass and rank per section).
QList<RawRow> rawGenerate(sqlite3 *db, QList<RawSubject> &subjects)
{
    const QByteArray exam = kExam.toUtf8();
    const QByteArray grade = kGrade.toUtf8();
    sqlite3_stmt *s = nullptr;
    // The left join keeps a subject of the class that has no schedule for this exam, and the
    // grouping yields one row per subject.
    sqlite3_prepare_v2(db, "SELECT s.id, s.name, cs.subject_type, cs.credit_hours, es.full_marks, es.pass_marks "
                           "FROM subjects s JOIN class_subjects cs ON cs.subject_id = s.id LEFT JOIN exam_schedules es "
                           "ON es.subject_id = s.id AND es.exam_id = ? AND es.grade_level = cs.grade_level "
                           "WHERE cs.grade_level = ? AND cs.is_deleted = 0 GROUP BY s.id", -1, &s, nullptr);
    bindText(s, 1, exam);
    bindText(s, 2, grade);
    QHash<QByteArray, int> subjectIndex;
    while (sqlite3_step(s) == SQLITE_ROW) {
        // The size before the append is the index the new subject is about to take.
        subjectIndex.insert(text(s, 0), int(subjects.size()));
        subjects.append({text(s, 0), text(s, 1), text(s, 2), sqlite3_column_double(s, 4),
                         sqlite3_column_double(s, 5), sqlite3_column_double(s, 3)});
    }
    sqlite3_finalize(s);
    QList<RawBand> bands;
    sqlite3_prepare_v2(db, "SELECT grade_name, min_percentage, max_percentage, gpa_point FROM grading_systems "
                           "WHERE target_grade = ? AND is_deleted = 0 ORDER BY min_percentage DESC", -1, &s, nullptr);
    bindText(s, 1, grade);
    while (sqlite3_step(s) == SQLITE_ROW)
        bands.append({text(s, 0), sqlite3_column_double(s, 1), sqlite3_column_double(s, 2),
                      sqlite3_column_double(s, 3)});
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db, "SELECT min_overall_percentage FROM result_promotion_settings WHERE target_grade = ? "
                           "AND is_deleted = 0 LIMIT 1", -1, &s, nullptr);
    bindText(s, 1, grade);
    // Without a rule for the class the minimum is 0, so the percentage then holds nobody back.
    const double minimum = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_double(s, 0) : 0;
    sqlite3_finalize(s);

    QList<RawRow> rows;
    // Leads from a student to the row made at the student's first mark, while rows keeps the order
    // of the query. It holds positions and not pointers, since appending can move the rows. A
    // student without marks in the exam gets no row.
    QHash<QByteArray, qsizetype> rowIndex;
    // The class's marks of the exam, found by exam and class, each with its
    // student found by key: the marks lead, so the work follows the class
    // and not the school. Sheet order: roll, name, student.
    sqlite3_prepare_v2(db, "SELECT s.id, CASE WHEN s.last_name IS NULL THEN s.first_name ELSE s.first_name || ' ' "
                           "|| s.last_name END, s.roll_no, s.batch, s.section, m.id, m.marks_obtained, m.subject_id "
                           "FROM marks_entry m CROSS JOIN students s ON s.id = m.student_id WHERE m.exam_id = ?1 "
                           "AND m.grade_level = ?2 AND m.school_id = ?3 AND m.is_deleted = 0 "
                           "ORDER BY CAST(s.roll_no AS INTEGER), s.first_name, s.id, m.rowid", -1, &s, nullptr);
    bindText(s, 1, exam);
    bindText(s, 2, grade);
    bindText(s, 3, RecordConventions::kSchoolKey.toUtf8());
    while (sqlite3_step(s) == SQLITE_ROW) {
        const QByteArray id = text(s, 0);
        qsizetype at = rowIndex.value(id, -1);
        if (at < 0) {
            at = rows.size();
            rowIndex.insert(id, at);
            // The query returns the batch in column 3 and the section in column 4, the reverse of
            // the fields, hence the swapped numbers. Totals, fails and rank start at zero for the
            // second pass.
            rows.append({id, text(s, 1), text(s, 2), text(s, 4), text(s, 3), {}, 0, 0, 0, 0, {}});
        }
        rows[at].marks.append({text(s, 5), subjectIndex.value(text(s, 7)), sqlite3_column_double(s, 6), 0, {}});
    }
    sqlite3_finalize(s);

    // Holds positions in rows, so ranking can sort each section without disturbing the sheet
    // order.
    QHash<QByteArray, QList<qsizetype>> bySection;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        RawRow &row = rows[i];
        double possible = 0;
        for (RawMark &m : row.marks) {
            const RawSubject &subject = subjects.at(m.subject);
            const RawBand *b = band(bands, m.marks * 100 / subject.full);
            m.symbol = b ? b->symbol : QByteArray("F");
            m.point = b ? b->point : 0;
            // Adds 1 for a main subject below its pass mark; exactly 35 passes. Student 8 scores
            // 8.5, 21.5 and 34.5 in subjects 4, 5 and 6 and so has three main fails.
            row.mainFails += m.marks < subject.pass && subject.type != "Optional";
            row.total += m.marks;
            possible += subject.full;
        }
        // The marks of student 8 add up to 550 of a possible 1,000, which is 55 percent and the
        // band C+. A row exists only once it has a mark, so the sum of full marks has at least one
        // term.
        row.percentage = row.total * 100 / possible;
        const RawBand *b = band(bands, row.percentage);
        row.symbol = b ? b->symbol : QByteArray("N/A");
        // Only passing students enter the ranking; the others keep rank 0. Optional fails need no
        // test, as a class has one optional subject and the seeded rule allows one such fail.
        if (row.mainFails == 0 && row.percentage >= minimum)
            bySection[row.section].append(i);
    }
    for (QList<qsizetype> &group : bySection) {
        // Highest total first. The stable sort leaves equal totals in sheet order, and they still
        // get ranks of their own: totals of 700, 700 and 650 become 1, 2 and 3.
        std::stable_sort(group.begin(), group.end(), [&rows](qsizetype a, qsizetype b) { return rows.at(a).total > rows.at(b).total; });
        for (qsizetype p = 0; p < group.size(); ++p)
            rows[group.at(p)].rank = int(p + 1);
    }
    return rows;
}

// The same writes as the lock: the snapshot updates in one transaction, then
// the final results in another.
void rawLock(sqlite3 *db, const QList<RawRow> &rows, const QList<RawSubject> &subjects)
{
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    const QByteArray exam = kExam.toUtf8();
    const QByteArray grade = kGrade.toUtf8();
    // Takes the write lock at the start and puts all the updates under one commit instead of one
    // for each mark.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE marks_entry SET snapshot_subject_name = ?, snapshot_subject_type = ?, "
                           "snapshot_fm = ?, snapshot_pm = ?, snapshot_gp = ?, snapshot_grade = ?, snapshot_credit = ?, "
                           "updated_at = ? WHERE id = ?", -1, &s, nullptr);
    for (const RawRow &row : rows) {
        for (const RawMark &m : row.marks) {
            const RawSubject &subject = subjects.at(m.subject);
            bindText(s, 1, subject.name);
            bindText(s, 2, subject.type);
            sqlite3_bind_double(s, 3, subject.full);
            sqlite3_bind_double(s, 4, subject.pass);
            sqlite3_bind_double(s, 5, m.point);
            bindText(s, 6, m.symbol);
            sqlite3_bind_double(s, 7, subject.credit);
            bindText(s, 8, now);
            bindText(s, 9, m.entry);
            sqlite3_step(s);
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // this must come before the next mark is bound.
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // The id is built from exam and student, so storing the same result again replaces the earlier
    // row instead of failing on the key.
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO exam_results_final (id, school_id, exam_id, student_id, "
                           "grade_level, section, batch, total_obtained, total_possible, percentage, grade_symbol, "
                           "result_status, rank_in_section, final_remarks, updated_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &s, nullptr);
    for (const RawRow &row : rows) {
        bindText(s, 1, exam + '_' + row.id);
        bindText(s, 2, RecordConventions::kSchoolKey.toUtf8());
        bindText(s, 3, exam);
        bindText(s, 4, row.id);
        bindText(s, 5, grade);
        bindText(s, 6, row.section);
        bindText(s, 7, row.batch);
        sqlite3_bind_double(s, 8, row.total);
        // Ten subjects of 100 full marks each, written as a constant; it has to change along with
        // kSubjects or the seeded full marks.
        sqlite3_bind_double(s, 9, 1000);
        sqlite3_bind_double(s, 10, row.percentage);
        bindText(s, 11, row.symbol);
        // A nonzero rank stands for a pass, since rawGenerate ranks exactly the students who
        // passed. The others get Fail and a NULL rank.
        bindText(s, 12, row.rank ? QByteArray("Pass") : QByteArray("Fail"));
        if (row.rank)
            sqlite3_bind_int(s, 13, row.rank);
        else
            sqlite3_bind_null(s, 13);
        bindText(s, 14, QByteArray("Passed!"));
        bindText(s, 15, now);
        sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Hands the condition back so that a part can return it directly; main turns a false into exit
// code 1.
bool check(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "bench_tabulation: %s at %d students\n", what, g_students);
    return ok;
}

// Waits for the open to finish, so that opening the database is not counted in the first timed
// call.
std::unique_ptr<DatabaseHelper> openProgram()
{
    auto db = std::make_unique<DatabaseHelper>(freshCopy());
    db->setFirstOpenJobsEnabled(false);
    db->open().waitForFinished();
    return db;
}

// Runs the computation through the helper and blocks until the sheet is there, so the measured
// time includes the handover to the worker and back. The section "All" asks for the whole class,
// to match the raw side, which does not filter by section.
TabulationSheet programGenerate(DatabaseHelper &db)
{
    return db.run([](SqlConnection &c) { return TabulationController::compute(c, kExam, kGrade, QStringLiteral("All")).sheet; })
        .result();
}

// Each side keeps one open copy for all its runs, opened before the timing. The closing check
// compares the number of rows on both sides with the class size, not their contents.
bool generatePart()
{
    auto db = openProgram();
    sqlite3 *raw = openRawDatabase(freshCopy());
    TabulationSheet sheet;
    int rawRows = 0;
    const SideBySide r = alternate(kRuns, [&db, &sheet] { sheet = programGenerate(*db); }, [raw, &rawRows] {
        // A new list for each run, because rawGenerate appends to it.
        QList<RawSubject> subjects;
        rawRows = int(rawGenerate(raw, subjects).size());
    });
    db.reset();
    sqlite3_close(raw);
    printRow(QStringLiteral("Generate: a class of %1 x %2 subjects").arg(classSize()).arg(kSubjects), g_students, r,
             "<= 2x");
    return check(sheet.rows.size() == classSize() && rawRows == classSize(), "the sheets differ");
}

// Every run locks a database without earlier results, so each side is given a new copy and reads
// its sheet outside the timed step. At 2,000 students one lock means 2,000 snapshot updates and
// 200 results.
bool lockPart()
{
    // Computed once on a copy that is dropped at the end of this statement. The sheet still fits
    // the later copies, since all of them come from one template and share its ids.
    const TabulationSheet sheet = programGenerate(*openProgram());
    std::unique_ptr<DatabaseHelper> db;
    sqlite3 *raw = nullptr;
    QList<RawSubject> subjects;
    QList<RawRow> rows;
    const SideBySide r = alternate(
        kRuns, [&db, &sheet] { db->run([sheet](SqlConnection &c) { TabulationController::writeLock(c, sheet); }).waitForFinished(); },
        [&raw, &rows, &subjects] { rawLock(raw, rows, subjects); },
        // Each side reads the sheet before its lock, as the page generates before it locks.
        [&db] {
            db = openProgram();
            programGenerate(*db);
        },
        [&raw, &rows, &subjects] {
            reopenRawDatabase(raw, freshCopy());
            // The list outlives the runs and rawGenerate only appends, so without this it would
            // grow by ten subjects each time.
            subjects.clear();
            rows = rawGenerate(raw, subjects);
        });
    // Looks at the copy left by the last run. The template holds no final results, so the count is
    // exactly what that lock stored.
    const int stored = db->run([](SqlConnection &c) {
                             return c.scalar(QStringLiteral("SELECT COUNT(*) FROM exam_results_final")).toInt();
                         }).result();
    db.reset();
    const int rawStored = rawCount(raw, "SELECT COUNT(*) FROM exam_results_final");
    sqlite3_close(raw);
    printRow(QStringLiteral("Lock: %1 snapshots and %2 results").arg(classSize() * kSubjects).arg(classSize()),
             g_students, r, "<= 2x");
    return check(stored == classSize() && rawStored == classSize(), "the locks differ");
}

} // namespace

// An argument picks one part, "generate" or "lock"; a second, the students.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QTemporaryDir dir;
    // The directory belongs to main and so outlives the databases that the parts open in it.
    g_dir = &dir;
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QList<int> sizes = argc > 2 ? QList<int>{QString::fromLocal8Bit(argv[2]).toInt()} : QList<int>{2'000, 20'000};
    printHeader("the tabulation's generation and lock of one class through TabulationController, beside plain C "
                "giving the same rows; a school of ten classes, four sections, two exams marked; each part and size "
                "in a process of its own");
    // When this returns true the process ends here and measures nothing itself; what follows
    // handles a single size.
    if (runPartsApart(argc, {QStringLiteral("generate"), QStringLiteral("lock")}, sizes))
        return 0;
    // The template is made once per process, so one size a process.
    g_students = sizes.first();
    // The results are joined with &=, which does not short-circuit, so the lock part still runs
    // and prints its row when the generate part has failed.
    bool ok = true;
    if (only.isEmpty() || only == QLatin1String("generate"))
        ok &= generatePart();
    if (only.isEmpty() || only == QLatin1String("lock"))
        ok &= lockPart();
    return ok ? 0 : 1;
}

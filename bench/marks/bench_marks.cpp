// The marks sheet of one class (500 or 2,000 students, 10 subjects) in a
// school of 2,000 or 20,000 whose every class has the exam's marks: saving
// the class's sheet in one transaction through MarksRepository::saveBulkMarks,
// and reading it back in the open and the locked form of getMarksEntryData,
// each beside the best plain C on the SQLite API for the same output over a
// copy of the same database in the same run. Plain C reads the open form as
// two range reads (the class's students, the class's marks in row order)
// joined in a hash, and the locked form with its plan pinned (the class's
// marks, each student by key); it never asks the program's SQL or plan.
// The class and section pickers of the marks page are read beside plain C
// too. Prints both times and the ratio.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUuid>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/academic/data/MarksRepository.h"
#include "features/students/data/StudentRepository.h"

namespace {

constexpr int kSubjects = 10;
constexpr int kRuns = 10;

QTemporaryDir *g_dir = nullptr;

// The school's shape: `classSize` students in grade 5, the rest spread over
// the other eleven grades; two sections each.
struct Shape {
    int school;
    int classSize;
};

QString subjectId(int s)
{
    return QStringLiteral("sub%1").arg(s);
}

QString studentId(int n)
{
    return QStringLiteral("st%1").arg(n, 5, 10, QLatin1Char('0'));
}

QString gradeOf(const Shape &shape, int n)
{
    if (n < shape.classSize)
        return QStringLiteral("5");
    const int other = 1 + (n % 11); // 1..11, skipping 5
    return QString::number(other >= 5 ? other + 1 : other);
}

QString sectionOf(int n)
{
    return n % 2 ? QStringLiteral("A") : QStringLiteral("B");
}

// The students of `shape`, no marks.
QString emptyDatabase(const Shape &shape)
{
    return freshBenchDatabase(*g_dir, [shape](SqlConnection &c) {
        const QString now = RecordConventions::nowTimestamp();
        SqlTransaction tx(c);
        c.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('cat', ?, 'Term', ?)"),
               {RecordConventions::kSchoolKey, now});
        c.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) "
                              "VALUES ('exam', ?, 'cat', 'SESSION-2081', 'Terminal', ?)"),
               {RecordConventions::kSchoolKey, now});
        SqlStatement student = c.prepare(QStringLiteral(
            "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, batch, updated_at) "
            "VALUES (?, ?, ?, 'Sharma', ?, ?, ?, '2081', ?)"));
        for (int n = 0; n < shape.school; ++n) {
            student.bindAll({studentId(n), RecordConventions::kSchoolKey, QStringLiteral("Student%1").arg(n),
                             gradeOf(shape, n), sectionOf(n), QString::number(n + 1), now});
            student.exec();
            student.reset();
        }
        tx.commit();
    });
}

// The exam's marks of students from..to-1, under their own grades.
QList<MarksSaveRecord> records(const Shape &shape, int from, int to)
{
    QList<MarksSaveRecord> out;
    out.reserve((to - from) * kSubjects);
    for (int n = from; n < to; ++n) {
        for (int s = 0; s < kSubjects; ++s) {
            MarksSaveRecord r;
            r.studentId = studentId(n);
            r.subjectId = subjectId(s);
            r.examId = QStringLiteral("exam");
            r.gradeLevel = gradeOf(shape, n);
            r.section = sectionOf(n);
            r.batch = QStringLiteral("2081");
            r.marksObtained = QString::number((n * 7 + s * 13) % 100);
            r.isAbsent = 0;
            out.append(r);
        }
    }
    return out;
}

// The save's statement on the C API, prepared once and bound per record.
void rawSave(sqlite3 *db, const QList<MarksSaveRecord> &records)
{
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT OR REPLACE INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, "
                       "section, batch, marks_obtained, is_absent, remarks, updated_at, is_synced, is_deleted) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
                       -1, &s, nullptr);
    auto text = [s](int n, const QString &v) {
        const QByteArray b = v.toUtf8();
        sqlite3_bind_text(s, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    };
    for (const MarksSaveRecord &r : records) {
        text(1, QUuid::createUuid().toString(QUuid::WithoutBraces));
        sqlite3_bind_text(s, 2, school.constData(), int(school.size()), SQLITE_STATIC);
        text(3, r.studentId);
        text(4, r.subjectId);
        text(5, r.examId);
        text(6, r.gradeLevel);
        text(7, *r.section);
        text(8, *r.batch);
        text(9, r.marksObtained.toString());
        sqlite3_bind_int(s, 10, 0);
        sqlite3_bind_null(s, 11);
        sqlite3_bind_text(s, 12, now.constData(), int(now.size()), SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Every other class marked: the database the class's save goes into.
QString othersMarked(const Shape &shape)
{
    const QString copy = copyBenchDatabase(*g_dir, emptyDatabase(shape));
    sqlite3 *db = openRawDatabase(copy);
    rawSave(db, records(shape, shape.classSize, shape.school));
    sqlite3_close(db);
    return copy;
}

// Plain C's sheet: one record per student in the sheet's order, the cells
// kept as bytes and doubles.
struct RawCell {
    std::string subject, id;
    double mark;
};
struct RawStudent {
    std::string id, name, roll, batch, grade, section, remarks;
    int absent = 0;
    std::vector<RawCell> cells;
};

std::string column(sqlite3_stmt *s, int c)
{
    return std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, c)), size_t(sqlite3_column_bytes(s, c)));
}

// Open form: the class's students through the class index, in the sheet's
// order; then the class's marks of the exam through the exam-and-class index,
// in row order, each put to its student through a hash.
size_t rawOpen(sqlite3 *db)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    std::vector<RawStudent> sheet;
    std::unordered_map<std::string, size_t> at;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, first_name, last_name, roll_no, batch, grade, section FROM students "
                       "INDEXED BY idx_students_school_class WHERE school_id = ? AND is_deleted = 0 AND grade = '5' "
                       "ORDER BY CAST(roll_no AS INTEGER), first_name, id",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, school.constData(), int(school.size()), SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW) {
        RawStudent row;
        row.id = column(s, 0);
        row.name = column(s, 1);
        if (sqlite3_column_type(s, 2) != SQLITE_NULL)
            row.name += ' ' + column(s, 2);
        row.roll = column(s, 3);
        row.batch = column(s, 4);
        row.grade = column(s, 5);
        row.section = column(s, 6);
        at.emplace(row.id, sheet.size());
        sheet.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    sqlite3_prepare_v2(db,
                       "SELECT student_id, id, marks_obtained, is_absent, subject_id, remarks FROM marks_entry "
                       "INDEXED BY idx_marks_entry_exam_class WHERE exam_id = 'exam' AND grade_level = '5' "
                       "AND is_deleted = 0 ORDER BY rowid",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto found = at.find(column(s, 0));
        if (found == at.end())
            continue;
        RawStudent &row = sheet[found->second];
        if (row.cells.empty()) {
            row.absent = sqlite3_column_int(s, 3);
            row.remarks = column(s, 5);
        }
        row.cells.push_back({column(s, 4), column(s, 1), sqlite3_column_double(s, 2)});
    }
    sqlite3_finalize(s);
    return sheet.size();
}

// Locked form: the class's marks lead, each student found by key (the plan
// pinned by the join's order and the index named), rows folded per student.
size_t rawLocked(sqlite3 *db)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT s.id, s.first_name, s.last_name, s.roll_no, s.batch, m.grade_level, s.section, "
                       "m.id, m.marks_obtained, m.is_absent, m.subject_id, m.remarks "
                       "FROM marks_entry m INDEXED BY idx_marks_entry_exam_class CROSS JOIN students s "
                       "WHERE s.id = m.student_id AND m.exam_id = 'exam' AND m.grade_level = '5' AND m.school_id = ? "
                       "AND m.is_deleted = 0 ORDER BY CAST(s.roll_no AS INTEGER), s.first_name, s.id, m.rowid",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, school.constData(), int(school.size()), SQLITE_STATIC);
    std::vector<RawStudent> sheet;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const char *id = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        if (sheet.empty() || sheet.back().id != id) {
            RawStudent row;
            row.id = id;
            row.name = column(s, 1);
            if (sqlite3_column_type(s, 2) != SQLITE_NULL)
                row.name += ' ' + column(s, 2);
            row.roll = column(s, 3);
            row.batch = column(s, 4);
            row.grade = column(s, 5);
            row.section = column(s, 6);
            row.absent = sqlite3_column_int(s, 9);
            row.remarks = column(s, 11);
            sheet.push_back(std::move(row));
        }
        sheet.back().cells.push_back({column(s, 10), column(s, 7), sqlite3_column_double(s, 8)});
    }
    sqlite3_finalize(s);
    return sheet.size();
}

// The pickers' two lists: the distinct (grade, section) pairs through the
// class index, then each list's distinct non-empty texts in byte order.
std::pair<std::vector<std::string>, std::vector<std::string>> rawPickers(sqlite3 *db)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT DISTINCT grade, section FROM students INDEXED BY idx_students_school_class "
                       "WHERE school_id = ? AND is_deleted = 0",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, school.constData(), int(school.size()), SQLITE_STATIC);
    std::vector<std::string> grades, sections;
    while (sqlite3_step(s) == SQLITE_ROW) {
        if (sqlite3_column_type(s, 0) != SQLITE_NULL && sqlite3_column_bytes(s, 0) > 0)
            grades.push_back(column(s, 0));
        if (sqlite3_column_type(s, 1) != SQLITE_NULL && sqlite3_column_bytes(s, 1) > 0)
            sections.push_back(column(s, 1));
    }
    sqlite3_finalize(s);
    for (auto *list : {&grades, &sections}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return {std::move(grades), std::move(sections)};
}

bool check(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "bench_marks: %s\n", what);
    return ok;
}

bool benchShape(const Shape &shape)
{
    bool ok = true;
    const QString base = othersMarked(shape);
    const QList<MarksSaveRecord> sheet = records(shape, 0, shape.classSize);
    const QString marked = copyBenchDatabase(*g_dir, base);
    {
        sqlite3 *db = openRawDatabase(marked);
        rawSave(db, sheet);
        sqlite3_close(db);
    }
    const int marks = shape.classSize * kSubjects;

    // Save.
    {
        std::unique_ptr<DatabaseHelper> db;
        sqlite3 *raw = nullptr;
        const SideBySide r = alternate(
            kRuns,
            [&db, &sheet] {
                db->run([sheet](SqlConnection &c) { MarksRepository(c).saveBulkMarks(sheet); }).waitForFinished();
            },
            [&raw, &sheet] { rawSave(raw, sheet); },
            [&db, &base] {
                db = std::make_unique<DatabaseHelper>(copyBenchDatabase(*g_dir, base));
                db->setFirstOpenJobsEnabled(false);
                db->open().waitForFinished();
            },
            [&raw, &base] { reopenRawDatabase(raw, copyBenchDatabase(*g_dir, base)); });
        const char *countSql = "SELECT COUNT(*) FROM marks_entry WHERE grade_level = '5'";
        const int stored =
            db->run([countSql](SqlConnection &c) { return c.scalar(QString::fromLatin1(countSql)).toInt(); }).result();
        db.reset();
        const int rawStored = rawCount(raw, countSql);
        sqlite3_close(raw);
        ok &= check(stored == marks && rawStored == stored, "the saves differ");
        printRow(QStringLiteral("save: class of %1 x 10 subjects, school of %2").arg(shape.classSize).arg(shape.school),
                 marks, r, "<= 1.5x");
    }

    // Reads, open and locked, on one connection each side.
    {
        DatabaseHelper db(marked);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        sqlite3 *raw = openRawDatabase(marked);
        for (const bool locked : {false, true}) {
            qsizetype students = 0;
            size_t rawStudents = 0;
            const SideBySide r = alternate(
                kRuns,
                [&db, &students, locked] {
                    students = db.run([locked](SqlConnection &c) {
                                     return MarksRepository(c).getMarksEntryData(QStringLiteral("exam"),
                                                                                 QStringLiteral("5"), std::nullopt, locked);
                                 })
                                   .result()
                                   .size();
                },
                [&raw, &rawStudents, locked] { rawStudents = locked ? rawLocked(raw) : rawOpen(raw); });
            ok &= check(students == shape.classSize && rawStudents == size_t(shape.classSize), "the sheets differ");
            printRow(QStringLiteral("read, %1 form: class of %2, school of %3")
                         .arg(locked ? QStringLiteral("locked") : QStringLiteral("open"))
                         .arg(shape.classSize)
                         .arg(shape.school),
                     marks, r, "<= 2x");
        }
        // The class and section pickers as the page opens them, and as it
        // opened them before (two reads, each walking every student).
        if (shape.classSize == 500) {
            for (const bool before : {true, false}) {
                StudentRepository::ClassLists lists;
                std::pair<std::vector<std::string>, std::vector<std::string>> rawLists;
                const SideBySide r = alternate(
                    kRuns,
                    [&db, &lists, before] {
                        lists = db.run([before](SqlConnection &c) {
                                      StudentRepository students(c, RecordConventions::kSchoolKey);
                                      return before ? StudentRepository::ClassLists{students.getDistinctClasses(),
                                                                                    students.getDistinctSections()}
                                                    : students.getDistinctClassesAndSections();
                                  })
                                    .result();
                    },
                    [&raw, &rawLists] { rawLists = rawPickers(raw); });
                ok &= check(lists.grades.size() == qsizetype(rawLists.first.size())
                                && lists.sections.size() == qsizetype(rawLists.second.size()),
                            "the pickers differ");
                printRow(QStringLiteral("class/section pickers%1: school of %2")
                             .arg(before ? QStringLiteral(", two reads (before)") : QString())
                             .arg(shape.school),
                         shape.school, r, before ? "-" : "<= 2x");
            }
        }
        sqlite3_close(raw);
    }
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QTemporaryDir dir;
    g_dir = &dir;
    printHeader("one class's marks sheet saved and read through MarksRepository, beside the best plain C for the "
                "same rows (the open form as two range reads joined in a hash, the locked form with its plan pinned)");
    bool ok = true;
    for (const Shape shape : {Shape{2'000, 500}, Shape{2'000, 2'000}, Shape{20'000, 500}, Shape{20'000, 2'000}})
        ok &= benchShape(shape);
    return ok ? 0 : 1;
}

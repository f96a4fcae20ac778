// A class of 2,000 students with 10 subjects: saving the whole sheet (20,000
// marks in one transaction) through MarksRepository::saveBulkMarks, and
// reading it back in the open and the locked form of getMarksEntryData, each
// beside the same statements on the SQLite C API over a copy of the same
// database in the same run. Prints both times and the ratio.
#include <sqlite3.h>

#include <cstdio>
#include <memory>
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

namespace {

constexpr int kStudents = 2000;
constexpr int kSubjects = 10;
constexpr int kRuns = 10;

QTemporaryDir *g_dir = nullptr;

QString subjectId(int s)
{
    return QStringLiteral("sub%1").arg(s);
}

QString studentId(int n)
{
    return QStringLiteral("st%1").arg(n, 5, 10, QLatin1Char('0'));
}

const QString &emptyDatabase()
{
    static const QString path = freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        const QString now = RecordConventions::nowTimestamp();
        SqlTransaction tx(c);
        c.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('cat', ?, 'Term', ?)"),
               {RecordConventions::kSchoolKey, now});
        c.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) "
                              "VALUES ('exam', ?, 'cat', 'SESSION-2081', 'Terminal', ?)"),
               {RecordConventions::kSchoolKey, now});
        SqlStatement student = c.prepare(QStringLiteral(
            "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, batch, updated_at) "
            "VALUES (?, ?, ?, 'Sharma', '5', ?, ?, '2081', ?)"));
        for (int n = 0; n < kStudents; ++n) {
            student.bindAll({studentId(n), RecordConventions::kSchoolKey, QStringLiteral("Student%1").arg(n),
                             n % 2 ? QStringLiteral("A") : QStringLiteral("B"), QString::number(n + 1), now});
            student.exec();
            student.reset();
        }
        tx.commit();
    });
    return path;
}

QList<MarksSaveRecord> records()
{
    QList<MarksSaveRecord> out;
    out.reserve(kStudents * kSubjects);
    for (int n = 0; n < kStudents; ++n) {
        for (int s = 0; s < kSubjects; ++s) {
            MarksSaveRecord r;
            r.studentId = studentId(n);
            r.subjectId = subjectId(s);
            r.examId = QStringLiteral("exam");
            r.gradeLevel = QStringLiteral("5");
            r.section = n % 2 ? QStringLiteral("A") : QStringLiteral("B");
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

const QString &markedDatabase()
{
    static const QString path = [] {
        const QString copy = copyBenchDatabase(*g_dir, emptyDatabase());
        sqlite3 *db = openRawDatabase(copy);
        rawSave(db, records());
        sqlite3_close(db);
        return copy;
    }();
    return path;
}

// The sheet query of the repository, word for word.
const char *sheetSql(bool locked)
{
    static const char *open =
        "SELECT s.id, CASE WHEN s.last_name IS NULL THEN s.first_name ELSE s.first_name || ' ' || s.last_name END, "
        "s.roll_no, s.batch, CASE WHEN ? = 1 THEN m.grade_level ELSE s.grade END, s.section, "
        "m.id, m.marks_obtained, m.is_absent, m.remarks, m.subject_id "
        "FROM students s LEFT JOIN marks_entry m ON m.student_id = s.id AND m.exam_id = ? "
        "AND m.grade_level = ? AND m.is_deleted = 0 WHERE s.grade = ? AND s.school_id = ? AND s.is_deleted = 0"
        " ORDER BY CAST(s.roll_no AS INTEGER), s.first_name, s.id, m.rowid";
    static const char *closed =
        "SELECT s.id, CASE WHEN s.last_name IS NULL THEN s.first_name ELSE s.first_name || ' ' || s.last_name END, "
        "s.roll_no, s.batch, CASE WHEN ? = 1 THEN m.grade_level ELSE s.grade END, s.section, "
        "m.id, m.marks_obtained, m.is_absent, m.remarks, m.subject_id "
        "FROM marks_entry m JOIN students s ON s.id = m.student_id "
        "WHERE m.grade_level = ? AND m.exam_id = ? AND m.school_id = ? AND m.is_deleted = 0"
        " ORDER BY CAST(s.roll_no AS INTEGER), s.first_name, s.id, m.rowid";
    return locked ? closed : open;
}

// Plain C's sheet: the rows folded into one record per student, the cells
// kept as bytes and doubles.
struct RawCell {
    QByteArray subject, id;
    double mark;
};
struct RawStudent {
    QByteArray id, name, roll, batch, grade, section;
    std::vector<RawCell> cells;
};

size_t rawRead(sqlite3 *db, bool locked)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sheetSql(locked), -1, &s, nullptr);
    sqlite3_bind_int(s, 1, locked ? 1 : 0);
    if (locked) {
        sqlite3_bind_text(s, 2, "5", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, "exam", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 4, school.constData(), int(school.size()), SQLITE_STATIC);
    } else {
        sqlite3_bind_text(s, 2, "exam", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, "5", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 4, "5", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 5, school.constData(), int(school.size()), SQLITE_STATIC);
    }
    auto bytes = [s](int c) {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
    };
    std::vector<RawStudent> sheet;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const QByteArray id = bytes(0);
        if (sheet.empty() || sheet.back().id != id)
            sheet.push_back({id, bytes(1), bytes(2), bytes(3), bytes(4), bytes(5), {}});
        if (sqlite3_column_type(s, 10) != SQLITE_NULL)
            sheet.back().cells.push_back({bytes(10), bytes(6), sqlite3_column_double(s, 7)});
    }
    sqlite3_finalize(s);
    return sheet.size();
}

bool check(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "bench_marks: %s\n", what);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QTemporaryDir dir;
    g_dir = &dir;
    emptyDatabase();
    markedDatabase();
    const QList<MarksSaveRecord> sheet = records();
    printAbout("the marks sheet's save and read through MarksRepository, beside the same SQL in C");
    bool ok = true;

    // Save.
    {
        std::unique_ptr<DatabaseHelper> db;
        sqlite3 *raw = nullptr;
        const SideBySide r = alternate(
            kRuns, [&db, &sheet] { db->run([sheet](SqlConnection &c) { MarksRepository(c).saveBulkMarks(sheet); }).waitForFinished(); },
            [&raw, &sheet] { rawSave(raw, sheet); },
            [&db] {
                db = std::make_unique<DatabaseHelper>(copyBenchDatabase(*g_dir, emptyDatabase()));
                db->setFirstOpenJobsEnabled(false);
                db->open().waitForFinished();
            },
            [&raw] { reopenRawDatabase(raw, copyBenchDatabase(*g_dir, emptyDatabase())); });
        const int stored = db->run([](SqlConnection &c) {
                                 return c.scalar(QStringLiteral("SELECT COUNT(*) FROM marks_entry")).toInt();
                             }).result();
        db.reset();
        const int rawStored = rawCount(raw, "SELECT COUNT(*) FROM marks_entry");
        sqlite3_close(raw);
        ok &= check(stored == kStudents * kSubjects && rawStored == stored, "the saves differ");
        printRatio("Save: 2,000 students x 10 subjects (goal 1.5x)", r);
    }

    // Reads, open and locked, on one connection each side.
    {
        DatabaseHelper db(markedDatabase());
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        sqlite3 *raw = openRawDatabase(markedDatabase());
        for (const bool locked : {false, true}) {
            qsizetype students = 0;
            size_t rawStudents = 0;
            const SideBySide r = alternate(kRuns, [&db, &students, locked] {
                students = db.run([locked](SqlConnection &c) {
                                 return MarksRepository(c).getMarksEntryData(QStringLiteral("exam"), QStringLiteral("5"),
                                                                             std::nullopt, locked);
                             })
                               .result()
                               .size();
            }, [&raw, &rawStudents, locked] { rawStudents = rawRead(raw, locked); });
            ok &= check(students == kStudents && rawStudents == size_t(kStudents), "the sheets differ");
            printRatio(locked ? "Read, locked form: 20,000 marks (goal 2x)" : "Read, open form: 20,000 marks (goal 2x)",
                       r);
        }
        sqlite3_close(raw);
    }
    return ok ? 0 : 1;
}

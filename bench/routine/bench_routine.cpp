// 500 admit cards with photos (2x2, eight papers each) to PDF, with the
// student and schedule reads beside the same SQL on the SQLite C API; and a
// routine save of 30 classes by 8 papers beside the same upserts on the C
// API. Prints the best of several runs of each and the ratio.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/utils/AdmitCardHelper.h"

namespace {

constexpr int kStudents = 500;
// Also bounds the generated dates: routineRows uses day 8 - p, so a ninth paper (p = 8) would
// produce the invalid date 2024-05-00.
constexpr int kPapers = 8;
constexpr int kClasses = 30;
constexpr int kRuns = 21;
const QString kSchool = RecordConventions::kSchoolKey;
// Points at main's local QTemporaryDir; it must be set before seedDatabase runs, which
// dereferences it without a check.
QTemporaryDir *g_dir = nullptr;

QString q(const char *text) { return QString::fromUtf8(text); }

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call. Callers pass temporaries from
// toUtf8(), which are gone before the statement is stepped, so SQLITE_STATIC would leave a
// dangling pointer.
void bindText(sqlite3_stmt *s, int n, const QByteArray &v) { sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT); }

// Students of class 7 with stored photos, one exam with eight papers each for classes 1 to 30.
QString seedDatabase()
{
    QImage photo(240, 300, QImage::Format_RGB32);
    photo.fill(QColor(0x90, 0xa4, 0xae));
    const QString source = g_dir->filePath(q("photo.jpg"));
    photo.save(source, "JPEG");
    return freshBenchDatabase(*g_dir, [&](SqlConnection &c) {
        c.exec(q("INSERT INTO exam_types (id, school_id, name) VALUES ('term', ?, 'Terminal')"), {kSchool});
        c.exec(q("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date, status) "
                 "VALUES ('exam', ?, 'term', 'SESSION-2081', 'First Terminal', '2024-05-01T00:00:00.000', "
                 "'2024-05-08T00:00:00.000', 1)"),
               {kSchool});
        for (int p = 0; p < kPapers; ++p)
            c.exec(q("INSERT INTO subjects (id, school_id, name, code) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("sub%1").arg(p), kSchool, QStringLiteral("Subject %1").arg(p), QStringLiteral("S%1").arg(p)});
        // 30 classes by 8 papers gives 240 rows. Paper p falls on day p + 1, so p = 0 is
        // 2024-05-01 and p = 7 is 2024-05-08, matching the exam's start and end dates.
        for (int g = 1; g <= kClasses; ++g)
            for (int p = 0; p < kPapers; ++p)
                c.exec(q("INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
                         "full_marks, pass_marks) VALUES (?, ?, 'exam', ?, ?, ?, '09:00 AM', 100, 35)"),
                       {RecordConventions::newUuid(), kSchool, QStringLiteral("sub%1").arg(p), QString::number(g),
                        QStringLiteral("2024-05-%1").arg(p + 1, 2, 10, QLatin1Char('0'))});
        for (int s = 0; s < kStudents; ++s) {
            const QString id = RecordConventions::newUuid();
            // The same picture is processed once per student under that student's own id, so 500
            // cards refer to separately stored photos. When no path comes back, the student is
            // still inserted, with an empty photo_path.
            const auto stored = StudentMediaService::processAndSaveImageNow(source, id, q("profiles"));
            // Roll numbers run from 1000 to 1499. Their equal length makes text order and numeric
            // order agree under ORDER BY roll_no.
            c.exec(q("INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, photo_path) "
                     "VALUES (?, ?, ?, 'Shrestha', '7', 'A', ?, 'active', ?)"),
                   {id, kSchool, QStringLiteral("Student%1").arg(s), QString::number(1000 + s), stored.value_or(QString())});
        }
    });
}

struct Reads {
    QList<SqlRow> students;
    QList<QVariantMap> schedule;
};

Reads readThroughRepository(DatabaseHelper &db)
{
    // result() blocks until the queued work is done, so the timed call covers the whole trip
    // through the helper, not just the queuing. Both queries share one connection and one
    // repository.
    return db.run([](SqlConnection &c) {
                 ExamRepository r(c, kSchool);
                 return Reads{r.getFilteredStudents(QStringLiteral("7"), {}, std::nullopt), r.getScheduleForExam(q("exam"))};
             }).result();
}

// Each row's values copied out as text, as a reader that keeps them must.
void keepRow(sqlite3_stmt *s, std::vector<std::vector<std::string>> &out)
{
    std::vector<std::string> row;
    for (int col = 0; col < sqlite3_column_count(s); ++col) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, col));
        // The column text is valid only until the next step or finalize, hence the copy into a
        // std::string. SQL NULL arrives as a null pointer, from which a std::string must not be
        // built, so NULL and empty text both end up as "".
        row.emplace_back(text ? text : "");
    }
    out.push_back(std::move(row));
}

// Prepares, steps and finalizes both statements on each call, so a timed run includes compiling
// the SQL as well as copying and freeing the rows. The result is the row count of the two queries
// together.
int readRaw(sqlite3 *db)
{
    std::vector<std::vector<std::string>> rows;
    int n = 0;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM students WHERE is_deleted = 0 AND status = 'active' AND grade = ? ORDER BY roll_no ASC",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, "7", 1, SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW) {
        keepRow(s, rows);
        ++n;
    }
    // Finalized here because s is reused for the second statement; preparing over it would leak
    // the first.
    sqlite3_finalize(s);
    // There is no filter on grade, so the papers of all 30 classes are read, not just class 7. The
    // inner join drops a schedule row whose subject is absent.
    sqlite3_prepare_v2(db, "SELECT sch.*, s.name AS subject_name, s.code AS subject_code FROM exam_schedules sch "
                           "JOIN subjects s ON sch.subject_id = s.id WHERE sch.exam_id = ? AND sch.is_deleted = 0 "
                           "ORDER BY sch.exam_date ASC, sch.start_time ASC",
                       -1, &s, nullptr);
    sqlite3_bind_text(s, 1, "exam", 4, SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW) {
        keepRow(s, rows);
        ++n;
    }
    sqlite3_finalize(s);
    return n;
}

// Builds the same 240 subject and class pairs that were seeded, so saving them hits existing rows.
// Dates are reversed: paper 0 moves from day 1 to day 8, paper 7 from day 8 to day 1. As p + 1
// never equals 8 - p for a whole p, each row's date really changes, as do its time and marks.
QList<QVariantMap> routineRows()
{
    QList<QVariantMap> rows;
    for (int g = 1; g <= kClasses; ++g)
        for (int p = 0; p < kPapers; ++p)
            rows << QVariantMap{{q("id"), RecordConventions::newUuid()},
                                {q("subject_id"), QStringLiteral("sub%1").arg(p)},
                                {q("grade_level"), QString::number(g)},
                                {q("exam_date"), QStringLiteral("2024-05-%1").arg(8 - p, 2, 10, QLatin1Char('0'))},
                                {q("start_time"), q("01:00 PM")},
                                {q("session_index"), 0},
                                {q("full_marks"), 75.0},
                                {q("pass_marks"), 30.0},
                                {q("is_no_exam"), 0}};
    return rows;
}

void saveRaw(sqlite3 *db, const QList<QVariantMap> &rows)
{
    const QByteArray school = kSchool.toUtf8();
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    // IMMEDIATE takes the write lock before the read below, so no other writer can change the
    // routine between that read and the upserts. One transaction also means one commit for all the
    // rows instead of one per row.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *read = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, subject_id, grade_level, exam_date, start_time, session_index, is_no_exam, is_deleted "
                           "FROM exam_schedules WHERE exam_id = ? AND school_id = ?", -1, &read, nullptr);
    sqlite3_bind_text(read, 1, "exam", 4, SQLITE_STATIC);
    bindText(read, 2, school);
    // Fetches each value without converting or keeping it; the bound of 8 must match the number of
    // columns selected above.
    while (sqlite3_step(read) == SQLITE_ROW)
        for (int col = 0; col < 8; ++col)
            sqlite3_column_value(read, col);
    sqlite3_finalize(read);
    sqlite3_stmt *s = nullptr;
    // The conflict target needs a unique index on exam, subject and class, or the prepare fails.
    // On a conflict the stored id stays, since id is not in the update list, and the new id from
    // the row is dropped. A row marked deleted is revived. The exam id is a literal, so the
    // placeholders number 1 to 11 without it.
    sqlite3_prepare_v2(db,
                       "INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
                       "session_index, is_no_exam, full_marks, pass_marks, updated_at, is_synced, is_deleted) "
                       "VALUES (?, ?, 'exam', ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
                       "ON CONFLICT (exam_id, subject_id, grade_level) DO UPDATE SET school_id = excluded.school_id, "
                       "exam_date = excluded.exam_date, start_time = excluded.start_time, session_index = excluded.session_index, "
                       "is_no_exam = excluded.is_no_exam, full_marks = excluded.full_marks, pass_marks = excluded.pass_marks, "
                       "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0",
                       -1, &s, nullptr);
    for (const QVariantMap &r : rows) {
        // A stepped statement refuses new bindings until it is reset. Resetting keeps the old
        // values, so they are cleared separately.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        bindText(s, 1, r.value(q("id")).toString().toUtf8());
        bindText(s, 2, school);
        bindText(s, 3, r.value(q("subject_id")).toString().toUtf8());
        bindText(s, 4, r.value(q("grade_level")).toString().toUtf8());
        bindText(s, 5, r.value(q("exam_date")).toString().toUtf8());
        bindText(s, 6, r.value(q("start_time")).toString().toUtf8());
        sqlite3_bind_int(s, 7, r.value(q("session_index")).toInt());
        sqlite3_bind_int(s, 8, 0);
        sqlite3_bind_double(s, 9, r.value(q("full_marks")).toDouble());
        sqlite3_bind_double(s, 10, r.value(q("pass_marks")).toDouble());
        bindText(s, 11, now);
        sqlite3_step(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before the PDF is built, as Qt needs a GUI application object for fonts and text
    // drawing.
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(q("*.info=false"));
    // Declared before db, so it is destroyed after it: the temporary folder is removed only once
    // that helper is gone.
    QTemporaryDir dir;
    g_dir = &dir;
    // Has to come before seedDatabase, which stores the student photos through this service.
    StudentMediaService::setBaseFolder(dir.filePath(q("media")));
    const QString source = seedDatabase();

    DatabaseHelper db(source);
    db.setFirstOpenJobsEnabled(false);
    // Waiting here keeps the opening of the database out of the timed reads.
    db.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(source);

    Reads reads;
    // Each repository run overwrites reads, so the last run's rows are left over and feed the PDF
    // below.
    const SideBySide read = alternate(kRuns, [&] { reads = readThroughRepository(db); }, [&] { readRaw(raw); });
    AdmitCardInput input;
    input.examName = q("First Terminal");
    input.schoolName = q("Bench School");
    input.sessionText = q("SESSION-2081");
    input.startDate = q("2024-05-01T00:00:00.000");
    input.endDate = q("2024-05-08T00:00:00.000");
    input.students = reads.students;
    input.schedule = reads.schedule;
    QByteArray pdf;
    const double pdfMs = bestMs(2, [&] { pdf = AdmitCardHelper::buildAdmitCardPdf(input); });
    std::printf("admit cards: %d students, %lld schedule rows, %lld PDF bytes\n", int(reads.students.size()),
                qint64(reads.schedule.size()), qint64(pdf.size()));
    printHeader("the admit cards' reads and the exam routine's save through ExamRepository, beside the same SQL in C");
    printRow(q("admit cards: student and schedule reads"), int(reads.students.size() + reads.schedule.size()), read,
             "<= 2x");
    // The total adds the best read time to the best PDF time, which were measured separately, so
    // it is not the time of one continuous run.
    printSolo(q("admit cards: 500 cards with photos to PDF (total)"), kStudents, read.productMs + pdfMs, "-");
    std::printf("admit cards: %.2f ms per card\n", (read.productMs + pdfMs) / kStudents);
    sqlite3_close(raw);

    const QList<QVariantMap> rows = routineRows();
    // Empty until the set-up lambda below fills it; the save lambda dereferences it, so set-up has
    // to run first. The same goes for rawSave.
    std::unique_ptr<DatabaseHelper> program;
    sqlite3 *rawSave = nullptr;
    const SideBySide save = alternate(
        kRuns,
        [&] {
            // The closure holds rows by reference; waiting keeps the work inside the timed span.
            program->transaction([&rows](SqlConnection &c) { ExamRepository(c, kSchool).saveFullRoutine(q("exam"), rows); })
                .waitForFinished();
        },
        [&] { saveRaw(rawSave, rows); },
        [&] {
            // Destroys the previous helper before the next copy is made; assignment alone would
            // build the new one while the old was still alive. Starting each time from a copy of
            // the seeded file means the save meets the original routine, not one it has already
            // rewritten.
            program.reset();
            program = std::make_unique<DatabaseHelper>(copyBenchDatabase(dir, source));
            program->setFirstOpenJobsEnabled(false);
            program->open().waitForFinished();
        },
        [&] { reopenRawDatabase(rawSave, copyBenchDatabase(dir, source)); });
    program.reset();
    sqlite3_close(rawSave);
    printRow(q("routine save: 30 classes x 8 papers"), int(rows.size()), save, "<= 2x");
    return 0;
}

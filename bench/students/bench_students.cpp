// The student import of a 5,000-row CSV through the import path, and loading
// then filtering 20,000 students through the list controller; beside each,
// the same inserts and the same SELECT straight on the SQLite C API.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/students/controllers/StudentListController.h"
#include "features/students/utils/StudentImportHelper.h"

namespace {

constexpr int kImportRows = 5'000;
constexpr int kListRows = 20'000;
QTemporaryDir *g_dir = nullptr;

// With the admission fee that every imported student is billed.
QString freshDatabase()
{
    return freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount) "
                              "VALUES ('adm', ?, 'Admission', 'One-Time', 5000)"),
               {RecordConventions::kSchoolKey});
    });
}

// Two students per family phone, as siblings are in a real school.
QString csvPath()
{
    static const QString path = [] {
        const QString p = g_dir->filePath(QStringLiteral("students.csv"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write("First Name*,Last Name,Grade*,Section,Roll No,Gender,Registration No,Batch,Permanent Address,"
                "Father Name*,Mother Name,Parent Phone*\r\n");
        for (int i = 0; i < kImportRows; ++i) {
            f.write(QStringLiteral("Student%1,Family%2,%3,%4,%5,Male,%6,2081,\"Ward %7, Pokhara\",Father%2,Mother%2,98%8\r\n")
                        .arg(i)
                        .arg(i / 2)
                        .arg(1 + i % 10)
                        .arg(QChar(u'A' + i % 3))
                        .arg(i % 60)
                        .arg(10001 + i)
                        .arg(i % 30)
                        .arg(41000000 + i / 2, 8, 10, QChar(u'0'))
                        .toUtf8());
        }
        return p;
    }();
    return path;
}

void BM_ImportCsvThroughImportPath(benchmark::State &state)
{
    const QString csv = csvPath();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshDatabase();
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        state.ResumeTiming();
        const auto rows = StudentImportHelper::parseUnifiedCsv(csv);
        const auto result = StudentImportHelper::processImport(db, rows).result();
        if (result.added != kImportRows)
            state.SkipWithError("not every row was imported");
    }
    state.SetItemsProcessed(state.iterations() * kImportRows);
}

void exec(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The same rows: a family per new phone, a student and an admission bill per row.
void BM_ImportRawSqlite(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = freshDatabase().toUtf8();
        sqlite3 *db = nullptr;
        sqlite3_open(path.constData(), &db);
        exec(db, "PRAGMA foreign_keys = ON");
        state.ResumeTiming();
        exec(db, "BEGIN IMMEDIATE");
        sqlite3_stmt *parent = nullptr;
        sqlite3_stmt *student = nullptr;
        sqlite3_stmt *bill = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO parents (id, school_id, father_name, mother_name, phone, address, "
                               "updated_at, import_batch_id) VALUES (?, ?, ?, ?, ?, ?, ?, 'IMP_1')", -1, &parent, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO students (id, parent_id, school_id, first_name, last_name, gender, grade, "
                               "section, roll_no, reg_no, batch, permanent_address, nationality, status, updated_at, "
                               "admission_date, import_batch_id) VALUES (?, ?, ?, ?, ?, 'Male', ?, ?, ?, ?, '2081', ?, "
                               "'Nepali', 'active', ?, ?, 'IMP_1')", -1, &student, nullptr);
        sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO fee_invoices (id, school_id, student_id, category_id, fee_name, "
                               "billing_month, amount_due, remaining_balance, scholarship_amount, status, updated_at) "
                               "VALUES (?, ?, ?, 'adm', 'Admission', '2026-12', 5000, 5000, 0, 'Unpaid', ?)", -1, &bill,
                           nullptr);
        const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
        QByteArray familyId;
        for (int i = 0; i < kImportRows; ++i) {
            const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
            auto text = [](sqlite3_stmt *s, int n, const QByteArray &v) {
                sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            };
            if (i % 2 == 0) {
                familyId = RecordConventions::newUuid().toUtf8();
                text(parent, 1, familyId);
                text(parent, 2, school);
                text(parent, 3, QByteArray("Father") + QByteArray::number(i / 2));
                text(parent, 4, QByteArray("Mother") + QByteArray::number(i / 2));
                text(parent, 5, QByteArray("98") + QByteArray::number(41000000 + i / 2));
                text(parent, 6, QByteArray("Ward, Pokhara"));
                text(parent, 7, now);
                sqlite3_step(parent);
                sqlite3_reset(parent);
            }
            const QByteArray id = RecordConventions::newUuid().toUtf8();
            text(student, 1, id);
            text(student, 2, familyId);
            text(student, 3, school);
            text(student, 4, QByteArray("Student") + QByteArray::number(i));
            text(student, 5, QByteArray("Family") + QByteArray::number(i / 2));
            text(student, 6, QByteArray::number(1 + i % 10));
            text(student, 7, QByteArray(1, char('A' + i % 3)));
            text(student, 8, QByteArray::number(i % 60));
            text(student, 9, QByteArray::number(10001 + i));
            text(student, 10, QByteArray("Ward, Pokhara"));
            text(student, 11, now);
            text(student, 12, now);
            sqlite3_step(student);
            sqlite3_reset(student);
            text(bill, 1, "INV-" + id + "-adm");
            text(bill, 2, school);
            text(bill, 3, id);
            text(bill, 4, now);
            sqlite3_step(bill);
            sqlite3_reset(bill);
        }
        sqlite3_finalize(parent);
        sqlite3_finalize(student);
        sqlite3_finalize(bill);
        exec(db, "COMMIT");
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kImportRows);
}

const QString &listDatabase()
{
    static const QString path = [] {
        const QString p = freshDatabase();
        DatabaseHelper db(p);
        db.setFirstOpenJobsEnabled(false);
        db.transaction([](SqlConnection &c) {
              SqlStatement family = c.prepare(QStringLiteral(
                  "INSERT INTO parents (id, school_id, father_name, phone, email) VALUES (?, ?, ?, ?, ?)"));
              SqlStatement student = c.prepare(QStringLiteral(
                  "INSERT INTO students (id, parent_id, school_id, first_name, last_name, grade, section, roll_no, "
                  "batch, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
              QString familyId;
              for (int i = 0; i < kListRows; ++i) {
                  if (i % 2 == 0) {
                      familyId = RecordConventions::newUuid();
                      family.bindAll({familyId, RecordConventions::kSchoolKey, QStringLiteral("Father%1").arg(i),
                                      QStringLiteral("98%1").arg(41000000 + i), QStringLiteral("f%1@mail.np").arg(i)});
                      family.exec();
                      family.reset();
                  }
                  student.bindAll({RecordConventions::newUuid(), familyId, RecordConventions::kSchoolKey,
                                   QStringLiteral("Student%1").arg(i), QStringLiteral("Family%1").arg(i / 2),
                                   QString::number(1 + i % 10), QString(QChar(u'A' + i % 3)), QString::number(i % 60),
                                   QString::number(2078 + i % 4), i % 20 ? QStringLiteral("active") : QStringLiteral("left"),
                                   RecordConventions::nowTimestamp()});
                  student.exec();
                  student.reset();
              }
          }).waitForFinished();
        return p;
    }();
    return path;
}

// loadData (the joined query into records) and three filter runs, as a user
// picking a class, a section and typing a name fragment.
void BM_LoadAndFilterThroughController(benchmark::State &state)
{
    DatabaseHelper db(listDatabase());
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    StudentListController controller(db);
    for (auto _ : state) {
        auto loaded = controller.loadData();
        while (!loaded.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        controller.setGradeFilter(QStringLiteral("5"));
        controller.setSectionFilter(QStringLiteral("B"));
        controller.setSearchQuery(QStringLiteral("student1"));
        benchmark::DoNotOptimize(controller.filteredStudents().size());
        controller.resetFilters();
    }
    state.SetItemsProcessed(state.iterations() * kListRows);
}

void BM_SelectRawSqlite(benchmark::State &state)
{
    const QByteArray path = listDatabase().toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open(path.constData(), &db);
    const char *sql = "SELECT s.*, p.father_name, p.mother_name, p.guardian_name, p.email AS parent_email, "
                      "p.phone AS guardian_phone FROM students s "
                      "LEFT JOIN parents p ON p.id = s.parent_id AND p.is_deleted = 0 "
                      "WHERE s.is_deleted = 0 AND s.school_id = ? ORDER BY s.rowid";
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, school.constData(), int(school.size()), SQLITE_STATIC);
        size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            for (int c = 0; c < n; ++c) {
                sqlite3_column_text(stmt, c);
                bytes += size_t(sqlite3_column_bytes(stmt, c));
            }
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kListRows);
}

} // namespace

BENCHMARK(BM_ImportCsvThroughImportPath)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAndFilterThroughController)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SelectRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

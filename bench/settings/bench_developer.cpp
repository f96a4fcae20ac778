// The developer tools over a large school: the inspector's read of 200,000
// marks rows into its row source beside the same SELECT stepped straight on
// the SQLite C API in the same process, each value copied into kept rows; then, each on its own, the workbook
// of that table and a repair scan of 5,000 students and 300 staff whose
// files all exist.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlStatement.h"
#include "features/settings/utils/dev/DatabaseInspector.h"
#include "features/settings/utils/dev/MediaRepair.h"

namespace {

constexpr int kMarks = 200'000;
constexpr int kStudents = 5'000;
constexpr int kStaff = 300;

void seed(SqlConnection &c)
{
    // Off before the transaction, which would ignore it: marks come before their students.
    c.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // One transaction: committing 200,000 rows one by one takes most of an hour.
    SqlTransaction tx(c);
    const QString key = RecordConventions::kSchoolKey;
    SqlStatement mark = c.prepare(QStringLiteral(
        "INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, marks_obtained, "
        "snapshot_subject_name, snapshot_fm, snapshot_pm, updated_at) VALUES (?, ?, ?, ?, 'exam-1', '10', 'A', ?, "
        "'Mathematics', 100, 40, '2026-04-01T10:00:00.000')"));
    for (int i = 0; i < kMarks; ++i) {
        mark.bindAll({QStringLiteral("mark-%1").arg(i), key, QStringLiteral("student-%1").arg(i % kStudents),
                      QStringLiteral("subject-%1").arg(i % 40), (i * 37) % 100});
        mark.exec();
        mark.reset();
    }
    SqlStatement student = c.prepare(QStringLiteral(
        "INSERT INTO students (id, school_id, first_name, photo_path, dob_doc_path) VALUES (?, ?, 'S', ?, ?)"));
    for (int i = 0; i < kStudents; ++i) {
        student.bindAll({QStringLiteral("student-%1").arg(i), key, QStringLiteral("p%1.dat").arg(i),
                         QStringLiteral("d%1.dat").arg(i)});
        student.exec();
        student.reset();
    }
    SqlStatement staff = c.prepare(
        QStringLiteral("INSERT INTO staff (id, school_id, first_name, photo_path, doc_path) VALUES (?, ?, 'T', ?, ?)"));
    for (int i = 0; i < kStaff; ++i) {
        staff.bindAll({QStringLiteral("staff-%1").arg(i), key, QStringLiteral("sp%1.dat").arg(i),
                       QStringLiteral("sd%1.dat").arg(i)});
        staff.exec();
        staff.reset();
    }
    tx.commit();
}

void makeFiles(const QString &root)
{
    auto touch = [&root](const QString &folder, const QString &name) {
        QDir().mkpath(root + QLatin1Char('/') + folder);
        QFile(root + QLatin1Char('/') + folder + QLatin1Char('/') + name).open(QIODevice::WriteOnly);
    };
    for (int i = 0; i < kStudents; ++i) {
        touch(QStringLiteral("profiles"), QStringLiteral("p%1.dat").arg(i));
        touch(QStringLiteral("documents"), QStringLiteral("d%1.dat").arg(i));
    }
    for (int i = 0; i < kStaff; ++i) {
        touch(QStringLiteral("staff_photos"), QStringLiteral("sp%1.dat").arg(i));
        touch(QStringLiteral("staff_docs"), QStringLiteral("sd%1.dat").arg(i));
    }
}

// The same rows the inspector keeps, read with plain C: one SELECT, every
// column of every row copied out into rows kept in memory (text as its own
// string), as the inspector keeps them for its table and workbook.
using Cell = std::variant<std::monostate, sqlite3_int64, double, std::string>;

std::vector<std::vector<Cell>> rawRead(sqlite3 *db)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"marks_entry\"", -1, &s, nullptr);
    std::vector<std::vector<Cell>> rows;
    const int columns = sqlite3_column_count(s);
    while (sqlite3_step(s) == SQLITE_ROW) {
        std::vector<Cell> row;
        row.reserve(size_t(columns));
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                row.emplace_back(sqlite3_column_int64(s, i));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(s, i));
                break;
            case SQLITE_NULL:
                row.emplace_back();
                break;
            default: {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                row.emplace_back(std::string(text, size_t(sqlite3_column_bytes(s, i))));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(s);
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = freshBenchDatabase(dir, seed);
    const QString media = dir.filePath(QStringLiteral("media"));
    makeFiles(media);

    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    sqlite3 *raw = openRawDatabase(path);

    printAbout("the database inspector's read of a table through DatabaseInspector::readTable, beside the same SELECT "
               "stepped in C with every value copied into rows kept in memory; then the program alone for the workbook and the media repair scan");
    DatabaseInspector::TableRows rows;
    const SideBySide read = alternate(5, [&] {
        rows = db.run([](SqlConnection &c) { return DatabaseInspector::readTable(c, QStringLiteral("marks_entry")); })
                   .result();
    }, [&] { rawRead(raw); });
    printRatio("inspector read, 200,000 marks rows (goal 2x)", read);

    const double workbookMs = bestMs(1, [&] {
        DatabaseInspector::exportWorkbook(rows, QStringLiteral("marks_entry"), dir.path(), 1);
    });
    std::printf("%-48s product %9.2f ms\n", "workbook, 200,000 marks rows", workbookMs);

    MediaRepair::Scan scan;
    const double scanMs = bestMs(3, [&] {
        scan = db.run([media](SqlConnection &c) { return MediaRepair::scan(c, media); }).result();
    });
    std::printf("%-48s product %9.2f ms (%lld missing)\n", "repair scan, 5,000 students and 300 staff", scanMs,
                static_cast<long long>(scan.missing.size()));
    sqlite3_close(raw);
    return 0;
}

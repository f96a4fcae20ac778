// "Bulk Copy Rules" of a 10-range scale to 60 classes (60 updates and 600
// inserts in one transaction) and "Save Changes" with "All Grades" over 600
// class-subject links, each through the program's repositories on the
// database worker beside the same statements on the SQLite C API over a copy
// of the same database in the same run. Prints both times and the ratio.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUuid>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/academic/data/GradeSubjectRepository.h"
#include "features/academic/data/GradingSystemRepository.h"

namespace {

// Classes are named "1" to "60" by className(), so the copy source "Source" is never one of its
// own targets.
constexpr int kTargets = 60;
constexpr int kRanges = 10;
constexpr int kSubjects = 10; // links per class: 60 classes x 10 = 600 links
constexpr int kRuns = 25;
const QString kSource = QStringLiteral("Source");

// Points at main's QTemporaryDir. main must set it before the first call of templateDatabase() or
// freshCopy(), as both dereference it.
QTemporaryDir *g_dir = nullptr;

QString className(int i)
{
    return QStringLiteral("%1").arg(i + 1);
}

QStringList targets()
{
    QStringList out;
    for (int i = 0; i < kTargets; ++i)
        out << className(i);
    return out;
}

// Builds the database once: the function-local static runs the fill on the first call, and later
// calls only return its path. main calls it before the comparisons, so that the fill happens ahead
// of them. Nothing may write to this file afterwards, since freshCopy() hands out copies of it.
const QString &templateDatabase()
{
    static const QString path = freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        const QString now = RecordConventions::nowTimestamp();
        SqlTransaction tx(c);
        SqlStatement range = c.prepare(QStringLiteral(
            "INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, max_percentage, "
            "gpa_point, updated_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"));
        QStringList classes = targets();
        // The source gets ranges as well as the 60 targets, so the table starts with 61 x 10 = 610
        // live rows.
        classes.prepend(kSource);
        for (const QString &grade : classes) {
            for (int r = 0; r < kRanges; ++r) {
                // Ranges adjoin in steps of ten: r = 3 gives G3 from 30 to 40 with 1.2 points, and
                // r = 9 ends at 100. Each class has the same names G0 to G9, so a copied range
                // meets a row of the same name in its target.
                range.bindAll({RecordConventions::newUuid(), RecordConventions::kSchoolKey, grade,
                               QStringLiteral("G%1").arg(r), r * 10.0, r * 10.0 + 10, r * 0.4, now});
                range.exec();
                range.reset();
            }
        }
        SqlStatement subject = c.prepare(QStringLiteral(
            "INSERT INTO subjects (id, school_id, name, updated_at) VALUES (?, ?, ?, ?)"));
        for (int s = 0; s < kSubjects; ++s) {
            subject.bindAll({QStringLiteral("sub%1").arg(s), RecordConventions::kSchoolKey,
                             QStringLiteral("Subject %1").arg(s), now});
            subject.exec();
            subject.reset();
        }
        // Links start with is_synced = 1, so after a save the rows with 0 are exactly the ones it
        // wrote. main counts on this.
        SqlStatement link = c.prepare(QStringLiteral(
            "INSERT INTO class_subjects (id, school_id, grade_level, subject_id, updated_at, is_synced) "
            "VALUES (?, ?, ?, ?, ?, 1)"));
        // Only the targets get links, not the source, which keeps the total at 60 x 10 = 600.
        for (const QString &grade : targets()) {
            for (int s = 0; s < kSubjects; ++s) {
                link.bindAll({RecordConventions::newUuid(), RecordConventions::kSchoolKey, grade,
                              QStringLiteral("sub%1").arg(s), now});
                link.exec();
                link.reset();
            }
        }
        tx.commit();
    });
    return path;
}

// Both sides change rows, so each works on a copy of its own; sharing one would let the first
// writer alter what the second finds.
QString freshCopy()
{
    return copyBenchDatabase(*g_dir, templateDatabase());
}

// SQLITE_TRANSIENT makes SQLite take its own copy of the bytes, which is why callers may pass a
// temporary such as the result of uuid(). The length is given in bytes, so no terminator is
// searched for.
void bindText(sqlite3_stmt *s, int n, const QByteArray &v)
{
    sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

QByteArray uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
}

// The copy's statements: read the source's live ranges, then per target one
// update and one insert per range, in one transaction.
void rawBulkCopy(sqlite3 *db)
{
    const QByteArray source = kSource.toUtf8();
    // One timestamp serves the whole copy: retired and copied rows all carry the same updated_at.
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    // IMMEDIATE takes the write lock before the ranges are read, so no other connection can change
    // them between the read and the writes.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    struct Range {
        QByteArray school, name;
        double minimum, maximum, point;
        int deleted;
    };
    QList<Range> ranges;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT school_id, grade_name, min_percentage, max_percentage, gpa_point, is_deleted "
                           "FROM grading_systems WHERE target_grade = ? AND is_deleted = 0", -1, &s, nullptr);
    bindText(s, 1, source);
    // The text pointers hold only until the next step or the finalize, so each value is copied
    // into a QByteArray here.
    while (sqlite3_step(s) == SQLITE_ROW)
        ranges.append({QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))),
                       QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 1))),
                       sqlite3_column_double(s, 2), sqlite3_column_double(s, 3), sqlite3_column_double(s, 4),
                       sqlite3_column_int(s, 5)});
    sqlite3_finalize(s);
    sqlite3_stmt *retire = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "UPDATE grading_systems SET is_deleted = 1, is_synced = 0, updated_at = ? WHERE target_grade = ?",
                       -1, &retire, nullptr);
    // A target's own symbols were retired just above: the copies take their rows.
    sqlite3_prepare_v2(db, "INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
                           "max_percentage, gpa_point, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?) "
                           "ON CONFLICT(school_id, target_grade, grade_name) DO UPDATE SET "
                           "min_percentage = excluded.min_percentage, max_percentage = excluded.max_percentage, "
                           "gpa_point = excluded.gpa_point, updated_at = excluded.updated_at, is_synced = 0, "
                           "is_deleted = excluded.is_deleted",
                       -1, &insert, nullptr);
    // The update must come before the inserts of the same target, as it marks every row of that
    // class deleted, copies included. With the template's data each insert then conflicts with a
    // retired G0 to G9 row, keeps that row's id, drops the new uuid and sets is_deleted back to
    // the source's 0. The live count thus ends at 610 again.
    for (const QString &target : targets()) {
        const QByteArray t = target.toUtf8();
        bindText(retire, 1, now);
        bindText(retire, 2, t);
        sqlite3_step(retire);
        sqlite3_reset(retire);
        // A reset keeps the bound values, so they are cleared separately; every parameter is bound
        // anew on the next pass.
        sqlite3_clear_bindings(retire);
        for (const Range &r : ranges) {
            bindText(insert, 1, uuid());
            bindText(insert, 2, r.school);
            bindText(insert, 3, t);
            bindText(insert, 4, r.name);
            sqlite3_bind_double(insert, 5, r.minimum);
            sqlite3_bind_double(insert, 6, r.maximum);
            sqlite3_bind_double(insert, 7, r.point);
            bindText(insert, 8, now);
            sqlite3_bind_int(insert, 9, r.deleted);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        }
    }
    sqlite3_finalize(retire);
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

struct Link {
    QByteArray id, type, evaluation;
};

// Reads the live links of all classes without a filter, the counterpart of fetching "All" through
// the repository. The ids found here are the keys rawSave() updates by.
QList<Link> rawLinks(sqlite3 *db)
{
    QList<Link> out;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, subject_type, evaluation_type FROM class_subjects WHERE is_deleted = 0", -1, &s,
                       nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        out.append({QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))),
                    QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 1))),
                    QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 2)))});
    sqlite3_finalize(s);
    return out;
}

// Writes each link back with the type and evaluation it was read with, so only updated_at and
// is_synced really change. There is no test for unchanged values: all 600 links cost an update,
// inside a single transaction.
void rawSave(sqlite3 *db, const QList<Link> &links)
{
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "UPDATE class_subjects SET subject_type = ?, evaluation_type = ?, updated_at = ?, "
                           "is_synced = 0 WHERE id = ?", -1, &s, nullptr);
    for (const Link &l : links) {
        bindText(s, 1, l.type);
        bindText(s, 2, l.evaluation);
        bindText(s, 3, now);
        bindText(s, 4, l.id);
        sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Hands the result back so that main can fold it into its exit code; a failed check prints its
// message and lets the run go on.
bool check(bool ok, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "bench_grades: %s\n", what);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    QTemporaryDir dir;
    g_dir = &dir;
    templateDatabase();
    printAbout("the grading ranges' bulk copy and the class subjects' save through their repositories, beside the "
               "same SQL in C, each side on its own fresh copy of the database");
    bool ok = true;

    // Bulk copy.
    {
        // Declared outside the lambdas so that the databases of the last round are still open for
        // the counts below.
        std::unique_ptr<DatabaseHelper> db;
        sqlite3 *raw = nullptr;
        // The first two lambdas are the work compared, the last two prepare the fresh database
        // each of them works on.
        const SideBySide r = alternate(
            kRuns,
            [&db] {
                // The transaction runs on the database worker, so waiting on its future is what
                // keeps the whole job, commit included, within this call.
                db->transaction([](SqlConnection &c) { return GradingSystemRepository(c).bulkCopy(kSource, targets()); })
                    .waitForFinished();
            },
            [&raw] { rawBulkCopy(raw); },
            [&db] {
                db = std::make_unique<DatabaseHelper>(freshCopy());
                db->setFirstOpenJobsEnabled(false);
                // Waits for the open to end here, so that it does not run into the copy itself.
                db->open().waitForFinished();
            },
            [&raw] { reopenRawDatabase(raw, freshCopy()); });
        const int productLive = db->run([](SqlConnection &c) {
                                      return c.scalar(QStringLiteral("SELECT COUNT(*) FROM grading_systems WHERE is_deleted = 0")).toInt();
                                  }).result();
        db.reset();
        const int rawLive = rawCount(raw, "SELECT COUNT(*) FROM grading_systems WHERE is_deleted = 0");
        sqlite3_close(raw);
        // 60 targets and the source with 10 live ranges each make (60 + 1) x 10 = 610, expected on
        // both sides.
        ok &= check(productLive == (kTargets + 1) * kRanges && rawLive == productLive, "the copies differ");
        printRatio("Bulk copy: 10 ranges to 60 classes", r);
    }

    // Save Changes with every class loaded.
    {
        std::unique_ptr<DatabaseHelper> db;
        QList<QVariantMap> links;
        sqlite3 *raw = nullptr;
        QList<Link> rawRows;
        const SideBySide r = alternate(
            kRuns,
            [&db, &links] {
                // The list is captured by value, so the worker's job holds its own and does not
                // depend on the outer variable, which the preparation reassigns.
                db->transaction([links](SqlConnection &c) { GradeSubjectRepository(c).saveConfiguration(links); })
                    .waitForFinished();
            },
            [&raw, &rawRows] { rawSave(raw, rawRows); },
            [&db, &links] {
                db = std::make_unique<DatabaseHelper>(freshCopy());
                db->setFirstOpenJobsEnabled(false);
                // result() blocks until the links are loaded, so the save begins with a complete
                // list.
                links = db->run([](SqlConnection &c) { return GradeSubjectRepository(c).fetchAssignedSubjects(QStringLiteral("All")); })
                            .result();
            },
            [&raw, &rawRows] {
                reopenRawDatabase(raw, freshCopy());
                rawRows = rawLinks(raw);
            });
        // Since the template's links all start synced, this counts the rows the last save touched:
        // 60 x 10 = 600 if every link was written.
        const int productWritten = db->run([](SqlConnection &c) {
                                         return c.scalar(QStringLiteral("SELECT COUNT(*) FROM class_subjects WHERE is_synced = 0")).toInt();
                                     }).result();
        db.reset();
        const int rawWritten = rawCount(raw, "SELECT COUNT(*) FROM class_subjects WHERE is_synced = 0");
        sqlite3_close(raw);
        ok &= check(productWritten == kTargets * kSubjects && rawWritten == productWritten, "the saves differ");
        printRatio("Save Changes: 600 links, All Grades", r);
    }
    // A mismatch in either comparison turns the exit code to 1, though both ratios are still
    // printed.
    return ok ? 0 : 1;
}

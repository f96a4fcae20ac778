// A scholarship save for every loaded student of a school of 2,000 and of
// 20,000 (a retiring update and an insert each, one transaction) and the load
// that follows, through the page's controller, beside the same SQL on the
// SQLite C API. Then the page itself on a school of 5,000: the longest the
// UI thread goes without running its events from LOAD DATA until the rows
// are shown, worst of three rounds. Each size runs in a process of its own.

#include <cstdio>

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QPushButton>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchParts.h"
#include "common/BenchMemory.h"
#include "common/BenchTable.h"
#include "common/BenchWait.h"
#include "common/PageMeasures.h"
#include "common/PageStalls.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/theme/AppTheme.h"
#include "core/database/SqlConnection.h"
#include "features/finance/controllers/ScholarshipController.h"
#include "features/finance/screens/ScholarshipScreen.h"

namespace {

int g_students = 2000;

void seed(SqlConnection &c)
{
    SqlTransaction transaction(c);
    c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount) "
                          "VALUES ('adm', ?, 'Admission Fee', 'One-Time', 5000)"),
           {RecordConventions::kSchoolKey});
    SqlStatement student = c.prepare(QStringLiteral(
        "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status) "
        "VALUES (?, ?, ?, 'Thapa', '5', 'A', ?, 'active')"));
    for (int s = 0; s < g_students; ++s) {
        student.bindAll({QStringLiteral("s%1").arg(s, 5, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                         QStringLiteral("Student %1").arg(s), QString::number(s)});
        student.exec();
        student.reset();
    }
    transaction.commit();
}

// The page opened on `db` with its lists read, then LOAD DATA pressed until
// the first page of rows is shown; worst of three rounds.
int pageStalls(DatabaseHelper &db)
{
    std::vector<double> loads, alls, memory;
    for (int round = 0; round < 3; ++round) {
        ScholarshipScreen page(db);
        page.resize(1280, 800);
        page.show();
        auto *controller = page.findChild<ScholarshipController *>();
        blockUntil(controller, [&] { return !controller->isLoading() && !controller->categoryNames().isEmpty(); },
                   &ScholarshipController::loadingChanged, &ScholarshipController::failed);
        loads.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                page.findChild<QPushButton *>(QStringLiteral("loadDataButton"))->click();
                return false;
            }
            return controller->isLoaded() && !controller->isLoading();
        }));
        if (controller->loadedStudents().size() != g_students) {
            std::fprintf(stderr, "bench_scholarships: the page loaded %lld students\n",
                         qlonglong(controller->loadedStudents().size()));
            return 1;
        }
        // Rows per page "All" and a scroll to the last row, until it is drawn.
        auto *table = page.findChild<QTableView *>(QStringLiteral("scholarshipTable"));
        auto *rows = page.findChild<QComboBox *>(QStringLiteral("rowsPerPage"));
        memory.push_back(peakAboveMiB([&] {
            alls.push_back(allRowsStall(table, rows, [](int shown) { return shown == g_students; }, 2));
        }));
    }
    for (auto *figures : {&loads, &alls, &memory})
        std::sort(figures->begin(), figures->end());
    printSolo(QStringLiteral("scholarship page, LOAD DATA until its rows show, longest stall"), g_students, loads.back(),
              "<= 100 ms");
    printSolo(QStringLiteral("  rows per page \"All\" to the last row, longest stall"), g_students, alls.back(),
              "<= 100 ms");
    std::printf("%-58s %8d %11.1f  MiB peak above the page (goal <= 100)\n", "  its memory under \"All\"", g_students,
                memory.back());
    return 0;
}

} // namespace

// Arguments "save <students>" or "page <students>" run one part at one size.
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own look: every widget a page makes is styled by it.
    AppTheme::apply(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    if (argc < 2)
        printHeader("the scholarship page's save and the reload it starts through ScholarshipController, beside the "
                    "same UPDATEs, INSERTs and SELECT in C on the same file; then the page's LOAD DATA and its "
                    "longest UI-thread stall; each size in a process of its own");
    if (runPartsApart(argc, {QStringLiteral("save")}, {2'000, 20'000})) {
        runPartsApart(argc, {QStringLiteral("page")}, {5'000});
        return 0;
    }
    if (argc > 2)
        g_students = QString::fromLocal8Bit(argv[2]).toInt();
    QTemporaryDir dir;
    const QString path = freshBenchDatabase(dir, seed);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    if (QString::fromLocal8Bit(argv[1]) == QLatin1String("page"))
        return pageStalls(db);

    ScholarshipController controller(db);
    controller.initMetadata();
    // A failure ends every wait: the bench then stops on what it lacks rather than hanging.
    bool failed = false;
    QObject::connect(&controller, &ScholarshipController::failed, [&](const QString &message) {
        failed = true;
        std::fprintf(stderr, "bench_scholarships: %s\n", qPrintable(message));
    });
    blockUntil(&controller, [&] { return failed || (!controller.isLoading() && !controller.categoryNames().isEmpty()); },
               &ScholarshipController::loadingChanged, &ScholarshipController::failed);
    controller.setFeeCategory(QStringLiteral("Admission Fee"));
    controller.load();
    blockUntil(&controller, [&] { return failed || (controller.isLoaded() && !controller.isLoading()); },
               &ScholarshipController::loadingChanged, &ScholarshipController::failed);
    if (failed)
        return 1;
    for (const StudentModel &s : controller.loadedStudents()) {
        ScholarshipController::Entry e = controller.entry(s.id);
        e.value = QStringLiteral("10");
        e.ticked = true;
        controller.setEntry(s.id, e);
    }

    // Save and the reload it starts, timed together, as the user waits for both.
    bool saved = false;
    QObject::connect(&controller, &ScholarshipController::saved, [&] { saved = true; });
    sqlite3 *raw = openRawDatabase(path);
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    int run = 0;
    const SideBySide r = alternate(5, [&] {
        saved = false;
        controller.save();
        blockUntil(&controller, [&] { return failed || (saved && !controller.isLoading()); },
                   &ScholarshipController::saved, &ScholarshipController::loadingChanged, &ScholarshipController::failed);
    }, [&] {
        ++run;
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *retire = nullptr;
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(raw,
                           "UPDATE scholarships SET is_active = 0, updated_at = ?, is_synced = 0 "
                           "WHERE student_id = ? AND name = ? AND is_active = 1 AND school_id = ?",
                           -1, &retire, nullptr);
        sqlite3_prepare_v2(raw,
                           "INSERT OR REPLACE INTO scholarships (id, school_id, student_id, name, discount_type, "
                           "discount_value, base_fee_at_time, effective_date, is_active, updated_at, is_synced, "
                           "is_deleted) VALUES (?, ?, ?, ?, 'Percentage', 10, 5000, '2026-12-01T00:00:00.000', 1, ?, 0, 0)",
                           -1, &insert, nullptr);
        for (int s = 0; s < g_students; ++s) {
            const QByteArray id = QStringLiteral("s%1").arg(s, 5, 10, QLatin1Char('0')).toUtf8();
            const QByteArray rowId = QStringLiteral("raw-%1-%2").arg(run).arg(s).toUtf8();
            sqlite3_bind_text(retire, 1, "2026-12-01T00:00:00.000000", -1, SQLITE_STATIC);
            sqlite3_bind_text(retire, 2, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(retire, 3, "Admission Fee", -1, SQLITE_STATIC);
            sqlite3_bind_text(retire, 4, school.constData(), -1, SQLITE_STATIC);
            sqlite3_step(retire);
            sqlite3_reset(retire);
            sqlite3_bind_text(insert, 1, rowId.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, school.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, "Admission Fee", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, "2026-12-01T00:00:00.000001", -1, SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(retire);
        sqlite3_finalize(insert);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        // The load after the save: the latest record of each student.
        sqlite3_stmt *latest = nullptr;
        sqlite3_prepare_v2(raw,
                           "SELECT s.* FROM scholarships s WHERE s.school_id = ?1 AND s.name = 'Admission Fee' "
                           "AND s.is_deleted = 0 AND s.rowid = (SELECT l.rowid FROM scholarships l "
                           "WHERE l.school_id = s.school_id AND l.name = s.name AND l.student_id = s.student_id "
                           "ORDER BY l.updated_at DESC, l.rowid DESC LIMIT 1)",
                           -1, &latest, nullptr);
        sqlite3_bind_text(latest, 1, school.constData(), -1, SQLITE_STATIC);
        while (sqlite3_step(latest) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(latest); ++c)
                sqlite3_column_text(latest, c);
        sqlite3_finalize(latest);
    });
    printRow(QStringLiteral("scholarship save + reload, every student"), g_students, r, "<= 2x");
    sqlite3_close(raw);
    return 0;
}

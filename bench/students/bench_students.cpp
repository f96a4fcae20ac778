// The student import and the student list through the program's own paths,
// each beside plain C on the SQLite API doing the same work over the same rows:
//  - the import helper on a CSV of 1k, 20k and 100k rows into an empty database;
//  - a 5,000-row CSV into a database already holding 1k, 20k and 100k students:
//    the import helper alone, then the list page's whole import (both
//    pre-import snapshots written, the import, the list brought up to date)
//    beside plain C writing the same snapshots and importing the same rows,
//    with the longest the UI thread went without running meanwhile;
//  - the list page opened on 1k, 20k and 100k students, and one keystroke in
//    its search box (from the setter to the positions shown, beside the
//    filtered SELECT); then the UI thread's own share of that keystroke (the
//    setter, and taking the result with the page's redraw) and a page turn
//    (UI-thread time; no raw side). The page is never shown: its side holds
//    the table's updates (texts, cell widgets, paging footer), not painting;
//    then a new page opened and shown, with the longest the UI thread went
//    without running its events until its first rows were painted.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include "common/BenchWait.h"
#include "common/BenchDatabase.h"
#include "common/BenchParts.h"
#include "common/BenchTable.h"
#include "common/PageStalls.h"
#include "common/PageMeasures.h"
#include "common/RawDatabase.h"
#include "core/backup/UnifiedBackupHelper.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/students/controllers/StudentListController.h"
#include "features/students/screens/StudentListScreen.h"
#include "features/students/utils/StudentImportHelper.h"

namespace {

QTemporaryDir *g_dir = nullptr;
constexpr int kImportRounds = 7;
constexpr int kListRounds = 7;

// With the admission fee that every imported student is billed.
void seedFee(SqlConnection &c)
{
    c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount) "
                          "VALUES ('adm', ?, 'Admission', 'One-Time', 5000)"),
           {RecordConventions::kSchoolKey});
}

// Stored students and their families (two children a family), numbered from `from`.
void seedStudents(SqlConnection &c, int count, int from)
{
    SqlTransaction tx(c);
    QString familyId;
    for (int i = from; i < from + count; ++i) {
        if (i % 2 == 0) {
            familyId = RecordConventions::newUuid();
            c.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, phone, email) VALUES (?, ?, ?, ?, ?)"),
                   {familyId, RecordConventions::kSchoolKey, QStringLiteral("Father%1").arg(i / 2),
                    QStringLiteral("97%1").arg(41000000 + i / 2), QStringLiteral("f%1@mail.np").arg(i)});
        }
        c.exec(QStringLiteral("INSERT INTO students (id, parent_id, school_id, first_name, last_name, grade, section, "
                              "roll_no, batch, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {RecordConventions::newUuid(), familyId, RecordConventions::kSchoolKey, QStringLiteral("Stored%1").arg(i),
                QStringLiteral("Family%1").arg(i / 2), QString::number(1 + i % 10), QString(QChar(u'A' + i % 3)),
                QString::number(i % 60), QString::number(2078 + i % 4),
                i % 20 ? QStringLiteral("active") : QStringLiteral("left"), RecordConventions::nowTimestamp()});
    }
    tx.commit();
}

struct CsvRow {
    QByteArray first, last, grade, section, roll, reg, address, father, mother, phone;
};

// Two students per family phone, as siblings are in a real school.
std::vector<CsvRow> csvRows(int count)
{
    std::vector<CsvRow> out;
    for (int i = 0; i < count; ++i) {
        out.push_back({"Student" + QByteArray::number(i), "Family" + QByteArray::number(i / 2),
                       QByteArray::number(1 + i % 10), QByteArray(1, char('A' + i % 3)), QByteArray::number(i % 60),
                       QByteArray::number(10001 + i), "Ward " + QByteArray::number(i % 30) + ", Pokhara",
                       "Father" + QByteArray::number(i / 2), "Mother" + QByteArray::number(i / 2),
                       "98" + QByteArray::number(41000000 + i / 2)});
    }
    return out;
}

QString writeCsv(const std::vector<CsvRow> &rows)
{
    static int n = 0;
    const QString path = g_dir->filePath(QStringLiteral("students-%1.csv").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("First Name*,Last Name,Grade*,Section,Roll No,Gender,Registration No,Batch,Permanent Address,"
            "Father Name*,Mother Name,Parent Phone*\r\n");
    for (const CsvRow &r : rows) {
        f.write(r.first + ',' + r.last + ',' + r.grade + ',' + r.section + ',' + r.roll + ",Male," + r.reg + ",2081,\""
                + r.address + "\"," + r.father + ',' + r.mother + ',' + r.phone + "\r\n");
    }
    return path;
}

sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite's defaults with foreign keys on: the program's larger page cache
    // is part of what its side costs, not something to hand plain C.
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    return db;
}

void text(sqlite3_stmt *s, int n, const QByteArray &v)
{
    sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// What the import does for each row, in C: the family by its phone (a new one
// when none has it), the student by name, class and roll (updated when found,
// else added), and the new student's admission bill.
void rawImport(const QString &path, const std::vector<CsvRow> &rows)
{
    sqlite3 *db = openRaw(path);
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    const auto prepare = [db](const char *sql) {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    };
    sqlite3_stmt *findFamily = prepare("SELECT id FROM parents WHERE trim(phone) = ? AND is_deleted = 0 AND school_id = ? "
                                       "ORDER BY father_name, rowid LIMIT 1");
    sqlite3_stmt *addFamily = prepare("INSERT INTO parents (id, school_id, father_name, mother_name, phone, address, "
                                      "updated_at, import_batch_id, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, 'IMP_1', 0, 0)");
    sqlite3_stmt *findStudent = prepare("SELECT id FROM students WHERE grade = ? AND ifnull(section, '') = ? "
                                        "AND ifnull(roll_no, '') = ifnull(?, '') AND lower(first_name) = lower(?) "
                                        "AND lower(ifnull(last_name, '')) = lower(ifnull(?, '')) AND is_deleted = 0 "
                                        "AND school_id = ? AND (import_batch_id IS NULL OR import_batch_id != ?) "
                                        "ORDER BY rowid LIMIT 1");
    sqlite3_stmt *addStudent = prepare("INSERT INTO students (id, parent_id, school_id, first_name, last_name, gender, grade, "
                                       "section, roll_no, reg_no, batch, permanent_address, nationality, status, updated_at, "
                                       "admission_date, import_batch_id) VALUES (?, ?, ?, ?, ?, 'Male', ?, ?, ?, ?, '2081', ?, "
                                       "'Nepali', 'active', ?, ?, 'IMP_1')");
    sqlite3_stmt *category = prepare("SELECT id, name, amount FROM fee_categories WHERE school_id = ? AND is_deleted = 0 "
                                     "AND name LIKE '%Admission%' ORDER BY rowid LIMIT 1");
    sqlite3_stmt *scholarship = prepare("SELECT discount_type, discount_value FROM scholarships WHERE student_id = ? "
                                        "AND name = ? AND is_active = 1 AND is_deleted = 0 ORDER BY rowid LIMIT 1");
    sqlite3_stmt *bill = prepare("INSERT OR IGNORE INTO fee_invoices (id, school_id, student_id, category_id, fee_name, "
                                 "billing_month, amount_due, remaining_balance, scholarship_amount, status, updated_at) "
                                 "VALUES (?, ?, ?, ?, ?, '2026-12', ?, ?, 0, 'Unpaid', ?)");
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    for (const CsvRow &r : rows) {
        const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
        text(findFamily, 1, r.phone);
        text(findFamily, 2, school);
        QByteArray familyId;
        if (sqlite3_step(findFamily) == SQLITE_ROW)
            familyId = reinterpret_cast<const char *>(sqlite3_column_text(findFamily, 0));
        sqlite3_reset(findFamily);
        if (familyId.isEmpty()) {
            familyId = RecordConventions::newUuid().toUtf8();
            text(addFamily, 1, familyId);
            text(addFamily, 2, school);
            text(addFamily, 3, r.father);
            text(addFamily, 4, r.mother);
            text(addFamily, 5, r.phone);
            text(addFamily, 6, r.address);
            text(addFamily, 7, now);
            sqlite3_step(addFamily);
            sqlite3_reset(addFamily);
        }
        text(findStudent, 1, r.grade);
        text(findStudent, 2, r.section);
        text(findStudent, 3, r.roll);
        text(findStudent, 4, r.first);
        text(findStudent, 5, r.last);
        text(findStudent, 6, school);
        text(findStudent, 7, "IMP_1");
        const bool known = sqlite3_step(findStudent) == SQLITE_ROW;
        sqlite3_reset(findStudent);
        if (known)
            continue;
        const QByteArray id = RecordConventions::newUuid().toUtf8();
        text(addStudent, 1, id);
        text(addStudent, 2, familyId);
        text(addStudent, 3, school);
        text(addStudent, 4, r.first);
        text(addStudent, 5, r.last);
        text(addStudent, 6, r.grade);
        text(addStudent, 7, r.section);
        text(addStudent, 8, r.roll);
        text(addStudent, 9, r.reg);
        text(addStudent, 10, r.address);
        text(addStudent, 11, now);
        text(addStudent, 12, now);
        sqlite3_step(addStudent);
        sqlite3_reset(addStudent);
        text(category, 1, school);
        QByteArray categoryId, name;
        double amount = 0;
        if (sqlite3_step(category) == SQLITE_ROW) {
            categoryId = reinterpret_cast<const char *>(sqlite3_column_text(category, 0));
            name = reinterpret_cast<const char *>(sqlite3_column_text(category, 1));
            amount = sqlite3_column_double(category, 2);
        }
        sqlite3_reset(category);
        text(scholarship, 1, id);
        text(scholarship, 2, name);
        sqlite3_step(scholarship);
        sqlite3_reset(scholarship);
        text(bill, 1, "INV-" + id + '-' + categoryId);
        text(bill, 2, school);
        text(bill, 3, id);
        text(bill, 4, categoryId);
        text(bill, 5, name);
        sqlite3_bind_double(bill, 6, amount);
        sqlite3_bind_double(bill, 7, amount);
        text(bill, 8, now);
        sqlite3_step(bill);
        sqlite3_reset(bill);
    }
    for (sqlite3_stmt *s : {findFamily, addFamily, findStudent, addStudent, category, scholarship, bill})
        sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db);
}

void waitFor(const QFuture<void> &future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One import row of the table: the file into a database holding `stored` students.
void importRow(int fileRows, int stored, const QString &label, const char *goal)
{
    const std::vector<CsvRow> rows = csvRows(fileRows);
    const QString csv = writeCsv(rows);
    QString path;
    const auto fresh = [&] {
        path = freshBenchDatabase(*g_dir, [stored](SqlConnection &c) {
            seedFee(c);
            if (stored > 0)
                seedStudents(c, stored, 0);
        });
        DatabaseHelper(path).open().waitForFinished(); // indexes; not timed
    };
    // The program opens its database once at start-up and the C side has its
    // rows in memory: the opening and the reading of the file are not timed
    // (the reading is shown on its own line).
    double parseMs = 0;
    std::unique_ptr<DatabaseHelper> db;
    QList<CsvRecord> records;
    const SideBySide r = alternate(kImportRounds, [&] {
        const auto result = StudentImportHelper::processImport(*db, records).result();
        if (result.added != fileRows)
            std::printf("  (added %d of %d)\n", result.added, fileRows);
    }, [&] { rawImport(path, rows); }, [&] {
        db.reset();
        fresh();
        db = std::make_unique<DatabaseHelper>(path);
        db->setFirstOpenJobsEnabled(false);
        db->open().waitForFinished();
        QElapsedTimer parse;
        parse.start();
        records = StudentImportHelper::parseUnifiedCsv(csv);
        parseMs = double(parse.nsecsElapsed()) / 1e6;
    }, [&] {
        db.reset();
        fresh();
    });
    db.reset();
    printRow(label, stored > 0 ? stored : fileRows, r, goal);
    printSolo(QStringLiteral("  of which reading the CSV file"), fileRows, parseMs, "");
}

// A cell of the registry's CSV text: quoted only when it holds a comma, a
// quote or a line break.
void rawCell(QByteArray &out, bool first, const unsigned char *text, int bytes, const char *missing)
{
    if (!first)
        out.append(',');
    if (!text) {
        out.append(missing);
        return;
    }
    const char *data = reinterpret_cast<const char *>(text);
    if (!std::memchr(data, ',', size_t(bytes)) && !std::memchr(data, '"', size_t(bytes)) && !std::memchr(data, '\r', size_t(bytes))
        && !std::memchr(data, '\n', size_t(bytes))) {
        out.append(data, bytes);
        return;
    }
    out.append('"');
    for (int i = 0; i < bytes; ++i) {
        if (data[i] == '"')
            out.append('"');
        out.append(data[i]);
    }
    out.append('"');
}

// One snapshot file in C: a header, one row per step of `sql` (each column
// with what a NULL shows), Base64 of the bytes, written to a new file.
void rawSnapshotFile(sqlite3 *db, const char *sql, const char *header, const std::vector<const char *> &missing,
                     const QString &file)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    QByteArray csv(header);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    sqlite3_bind_text(s, 1, school.constData(), int(school.size()), SQLITE_STATIC);
    while (sqlite3_step(s) == SQLITE_ROW) {
        csv.append("\r\n", 2);
        for (int c = 0; c < int(missing.size()); ++c)
            rawCell(csv, c == 0, sqlite3_column_text(s, c), sqlite3_column_bytes(s, c), missing[size_t(c)]);
    }
    sqlite3_finalize(s);
    const QByteArray encoded = csv.toBase64();
    FILE *out = std::fopen(file.toLocal8Bit().constData(), "wb");
    std::fwrite(encoded.constData(), 1, size_t(encoded.size()), out);
    std::fclose(out);
}

// The two snapshots the list page writes before an import, in C: the live
// students with their families' name and phone, and every live family.
void rawSnapshots(const QString &path, const QString &folder)
{
    sqlite3 *db = openRaw(path);
    QDir().mkpath(folder);
    rawSnapshotFile(db,
                    "SELECT s.id, s.first_name, s.last_name, s.gender, s.grade, s.section, s.roll_no, s.dob_bs, "
                    "s.bus_stop, s.reg_no, s.symbol_no, s.batch, s.house, s.permanent_address, s.temporary_address, "
                    "s.height, s.weight, s.blood_group, s.religion, s.ethnicity, s.nationality, p.guardian_name, "
                    "p.phone FROM students s LEFT JOIN parents p ON p.id = s.parent_id AND p.is_deleted = 0 "
                    "WHERE +s.is_deleted = 0 AND +s.school_id = ? ORDER BY s.rowid",
                    "ID,First Name,Last Name,Gender,Grade,Section,Roll No,DOB (BS),Bus Stop,Reg No,Symbol No,Batch,"
                    "House,Perm. Address,Temp. Address,Height,Weight,Blood Group,Religion,Ethnicity,Nationality,"
                    "Guardian Name,Guardian Phone",
                    {"", "Unknown", "", "Other", "-", "-", "-", "", "-", "-", "-", "-", "-", "-", "-", "-", "-", "-",
                     "-", "-", "-", "N/A", ""},
                    folder + QStringLiteral("/students.bak"));
    rawSnapshotFile(db,
                    "SELECT id, father_name, mother_name, guardian_name, phone, email, address, updated_at "
                    "FROM parents WHERE is_deleted = 0 AND school_id = ? ORDER BY father_name",
                    "ID,Father's Name,Mother's Name,Guardian Name,Phone Number,Email,Address,Updated At",
                    {"", "-", "-", "-", "", "-", "-", "-"}, folder + QStringLiteral("/parents.bak"));
    sqlite3_close_v2(db);
}

// The list page's whole import of a 5,000-row file over `stored` students
// (snapshots, import, the list brought up to date), beside plain C writing the
// same two snapshots and importing the same rows; and the longest the UI
// thread went without running its events meanwhile.
void pageImportRow(int stored)
{
    const std::vector<CsvRow> rows = csvRows(5'000);
    const QString csv = writeCsv(rows);
    const QString seeded = freshBenchDatabase(*g_dir, [stored](SqlConnection &c) {
        seedFee(c);
        seedStudents(c, stored, 0);
    });
    DatabaseHelper(seeded).open().waitForFinished(); // indexes; not timed
    const QList<CsvRecord> records = StudentImportHelper::parseUnifiedCsv(csv);
    const QString media = g_dir->filePath(QStringLiteral("media"));

    QString path;
    std::unique_ptr<DatabaseHelper> db;
    std::unique_ptr<StudentListController> controller;
    std::vector<double> stalls;
    const SideBySide r = alternate(
        kImportRounds,
        [&] {
            qint64 longest = 0;
            QElapsedTimer sinceTick;
            QTimer ticker;
            ticker.setInterval(2);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                longest = std::max(longest, sinceTick.nsecsElapsed());
                sinceTick.restart();
            });
            sinceTick.start();
            ticker.start();
            auto done = controller->processBulkImport(records);
            while (!done.isFinished())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            longest = std::max(longest, sinceTick.nsecsElapsed());
            ticker.stop();
            stalls.push_back(double(longest) / 1e6);
            if (controller->allStudents().size() != stored + 5'000)
                std::printf("  (list holds %lld of %d)\n", qlonglong(controller->allStudents().size()), stored + 5'000);
        },
        [&] {
            rawSnapshots(path, media + QStringLiteral("/raw"));
            rawImport(path, rows);
        },
        [&] {
            controller.reset();
            db.reset();
            path = copyBenchDatabase(*g_dir, seeded);
            db = std::make_unique<DatabaseHelper>(path);
            db->setFirstOpenJobsEnabled(false);
            controller = std::make_unique<StudentListController>(*db);
            controller->setSnapshotWriter([media](const QString &module, const QByteArray &csvUtf8) {
                UnifiedBackupHelper::createAutomaticBackup(module, csvUtf8, media);
            });
            waitFor(controller->loadData());
            QThreadPool::globalInstance()->waitForDone();
            db->run([](SqlConnection &) {}).waitForFinished();
        },
        [&] {
            controller.reset();
            db.reset();
            path = copyBenchDatabase(*g_dir, seeded);
        });
    controller.reset();
    db.reset();
    printRow(QStringLiteral("list page import, 5,000 rows (snapshots, import, list)"), stored, r, "<= 3x");
    std::sort(stalls.begin(), stalls.end());
    printSolo(QStringLiteral("  its longest UI-thread stall (worst round)"), stored, stalls.back(), "<= 50 ms");
}

// The list page opened on `count` students, a keystroke in its search box and
// a page turn; the raw side runs the same SELECT (with the same filter for
// the keystroke) and keeps every cell.
void listRows(int count)
{
    const QString path = freshBenchDatabase(*g_dir, [count](SqlConnection &c) { seedStudents(c, count, 0); });
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    StudentListScreen screen(db, {}, {}, std::nullopt, std::nullopt, std::nullopt, {}, {});
    screen.resize(1280, 800);
    StudentListController *controller = screen.controller();
    waitFor(controller->loadData());

    sqlite3 *raw = openRaw(path);
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    const auto select = [&](const char *sql, const QByteArray &pattern) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, school.constData(), int(school.size()), SQLITE_STATIC);
        if (!pattern.isEmpty())
            sqlite3_bind_text(stmt, 2, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        std::vector<RawStudent> rows = readRawStudents(stmt);
        sqlite3_finalize(stmt);
        return rows;
    };
    const char *all = kRawAllStudentsSql;
    const char *filtered = "SELECT s.*, p.father_name, p.mother_name, p.guardian_name, p.email AS parent_email, "
                           "p.phone AS guardian_phone FROM students s LEFT JOIN parents p ON p.id = s.parent_id AND "
                           "p.is_deleted = 0 WHERE s.is_deleted = 0 AND s.school_id = ? AND (s.first_name LIKE ?2 "
                           "OR s.last_name LIKE ?2 OR s.roll_no LIKE ?2) ORDER BY s.rowid";
    // The program lets go of the list it replaces on the database worker,
    // outside the open; the C side keeps its rows past its round likewise,
    // and both rounds start once the previous rows are gone, so neither
    // side's freeing runs during (and slows) the other's round.
    std::vector<RawStudent> rawKept;
    const auto settle = [&] {
        rawKept = {};
        QThreadPool::globalInstance()->waitForDone();
        db.run([](SqlConnection &) {}).waitForFinished();
    };
    const SideBySide open = alternateSameSetup(
        kListRounds, [&] { waitFor(controller->loadData()); }, [&] { rawKept = select(all, {}); }, settle);
    settle();
    // The same work each side: "stored12" typed into an empty box, the whole
    // school tested against it (on a pool thread) and the result shown,
    // beside the SELECT with that filter.
    const QString typed = QStringLiteral("stored12");
    const auto clearSearch = [&] { waitFor(controller->setSearchQuery(QString())); };
    const SideBySide keystroke = alternate(
        kListRounds, [&] { waitFor(controller->setSearchQuery(typed)); }, [&] { select(filtered, "%stored12%"); },
        clearSearch);
    // What of that keystroke runs on the UI thread: the setter, then (once the
    // pool thread is done) taking the positions, with the page's redraw.
    std::vector<double> setterMs, applyMs;
    for (int i = 0; i < kListRounds; ++i) {
        clearSearch();
        QFuture<void> shown;
        setterMs.push_back(timeMs([&] { shown = controller->setSearchQuery(typed); }));
        QThreadPool::globalInstance()->waitForDone();
        applyMs.push_back(timeMs([&] { waitFor(shown); }));
    }
    waitFor(controller->resetFilters());
    auto *next = screen.findChild<QToolButton *>(QStringLiteral("nextPageButton"));
    const double pageTurn = bestMs(5, [&] { next->click(); });
    sqlite3_close_v2(raw);
    // The page as the registry opens it: built, shown and its rows read; worst round.
    std::vector<double> stalls;
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<StudentListScreen> shown;
        stalls.push_back(longestUiStall([&] {
            if (!shown) {
                shown = std::make_unique<StudentListScreen>(
                    db, std::function<void()>{}, std::function<void(const StudentModel &)>{}, std::nullopt,
                    std::nullopt, std::nullopt, StudentListScreen::UserLoader{}, StudentListScreen::PhotoLoader{});
                shown->resize(1280, 800);
                shown->show();
            }
            return !shown->controller()->isLoading();
        }));
        shown.reset();
        settle();
    }
    std::sort(stalls.begin(), stalls.end());
    // The export bar's XLSX and PDF of every student, from the page opened.
    double xlsxStall = 0, pdfStall = 0;
    {
        StudentListScreen exporting(db, std::function<void()>{}, std::function<void(const StudentModel &)>{},
                                    std::nullopt, std::nullopt, std::nullopt, StudentListScreen::UserLoader{},
                                    StudentListScreen::PhotoLoader{});
        exporting.resize(1280, 800);
        exporting.show();
        blockUntil(exporting.controller(), [&exporting] { return !exporting.controller()->isLoading(); },
                   &StudentListController::changed);
        auto *bar = exporting.findChild<DataExportComponent *>();
        bar->setShowAll(true);
        xlsxStall = exportStall(bar, "exportExcelButton", g_dir->filePath(QStringLiteral("students.xlsx")));
        pdfStall = exportStall(bar, "exportPdfButton", g_dir->filePath(QStringLiteral("students.pdf")));
    }
    printRow(QStringLiteral("student list: open (load, filter boxes, first page)"), count, open, "<= 2x");
    printRow(QStringLiteral("student list: first keystroke in the search box"), count, keystroke, "<= 3x");
    printSolo(QStringLiteral("  of which on the UI thread: the setter"), count, medianOf(setterMs), "flat in N");
    printSolo(QStringLiteral("  of which on the UI thread: result taken, page redrawn"), count, medianOf(applyMs),
              "<= 16 ms, flat in N");
    printSolo(QStringLiteral("student list: a page turn (UI thread)"), count, pageTurn, "<= 16 ms");
    printSolo(QStringLiteral("student list opened and shown, longest stall"), count, stalls.back(),
              "<= 100 ms");
    printSolo(QStringLiteral("  export bar XLSX of every student, longest stall"), count, xlsxStall, "<= 100 ms");
    printSolo(QStringLiteral("  export bar PDF of every student, longest stall"), count, pdfStall, "<= 100 ms");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    QTemporaryDir dir;
    g_dir = &dir;
    // An argument picks one part: "import", "over" or "list"; a second, one size.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QList<int> sizes = argc > 2 ? QList<int>{QString::fromLocal8Bit(argv[2]).toInt()}
                                      : QList<int>{1'000, 20'000, 100'000};
    const auto wanted = [&only](const char *part) { return only.isEmpty() || only == QLatin1String(part); };
    printHeader("the student import (helper and list page) and the student list through the program, beside the same "
                "lookups, INSERTs and SELECTs in C, prepared once; each part and size in a process of its own");
    if (runPartsApart(argc, {QStringLiteral("import"), QStringLiteral("over"), QStringLiteral("list")}, sizes))
        return 0;
    for (int rows : sizes) {
        if (wanted("import"))
            importRow(rows, 0, QStringLiteral("CSV import, empty database (import helper)"), "<= 2x");
    }
    for (int stored : sizes) {
        if (wanted("over")) {
            importRow(5'000, stored, QStringLiteral("5,000-row CSV import over N stored students"), "<= 3x");
            pageImportRow(stored);
        }
    }
    for (int rows : sizes) {
        if (wanted("list"))
            listRows(rows);
    }
    return 0;
}

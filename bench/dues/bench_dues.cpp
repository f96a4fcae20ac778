// The due report's reads on a school of 5,000 students and 60,000 bills
// (every third one open), beside the same SQL on the SQLite C API; the due
// notice PDF of every debtor, read and drawn as it goes, and the export bar's
// table PDF of 10,000 and 100,000 rows, each with its peak memory. Then its
// list on three months and on ten years of monthly bills (15,000 and 600,000; the same bills of the last
// three months open, every third one), where only what is owed should be read.
// Last, the page itself on the first school: the longest the UI thread goes
// without running its events while it opens, while its table tab shows, and
// while its export bar writes every debtor to XLSX and to PDF.

#include <algorithm>
#include <cstdio>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include "common/BenchDatabase.h"
#include "common/BenchMemory.h"
#include "common/BenchTable.h"
#include "common/PageStalls.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/export/TableExportWriter.h"
#include "core/database/SqlConnection.h"
#include "features/finance/controllers/DueReportController.h"
#include "features/finance/data/DueRepository.h"
#include "features/finance/screens/DueReportScreen.h"
#include "features/finance/utils/DueExportHelper.h"

namespace {

// 5,000 students are shared by the seeds below. Bill i belongs to student i % 5,000, so one pass
// of 5,000 bills covers each student once and stands for one month.
constexpr int kStudents = 5000;
// 60,000 / 5,000 makes 12 bills a student, one for each month of the year. A count that is not a
// multiple of kStudents would leave the last month billed to only part of the school.
constexpr int kInvoices = 60000;
constexpr int kNoticeStudents = 1000;

// ?1 stands in the text twice, so one bind filters both students and bills by school. The inner
// join drops students with no open bill, and grouping by s.id gives one row for each student who
// owes.
const char *kOutstandingSql =
    "SELECT s.id AS student_id, s.first_name, s.last_name, s.roll_no, s.grade AS current_grade, "
    "s.section AS current_section, s.status, SUM(i.remaining_balance) AS total_outstanding, "
    "COUNT(i.id) AS pending_invoices_count "
    "FROM students s JOIN fee_invoices i ON i.student_id = s.id "
    "WHERE s.school_id = ?1 AND s.is_deleted = 0 AND i.school_id = ?1 AND i.is_deleted = 0 "
    "AND i.remaining_balance > 0 GROUP BY s.id ORDER BY total_outstanding DESC";
// The placeholders here are plain, so they take their numbers from their order: 1 is the student,
// 2 the school.
const char *kBreakdownSql = "SELECT * FROM fee_invoices WHERE student_id = ? AND school_id = ? AND is_deleted = 0 "
                            "AND remaining_balance > 0 ORDER BY billing_month ASC";

// The fee category and the school's students, inside the caller's transaction.
void seedStudents(SqlConnection &c)
{
    // The bills of both seeds name 'cat' as their category, so this row goes in before any of
    // them.
    c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount) "
                          "VALUES ('cat', ?, 'Tuition', 'Monthly', 1500)"),
           {RecordConventions::kSchoolKey});
    SqlStatement student = c.prepare(QStringLiteral(
        "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status) "
        "VALUES (?, ?, ?, 'Thapa', ?, 'A', ?, 'active')"));
    // Grades run from 1 to 10 and roll numbers from 0 to 39, both from the index: student 47 is
    // s47 in grade 8 with roll number 7. The ids s0 to s4999 are what the bills point to.
    for (int s = 0; s < kStudents; ++s) {
        student.bindAll({QStringLiteral("s%1").arg(s), RecordConventions::kSchoolKey,
                         QStringLiteral("Student %1").arg(s), QString::number(1 + s % 10), QString::number(s % 40)});
        student.exec();
        student.reset();
    }
}

// Every student ends up owing. Bill i is open when i % 3 is 0, and 5,000 leaves 2 when divided by
// 3, so the open months differ from student to student, but each has 4 open among 12, or 6,000
// owed.
void seed(SqlConnection &c)
{
    // One transaction spans the students and all the bills. Without it each of the 65,000 inserts
    // would be a commit of its own.
    SqlTransaction transaction(c);
    seedStudents(c);
    SqlStatement invoice = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, student_grade, category_id, fee_name, billing_month, "
        "amount_due, remaining_balance, status) VALUES (?, ?, ?, '5', 'cat', 'Tuition', ?, 1500, ?, 'Unpaid')"));
    for (int i = 0; i < kInvoices; ++i) {
        // Bill 12,345 goes to student s2345. 12,345 / 5,000 is 2, so its month is 2024-03, and as
        // 12,345 divides by 3 it stays open with 1,500 left to pay. The month is padded to two
        // digits so that text order is also date order.
        invoice.bindAll({QStringLiteral("i%1").arg(i), RecordConventions::kSchoolKey,
                         QStringLiteral("s%1").arg(i % kStudents),
                         QStringLiteral("2024-%1").arg(1 + (i / kStudents) % 12, 2, 10, QLatin1Char('0')),
                         i % 3 == 0 ? 1500.0 : 0.0});
        invoice.exec();
        invoice.reset();
    }
    transaction.commit();
}

// Steps a statement to its end, touching every column as a caller would.
int drain(sqlite3_stmt *s)
{
    int rows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(s);
        for (int c = 0; c < columns; ++c) {
            // Text is fetched as text and any other type as a number, where a NULL reads as 0.0.
            // The values are dropped; fetching them is the work being timed.
            if (sqlite3_column_type(s, c) == SQLITE_TEXT)
                sqlite3_column_text(s, c);
            else
                sqlite3_column_double(s, c);
        }
        ++rows;
    }
    return rows;
}

// Monthly bills back from the newest month, all settled but every third of
// the last three months.
void seedHistory(SqlConnection &c, int bills)
{
    SqlTransaction transaction(c);
    seedStudents(c);
    SqlStatement invoice = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, student_grade, category_id, fee_name, billing_month, "
        "amount_due, remaining_balance, status) VALUES (?, ?, ?, '5', 'cat', 'Tuition', ?, 1500, ?, ?)"));
    for (int i = 0; i < bills; ++i) {
        const int monthsBack = i / kStudents;
        // Only bills 0 to 14,999 can be open. The three newest bills of student s are s, s + 5,000
        // and s + 10,000, which leave three different remainders by 3, so exactly one is open. Any
        // history of three months or more therefore has the same 5,000 debtors and the same 5,000
        // open bills.
        const bool open = monthsBack < 3 && i % 3 == 0;
        // The newest month is 2081-12 and the count goes back from there. Bill 65,000 is 13 months
        // back: 2081 - 13 / 12 is 2080 and 12 - 13 % 12 is 11, so it falls in 2080-11.
        invoice.bindAll({QStringLiteral("i%1").arg(i), RecordConventions::kSchoolKey, QStringLiteral("s%1").arg(i % kStudents),
                         QStringLiteral("%1-%2").arg(2081 - monthsBack / 12).arg(12 - monthsBack % 12, 2, 10, QLatin1Char('0')),
                         open ? 1500.0 : 0.0, open ? QStringLiteral("Unpaid") : QStringLiteral("Paid")});
        invoice.exec();
        invoice.reset();
    }
    transaction.commit();
}

// Builds a school with the given number of bills, times its debtor list on both sides, then drops
// an index and times the C side again. `bills` should be a multiple of kStudents so that each
// month is whole.
void historyRow(const QTemporaryDir &dir, int bills, const char *history)
{
    const QString path = freshBenchDatabase(dir, [bills](SqlConnection &c) { seedHistory(c, bills); });
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished(); // the indexes; not timed
    // Opened after the helper has finished with the file, so the C statement is planned on the
    // same indexes as the program's.
    sqlite3 *raw = openRawDatabase(path);
    sqlite3_stmt *s = nullptr;
    // Prepared once, outside the timed part: each C run here is only bind, step and reset. In main
    // the C side of the list prepares its statement in each run.
    sqlite3_prepare_v2(raw, kOutstandingSql, -1, &s, nullptr);
    qsizetype rows = 0;
    int rawRows = 0;
    const SideBySide list = alternate(
        7,
        [&] {
            rows = db.run([](SqlConnection &c) {
                         return DueRepository(c, RecordConventions::kSchoolKey)
                             .getOutstandingDues(std::nullopt, {}, std::nullopt, std::nullopt)
                             .size();
                     }).result();
        },
        [&] {
            // SQLITE_STATIC makes SQLite keep the pointer and not copy the text, so `school` has
            // to outlive the runs. It does, being a local of the whole function.
            sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_STATIC);
            rawRows = drain(s);
            // SQLite refuses a bind on a statement that was stepped and not reset, so without this
            // the next run could not bind the school.
            sqlite3_reset(s);
        });
    // The ratio means something only if both sides found the same students, so a difference is
    // printed just above the row.
    if (rows != rawRows)
        std::printf("  (students who owe: %lld, raw %d)\n", static_cast<long long>(rows), rawRows);
    printRow(QStringLiteral("due report list, %1").arg(QLatin1String(history)), bills, list, "<= 2x");
    // The file as it was before the index of what is owed: every bill read.
    sqlite3_finalize(s);
    // The index goes from the file itself, not just from this connection, so this has to come
    // after the comparison with the program. Nothing reads through the helper from here on.
    sqlite3_exec(raw, "DROP INDEX idx_fee_invoices_owed", nullptr, nullptr, nullptr);
    // Prepared afresh so that the plan is made for a schema without the index.
    sqlite3_prepare_v2(raw, kOutstandingSql, -1, &s, nullptr);
    const double before = bestMs(7, [&] {
        sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_STATIC);
        drain(s);
        sqlite3_reset(s);
    });
    printSolo(QStringLiteral("  the same SELECT in C without that index (before)"), bills, before, "-");
    sqlite3_finalize(s);
    sqlite3_close(raw);
}

} // namespace

// The page's stalls, worst of three rounds each.
void pageStalls(const QTemporaryDir &dir, DatabaseHelper &db)
{
    // Each list gets one value a round. They are sorted after the last round, which puts the worst
    // at the back.
    std::vector<double> opened, openedMemory, table, all, allMemory, xlsx, pdf;
    for (int round = 0; round < 3; ++round) {
        DueReportScreen page(db);
        page.resize(1280, 800);
        bool shown = false;
        QObject::connect(page.controller(), &DueReportController::dataChanged, [&shown] { shown = true; });
        // The peak is taken around the stall measurement, so both figures describe the same
        // opening of the page.
        openedMemory.push_back(peakAboveMiB([&] {
            // The function handed over is both the start and the test for the end. `started` lives
            // in the closure, so show() runs on the first call only and later calls just ask
            // whether the page is done. Both conditions are needed: loading() alone could be false
            // because no read had begun.
            opened.push_back(longestUiStall([&, started = false]() mutable {
                if (!started) {
                    started = true;
                    page.show();
                }
                return shown && !page.controller()->loading();
            }));
        }));
        // The first call switches the tab and answers false, the second answers true. The wait
        // thus lasts at least one more turn, in which the events caused by the switch can run and
        // be measured.
        table.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                // The widgets are found by object name. findChild gives null for a name that is
                // not there and the result is used at once, so renaming a widget on the page means
                // changing it here too.
                page.findChild<QTabWidget *>(QStringLiteral("dueTabs"))->setCurrentIndex(1);
                return false;
            }
            return true;
        }));
        auto *view = page.findChild<QTableView *>(QStringLiteral("dueTable"));
        auto *perPage = page.findChild<QWidget *>(QStringLiteral("dueTableView"))->findChild<QComboBox *>(QStringLiteral("rowsPerPage"));
        // The row count before "All" is chosen. The test below holds once the model has grown past
        // it, so the school must have more debtors than one page shows.
        const int paged = view->model()->rowCount();
        allMemory.push_back(peakAboveMiB(
            [&] { all.push_back(allRowsStall(view, perPage, [paged](int rows) { return rows > paged; }, 2)); }));
        auto *bar = page.findChild<DataExportComponent *>(QStringLiteral("dueExportBar"));
        bar->setShowAll(true);
        xlsx.push_back(exportStall(bar, "exportExcelButton", dir.filePath(QStringLiteral("dues.xlsx"))));
        pdf.push_back(exportStall(bar, "exportPdfButton", dir.filePath(QStringLiteral("dues.pdf"))));
    }
    // Read after the measurements, and only to fill the count column of the printed rows.
    const qsizetype debtors = db.run([](SqlConnection &c) {
                                    return DueRepository(c, RecordConventions::kSchoolKey)
                                        .getOutstandingDues(std::nullopt, {}, std::nullopt, std::nullopt)
                                        .size();
                                }).result();
    for (auto *stalls : {&opened, &openedMemory, &table, &all, &allMemory, &xlsx, &pdf})
        std::sort(stalls->begin(), stalls->end());
    printSolo(QStringLiteral("Due report page opened, longest UI-thread stall"), int(debtors), opened.back(), "<= 100 ms");
    std::printf("%-58s %8d %11.1f  MiB peak above the file (goal <= 100)\n", "  its memory, every debtor read",
                int(debtors), openedMemory.back());
    printSolo(QStringLiteral("  its table tab shown, longest stall"), int(debtors), table.back(), "<= 100 ms");
    printSolo(QStringLiteral("  its rows per page \"All\" to the last row, longest stall"), int(debtors), all.back(),
              "<= 100 ms");
    std::printf("%-58s %8d %11.1f  MiB peak above the page (goal <= 100)\n", "  its memory under \"All\"", int(debtors),
                allMemory.back());
    printSolo(QStringLiteral("  every debtor to XLSX, longest stall"), int(debtors), xlsx.back(), "<= 100 ms");
    printSolo(QStringLiteral("  every debtor to PDF, longest stall"), int(debtors), pdf.back(), "<= 100 ms");
}

int main(int argc, char *argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    // With "offscreen" the pages need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = freshBenchDatabase(dir, seed);
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();

    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    // "page": the page's stalls alone.
    if (argc > 1 && qstrcmp(argv[1], "page") == 0) {
        pageStalls(dir, db);
        return 0;
    }
    sqlite3 *raw = openRawDatabase(path);

    printAbout("the due report's list and the due notice's per-student reads through DueRepository and "
               "DueReportController, beside the same SELECTs in C");
    QList<QVariantMap> rows;
    int rawRows = 0;
    // `rows` keeps the list of the latest run, and the notices below are made from it. The C side
    // prepares and finalizes inside the timed part, so its time includes compiling the SQL.
    const SideBySide list = alternate(5, [&] {
        rows = db.run([](SqlConnection &c) {
                     return DueRepository(c, RecordConventions::kSchoolKey)
                         .getOutstandingDues(std::nullopt, {}, std::nullopt, std::nullopt);
                 }).result();
    }, [&] {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(raw, kOutstandingSql, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, school.constData(), -1, SQLITE_STATIC);
        rawRows = drain(s);
        sqlite3_finalize(s);
    });
    std::printf("students who owe: %lld (raw %d)\n", static_cast<long long>(rows.size()), rawRows);
    printRatio("getOutstandingDues, 5,000 students / 60,000 bills", list);

    // The bulk notice reads each student's bills, a slice of students per job, as the table does.
    const QList<QVariantMap> noticeStudents = rows.mid(0, kNoticeStudents);
    DueReportController controller(db);
    const PdfRowFeed noticeRows = controller.noticeRecords(noticeStudents);
    qsizetype bills = 0;
    const SideBySide reads = alternate(5, [&] {
        // The feed is read again in each run, so the count starts over. With 4 open bills a
        // student, 1,000 notices hold 4,000; without this line the runs would add up.
        bills = 0;
        noticeRows([&](const QVariantMap &record) { bills += record.value(QStringLiteral("due_items")).toList().size(); });
    }, [&] {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(raw, kBreakdownSql, -1, &s, nullptr);
        for (const QVariantMap &student : noticeStudents) {
            const QByteArray key = student.value(QStringLiteral("student_id")).toString().toUtf8();
            // The key differs for each student and is copied by SQLite, while the school stays the
            // same for all of them and is bound by pointer.
            sqlite3_bind_text(s, 1, key.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, school.constData(), -1, SQLITE_STATIC);
            drain(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    });
    std::printf("open bills on 1,000 notices: %lld\n", static_cast<long long>(bills));
    printRatio("due notice reads, 1,000 breakdowns", reads);

    // Every debtor's notice, read and drawn as it goes into a file, as the page builds it.
    const QVariantMap header{{QStringLiteral("name"), QStringLiteral("Bench School")}};
    const PdfRowFeed everyNotice = controller.noticeRecords(rows);
    qint64 pdfBytes = 0;
    double pdfMs = 0;
    // One run gives both the time and the peak. The file size is read inside as well, because
    // QTemporaryFile removes its file when it goes out of scope.
    const double pdfPeak = peakAboveMiB([&] {
        pdfMs = bestMs(1, [&] {
            QTemporaryFile file;
            file.open();
            DueExportHelper::writeDueReport(file, {}, header, everyNotice, QStringLiteral("2081-08-29"));
            pdfBytes = file.size();
        });
    });
    // qMax keeps the time per voucher from being divided by zero when nobody owes.
    std::printf("due notice PDF, every debtor (%lld vouchers) read and drawn into a file: %.0f ms (%.2f ms a voucher, "
                "%lld KiB), peak %.1f MiB above the start (goal <= 100)\n",
                static_cast<long long>(rows.size()), pdfMs, pdfMs / qMax<qsizetype>(1, rows.size()),
                static_cast<long long>(pdfBytes / 1024), pdfPeak);

    // The export bar's table PDF of a long list, its rows made as the table
    // reads them (measured, then drawn), beside the same rows held in memory.
    for (const int n : {10000, 100000}) {
        const QStringList headers{QStringLiteral("Roll"), QStringLiteral("Name"), QStringLiteral("Class"),
                                  QStringLiteral("Due")};
        // Makes a row from its index alone, so both sides draw the same text. Row 704 is "704",
        // "Student 704 Thapa", "5-A" and "1504.00".
        auto rowAt = [](int i) {
            return QStringList{QString::number(i), QStringLiteral("Student %1 Thapa").arg(i),
                               QString::number(1 + i % 10) + QStringLiteral("-A"),
                               QStringLiteral("%1.00").arg(1500 + i % 700)};
        };
        // Starts from row 0 at each call, so the writer can go through the rows more than once
        // without a list being kept. It holds `n` and `rowAt` by reference and is valid only
        // within this turn of the loop.
        const PdfTableRows feed = [&](const PdfTableRowSink &sink) {
            for (int i = 0; i < n; ++i)
                sink(rowAt(i));
        };
        double streamedMs = 0, heldMs = 0;
        const double streamedPeak = peakAboveMiB([&] {
            streamedMs = bestMs(1, [&] {
                QTemporaryFile file;
                file.open();
                TableExportWriter::writeTablePdf(file, QStringLiteral("Dues"), headers, feed);
            });
        });
        // `held` and `bytes` both live to the end of the inner function, so this peak covers the
        // full list together with the finished PDF.
        const double heldPeak = peakAboveMiB([&] {
            heldMs = bestMs(1, [&] {
                QList<QStringList> held;
                for (int i = 0; i < n; ++i)
                    held << rowAt(i);
                const QByteArray bytes = TableExportWriter::tablePdf(QStringLiteral("Dues"), headers, held);
            });
        });
        std::printf("table PDF, %d rows: read as drawn into a file %.0f ms, peak %.1f MiB; held rows to bytes "
                    "%.0f ms, peak %.1f MiB (time ratio %.2f)\n",
                    n, streamedMs, streamedPeak, heldMs, heldPeak, heldMs > 0 ? streamedMs / heldMs : 0.0);
    }
    sqlite3_close(raw);

    std::printf("%-58s %8s %11s %11s %8s %15s  %s\n", "path", "bills", "program ms", "raw C ms", "ratio", "range",
                "goal");
    historyRow(dir, kStudents * 3, "three months");
    historyRow(dir, kStudents * 120, "ten years");
    pageStalls(dir, db);
    return 0;
}

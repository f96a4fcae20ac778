// The bill run for 5,000 students (8 billable categories, 2,000 on a paid
// stop: about 42,000 invoices) and then the month's invoice list as the
// billing page reads it, each beside the same SQL on the SQLite C API over a
// copy of the same database in the same run. Then the month's list again on
// a school with three months and with ten years of earlier bills (5,400 a
// month: 10,800 and 642,600 more), which one month must not read. Prints
// both times and the ratio.
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/utils/Clock.h"
#include "features/finance/controllers/FeeBillingController.h"
#include "features/finance/data/FeeRepository.h"

namespace {

constexpr int kStudents = 5'000;
constexpr int kOnStop = 2'000;
constexpr int kRuns = 5;
const QString kMonth = QStringLiteral("2024-07");

QTemporaryDir *g_dir = nullptr;

const QString &templateDatabase()
{
    static const QString path = freshBenchDatabase(*g_dir, [](SqlConnection &c) {
        const QString now = RecordConventions::nowTimestamp();
        c.exec(QStringLiteral("INSERT INTO transport_vehicles (id, school_id, vehicle_name) VALUES ('bus', ?, 'Bus 1')"),
               {RecordConventions::kSchoolKey});
        c.exec(QStringLiteral("INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name, monthly_fee) "
                              "VALUES ('stop', ?, 'bus', 'Chowk', 800)"),
               {RecordConventions::kSchoolKey});
        const QList<std::pair<const char *, const char *>> categories{
            {"Tuition", "Monthly"}, {"Computer", "Monthly"}, {"Sports", "Monthly"}, {"Hostel", "Monthly"},
            {"Library", nullptr},   {"Annual", "Yearly"},    {"Deposit", "One-Time"}, {"Exam Fees", "Event-Based"}};
        for (const auto &[name, frequency] : categories) {
            c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, "
                                  "updated_at) VALUES (?, ?, ?, ?, 1500, 'All', ?)"),
                   {QString::fromLatin1(name).toLower().remove(u' '), RecordConventions::kSchoolKey,
                    QString::fromLatin1(name), frequency ? QVariant(QString::fromLatin1(frequency)) : QVariant(), now});
        }
        SqlTransaction tx(c);
        SqlStatement student = c.prepare(QStringLiteral(
            "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, bus_stop, status, "
            "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'active', ?)"));
        for (int i = 0; i < kStudents; ++i) {
            student.bindAll({QStringLiteral("st%1").arg(i, 5, 10, QLatin1Char('0')), RecordConventions::kSchoolKey,
                             QStringLiteral("Student%1").arg(i), QStringLiteral("Family%1").arg(i / 2),
                             QString::number(1 + i % 10), QString(QChar(u'A' + i % 3)), QString::number(i / 30 + 1),
                             i < kOnStop ? QVariant(QStringLiteral("stop")) : QVariant(), now});
            student.exec();
            student.reset();
        }
        tx.commit();
    });
    return path;
}

QString freshCopy()
{
    static int n = 0;
    const QString path = g_dir->filePath(QStringLiteral("run-%1.db").arg(++n));
    QFile::copy(templateDatabase(), path);
    return path;
}

// Best of kRuns, in milliseconds; `prepare` is not timed.
int count(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    sqlite3_step(s);
    const int n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return n;
}

void bindText(sqlite3_stmt *s, int n, const QByteArray &v)
{
    sqlite3_bind_text(s, n, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// The bill run's statements straight on the C API: categories, students, the
// One-Time and Yearly look-ups, one insert per bill and the stop per student.
void rawBillRun(sqlite3 *db)
{
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    const QByteArray month = kMonth.toUtf8();
    const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    struct Cat {
        QByteArray id, name, frequency, grade;
        double amount;
    };
    QList<Cat> cats;
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, name, frequency, amount, applied_to_grade FROM fee_categories "
                           "WHERE school_id = ? AND is_deleted = 0 ORDER BY rowid", -1, &s, nullptr);
    bindText(s, 1, school);
    while (sqlite3_step(s) == SQLITE_ROW) {
        Cat c{QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))),
              QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 1))),
              sqlite3_column_type(s, 2) == SQLITE_NULL ? QByteArray("Monthly") : QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 2))),
              QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 4))), sqlite3_column_double(s, 3)};
        cats.append(c);
    }
    sqlite3_finalize(s);
    QHash<QByteArray, QSet<QByteArray>> billed;
    sqlite3_prepare_v2(db, "SELECT student_id FROM fee_invoices WHERE school_id = ? AND category_id = ?", -1, &s, nullptr);
    for (const Cat &c : cats) {
        if (c.frequency != "One-Time" && c.frequency != "Yearly")
            continue;
        sqlite3_reset(s);
        bindText(s, 1, school);
        bindText(s, 2, c.id);
        while (sqlite3_step(s) == SQLITE_ROW)
            billed[c.id].insert(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
    }
    sqlite3_finalize(s);
    sqlite3_stmt *students = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, first_name, last_name, grade, section, bus_stop FROM students "
                           "WHERE school_id = ? AND is_deleted = 0 AND status IN ('active', 'hold')", -1, &students, nullptr);
    bindText(students, 1, school);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO fee_invoices (id, school_id, student_id, student_grade, "
                           "student_section, category_id, fee_name, billing_month, amount_due, remaining_balance, "
                           "scholarship_amount, status, updated_at, is_synced, is_deleted) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.0, 'Unpaid', ?, 0, 0)", -1, &insert, nullptr);
    sqlite3_stmt *stop = nullptr;
    sqlite3_prepare_v2(db, "SELECT stop_name, monthly_fee FROM transport_stops WHERE id = ? AND is_deleted = 0", -1, &stop, nullptr);
    QByteArray transportId;
    const auto bill = [&](const QByteArray &id, const QByteArray &student, const QByteArray &grade,
                          const QByteArray &section, const QByteArray &category, const QByteArray &name, double amount) {
        sqlite3_reset(insert);
        bindText(insert, 1, id);
        bindText(insert, 2, school);
        bindText(insert, 3, student);
        bindText(insert, 4, grade);
        bindText(insert, 5, section);
        bindText(insert, 6, category);
        bindText(insert, 7, name);
        bindText(insert, 8, month);
        sqlite3_bind_double(insert, 9, amount);
        sqlite3_bind_double(insert, 10, amount);
        bindText(insert, 11, now);
        sqlite3_step(insert);
    };
    while (sqlite3_step(students) == SQLITE_ROW) {
        const QByteArray id(reinterpret_cast<const char *>(sqlite3_column_text(students, 0)));
        const QByteArray grade(reinterpret_cast<const char *>(sqlite3_column_text(students, 3)));
        const QByteArray section(reinterpret_cast<const char *>(sqlite3_column_text(students, 4)));
        for (const Cat &c : cats) {
            if (c.amount <= 0 || (c.frequency == "Event-Based" && c.id != "examfees"))
                continue;
            if (billed.value(c.id).contains(id))
                continue;
            bill(id + '_' + c.id + '_' + month, id, grade, section, c.id, c.name, c.amount);
        }
        if (sqlite3_column_type(students, 5) == SQLITE_NULL)
            continue;
        const QByteArray stopId(reinterpret_cast<const char *>(sqlite3_column_text(students, 5)));
        sqlite3_reset(stop);
        bindText(stop, 1, stopId);
        if (sqlite3_step(stop) != SQLITE_ROW)
            continue;
        const QByteArray stopName(reinterpret_cast<const char *>(sqlite3_column_text(stop, 0)));
        const double fee = sqlite3_column_double(stop, 1);
        if (transportId.isEmpty()) {
            transportId = RecordConventions::newUuid().toUtf8();
            sqlite3_stmt *t = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO fee_categories (id, school_id, name, amount, frequency, updated_at) "
                                   "VALUES (?, ?, 'Transport', 0.0, 'Monthly', ?)", -1, &t, nullptr);
            bindText(t, 1, transportId);
            bindText(t, 2, school);
            bindText(t, 3, now);
            sqlite3_step(t);
            sqlite3_finalize(t);
        }
        bill("TRANS_" + id + '_' + month, id, grade, section, transportId, "Transport Fee (" + stopName + ")", fee);
    }
    sqlite3_finalize(students);
    sqlite3_finalize(insert);
    sqlite3_finalize(stop);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The first page of the month and its count, as the billing page asks.
void rawInvoicePage(sqlite3 *db)
{
    static const char *from =
        "FROM fee_invoices i JOIN students s ON s.id = i.student_id "
        "WHERE i.billing_month = ? AND i.school_id = ? AND i.is_deleted = 0 "
        "AND (? IS NULL OR i.student_grade = ? OR i.student_grade = ?) "
        "AND (? IS NULL OR i.student_section = ?) AND (? IS NULL OR i.fee_name = ?)";
    const QByteArray school = RecordConventions::kSchoolKey.toUtf8();
    const QByteArray month = kMonth.toUtf8();
    for (int pass = 0; pass < 2; ++pass) {
        const QByteArray sql = pass == 0 ? QByteArray("SELECT COUNT(*) ") + from
                                         : QByteArray("SELECT i.*, s.roll_no AS roll_no, s.first_name || ' ' || "
                                                      "s.last_name AS student_name ") + from
                                               + " ORDER BY i.student_grade, i.student_section, "
                                                 "CAST(s.roll_no AS INTEGER) LIMIT 15 OFFSET 0";
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        bindText(s, 1, month);
        bindText(s, 2, school);
        size_t bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                sqlite3_column_text(s, c);
                bytes += size_t(sqlite3_column_bytes(s, c));
            }
        }
        sqlite3_finalize(s);
        if (bytes == 0)
            std::printf("(empty page)\n");
    }
}

// Earlier months of bills, each a copy of 5,400 of the billed month's, so the
// billed month is one of `months` months.
void addEarlierMonths(const QString &path, int months)
{
    SqlConnection c(path);
    SqlTransaction tx(c);
    SqlStatement copy = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, fee_name, "
        "billing_month, amount_due, remaining_balance, scholarship_amount, status, updated_at, is_synced, is_deleted) "
        "SELECT id || '-' || ?1, school_id, student_id, student_grade, student_section, category_id, fee_name, ?1, "
        "amount_due, 0, scholarship_amount, 'Paid', updated_at, 1, 0 FROM fee_invoices WHERE billing_month = ?2 "
        "ORDER BY rowid LIMIT 5400"));
    const QDate billed = QDate::fromString(kMonth + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
    for (int m = 1; m < months; ++m) {
        copy.bindAll({billed.addMonths(-m).toString(QStringLiteral("yyyy-MM")), kMonth});
        copy.exec();
        copy.reset();
    }
    tx.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.warning=false"));
    // Shrawan 2081, whose key is 2024-07.
    Clock::setOverride([] {
        return Clock::TimePoint(std::chrono::milliseconds(QDateTime(QDate(2024, 7, 20), QTime(12, 0)).toMSecsSinceEpoch()));
    });
    QTemporaryDir dir;
    g_dir = &dir;
    templateDatabase();

    // Opening the database is start-up, not the run: both sides open untimed.
    printAbout("the month's bill run through FeeRepository and the invoice list through FeeBillingController, beside "
               "the same statements in C, each side on its own fresh copy of the same database");
    QString productPath;
    std::unique_ptr<DatabaseHelper> helper;
    QString rawPath;
    sqlite3 *rawDb = nullptr;
    const SideBySide run = alternate(
        kRuns,
        [&] {
            helper->run([](SqlConnection &c) {
                      FeeRepository(c, RecordConventions::kSchoolKey)
                          .generateInvoicesForGrade(kMonth, std::nullopt, {QStringLiteral("examfees")});
                  })
                .waitForFinished();
        },
        [&] { rawBillRun(rawDb); },
        [&] {
            helper.reset();
            productPath = freshCopy();
            helper = std::make_unique<DatabaseHelper>(productPath);
            helper->setFirstOpenJobsEnabled(false);
            helper->open().waitForFinished();
        },
        [&] {
            if (rawDb)
                sqlite3_close(rawDb);
            rawPath = freshCopy();
            sqlite3_open(rawPath.toUtf8().constData(), &rawDb);
            sqlite3_exec(rawDb, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        });
    helper.reset();
    sqlite3_close(rawDb);
    sqlite3 *check = nullptr;
    sqlite3_open(productPath.toUtf8().constData(), &check);
    const int productBills = count(check, "SELECT COUNT(*) FROM fee_invoices");
    sqlite3_close(check);
    sqlite3_open(rawPath.toUtf8().constData(), &check);
    const int rawBills = count(check, "SELECT COUNT(*) FROM fee_invoices");
    sqlite3_close(check);
    std::printf("invoices written: product %d, raw C %d\n", productBills, rawBills);
    printRatio("bill run, 5,000 students", run);

    // The list: the page's controller (worker query, answer on this thread)
    // against the same two statements on the C API, over the billed database.
    DatabaseHelper db(productPath);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    FeeBillingController controller(db);
    sqlite3 *raw = nullptr;
    sqlite3_open(productPath.toUtf8().constData(), &raw);
    const SideBySide list = alternate(kRuns, [&] {
        controller.fetchInvoices();
        while (controller.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }, [&] { rawInvoicePage(raw); });
    sqlite3_close(raw);
    if (controller.totalRows() != productBills)
        std::printf("list counted %d of %d\n", controller.totalRows(), productBills);
    printRatio("month's invoice list (count + first page)", list);

    // The same month among three months and among ten years of bills.
    for (const auto &[months, label] : {std::pair{3, "three months"}, std::pair{120, "ten years"}}) {
        const QString path = g_dir->filePath(QStringLiteral("history-%1.db").arg(months));
        QFile::copy(productPath, path);
        addEarlierMonths(path, months);
        DatabaseHelper history(path);
        history.setFirstOpenJobsEnabled(false);
        history.open().waitForFinished();
        FeeBillingController page(history);
        sqlite3 *rawHistory = openRawDatabase(path);
        const SideBySide r = alternate(kRuns, [&] {
            page.fetchInvoices();
            while (page.isLoading())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }, [&] { rawInvoicePage(rawHistory); });
        sqlite3_close(rawHistory);
        printRatio(qPrintable(QStringLiteral("month's invoice list, %1 of bills").arg(QLatin1String(label))), r);
    }
    return 0;
}

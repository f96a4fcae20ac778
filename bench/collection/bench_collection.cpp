// The fee counter's two hot paths beside plain C on the SQLite API over the
// same database in the same run:
//  - the sidebar search over 20,000 students, typed a letter at a time,
//    through the page's controller, beside the same filtered, bounded SELECT;
//  - one payment over 12 invoices with wallet use, through the repository as
//    the controller runs it on the database worker.
// Prints the time per keystroke and per payment and the ratios (goal <= 2x).
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/finance/controllers/FeeCollectionController.h"
#include "features/finance/data/FeeRepository.h"

namespace {

constexpr int kStudents = 20'000;
constexpr int kPayers = 40; // students with 12 bills and a wallet, half for each side
constexpr int kInvoices = 12;
constexpr int kRuns = 5;
// A payment is a few milliseconds and mostly its commit: best of more runs.
constexpr int kPayRuns = 15;
const char *kQueries[] = {"s", "st", "stu", "stud", "student1", "student19"};

QString studentId(int i)
{
    return QStringLiteral("st%1").arg(i, 5, 10, QLatin1Char('0'));
}

void seed(SqlConnection &c)
{
    const QString now = RecordConventions::nowTimestamp();
    const QString key = RecordConventions::kSchoolKey;
    SqlTransaction tx(c);
    SqlStatement student = c.prepare(QStringLiteral(
        "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, updated_at) "
        "VALUES (?, ?, ?, ?, ?, 'A', ?, ?, ?)"));
    for (int i = 0; i < kStudents; ++i) {
        student.reset();
        student.bindAll({studentId(i), key, QStringLiteral("Student%1").arg(i), QStringLiteral("Family%1").arg(i / 3),
                         QString::number(1 + i % 10), QString::number(1 + i % 40),
                         i % 7 == 0 ? QStringLiteral("left") : QStringLiteral("active"), now});
        student.exec();
    }
    c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES "
                          "('tuition', ?, 'Tuition', 1500, ?)"),
           {key, now});
    SqlStatement invoice = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, fee_name, "
        "billing_month, amount_due, remaining_balance, status, updated_at) "
        "VALUES (?, ?, ?, '5', 'A', 'tuition', 'Tuition', ?, 1500, 1500, 'Unpaid', ?)"));
    SqlStatement wallet = c.prepare(QStringLiteral(
        "INSERT INTO student_credits (id, school_id, student_id, balance, updated_at) VALUES (?, ?, ?, 5000, ?)"));
    for (int p = 0; p < kPayers; ++p) {
        for (int m = 0; m < kInvoices; ++m) {
            invoice.reset();
            invoice.bindAll({QStringLiteral("inv-%1-%2").arg(p).arg(m), key, studentId(p),
                             QStringLiteral("2024-%1").arg(1 + m, 2, 10, QLatin1Char('0')), now});
            invoice.exec();
        }
        wallet.reset();
        wallet.bindAll({QStringLiteral("w%1").arg(p), key, studentId(p), now});
        wallet.exec();
    }
    tx.commit();
}

QStringList invoiceIds(int payer)
{
    QStringList ids;
    for (int m = 0; m < kInvoices; ++m)
        ids << QStringLiteral("inv-%1-%2").arg(payer).arg(m);
    return ids;
}

// --- the program's paths ---

// One typing of every query, a keystroke each; the rows kept.
int programSearch(FeeCollectionController &controller)
{
    QEventLoop loop;
    QObject::connect(&controller, &FeeCollectionController::changed, &loop, &QEventLoop::quit);
    int kept = 0;
    for (const char *q : kQueries) {
        controller.searchStudents(QString::fromLatin1(q), std::nullopt, std::nullopt);
        loop.exec();
        kept += int(controller.searchResults().size());
    }
    return kept;
}

void programPayment(DatabaseHelper &db, int payer)
{
    db.run([payer](SqlConnection &c) {
          FeeRepository(c, RecordConventions::kSchoolKey)
              .processPartialPayment(invoiceIds(payer), QStringLiteral("Cash"), 3000, 0, 15000, 0, 18000);
      }).waitForFinished();
}

// --- plain C over the same rows ---

// The search's own SELECT, every column of each kept row copied out.
struct RawSearch {
    sqlite3_stmt *stmt = nullptr;
    explicit RawSearch(sqlite3 *db)
    {
        sqlite3_prepare_v2(db,
                           "SELECT * FROM students WHERE school_id = ?1 AND is_deleted = 0 "
                           "AND (?2 = '' OR instr(lower(first_name || ' ' || ifnull(last_name, '')), lower(?2)) > 0 "
                           "OR instr(lower(ifnull(roll_no, '')), lower(?2)) > 0) "
                           "AND (?3 IS NULL OR grade = ?3) AND (?4 IS NULL OR section = ?4) "
                           "AND (?5 IS NULL OR lower(ifnull(status, 'active')) = lower(?5)) "
                           "ORDER BY rowid LIMIT ?6",
                           -1, &stmt, nullptr);
    }
    ~RawSearch() { sqlite3_finalize(stmt); }

    int run()
    {
        static const QByteArray key = RecordConventions::kSchoolKey.toUtf8();
        int kept = 0;
        for (const char *q : kQueries) {
            sqlite3_reset(stmt);
            sqlite3_bind_text(stmt, 1, key.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, q, -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 5, "Active", -1, SQLITE_STATIC);
            sqlite3_bind_int(stmt, 6, FeeCollectionController::kSearchLimit);
            std::vector<std::vector<std::string>> rows;
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::vector<std::string> row;
                row.reserve(size_t(columns));
                for (int i = 0; i < columns; ++i) {
                    const unsigned char *t = sqlite3_column_text(stmt, i);
                    row.emplace_back(t ? reinterpret_cast<const char *>(t) : "");
                }
                rows.push_back(std::move(row));
            }
            kept += int(rows.size());
        }
        return kept;
    }
};

struct RawPayments {
    sqlite3 *db;
    sqlite3_stmt *readInvoice = nullptr, *readStudent = nullptr, *readWallet = nullptr, *update = nullptr,
                 *insert = nullptr, *walletUpdate = nullptr, *log = nullptr;

    explicit RawPayments(sqlite3 *database) : db(database)
    {
        const auto prepare = [this](const char *sql) {
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
            return st;
        };
        readInvoice = prepare("SELECT student_id, amount_due, remaining_balance FROM fee_invoices WHERE id = ? LIMIT 1");
        readStudent = prepare("SELECT grade, section FROM students WHERE id = ? LIMIT 1");
        readWallet = prepare("SELECT balance, is_deleted FROM student_credits WHERE student_id = ? LIMIT 1");
        update = prepare("UPDATE fee_invoices SET remaining_balance = ?, status = ?, updated_at = ?, is_synced = 0 WHERE id = ?");
        insert = prepare(
            "INSERT INTO fee_transactions (id, student_id, school_id, student_grade, student_section, total_amount, "
            "discount_amount, advance_amount, paid_amount, cash_amount, bank_amount, bank_ref_no, invoice_ids, "
            "payment_date, updated_at, payment_method, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, NULL, ?, ?, ?, 'Cash', 0, 0)");
        walletUpdate = prepare("UPDATE student_credits SET balance = ?, updated_at = ?, is_synced = 0 WHERE student_id = ?");
        log = prepare(
            "INSERT INTO student_credit_logs (id, student_id, school_id, student_grade, student_section, transaction_id, "
            "type, amount, previous_balance, new_balance, remarks, updated_at, is_synced, is_deleted) "
            "VALUES (?, ?, ?, ?, ?, ?, 'USAGE', ?, ?, ?, 'Used credit for fees', ?, 0, 0)");
    }
    ~RawPayments()
    {
        for (sqlite3_stmt *st : {readInvoice, readStudent, readWallet, update, insert, walletUpdate, log})
            sqlite3_finalize(st);
    }

    void run(int payer)
    {
        static const QByteArray key = RecordConventions::kSchoolKey.toUtf8();
        const QStringList ids = invoiceIds(payer);
        const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
        const QByteArray txId = RecordConventions::newUuid().toUtf8();
        const QByteArray logId = RecordConventions::newUuid().toUtf8();
        const QByteArray joined = ids.join(QLatin1Char(',')).toUtf8();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QByteArray firstId = ids.first().toUtf8();
        sqlite3_bind_text(readInvoice, 1, firstId.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(readInvoice);
        const std::string student = reinterpret_cast<const char *>(sqlite3_column_text(readInvoice, 0));
        sqlite3_reset(readInvoice);
        sqlite3_bind_text(readStudent, 1, student.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(readStudent);
        const std::string grade = reinterpret_cast<const char *>(sqlite3_column_text(readStudent, 0));
        const std::string section = reinterpret_cast<const char *>(sqlite3_column_text(readStudent, 1));
        sqlite3_reset(readStudent);
        sqlite3_bind_text(readWallet, 1, student.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(readWallet);
        const double previous = sqlite3_column_double(readWallet, 0);
        sqlite3_reset(readWallet);
        double pool = 18000;
        for (const QString &id : ids) {
            const QByteArray idText = id.toUtf8();
            sqlite3_bind_text(readInvoice, 1, idText.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(readInvoice);
            const double due = sqlite3_column_double(readInvoice, 1);
            double rest = sqlite3_column_double(readInvoice, 2);
            sqlite3_reset(readInvoice);
            const double c = std::min(pool, rest);
            pool -= c;
            rest -= c;
            sqlite3_bind_double(update, 1, rest);
            sqlite3_bind_text(update, 2, rest <= 0 ? "Paid" : rest >= due ? "Unpaid" : "Partial", -1, SQLITE_STATIC);
            sqlite3_bind_text(update, 3, now.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(update, 4, idText.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(update);
            sqlite3_reset(update);
        }
        int i = 0;
        sqlite3_bind_text(insert, ++i, txId.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, ++i, student.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, ++i, key.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, ++i, grade.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, ++i, section.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, ++i, 18000);
        sqlite3_bind_double(insert, ++i, 3000);
        sqlite3_bind_double(insert, ++i, 15000);
        sqlite3_bind_double(insert, ++i, 15000);
        sqlite3_bind_text(insert, ++i, joined.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, ++i, now.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, ++i, now.constData(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_bind_double(walletUpdate, 1, previous - 3000);
        sqlite3_bind_text(walletUpdate, 2, now.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(walletUpdate, 3, student.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(walletUpdate);
        sqlite3_reset(walletUpdate);
        i = 0;
        sqlite3_bind_text(log, ++i, logId.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(log, ++i, student.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(log, ++i, key.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(log, ++i, grade.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(log, ++i, section.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(log, ++i, txId.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_double(log, ++i, 3000);
        sqlite3_bind_double(log, ++i, previous);
        sqlite3_bind_double(log, ++i, previous - 3000);
        sqlite3_bind_text(log, ++i, now.constData(), -1, SQLITE_STATIC);
        sqlite3_step(log);
        sqlite3_reset(log);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = freshBenchDatabase(dir, seed);

    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    FeeCollectionController controller(db);
    sqlite3 *raw = openRawDatabase(path);
    int programKept = 0, rawKept = 0;
    const SideBySide search = [&] {
        RawSearch rawSearch(raw);
        return alternate(kRuns, [&] { programKept = programSearch(controller); }, [&] { rawKept = rawSearch.run(); });
    }();
    if (programKept != rawKept)
        std::printf("the searches kept %d and %d rows\n", programKept, rawKept);
    // The program pays for the first half of the payers, plain C for the second.
    int programPayer = 0, rawPayer = kPayers / 2;
    const SideBySide pay = [&] {
        RawPayments rawPayments(raw);
        return alternate(kPayRuns, [&] { programPayment(db, programPayer++); }, [&] { rawPayments.run(rawPayer++); });
    }();
    sqlite3_close(raw);

    printAbout("the fee counter's sidebar search (six keystrokes, \"s\" to \"student19\") through "
               "FeeCollectionController, beside the same filtered SELECT bounded to the rows the list shows; and one "
               "payment through FeeRepository beside the same statements in C");
    std::printf("fee counter, %d students; goal: ratio <= 2\n", kStudents);
    printRatio("sidebar search, six keystrokes", search);
    printRatio("payment over 12 invoices with wallet", pay);
    return 0;
}

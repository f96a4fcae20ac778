// The fee counter's two hot paths beside plain C on the SQLite API over the
// same database in the same run, at 2,000 and 20,000 students:
//  - the sidebar search through the page's controller: six searches, one
//    ending within the first rows and five that read the whole table (late
//    rows matched by first or last name, and texts matching nothing);
//  - one payment over 12 invoices with wallet use, through the repository as
//    the controller runs it on the database worker, beside C writing the
//    same rows (the invoices, the transaction, a share row per invoice, the
//    wallet and its log).
// Prints the time of the six searches and of a payment and the ratios (goal <= 2x).
// "page": the fee terminal itself, the longest the UI thread goes without
// running its events while it opens, while a payer's name is typed, and
// while that student is chosen (bills and wallet shown); worst of three.
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchParts.h"
#include "common/BenchTable.h"
#include "common/PageMeasures.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "features/finance/controllers/AdvanceController.h"
#include "features/finance/controllers/FeeCollectionController.h"
#include "features/finance/data/FeeRepository.h"
#include "features/finance/screens/FeeCollectionScreen.h"
#include "features/finance/screens/FeeSidebar.h"

namespace {

// Shared by seeding, the typed texts and the printed rows, so main has to set it before a part
// creates its database; the texts would otherwise look for students who were never inserted.
int g_students = 20'000;
// Each side owns 20 payers and every payment uses up one for good, so the payment rounds must stay
// within 20 or a side runs past its half.
constexpr int kPayers = 40; // students with 12 bills and a wallet, half for each side
// Twelve bills of 1500 make the 18000 that both payment paths pass as a literal. The count also
// becomes the month number in the seeded billing months, so it cannot exceed 12 without changing
// that too.
constexpr int kInvoices = 12;
constexpr int kRuns = 9;
// A payment is a few milliseconds and mostly its commit: more rounds.
constexpr int kPayRuns = 15;

// Every seventh student, counting from 0, has left. Some of the payers fall among them (0, 7, 14
// and so on), which plays no part in the C payment, as it never reads the status.
bool isActive(int i)
{
    return i % 7 != 0;
}

// What the cashier types: the first letter (the list fills within the first
// rows), then searches only the whole table answers: the last active
// student by first name and by full name, that student's family (the last
// family) and two texts no student has.
QStringList queries()
{
    // With 20,000 students the last index, 19999, is 7 times 2857 and so has left; the loop steps
    // back to 19998. With 2,000 the last one, 1999, is active and is taken as it is.
    int late = g_students - 1;
    while (!isActive(late))
        --late;
    const QString first = QStringLiteral("Student%1").arg(late);
    const QString family = QStringLiteral("family%1").arg(late / 3);
    // For student 19998 the texts are "s", "student19998", "Student19998 Family6666",
    // "family6666", "Student199980" and "zq". The added 0 gives a number beyond the last student,
    // so that text matches nobody although it nearly equals a real name.
    return {QStringLiteral("s"), first.toLower(), first + QStringLiteral(" Family%1").arg(late / 3), family,
            first + QStringLiteral("0"), QStringLiteral("zq")};
}

// Padding to five digits makes text order agree with number order up to 99999, which the BETWEEN
// in rowsOfPayers relies on: 7 becomes st00007 and sorts before st00010.
QString studentId(int i)
{
    return QStringLiteral("st%1").arg(i, 5, 10, QLatin1Char('0'));
}

// Fills the school that freshBenchDatabase has just inserted. Everything goes in under one
// transaction, so 20,000 students cost a single commit, and each statement is prepared once and
// bound again for every row.
void seed(SqlConnection &c)
{
    const QString now = RecordConventions::nowTimestamp();
    const QString key = RecordConventions::kSchoolKey;
    SqlTransaction tx(c);
    SqlStatement student = c.prepare(QStringLiteral(
        "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, updated_at) "
        "VALUES (?, ?, ?, ?, ?, 'A', ?, ?, ?)"));
    for (int i = 0; i < g_students; ++i) {
        // SQLite refuses new values on a statement that has been stepped and not reset, so the
        // reset comes before the binding on each turn.
        student.reset();
        // Three students in a row share a last name, grades cycle through 1 to 10 and rolls
        // through 1 to 40: student 25 is Family8, grade 6, roll 26. Rolls hold digits only, so the
        // typed texts, which all contain letters, can match by name alone.
        student.bindAll({studentId(i), key, QStringLiteral("Student%1").arg(i), QStringLiteral("Family%1").arg(i / 3),
                         QString::number(1 + i % 10), QString::number(1 + i % 40),
                         isActive(i) ? QStringLiteral("active") : QStringLiteral("left"), now});
        student.exec();
    }
    c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, amount, updated_at) VALUES "
                          "('tuition', ?, 'Tuition', 1500, ?)"),
           {key, now});
    // Each bill starts with its whole 1500 still owed, so a payment of 18000 settles all twelve
    // bills of a payer exactly.
    SqlStatement invoice = c.prepare(QStringLiteral(
        "INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, fee_name, "
        "billing_month, amount_due, remaining_balance, status, updated_at) "
        "VALUES (?, ?, ?, '5', 'A', 'tuition', 'Tuition', ?, 1500, 1500, 'Unpaid', ?)"));
    // The 5000 in each wallet covers the 3000 a payment draws from it and leaves 2000.
    SqlStatement wallet = c.prepare(QStringLiteral(
        "INSERT INTO student_credits (id, school_id, student_id, balance, updated_at) VALUES (?, ?, ?, 5000, ?)"));
    for (int p = 0; p < kPayers; ++p) {
        for (int m = 0; m < kInvoices; ++m) {
            invoice.reset();
            // The id pattern must stay the same as in invoiceIds, which rebuilds these ids without
            // asking the database.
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

// Payer 3 gives inv-3-0 to inv-3-11, in the order the bills were seeded; both payment paths are
// handed this list.
QStringList invoiceIds(int payer)
{
    QStringList ids;
    for (int m = 0; m < kInvoices; ++m)
        ids << QStringLiteral("inv-%1-%2").arg(payer).arg(m);
    return ids;
}

// --- the program's paths ---

// Every query in turn, each waited for; the rows kept. A search whose read
// is done before its continuation is attached answers at once, inside the
// call: the loop is only entered for one not answered yet.
int programSearch(FeeCollectionController &controller, const QStringList &typed)
{
    QEventLoop loop;
    int answers = 0;
    // The loop is the connection's context object, so the connection ends with this call and a
    // later run on the same controller does not count into variables that are gone.
    QObject::connect(&controller, &FeeCollectionController::changed, &loop, [&] {
        ++answers;
        loop.quit();
    });
    int kept = 0;
    for (const QString &q : typed) {
        // Quitting a loop that is not running has no effect, so entering it after an answer that
        // came inside the call would wait for a signal already spent. Comparing the counter before
        // and after the call tells the two cases apart.
        const int before = answers;
        controller.searchStudents(q, std::nullopt, std::nullopt);
        if (answers == before)
            loop.exec();
        // Results are read before the next search starts, since the controller holds only the
        // current list. The sum over all texts is what searchPart compares with the C side.
        kept += int(controller.searchResults().size());
    }
    return kept;
}

// Waits for the worker, so the time includes handing the job over and getting the result back. The
// 3000 from the wallet and the 15000 in cash add up to the 18000 owed, the same figures
// RawPayments::run writes.
void programPayment(DatabaseHelper &db, int payer)
{
    db.run([payer](SqlConnection &c) {
          FeeRepository(c, RecordConventions::kSchoolKey)
              .processPartialPayment(invoiceIds(payer), QStringLiteral("Cash"), 3000, 0, 15000, 0, 18000);
      }).waitForFinished();
}

// --- plain C over the same rows ---

// The first live, active students whose name or roll holds the text, in
// table order, every column of each kept row copied out: a scan, there being
// no index a substring can use, stopped at the list's bound. The text is
// lower-cased once here rather than by SQL, and no filter is left open.
struct RawSearch {
    // Owned here and finalized in the destructor, which has to run before the connection is
    // closed.
    sqlite3_stmt *stmt = nullptr;
    // Kept as a member because the text is bound without a copy: the bytes must stay in place
    // while the statement steps.
    std::vector<QByteArray> needles;
    explicit RawSearch(sqlite3 *db, const QStringList &typed)
    {
        // The numbered parameter ?2 serves both the name and the roll test with one binding. A
        // null last name is turned into an empty text first, since joining null in SQL would make
        // the whole name null and hide the student. A null status counts as active.
        sqlite3_prepare_v2(db,
                           "SELECT * FROM students WHERE school_id = ?1 AND is_deleted = 0 "
                           "AND (instr(lower(first_name || ' ' || ifnull(last_name, '')), ?2) > 0 "
                           "OR instr(lower(ifnull(roll_no, '')), ?2) > 0) "
                           "AND lower(ifnull(status, 'active')) = 'active' ORDER BY rowid LIMIT ?3",
                           -1, &stmt, nullptr);
        for (const QString &q : typed)
            needles.push_back(q.toLower().toUtf8());
    }
    ~RawSearch() { sqlite3_finalize(stmt); }

    int run()
    {
        // Converted on the first call only, and static so that the pointer bound below stays
        // valid.
        static const QByteArray key = RecordConventions::kSchoolKey.toUtf8();
        int kept = 0;
        for (const QByteArray &needle : needles) {
            sqlite3_reset(stmt);
            sqlite3_bind_text(stmt, 1, key.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, needle.constData(), int(needle.size()), SQLITE_STATIC);
            sqlite3_bind_int(stmt, 3, FeeCollectionController::kSearchLimit);
            // Made anew for each text, so building and freeing the copied rows is part of the
            // measured time.
            std::vector<std::vector<std::string>> rows;
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::vector<std::string> row;
                row.reserve(size_t(columns));
                for (int i = 0; i < columns; ++i) {
                    // A null column comes back as a null pointer and is kept as an empty string.
                    // The text has to be copied at once, because SQLite may reuse its memory on
                    // the next step.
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

// Holds the nine statements of a payment, prepared once and reused for every payer, so preparing
// them stays outside the timed rounds. The connection is borrowed: the caller closes it, and only
// after this object is gone.
struct RawPayments {
    sqlite3 *db;
    sqlite3_stmt *readInvoice = nullptr, *readStudent = nullptr, *readWallet = nullptr, *update = nullptr,
                 *hasShares = nullptr, *share = nullptr, *insert = nullptr, *walletUpdate = nullptr, *log = nullptr;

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
        // Asks only whether a live share row exists, so one row is enough and the search stops
        // there.
        hasShares = prepare("SELECT 1 FROM fee_payment_allocations WHERE invoice_id = ? AND is_deleted = 0 LIMIT 1");
        share = prepare("INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                        "discount_amount, paid_amount, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0)");
        // The fixed parts of this payment (no discount, no bank amount, method Cash) stand in the
        // SQL; the twelve remaining placeholders are bound by position in run, so the column order
        // here and the binding order there must change together.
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
        // Finalizing a null statement does nothing, so one that failed to prepare needs no special
        // case. One left out of this list would keep sqlite3_close from closing the connection.
        for (sqlite3_stmt *st : {readInvoice, readStudent, readWallet, update, hasShares, share, insert, walletUpdate, log})
            sqlite3_finalize(st);
    }

    // Writes one share row of a bill. A null transaction marks an opening row, which stands for
    // money paid before share rows were kept. The texts are bound without copies, which holds
    // because the arguments outlive the step below and every parameter is bound again on the next
    // call.
    void addShare(const QByteArray &id, const QByteArray *transaction, const QByteArray &invoice,
                  const std::string &student, double paid, const QByteArray &now)
    {
        static const QByteArray key = RecordConventions::kSchoolKey.toUtf8();
        int i = 0;
        sqlite3_bind_text(share, ++i, id.constData(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(share, ++i, key.constData(), int(key.size()), SQLITE_STATIC);
        // Either branch uses up one position, so the later bindings keep their numbers.
        if (transaction)
            sqlite3_bind_text(share, ++i, transaction->constData(), int(transaction->size()), SQLITE_STATIC);
        else
            sqlite3_bind_null(share, ++i);
        sqlite3_bind_text(share, ++i, invoice.constData(), int(invoice.size()), SQLITE_STATIC);
        sqlite3_bind_text(share, ++i, student.c_str(), int(student.size()), SQLITE_STATIC);
        sqlite3_bind_double(share, ++i, 0);
        sqlite3_bind_double(share, ++i, paid);
        sqlite3_bind_text(share, ++i, now.constData(), int(now.size()), SQLITE_STATIC);
        sqlite3_step(share);
        sqlite3_reset(share);
    }

    // Performs one payment in a single transaction: reads the student, grade and wallet, spreads
    // the money over the bills in list order, then writes the transaction row, the new wallet
    // balance and its log entry. The payer must be seeded and not yet paid for.
    void run(int payer)
    {
        static const QByteArray key = RecordConventions::kSchoolKey.toUtf8();
        const QStringList ids = invoiceIds(payer);
        const QByteArray now = RecordConventions::nowTimestamp().toUtf8();
        const QByteArray txId = RecordConventions::newUuid().toUtf8();
        const QByteArray logId = RecordConventions::newUuid().toUtf8();
        const QByteArray joined = ids.join(QLatin1Char(',')).toUtf8();
        // Takes the write lock before the first read, so no other connection can change the wallet
        // or the bills between reading them here and writing them back.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        const QByteArray firstId = ids.first().toUtf8();
        sqlite3_bind_text(readInvoice, 1, firstId.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(readInvoice);
        // Copied into a string before the reset, which invalidates SQLite's pointer. The invoice
        // must exist, as a missing row gives a null pointer that cannot become a string.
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
        // The wallet's 3000 and the cash of 15000 together.
        double pool = 18000;
        for (const QString &id : ids) {
            const QByteArray idText = id.toUtf8();
            sqlite3_bind_text(readInvoice, 1, idText.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(readInvoice);
            const double due = sqlite3_column_double(readInvoice, 1);
            double rest = sqlite3_column_double(readInvoice, 2);
            sqlite3_reset(readInvoice);
            // A bill takes what it still owes or what is left of the money, whichever is less.
            // Here the first takes 1500 and leaves 16500, and the twelfth brings the pool to 0.
            const double c = std::min(pool, rest);
            pool -= c;
            rest -= c;
            sqlite3_bind_double(update, 1, rest);
            // For a bill of 1500, a rest of 0 is Paid, 900 is Partial and the full 1500 is Unpaid.
            sqlite3_bind_text(update, 2, rest <= 0 ? "Paid" : rest >= due ? "Unpaid" : "Partial", -1, SQLITE_STATIC);
            sqlite3_bind_text(update, 3, now.constData(), -1, SQLITE_STATIC);
            sqlite3_bind_text(update, 4, idText.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(update);
            sqlite3_reset(update);
            // A bill the money did not reach has been updated above but gets no share row, so no
            // share of zero is stored.
            if (c <= 0)
                continue;
            // What was paid before any share row existed gets an opening row;
            // a bill never paid before needs no look for one.
            if (due - (rest + c) > 0.005) {
                // The balance before this payment is rest + c: with 1500 due and 900 owed, 600 was
                // paid earlier and would need an opening row. The seeded bills owe their full
                // amount, so this benchmark does not come in here.
                sqlite3_bind_text(hasShares, 1, idText.constData(), int(idText.size()), SQLITE_STATIC);
                const bool shared = sqlite3_step(hasShares) == SQLITE_ROW;
                sqlite3_reset(hasShares);
                if (!shared)
                    addShare("OPEN-" + idText, nullptr, idText, student, due - (rest + c), now);
            }
            // The share names the transaction whose row is written after the loop; both become
            // visible to other connections together, at the commit.
            addShare(RecordConventions::newUuid().toUtf8(), &txId, idText, student, c, now);
        }
        int i = 0;
        sqlite3_bind_text(insert, ++i, txId.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, ++i, student.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, ++i, key.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, ++i, grade.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, ++i, section.c_str(), -1, SQLITE_TRANSIENT);
        // From here the amounts follow the column order: total 18000, wallet part 3000, paid
        // 15000, cash 15000. The wallet part counts toward the total but not toward the paid
        // amount.
        sqlite3_bind_double(insert, ++i, 18000);
        sqlite3_bind_double(insert, ++i, 3000);
        sqlite3_bind_double(insert, ++i, 15000);
        sqlite3_bind_double(insert, ++i, 15000);
        sqlite3_bind_text(insert, ++i, joined.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, ++i, now.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, ++i, now.constData(), -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        // The seeded 5000 becomes 2000. The value is worked out here from the balance read
        // earlier, which the write lock keeps current.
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
        // The log keeps the balance before and after, here 5000 and 2000, so the entry can be read
        // without the wallet row.
        sqlite3_bind_double(log, ++i, previous);
        sqlite3_bind_double(log, ++i, previous - 3000);
        sqlite3_bind_text(log, ++i, now.constData(), -1, SQLITE_STATIC);
        sqlite3_step(log);
        sqlite3_reset(log);
        // Ends the transaction and frees the write lock, which the program's next payment needs
        // for its own writes.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
};

// Rows a side's payers left in table: the share rows and the transactions.
int rowsOfPayers(sqlite3 *db, const char *table, int firstPayer, int payers)
{
    sqlite3_stmt *s = nullptr;
    // A table name cannot be a bound parameter, so it is joined into the SQL; callers pass fixed
    // names from the code.
    const std::string sql = std::string("SELECT COUNT(*) FROM ") + table + " WHERE student_id BETWEEN ? AND ?";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    const QByteArray from = studentId(firstPayer).toUtf8();
    // BETWEEN includes both ends, hence the minus one: 20 payers from 0 run from st00000 to
    // st00019.
    const QByteArray to = studentId(firstPayer + payers - 1).toUtf8();
    sqlite3_bind_text(s, 1, from.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, to.constData(), -1, SQLITE_STATIC);
    sqlite3_step(s);
    const int n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return n;
}

// Runs both searches over one freshly seeded file, each side through its own connection, and
// prints their times as one row.
void searchPart(const QTemporaryDir &dir)
{
    const QString path = freshBenchDatabase(dir, seed);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    FeeCollectionController controller(db);
    sqlite3 *raw = openRawDatabase(path);
    const QStringList typed = queries();
    int programKept = 0, rawKept = 0;
    // The lambda is called on the spot so that rawSearch, and the statement in it, is gone before
    // the connection is closed below.
    const SideBySide search = [&] {
        RawSearch rawSearch(raw, typed);
        return alternate(kRuns, [&] { programKept = programSearch(controller, typed); }, [&] { rawKept = rawSearch.run(); });
    }();
    sqlite3_close(raw);
    // Different counts mean the two sides did not do the same work, so the ratio would mislead.
    // The difference is printed and the row still follows.
    if (programKept != rawKept)
        std::printf("  the searches kept %d and %d rows\n", programKept, rawKept);
    printRow(QStringLiteral("sidebar search, six texts (%1 rows kept)").arg(programKept), g_students, search, "<= 2x");
}

// Times payments from both sides on one database, then checks that they left equally many rows. A
// payer can serve only once, because a settled bill has nothing left to take money.
void paymentPart(const QTemporaryDir &dir)
{
    const QString path = freshBenchDatabase(dir, seed);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    sqlite3 *raw = openRawDatabase(path);
    // The program pays for the first half of the payers, plain C for the second.
    int programPayer = 0, rawPayer = kPayers / 2;
    // As in searchPart, the scope ends the prepared statements before the connection closes.
    const SideBySide pay = [&] {
        RawPayments rawPayments(raw);
        // The counters advance on every call, so each payment meets a payer whose bills are still
        // unpaid.
        return alternate(kPayRuns, [&] { programPayment(db, programPayer++); }, [&] { rawPayments.run(rawPayer++); });
    }();
    for (const char *table : {"fee_payment_allocations", "fee_transactions", "student_credit_logs"}) {
        const int program = rowsOfPayers(raw, table, 0, kPayers / 2);
        const int plain = rowsOfPayers(raw, table, kPayers / 2, kPayers / 2);
        // Two equal counts of zero would pass a plain comparison, so a side that wrote nothing is
        // reported as well.
        if (program != plain || program == 0)
            std::printf("  %s: the program wrote %d rows, plain C %d\n", table, program, plain);
    }
    sqlite3_close(raw);
    printRow(QStringLiteral("payment over 12 invoices with wallet"), g_students, pay, "<= 2x");
}

// Builds a new screen in each of three rounds on the same database and takes three measures per
// round: opening, typing and choosing. Nothing is paid, so every round finds the same bills.
void pagePart(const QTemporaryDir &dir)
{
    const QString path = freshBenchDatabase(dir, seed);
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.open().waitForFinished();
    std::vector<double> opened, typed, chosen;
    for (int round = 0; round < 3; ++round) {
        std::unique_ptr<FeeCollectionScreen> page;
        QComboBox *grades = nullptr;
        // The function passed in is called repeatedly until it returns true. Its first call builds
        // and shows the page, so the construction is part of the measured stretch; later calls
        // only check for progress.
        opened.push_back(longestUiStall([&] {
            if (!page) {
                page = std::make_unique<FeeCollectionScreen>(db);
                page->resize(1280, 800);
                page->show();
                grades = page->findChild<QComboBox *>(QStringLiteral("headerGradeFilter"));
            }
            // The page counts as open once its grade filter has entries, not merely when the
            // window is shown.
            return grades->count() > 0;
        }));
        FeeCollectionController *collect = page->controller();
        auto *sidebar = page->findChild<FeeSidebar *>();
        // A payer (active; twelve bills and a wallet). A step not done
        // within a minute ends its wait, said below, rather than the bench.
        const QString name = QStringLiteral("Student1 Family0");
        QElapsedTimer waited;
        waited.start();
        const auto gaveUp = [&waited] { return waited.elapsed() > 60'000; };
        typed.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                // The whole name is set in one go. Only student 1 matches it: 1 / 3 gives Family0,
                // and the space after the 1 keeps out Student10 and the like.
                sidebar->searchField()->setText(name);
                return false;
            }
            // A list that is not empty does not suffice, since it could date from before the name
            // was entered; the first entry has to be the student looked for.
            return (!collect->searchResults().isEmpty()
                    && collect->searchResults().first().firstName == QStringLiteral("Student1"))
                || gaveUp();
        }));
        // The next step takes the first result, which an empty list does not have. Returning here
        // also skips the three result rows, as they are printed after the last round.
        if (collect->searchResults().isEmpty()) {
            std::printf("  (the terminal found no %s)\n", qPrintable(name));
            return;
        }
        // Gives the second wait a full minute of its own.
        waited.restart();
        bool billed = false, wallet = false;
        QObject::connect(collect, &FeeCollectionController::studentLoaded, page.get(), [&billed] { billed = true; });
        // A wallet change seen before the bills have loaded leaves the flag false, so the wait
        // ends only with a change that follows studentLoaded.
        QObject::connect(page->advanceController(), &AdvanceController::changed, page.get(),
                         [&] { wallet = billed; });
        chosen.push_back(longestUiStall([&, started = false]() mutable {
            if (!started) {
                started = true;
                // Sends the sidebar's own signal in place of a click on the row, so whatever
                // listens to the sidebar reacts as it would to the cashier's choice.
                emit sidebar->studentChosen(collect->searchResults().first());
            }
            return (billed && wallet) || gaveUp();
        }));
        // Also shows when the wait above ended by time rather than by the bills arriving.
        if (collect->pendingInvoices().size() != kInvoices)
            std::printf("  (the terminal shows %lld bills)\n", qlonglong(collect->pendingInvoices().size()));
    }
    // Sorted ascending so that back() is the worst of the three rounds.
    for (auto *stalls : {&opened, &typed, &chosen})
        std::sort(stalls->begin(), stalls->end());
    printSolo(QStringLiteral("fee terminal opened, longest UI-thread stall"), g_students, opened.back(), "<= 100 ms");
    printSolo(QStringLiteral("  a name typed, until its students are listed"), g_students, typed.back(), "<= 100 ms");
    printSolo(QStringLiteral("  the student chosen, until bills and wallet are shown"), g_students, chosen.back(),
              "<= 100 ms");
}

} // namespace

// An argument picks one part, "search", "payment" or "page"; a second, the students.
int main(int argc, char *argv[])
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin. Offscreen lets the page run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The opening's console lines would bury the table.
    QLoggingCategory::setFilterRules(QStringLiteral("*.info=false\n*.debug=false"));
    // Holds the database files of all parts run in this process and removes them when main
    // returns, so it has to outlive each part.
    QTemporaryDir dir;
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // A second argument replaces both default sizes with the one given.
    const QList<int> sizes = argc > 2 ? QList<int>{QString::fromLocal8Bit(argv[2]).toInt()} : QList<int>{2'000, 20'000};
    printHeader("the fee counter's sidebar search (the first letter, then five texts only the whole table answers) "
                "through FeeCollectionController, beside the bounded scan in C; and one payment through FeeRepository "
                "beside C writing the same rows; each part and size in a process of its own");
    // A true result ends the program here; the loop below does the measuring when it returns
    // false.
    if (runPartsApart(argc, {QStringLiteral("search"), QStringLiteral("payment"), QStringLiteral("page")}, sizes))
        return 0;
    for (int students : sizes) {
        // Set before any part starts, because seeding and the typed texts both read it.
        g_students = students;
        if (only.isEmpty() || only == QLatin1String("search"))
            searchPart(dir);
        if (only.isEmpty() || only == QLatin1String("payment"))
            paymentPart(dir);
        if (only.isEmpty() || only == QLatin1String("page"))
            pagePart(dir);
    }
    return 0;
}

// The settling after a pull at the school sizes it grows with, beside plain C
// on the SQLite API writing the same rows. The school holds a year of bills
// and five months of payments; every tenth student paid a month twice at two
// counters (the surplus pays the next open bills), every tenth spent a wallet
// at two counters beyond what it held (the last use is owed again on its
// bill) and every twentieth holds a share of a payment not arrived yet.
// Plain C is what one would write for the same rows: one pass over the
// wallets' movements and one over the shares, each with its bill by its key,
// find the figures that differ and the students with moves to make (one in
// five here); only those students' rows are read into records, the shares on
// a student's bills in one read. Both sides start from a copy of the same
// file with a cold page cache of the program's size (pages read from the
// file are much of either side's time); after the first round their money
// tables are compared row for row, stamps included.
//
// Usage: bench_settle [rounds] [students...]   (default 3 rounds; 2000 4000)
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include "common/BenchTable.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/sync/SyncReconciler.h"
#include "sync/SchoolSeed.h"

using RecordConventions::kSchoolKey;

namespace {

const QString kStamp = QStringLiteral("2024-05-01T09:00:00.000");

// The moves the counters left, as the offices hold them after a pull.
void addCounterMoves(SqlConnection &c, int students)
{
    auto payment = c.prepare(QStringLiteral(
        "INSERT INTO fee_transactions (id, school_id, student_id, total_amount, paid_amount, cash_amount, advance_amount, "
        "payment_date, payment_method, updated_at, is_synced) VALUES (?, ?, ?, ?, ?, ?, ?, '2024-06-01', 'Cash', ?, 1)"));
    auto share = c.prepare(QStringLiteral(
        "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, discount_amount, "
        "paid_amount, updated_at, is_synced) VALUES (?, ?, ?, ?, ?, 0, ?, ?, 1)"));
    auto log = c.prepare(QStringLiteral(
        "INSERT INTO student_credit_logs (id, student_id, school_id, student_grade, student_section, transaction_id, type, "
        "amount, previous_balance, new_balance, remarks, updated_at, is_synced) VALUES (?, ?, ?, '1', 'A', ?, ?, ?, ?, ?, '', ?, 1)"));
    const auto run = [](SqlStatement &s, const QVariantList &values) {
        s.reset();
        s.bindAll(values);
        s.exec();
    };
    double monthTotal = 0;
    for (int f = 0; f < SchoolSeed::kFeeHeads; ++f)
        monthTotal += 500.0 + 100 * f;
    for (int i = 0; i < students; ++i) {
        const QString student = QStringLiteral("stu-%1").arg(i);
        const auto bill = [i](int month, int head) { return QStringLiteral("inv-%1-%2-%3").arg(i).arg(month).arg(head); };
        if (i % 10 == 0) {
            // January paid again at the other counter.
            const QString id = QStringLiteral("pay2-%1").arg(i);
            const QString at = QStringLiteral("2024-06-01T10:%1:00.000").arg(i % 60, 2, 10, QLatin1Char('0'));
            run(payment, {id, kSchoolKey, student, monthTotal, monthTotal, monthTotal, 0, at});
            for (int f = 0; f < SchoolSeed::kFeeHeads; ++f)
                run(share, {QStringLiteral("alc2-%1-%2").arg(i).arg(f), kSchoolKey, id, bill(1, f), student, 500.0 + 100 * f, at});
        } else if (i % 10 == 5) {
            // A wallet of 1,000 spent 800 at each counter, on months 6 and 7.
            run(log, {QStringLiteral("dep-%1").arg(i), student, kSchoolKey, QVariant(), QStringLiteral("DEPOSIT"), 1000, 0, 1000,
                      QStringLiteral("2024-06-01T08:00:00.000")});
            c.exec(QStringLiteral("INSERT INTO student_credits (id, school_id, student_id, balance, updated_at, is_synced) "
                                  "VALUES (?, ?, ?, 200, '2024-06-01T11:00:00.000', 1)"),
                   {QStringLiteral("wal-%1").arg(i), kSchoolKey, student});
            for (int month : {6, 7}) {
                const QString id = QStringLiteral("payw-%1-%2").arg(i).arg(month);
                const QString at = QStringLiteral("2024-06-01T%1:00:00.000").arg(month + 4, 2, 10, QLatin1Char('0'));
                run(payment, {id, kSchoolKey, student, monthTotal, monthTotal - 800, monthTotal - 800, 800, at});
                for (int f = 0; f < SchoolSeed::kFeeHeads; ++f)
                    run(share, {QStringLiteral("alcw-%1-%2-%3").arg(i).arg(month).arg(f), kSchoolKey, id, bill(month, f), student,
                                500.0 + 100 * f, at});
                run(log, {QStringLiteral("use-%1-%2").arg(i).arg(month), student, kSchoolKey, id, QStringLiteral("USAGE"), 800, 1000,
                          200, at});
                c.exec(QStringLiteral("UPDATE fee_invoices SET remaining_balance = 0, status = 'Paid' WHERE id LIKE ?"),
                       {QStringLiteral("inv-%1-%2-%").arg(i).arg(month)});
            }
        }
        if (i % 20 == 3)
            run(share, {QStringLiteral("alch-%1").arg(i), kSchoolKey, QStringLiteral("pay-held-%1").arg(i), bill(8, 0), student, 500.0,
                        QStringLiteral("2024-06-01T12:00:00.000")});
    }
}

// ---------------------------------------------------------------- plain C

void rawExec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "plain C: %s: %s\n", sql, error);
        std::exit(1);
    }
}

sqlite3_stmt *rawPrepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plain C: %s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return s;
}

void rawDone(sqlite3 *db, sqlite3_stmt *s)
{
    if (sqlite3_step(s) != SQLITE_DONE) {
        std::fprintf(stderr, "plain C: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_reset(s);
}

std::string text(sqlite3_stmt *s, int column)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return t ? t : "";
}

// Money in ten-thousandths of a rupee; half a paisa is 50.
using Units = long long;
constexpr Units kHalfPaisa = 50;
Units units(sqlite3_stmt *s, int column)
{
    return std::llround(sqlite3_column_double(s, column) * 10000.0);
}
double rupees(Units u)
{
    return double(u) / 10000.0;
}

// "1,03,000.00": the last three digits, then pairs.
std::string grouped(Units u)
{
    const Units paisa = (std::llabs(u) + 50) / 100;
    std::string whole = std::to_string(paisa / 100);
    std::string out;
    const int n = int(whole.size());
    for (int i = 0; i < n; ++i) {
        out += whole[i];
        const int left = n - 1 - i;
        if (left > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0)))
            out += ',';
    }
    char cents[8];
    std::snprintf(cents, sizeof cents, ".%02lld", paisa % 100);
    return (u < 0 ? "-" : "") + out + cents;
}

std::string digest(const char *prefix, const std::string &from, const std::string &to, const char *side = "")
{
    const QByteArray hex = QCryptographicHash::hash(QByteArray::fromStdString(from + '\n' + to), QCryptographicHash::Sha1).toHex();
    return prefix + hex.left(32).toStdString() + side;
}

bool startsWith(const std::string &s, const char *prefix)
{
    return s.rfind(prefix, 0) == 0;
}

struct Invoice {
    std::string id, student, name, month, status;
    Units due = 0, rest = 0;
    bool hasRest = false, live = true;
    std::vector<int> shares;
};
struct Share {
    std::string id, invoice, transaction, student, stamp;
    Units amount = 0; // discount and paid
    Units paid = 0;
    bool live = true, counted = true;
};
struct Log {
    std::string id, student, transaction, type, stamp;
    Units amount = 0;
    bool live = true, counted = true;
};
struct Wallet {
    bool exists = false, deleted = false;
    Units balance = 0;
    std::string school;
};
struct Student {
    std::vector<int> invoices; // by month, then id
    std::vector<int> shares;   // by the share's own student
    std::vector<int> logs;
};

class RawSettling {
public:
    explicit RawSettling(sqlite3 *db) : m_db(db) {}

    int run()
    {
        rawExec(m_db, "BEGIN");
        prepareAll();
        // Wallets spent beyond what they held first, then what payments took
        // beyond a bill. One pass over each table finds the figures and the
        // students with moves to make; only those students' rows are read.
        std::vector<WalletFigure> wallets;
        for (const std::string &id : scanWallets(wallets))
            overdrawn(id, student(id));
        std::vector<InvoiceFigure> invoices;
        std::vector<std::string> overpaidOwners = scanInvoices(invoices);
        for (const std::string &id : overpaidOwners)
            overpaid(id, student(id));
        writeFigures(invoices, wallets);
        for (sqlite3_stmt *s : {putShare, dropShare, putLog, dropLog, studentRow, invoicesOf, sharesOn, sharesOnBillsOf, sharesOf,
                                sharesPaidBy, invoiceById, logsOf, walletOf})
            sqlite3_finalize(s);
        rawExec(m_db, "COMMIT");
        return m_written;
    }

private:
    static Units signedAmount(const Log &l) { return l.type == "DEPOSIT" ? l.amount : l.type == "USAGE" ? -l.amount : 0; }

    static constexpr const char *kShareColumns =
        "SELECT a.id, a.invoice_id, a.transaction_id, a.student_id, a.updated_at, a.discount_amount, a.paid_amount, a.is_deleted, "
        "a.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = a.transaction_id) "
        "FROM fee_payment_allocations a ";
    static constexpr const char *kInvoiceColumns =
        "SELECT id, student_id, fee_name, billing_month, amount_due, remaining_balance, status, is_deleted, school_id "
        "FROM fee_invoices ";

    void prepareAll()
    {
        putShare = rawPrepare(m_db,
            "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, discount_amount, "
            "paid_amount, updated_at, is_synced, is_deleted) VALUES (?, ?, NULL, ?, ?, 0, ?, ?, 0, 0) "
            "ON CONFLICT(id) DO UPDATE SET invoice_id = excluded.invoice_id, paid_amount = excluded.paid_amount, "
            "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0");
        dropShare = rawPrepare(m_db, "UPDATE fee_payment_allocations SET paid_amount = 0, updated_at = ?, is_synced = 0, is_deleted = 1 WHERE id = ?");
        putLog = rawPrepare(m_db,
            "INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, transaction_id, type, "
            "amount, previous_balance, new_balance, remarks, updated_at, is_synced, is_deleted) "
            "VALUES (?, ?, ?, ?, ?, NULL, 'DEPOSIT', ?, ?, ?, ?, ?, 0, 0) "
            "ON CONFLICT(id) DO UPDATE SET amount = excluded.amount, previous_balance = excluded.previous_balance, "
            "new_balance = excluded.new_balance, remarks = excluded.remarks, updated_at = excluded.updated_at, "
            "is_synced = 0, is_deleted = 0");
        dropLog = rawPrepare(m_db, "UPDATE student_credit_logs SET updated_at = ?, is_synced = 0, is_deleted = 1 WHERE id = ?");
        studentRow = rawPrepare(m_db, "SELECT trim(ifnull(first_name, '') || ' ' || ifnull(last_name, '')), grade, section "
                                      "FROM students WHERE id = ?");
        invoicesOf = rawPrepare(m_db, (std::string(kInvoiceColumns)
                                       + "WHERE student_id = ? AND amount_due IS NOT NULL ORDER BY billing_month, id").c_str());
        invoiceById = rawPrepare(m_db, (std::string(kInvoiceColumns) + "WHERE id = ? AND amount_due IS NOT NULL").c_str());
        sharesOn = rawPrepare(m_db, (std::string(kShareColumns) + "WHERE a.invoice_id = ? ORDER BY a.rowid").c_str());
        sharesOnBillsOf = rawPrepare(m_db, (std::string(kShareColumns) + "JOIN fee_invoices i ON i.id = a.invoice_id "
                                            "WHERE i.student_id = ? AND i.amount_due IS NOT NULL "
                                            "ORDER BY i.billing_month, i.id, a.rowid").c_str());
        sharesOf = rawPrepare(m_db, (std::string(kShareColumns) + "WHERE a.student_id = ? ORDER BY a.rowid").c_str());
        sharesPaidBy = rawPrepare(m_db, (std::string(kShareColumns) + "WHERE a.transaction_id = ? ORDER BY a.rowid").c_str());
        logsOf = rawPrepare(m_db, "SELECT l.id, l.student_id, l.transaction_id, l.type, l.updated_at, l.amount, l.is_deleted, "
                                  "l.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id), "
                                  "l.school_id FROM student_credit_logs l WHERE l.student_id = ? ORDER BY l.rowid");
        walletOf = rawPrepare(m_db, "SELECT balance, is_deleted FROM student_credits WHERE student_id = ?");
    }

    struct WalletFigure {
        std::string student, school, stamp;
        Units balance = 0;
        bool exists = false;
    };
    struct InvoiceFigure {
        std::string id, student, status, stamp;
        Units rest = 0;
    };

    static bool sameText(sqlite3_stmt *s, int column, const std::string &t)
    {
        const auto *v = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
        return v && t == v;
    }

    // Every student's wallet as its movements leave it: the wallets that
    // differ from their rows, and the students spent beyond what they held.
    std::vector<std::string> scanWallets(std::vector<WalletFigure> &figures)
    {
        sqlite3_stmt *s = rawPrepare(m_db,
            "SELECT l.student_id, l.school_id, l.type, l.amount, w.id IS NOT NULL, w.balance, w.is_deleted, "
            "l.is_deleted = 0 AND (l.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id)), "
            "CASE WHEN substr(l.id, 1, 9) = 'UNFUNDED-' THEN 2 WHEN substr(l.id, 1, 8) = 'SURPLUS-' THEN 1 ELSE 0 END, l.updated_at "
            "FROM student_credit_logs l LEFT JOIN student_credits w ON w.student_id = l.student_id ORDER BY l.student_id");
        std::vector<std::string> owners;
        WalletFigure open;
        bool any = false, deleted = false, moved = false;
        Units stored = 0, own = 0;
        const auto close = [&] {
            if (-own >= kHalfPaisa || moved)
                owners.push_back(open.student);
            if (!open.exists || (!deleted && stored != open.balance))
                figures.push_back(open);
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (!any || !sameText(s, 0, open.student)) {
                if (any)
                    close();
                any = true;
                open = {text(s, 0), text(s, 1), "", 0, sqlite3_column_int(s, 4) != 0};
                deleted = sqlite3_column_int(s, 6) != 0;
                stored = units(s, 5);
                own = 0;
                moved = false;
            }
            if (sqlite3_column_type(s, 9) != SQLITE_NULL)
                open.stamp = std::max(open.stamp, text(s, 9));
            if (sqlite3_column_int(s, 7) == 0)
                continue;
            const auto *type = reinterpret_cast<const char *>(sqlite3_column_text(s, 2));
            const Units amount = !type ? 0 : std::strcmp(type, "DEPOSIT") == 0 ? units(s, 3) : std::strcmp(type, "USAGE") == 0 ? -units(s, 3) : 0;
            open.balance += amount;
            const int kind = sqlite3_column_int(s, 8);
            if (kind == 0)
                own += amount;
            else if (kind == 2)
                moved = true;
        }
        if (any)
            close();
        sqlite3_finalize(s);
        return owners;
    }

    // Every bill with shares as they add up: the bills whose rest or status
    // differs, and the students whose payments took more than a bill. The
    // shares lead, in the table's own order, each with its bill by its key:
    // the many bills no payment touched are never read.
    std::vector<std::string> scanInvoices(std::vector<InvoiceFigure> &figures)
    {
        sqlite3_stmt *s = rawPrepare(m_db,
            "SELECT a.invoice_id, i.amount_due, i.remaining_balance, i.status, i.student_id, a.discount_amount, a.paid_amount, "
            "a.is_deleted = 0 AND (a.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = a.transaction_id)), "
            "substr(a.id, 1, 8) = 'SURPLUS-', a.updated_at "
            "FROM fee_payment_allocations a CROSS JOIN fee_invoices i ON i.id = a.invoice_id "
            "WHERE i.is_deleted = 0 AND i.amount_due IS NOT NULL");
        struct Bill {
            InvoiceFigure figure;
            std::string storedStatus;
            Units due = 0, storedRest = 0, applied = 0, paid = 0;
            bool hasRest = false, moved = false;
        };
        std::unordered_map<std::string, Bill> bills;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto *key = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
            const auto [it, added] = bills.try_emplace(std::string(key, size_t(sqlite3_column_bytes(s, 0))));
            Bill &b = it->second;
            if (added) {
                b.figure = {it->first, text(s, 4), "", "", 0};
                b.due = units(s, 1);
                b.hasRest = sqlite3_column_type(s, 2) != SQLITE_NULL;
                b.storedRest = units(s, 2);
                b.storedStatus = sqlite3_column_type(s, 3) == SQLITE_NULL ? "\x01" : text(s, 3);
            }
            if (sqlite3_column_type(s, 9) != SQLITE_NULL) {
                const auto *stamp = reinterpret_cast<const char *>(sqlite3_column_text(s, 9));
                if (b.figure.stamp.compare(stamp) < 0)
                    b.figure.stamp = stamp;
            }
            if (sqlite3_column_int(s, 7) == 0)
                continue;
            const Units share = units(s, 5) + units(s, 6);
            b.applied += share;
            if (sqlite3_column_int(s, 8) != 0)
                b.moved = true;
            else
                b.paid += share;
        }
        sqlite3_finalize(s);
        std::vector<std::string> owners;
        for (auto &[id, b] : bills) {
            if (b.paid - b.due >= kHalfPaisa || b.moved)
                owners.push_back(b.figure.student);
            Units rest = std::max<Units>(b.due - b.applied, 0);
            if (rest < kHalfPaisa)
                rest = 0;
            b.figure.rest = rest;
            b.figure.status = rest <= 0 ? "Paid" : rest >= b.due ? "Unpaid" : "Partial";
            if (!b.hasRest || b.storedRest != rest || b.storedStatus != b.figure.status)
                figures.push_back(std::move(b.figure));
        }
        std::sort(owners.begin(), owners.end());
        owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
        return owners;
    }

    // One invoice row read into the records, once, with the shares on it
    // unless the caller reads those of many bills at once.
    int addInvoice(sqlite3_stmt *s, bool withShares = true)
    {
        const std::string id = text(s, 0);
        const auto known = m_invoiceAt.find(id);
        if (known != m_invoiceAt.end())
            return known->second;
        Invoice inv{id, text(s, 1), text(s, 2), text(s, 3), text(s, 6), units(s, 4), units(s, 5),
                    sqlite3_column_type(s, 5) != SQLITE_NULL, sqlite3_column_int(s, 7) == 0, {}};
        if (sqlite3_column_type(s, 6) == SQLITE_NULL)
            inv.status = "\x01";
        const int at = int(m_invoices.size());
        m_invoiceAt[inv.id] = at;
        m_invoices.push_back(std::move(inv));
        if (withShares) {
            bindText(sharesOn, 1, id);
            readShares(sharesOn);
        }
        return at;
    }

    // The shares a statement names, added once; returns where they are.
    std::vector<int> readShares(sqlite3_stmt *s)
    {
        std::vector<int> read;
        while (sqlite3_step(s) == SQLITE_ROW) {
            const auto known = m_shareAt.find(text(s, 0));
            if (known == m_shareAt.end()) {
                read.push_back(int(m_shares.size()));
                addShare({text(s, 0), text(s, 1), text(s, 2), text(s, 3), text(s, 4), units(s, 5) + units(s, 6), units(s, 6),
                          sqlite3_column_int(s, 7) == 0, sqlite3_column_int(s, 8) != 0});
                continue;
            }
            // Read before its bill or its student: now it counts with them.
            const int at = known->second;
            read.push_back(at);
            const auto attach = [at](std::vector<int> &list) {
                if (std::find(list.begin(), list.end(), at) == list.end())
                    list.push_back(at);
            };
            const auto invoice = m_invoiceAt.find(m_shares[at].invoice);
            if (invoice != m_invoiceAt.end())
                attach(m_invoices[invoice->second].shares);
            const auto owner = m_students.find(m_shares[at].student);
            if (owner != m_students.end())
                attach(owner->second.shares);
        }
        sqlite3_reset(s);
        return read;
    }

    // A student with moves to make, read once: the bills, the shares on them
    // and the student's own, the movements, the wallet, and the shares of
    // the payments a wallet paid.
    Student &student(const std::string &id)
    {
        const auto known = m_students.find(id);
        if (known != m_students.end())
            return known->second;
        Student &s = m_students[id];
        bindText(invoicesOf, 1, id);
        std::vector<int> live;
        while (sqlite3_step(invoicesOf) == SQLITE_ROW) {
            if (!m_school.count(id))
                m_school[id] = text(invoicesOf, 8);
            const bool isLive = sqlite3_column_int(invoicesOf, 7) == 0;
            const int at = addInvoice(invoicesOf, false);
            if (isLive)
                live.push_back(at);
        }
        sqlite3_reset(invoicesOf);
        s.invoices = live;
        // The shares on all of them in one read.
        bindText(sharesOnBillsOf, 1, id);
        readShares(sharesOnBillsOf);
        bindText(sharesOf, 1, id);
        std::vector<int> elsewhere = readShares(sharesOf);
        bindText(logsOf, 1, id);
        std::vector<std::string> paidBy;
        while (sqlite3_step(logsOf) == SQLITE_ROW) {
            Log l{text(logsOf, 0), text(logsOf, 1), text(logsOf, 2), text(logsOf, 3), text(logsOf, 4), units(logsOf, 5),
                  sqlite3_column_int(logsOf, 6) == 0, sqlite3_column_int(logsOf, 7) != 0};
            if (!m_wallets.count(id))
                m_wallets[id].school = text(logsOf, 8);
            if (l.type == "USAGE" && !l.transaction.empty())
                paidBy.push_back(l.transaction);
            m_logAt[l.id] = int(m_logs.size());
            s.logs.push_back(int(m_logs.size()));
            m_logs.push_back(std::move(l));
        }
        sqlite3_reset(logsOf);
        bindText(walletOf, 1, id);
        if (sqlite3_step(walletOf) == SQLITE_ROW) {
            Wallet &w = m_wallets[id];
            w.exists = true;
            w.balance = units(walletOf, 0);
            w.deleted = sqlite3_column_int(walletOf, 1) != 0;
        }
        sqlite3_reset(walletOf);
        for (const std::string &payment : paidBy) {
            bindText(sharesPaidBy, 1, payment);
            const std::vector<int> paid = readShares(sharesPaidBy);
            elsewhere.insert(elsewhere.end(), paid.begin(), paid.end());
        }
        // A share of the student's, or of a payment the wallet paid, may name another student's bill.
        for (int at : elsewhere) {
            const std::string invoice = m_shares[at].invoice;
            if (m_invoiceAt.count(invoice))
                continue;
            bindText(invoiceById, 1, invoice);
            if (sqlite3_step(invoiceById) == SQLITE_ROW)
                addInvoice(invoiceById);
            sqlite3_reset(invoiceById);
        }
        return s;
    }

    void addShare(Share sh)
    {
        const int at = int(m_shares.size());
        m_shareAt[sh.id] = at;
        const auto inv = m_invoiceAt.find(sh.invoice);
        if (inv != m_invoiceAt.end())
            m_invoices[inv->second].shares.push_back(at);
        if (!sh.transaction.empty())
            m_byPayment[sh.transaction].push_back(at);
        const auto owner = m_students.find(sh.student);
        if (owner != m_students.end())
            owner->second.shares.push_back(at);
        m_shares.push_back(std::move(sh));
    }

    // The newest stamp of the student's own shares and movements.
    std::string ownStamp(const Student &s) const
    {
        std::string newest;
        for (int a : s.shares) {
            const std::string &id = m_shares[a].id;
            if (!startsWith(id, "SURPLUS-") && !startsWith(id, "UNFUNDED-") && !startsWith(id, "OPEN-"))
                newest = std::max(newest, m_shares[a].stamp);
        }
        for (int l : s.logs) {
            const std::string &id = m_logs[l].id;
            if (!startsWith(id, "SURPLUS-") && !startsWith(id, "UNFUNDED-"))
                newest = std::max(newest, m_logs[l].stamp);
        }
        return newest;
    }

    struct Want {
        std::string invoice;
        Units amount;
        std::string stamp;
    };
    struct Deposit {
        Units amount;
        std::string stamp, remarks;
    };

    void bindText(sqlite3_stmt *s, int i, const std::string &t) { sqlite3_bind_text(s, i, t.c_str(), int(t.size()), SQLITE_TRANSIENT); }

    // The student's rows under one prefix made to be what is wanted.
    void writeMoves(const std::string &studentId, Student &s, const char *prefix, const std::map<std::string, Want> &wanted,
                    const std::map<std::string, Deposit> &deposits)
    {
        std::vector<int> held, logs;
        for (int a : s.shares)
            if (startsWith(m_shares[a].id, prefix))
                held.push_back(a);
        for (int l : s.logs)
            if (startsWith(m_logs[l].id, prefix))
                logs.push_back(l);
        if (wanted.empty() && deposits.empty() && held.empty() && logs.empty())
            return;
        const std::string school = m_school[studentId];
        std::string dropStamp;
        for (const auto &[id, w] : wanted) {
            const auto it = m_shareAt.find(id);
            if (it != m_shareAt.end() && m_shares[it->second].live && m_shares[it->second].paid == w.amount)
                continue;
            bindText(putShare, 1, id);
            bindText(putShare, 2, school);
            bindText(putShare, 3, w.invoice);
            bindText(putShare, 4, studentId);
            sqlite3_bind_double(putShare, 5, rupees(w.amount));
            bindText(putShare, 6, w.stamp);
            rawDone(m_db, putShare);
            ++m_written;
            if (it == m_shareAt.end()) {
                addShare({id, w.invoice, "", studentId, w.stamp, w.amount, w.amount, true, true});
            } else {
                Share &sh = m_shares[it->second];
                sh.amount = sh.paid = w.amount;
                sh.stamp = w.stamp;
                sh.live = true;
            }
        }
        for (int a : held) {
            Share &sh = m_shares[a];
            if (!sh.live || wanted.count(sh.id))
                continue;
            if (dropStamp.empty())
                dropStamp = ownStamp(s);
            bindText(dropShare, 1, dropStamp);
            bindText(dropShare, 2, sh.id);
            rawDone(m_db, dropShare);
            sh.live = false;
            sh.amount = sh.paid = 0;
            sh.stamp = dropStamp;
            ++m_written;
        }
        std::string grade = "N/A", section = "N/A";
        if (!deposits.empty()) {
            bindText(studentRow, 1, studentId);
            if (sqlite3_step(studentRow) == SQLITE_ROW) {
                if (!text(studentRow, 1).empty())
                    grade = text(studentRow, 1);
                if (!text(studentRow, 2).empty())
                    section = text(studentRow, 2);
            }
            sqlite3_reset(studentRow);
        }
        for (const auto &[id, d] : deposits) {
            const auto it = m_logAt.find(id);
            if (it != m_logAt.end() && m_logs[it->second].live && m_logs[it->second].amount == d.amount)
                continue;
            Units previous = 0;
            for (int l : s.logs)
                if (m_logs[l].live && m_logs[l].id != id)
                    previous += signedAmount(m_logs[l]);
            bindText(putLog, 1, id);
            bindText(putLog, 2, school);
            bindText(putLog, 3, studentId);
            bindText(putLog, 4, grade);
            bindText(putLog, 5, section);
            sqlite3_bind_double(putLog, 6, rupees(d.amount));
            sqlite3_bind_double(putLog, 7, rupees(previous));
            sqlite3_bind_double(putLog, 8, rupees(previous + d.amount));
            bindText(putLog, 9, d.remarks);
            bindText(putLog, 10, d.stamp);
            rawDone(m_db, putLog);
            ++m_written;
            if (it == m_logAt.end()) {
                m_logAt[id] = int(m_logs.size());
                s.logs.push_back(int(m_logs.size()));
                m_logs.push_back({id, studentId, "", "DEPOSIT", d.stamp, d.amount, true, true});
            } else {
                Log &l = m_logs[it->second];
                l.amount = d.amount;
                l.stamp = d.stamp;
                l.live = true;
            }
        }
        for (int l : logs) {
            Log &log = m_logs[l];
            if (!log.live || deposits.count(log.id))
                continue;
            if (dropStamp.empty())
                dropStamp = ownStamp(s);
            bindText(dropLog, 1, dropStamp);
            bindText(dropLog, 2, log.id);
            rawDone(m_db, dropLog);
            log.live = false;
            log.stamp = dropStamp;
            ++m_written;
        }
    }

    // The newest uses give back what the wallet did not hold; their bills owe it again, the last-billed first.
    void overdrawn(const std::string &id, Student &s)
    {
        std::vector<int> uses;
        Units balance = 0;
        for (int l : s.logs) {
            const Log &log = m_logs[l];
            if (!log.live || !log.counted || startsWith(log.id, "SURPLUS-") || startsWith(log.id, "UNFUNDED-"))
                continue;
            balance += signedAmount(log);
            if (log.type == "USAGE" && !log.transaction.empty())
                uses.push_back(l);
        }
        std::sort(uses.begin(), uses.end(), [this](int a, int b) {
            return m_logs[a].stamp != m_logs[b].stamp ? m_logs[a].stamp > m_logs[b].stamp : m_logs[a].id > m_logs[b].id;
        });
        Units deficit = -balance;
        std::map<std::string, Want> wanted;
        std::map<std::string, Deposit> deposits;
        if (deficit >= kHalfPaisa) {
            for (int u : uses) {
                if (deficit <= 0)
                    break;
                const Log &use = m_logs[u];
                const Units take = std::min(deficit, use.amount);
                std::vector<int> paid;
                for (int a : m_byPayment[use.transaction]) {
                    const auto inv = m_invoiceAt.find(m_shares[a].invoice);
                    if (m_shares[a].live && inv != m_invoiceAt.end() && m_invoices[inv->second].live)
                        paid.push_back(a);
                }
                std::sort(paid.begin(), paid.end(), [this](int a, int b) {
                    const Invoice &x = m_invoices[m_invoiceAt[m_shares[a].invoice]];
                    const Invoice &y = m_invoices[m_invoiceAt[m_shares[b].invoice]];
                    return x.month != y.month ? x.month > y.month : x.id > y.id;
                });
                Units placed = 0;
                for (int a : paid) {
                    if (placed >= take)
                        break;
                    const Units part = std::min(take - placed, m_shares[a].paid);
                    if (part <= 0)
                        continue;
                    wanted[digest("UNFUNDED-", use.id, m_shares[a].invoice)] = {m_shares[a].invoice, -part, use.stamp};
                    placed += part;
                }
                if (placed <= 0)
                    continue;
                std::string receipt = use.transaction.substr(use.transaction.rfind('-') + 1);
                std::transform(receipt.begin(), receipt.end(), receipt.begin(), ::toupper);
                deposits[digest("UNFUNDED-", use.id, "")] = {placed, use.stamp,
                                                             "Not in the wallet when spent: NPR " + grouped(placed) + " of Fee Payment #"
                                                                 + receipt + ", owed again on the bill"};
                deficit -= placed;
            }
        }
        writeMoves(id, s, "UNFUNDED-", wanted, deposits);
    }

    // What two counters took beyond a bill pays the student's other open bills, oldest month first, then the wallet.
    void overpaid(const std::string &id, Student &s)
    {
        struct Bill {
            Units open = 0, surplus = 0, opening = 0, applied = 0;
            bool paidByRows = false, moved = false;
            std::string newest;
        };
        std::vector<Bill> bills(s.invoices.size());
        for (size_t k = 0; k < s.invoices.size(); ++k) {
            const Invoice &inv = m_invoices[s.invoices[k]];
            Bill &b = bills[k];
            b.open = std::max<Units>(0, std::min(inv.hasRest ? inv.rest : inv.due, inv.due));
            for (int a : inv.shares) {
                const Share &sh = m_shares[a];
                if (!sh.live)
                    continue;
                if (startsWith(sh.id, "SURPLUS-")) {
                    b.moved = b.moved || sh.student == id;
                } else if (sh.counted) {
                    b.paidByRows = true;
                    b.applied += sh.amount;
                    b.newest = std::max(b.newest, sh.stamp);
                }
            }
        }
        for (size_t k = 0; k < bills.size(); ++k) {
            Bill &b = bills[k];
            const Units due = m_invoices[s.invoices[k]].due;
            if (!b.paidByRows) {
                if (b.moved)
                    b.open = due;
                b.opening = due - b.open;
            } else {
                const Units rest = due - b.applied;
                b.open = std::max<Units>(rest, 0);
                if (-rest >= kHalfPaisa)
                    b.surplus = -rest;
            }
        }
        std::map<std::string, Want> wanted;
        std::map<std::string, Deposit> deposits;
        std::vector<size_t> opened;
        for (size_t f = 0; f < bills.size(); ++f) {
            Units left = bills[f].surplus;
            if (left <= 0)
                continue;
            const Invoice &from = m_invoices[s.invoices[f]];
            for (size_t t = 0; t < bills.size() && left > 0; ++t) {
                Bill &target = bills[t];
                if (t == f || target.open <= 0 || target.surplus > 0)
                    continue;
                const Units part = std::min(left, target.open);
                if (target.opening >= kHalfPaisa && std::find(opened.begin(), opened.end(), t) == opened.end())
                    opened.push_back(t);
                target.open -= part;
                left -= part;
                const std::string &to = m_invoices[s.invoices[t]].id;
                wanted[digest("SURPLUS-", from.id, to, "-OUT")] = {from.id, -part, bills[f].newest};
                wanted[digest("SURPLUS-", from.id, to, "-IN")] = {to, part, bills[f].newest};
            }
            if (left > 0) {
                wanted[digest("SURPLUS-", from.id, "", "-WALLET")] = {from.id, -left, bills[f].newest};
                deposits[digest("SURPLUS-", from.id, "")] = {left, bills[f].newest,
                                                             "Overpaid " + from.name + " (" + from.month + "), invoice " + from.id};
            }
        }
        if (!opened.empty()) {
            sqlite3_stmt *open = rawPrepare(m_db,
                "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, discount_amount, "
                "paid_amount, updated_at, is_synced, is_deleted) VALUES (?, ?, NULL, ?, ?, 0, ?, ?, 0, 0) ON CONFLICT(id) DO NOTHING");
            const std::string stamp = ownStamp(s);
            for (size_t t : opened) {
                const Invoice &inv = m_invoices[s.invoices[t]];
                const std::string rowId = "OPEN-" + inv.id;
                bindText(open, 1, rowId);
                bindText(open, 2, m_school[id]);
                bindText(open, 3, inv.id);
                bindText(open, 4, id);
                sqlite3_bind_double(open, 5, rupees(bills[t].opening));
                bindText(open, 6, stamp);
                rawDone(m_db, open);
                if (sqlite3_changes(m_db) > 0) {
                    ++m_written;
                    addShare({rowId, inv.id, "", id, stamp, bills[t].opening, bills[t].opening, true, true});
                }
            }
            sqlite3_finalize(open);
        }
        writeMoves(id, s, "SURPLUS-", wanted, deposits);
    }

    // Every bill with shares and every wallet with movements as they add up:
    // as the scans found them, but for the students read, which the moves
    // changed and whose rows are at hand.
    void writeFigures(const std::vector<InvoiceFigure> &invoices, const std::vector<WalletFigure> &wallets)
    {
        sqlite3_stmt *bill = rawPrepare(m_db, "UPDATE fee_invoices SET remaining_balance = ?, status = ?, "
                                              "updated_at = coalesce(?, updated_at), is_synced = 0 WHERE id = ?");
        const auto writeBill = [&](const std::string &id, Units rest, const char *status, const std::string &stamp) {
            sqlite3_bind_double(bill, 1, rupees(rest));
            sqlite3_bind_text(bill, 2, status, -1, SQLITE_STATIC);
            if (stamp.empty())
                sqlite3_bind_null(bill, 3);
            else
                bindText(bill, 3, stamp);
            bindText(bill, 4, id);
            rawDone(m_db, bill);
            ++m_written;
        };
        sqlite3_stmt *update = rawPrepare(m_db, "UPDATE student_credits SET balance = ?, updated_at = coalesce(?, updated_at), "
                                                "is_synced = 0 WHERE student_id = ?");
        sqlite3_stmt *insert = rawPrepare(m_db, "INSERT INTO student_credits (id, school_id, student_id, balance, updated_at, is_synced, "
                                                "is_deleted) VALUES (?, ?, ?, ?, ?, 0, 0)");
        const auto writeWallet = [&](const std::string &student, const std::string &school, Units balance, bool exists,
                                     const std::string &stamp) {
            if (exists) {
                sqlite3_bind_double(update, 1, rupees(balance));
                if (stamp.empty())
                    sqlite3_bind_null(update, 2);
                else
                    bindText(update, 2, stamp);
                bindText(update, 3, student);
                rawDone(m_db, update);
            } else {
                bindText(insert, 1, "WALLET-" + student);
                bindText(insert, 2, school);
                bindText(insert, 3, student);
                sqlite3_bind_double(insert, 4, rupees(balance));
                bindText(insert, 5, stamp);
                rawDone(m_db, insert);
            }
            ++m_written;
        };
        for (const InvoiceFigure &f : invoices)
            if (!m_students.count(f.student))
                writeBill(f.id, f.rest, f.status.c_str(), f.stamp);
        for (const WalletFigure &f : wallets)
            if (!m_students.count(f.student))
                writeWallet(f.student, f.school, f.balance, f.exists, f.stamp);
        for (const auto &[id, s] : m_students) {
            for (int i : s.invoices) {
                const Invoice &inv = m_invoices[i];
                if (inv.shares.empty())
                    continue;
                Units applied = 0;
                std::string stamp;
                for (int a : inv.shares) {
                    const Share &sh = m_shares[a];
                    stamp = std::max(stamp, sh.stamp);
                    if (sh.live && sh.counted)
                        applied += sh.amount;
                }
                Units rest = std::max<Units>(inv.due - applied, 0);
                if (rest < kHalfPaisa)
                    rest = 0;
                const char *status = rest <= 0 ? "Paid" : rest >= inv.due ? "Unpaid" : "Partial";
                if (!inv.hasRest || inv.rest != rest || inv.status != status)
                    writeBill(inv.id, rest, status, stamp);
            }
            if (s.logs.empty())
                continue;
            const Wallet &w = m_wallets[id];
            Units balance = 0;
            std::string stamp;
            for (int l : s.logs) {
                stamp = std::max(stamp, m_logs[l].stamp);
                if (m_logs[l].live && m_logs[l].counted)
                    balance += signedAmount(m_logs[l]);
            }
            if (!w.exists || (!w.deleted && w.balance != balance))
                writeWallet(id, w.school.empty() ? m_school[id] : w.school, balance, w.exists, stamp);
        }
        for (sqlite3_stmt *s : {bill, update, insert})
            sqlite3_finalize(s);
    }

    sqlite3 *m_db;
    std::vector<Invoice> m_invoices;
    std::vector<Share> m_shares;
    std::vector<Log> m_logs;
    std::unordered_map<std::string, int> m_invoiceAt, m_shareAt, m_logAt;
    std::unordered_map<std::string, std::vector<int>> m_byPayment;
    std::unordered_map<std::string, std::string> m_school; // a student's, from the first of their bills
    std::unordered_map<std::string, Wallet> m_wallets;
    std::map<std::string, Student> m_students;
    sqlite3_stmt *putShare = nullptr, *dropShare = nullptr, *putLog = nullptr, *dropLog = nullptr, *studentRow = nullptr;
    sqlite3_stmt *invoicesOf = nullptr, *invoiceById = nullptr, *sharesOn = nullptr, *sharesOnBillsOf = nullptr, *sharesOf = nullptr,
                 *sharesPaidBy = nullptr;
    sqlite3_stmt *logsOf = nullptr, *walletOf = nullptr;
    int m_written = 0;
};

// Rows of the money tables one file holds and the other does not, both ways.
int differing(sqlite3 *db, const QString &other)
{
    const QByteArray path = QFile::encodeName(other);
    sqlite3_stmt *attach = rawPrepare(db, "ATTACH DATABASE ? AS other");
    sqlite3_bind_text(attach, 1, path.constData(), -1, SQLITE_STATIC);
    rawDone(db, attach);
    sqlite3_finalize(attach);
    int n = 0;
    for (const char *table : {"fee_invoices", "fee_payment_allocations", "student_credits", "student_credit_logs"}) {
        const std::string sql = std::string("SELECT (SELECT COUNT(*) FROM (SELECT * FROM main.") + table + " EXCEPT SELECT * FROM other."
                                + table + ")) + (SELECT COUNT(*) FROM (SELECT * FROM other." + table + " EXCEPT SELECT * FROM main." + table + "))";
        const int d = rawCount(db, sql.c_str());
        if (d > 0)
            std::fprintf(stderr, "plain C and the program differ in %s: %d rows\n", table, d);
        n += d;
    }
    rawExec(db, "DETACH DATABASE other");
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::max(10, std::atoi(argv[i])));
    if (sizes.empty())
        sizes = {2000, 4000};

    printHeader("the settling after a pull (every tenth student paid a month twice at two counters, every tenth spent a wallet "
                "at two counters, every twentieth holds a share of a payment not arrived), beside plain C scanning the wallets "
                "and bills once, reading the rows of the students with moves only, and writing the same rows");
    QTemporaryDir dir;
    for (const int students : sizes) {
        const QString source = dir.filePath(QStringLiteral("school-%1.db").arg(students));
        {
            DatabaseHelper db(source);
            db.setFirstOpenJobsEnabled(false);
            db.run([students](SqlConnection &c) {
                  // The held payment is not in the file: its share names none there.
                  c.execScript(QStringLiteral("PRAGMA foreign_keys = OFF"));
                  SqlTransaction tx(c);
                  SchoolSeed::seed(c, students, kStamp, true);
                  c.exec(QStringLiteral("UPDATE fee_transactions SET is_synced = 1"));
                  c.exec(QStringLiteral("UPDATE fee_payment_allocations SET is_synced = 1"));
                  addCounterMoves(c, students);
                  tx.commit();
              }).waitForFinished();
        }
        std::unique_ptr<DatabaseHelper> db;
        sqlite3 *raw = nullptr;
        int copyNo = 0;
        QString productFile;
        QString rawFile;
        int productRows = 0;
        int rawRows = 0;
        const auto productSetup = [&] {
            db.reset();
            productFile = dir.filePath(QStringLiteral("p-%1-%2.db").arg(students).arg(++copyNo));
            QFile::copy(source, productFile);
            db = std::make_unique<DatabaseHelper>(productFile);
            db->setFirstOpenJobsEnabled(false);
            db->open().waitForFinished();
        };
        const auto rawSetup = [&] {
            rawFile = dir.filePath(QStringLiteral("r-%1-%2.db").arg(students).arg(++copyNo));
            QFile::copy(source, rawFile);
            reopenRawDatabase(raw, rawFile);
            useProgramPageCache(raw);
        };
        const SideBySide r = alternate(
            rounds,
            [&] { productRows = db->run([](SqlConnection &c) { return SyncReconciler::settleBalances(c, true).changed; }).result(); },
            [&] { rawRows = RawSettling(raw).run(); }, productSetup, rawSetup);
        db.reset();
        const int differ = differing(raw, productFile);
        sqlite3_close(raw);
        if (differ > 0 || productRows != rawRows) {
            std::fprintf(stderr, "the program wrote %d rows, plain C %d; %d differ\n", productRows, rawRows, differ);
            return 1;
        }
        printRow(QStringLiteral("settling, %1 students").arg(students), productRows, r, "3x; 2.5x a doubling");
    }
    return 0;
}

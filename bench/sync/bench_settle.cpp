// The settling after a pull at the school sizes it grows with, beside plain C
// on the SQLite API writing the same rows. The school holds a year of bills
// and five months of payments; every tenth student paid a month twice at two
// counters (the surplus pays the next open bills), every tenth spent a wallet
// at two counters beyond what it held (the last use is owed again on its
// bill) and every twentieth holds a share of a payment not arrived yet.
// Plain C is what one would write for the same rows, on a connection opened
// as the program opens its own (one thread, temporary journals in memory,
// the same page cache): one pass over the wallets' movements keeps those of
// the students spent beyond what they held, one pass over the shares, each
// with its bill by its key, adds up every bill with shares. Each kind of move
// then reads only what it needs: a use given back its payment's shares, a
// surplus the student's bills as far as it can go, the settling's earlier
// rows their range of ids; the figures of the students with moves follow
// from the rows written, not from a second read. Both sides start from a
// copy of the same file with a cold page cache (pages read from the file are
// much of either side's time); after the rounds their money tables are
// compared row for row, stamps included, and so are the rows each wrote.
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
#include <string_view>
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

void rawDone(sqlite3 *db, sqlite3_stmt *s)
{
    if (sqlite3_step(s) != SQLITE_DONE) {
        std::fprintf(stderr, "plain C: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_reset(s);
}

// The file as the program's connection opens it: used by one thread only
// (no lock around every call), foreign keys on, temporary journals in
// memory, the program's page cache, the schema read.
sqlite3 *openLikeProgram(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "plain C: cannot open %s\n", QFile::encodeName(path).constData());
        std::exit(1);
    }
    rawExec(db, "PRAGMA foreign_keys = ON; PRAGMA temp_store = MEMORY");
    useProgramPageCache(db);
    rawCount(db, "SELECT COUNT(*) FROM sqlite_master");
    return db;
}

const char *ctext(sqlite3_stmt *s, int column)
{
    return reinterpret_cast<const char *>(sqlite3_column_text(s, column));
}

bool isNull(sqlite3_stmt *s, int column)
{
    return sqlite3_column_type(s, column) == SQLITE_NULL;
}

void bindText(sqlite3_stmt *s, int i, const std::string &t)
{
    sqlite3_bind_text(s, i, t.c_str(), int(t.size()), SQLITE_TRANSIENT);
}

// A row without any stamp to follow keeps its own (the statement's coalesce).
void bindStamp(sqlite3_stmt *s, int i, std::string_view stamp)
{
    if (stamp.empty())
        sqlite3_bind_null(s, i);
    else
        sqlite3_bind_text(s, i, stamp.data(), int(stamp.size()), SQLITE_TRANSIENT);
}

// The newest of many stamps, kept in place: the program's stamps fit, a
// longer one goes to the heap.
class Stamp {
public:
    std::string_view view() const { return m_long ? std::string_view(*m_long) : std::string_view(m_text, m_size); }
    void raise(std::string_view t)
    {
        if (view() < t)
            assign(t);
    }
    void assign(std::string_view t)
    {
        if (t.size() <= sizeof m_text) {
            std::memcpy(m_text, t.data(), t.size());
            m_size = static_cast<unsigned char>(t.size());
            m_long.reset();
        } else {
            m_long = std::make_unique<std::string>(t);
        }
    }

private:
    char m_text[31] = {};
    unsigned char m_size = 0;
    std::unique_ptr<std::string> m_long;
};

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

// A stored figure, which may be missing.
struct Stored {
    Units value = 0;
    bool known = false;
};
Stored stored(sqlite3_stmt *s, int column)
{
    return {units(s, column), !isNull(s, column)};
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

// The settling's own rows, by the start of their ids.
enum Kind : unsigned char { kOwn, kSurplus, kUnfunded, kOpen };
Kind kindOf(const char *id, int n)
{
    const auto is = [id, n](const char *prefix, int length) { return id && n >= length && std::memcmp(id, prefix, size_t(length)) == 0; };
    return is("SURPLUS-", 8) ? kSurplus : is("UNFUNDED-", 9) ? kUnfunded : is("OPEN-", 5) ? kOpen : kOwn;
}
const char *prefixOf(Kind kind)
{
    return kind == kSurplus ? "SURPLUS-" : "UNFUNDED-";
}

// A bill's stored status, as a code.
enum Status : unsigned char { kNoStatus, kPaid, kUnpaid, kPartial, kOtherStatus };
Status statusOf(sqlite3_stmt *s, int column)
{
    const char *t = ctext(s, column);
    if (!t)
        return kNoStatus;
    return std::strcmp(t, "Paid") == 0      ? kPaid
           : std::strcmp(t, "Unpaid") == 0  ? kUnpaid
           : std::strcmp(t, "Partial") == 0 ? kPartial
                                            : kOtherStatus;
}
const char *statusText(Status s)
{
    return s == kPaid ? "Paid" : s == kUnpaid ? "Unpaid" : "Partial";
}

// A wallet movement as the settling weighs it.
struct Log {
    std::string id, transaction, stamp, arrival, school;
    sqlite3_int64 rowid = 0;
    Units amount = 0;
    int sign = 0; // a deposit adds, a use takes, anything else neither
    Kind kind = kOwn;
    bool live = true, counted = true, paysBill = false;
    Units signedAmount() const { return sign * amount; }
};

// A student's wallet and movements: only for the students with moves.
struct Purse {
    std::vector<Log> logs; // in the table's order
    Stored balance;
    bool exists = false, deleted = false;
    bool walletRead = false; // with the movements, or once there are any
};

// What a wallet's movements add up to.
struct WalletSum {
    Units balance = 0, own = 0;
    bool moved = false;
    std::string stamp;
};
WalletSum sumOf(const Purse &p)
{
    WalletSum sum;
    for (const Log &l : p.logs) {
        sum.stamp = std::max(sum.stamp, l.stamp);
        if (!l.live || !l.counted)
            continue;
        sum.balance += l.signedAmount();
        if (l.kind == kOwn)
            sum.own += l.signedAmount();
        else if (l.kind == kUnfunded)
            sum.moved = true;
    }
    return sum;
}
bool walletDiffers(const Purse &p, Units balance)
{
    return !p.exists || (!p.deleted && (!p.balance.known || p.balance.value != balance));
}

// A bill with shares, as the shares add up.
struct Bill {
    sqlite3_int64 rowid = 0;
    Units due = 0, applied = 0;
    Units paid = 0;        // by the payments' own shares, not the surplus moves
    Stored rest;           // as stored
    Stamp stamp;           // the newest of every share on it
    Stamp newest;          // the newest of the payments' own live shares
    int student = -1;
    Status status = kNoStatus;
    bool paidByRows = false, moved = false;
};

// A share the settling wrote before, as it stands.
struct Held {
    std::string id, invoice, stamp;
    sqlite3_int64 bill = 0; // its bill's rowid; 0 without one
    Units paid = 0;
    bool live = true;
};

struct Want {
    std::string invoice;
    Units amount;
    std::string stamp;
};
struct Deposit {
    Units amount;
    std::string stamp, remarks;
};

// One of a student's bills, as the surplus plan reads it.
struct PlanBill {
    sqlite3_int64 rowid = 0;
    std::string id, name, month;
    Units due = 0, open = 0, surplus = 0, opening = 0;
    Stored rest;
    Status status = kNoStatus;
    bool paidByRows = false;
    std::string newest;
};

class RawSettling {
public:
    explicit RawSettling(sqlite3 *db) : m_db(db) {}
    ~RawSettling()
    {
        for (sqlite3_stmt *s : m_statements)
            sqlite3_finalize(s);
    }
    RawSettling(const RawSettling &) = delete;
    RawSettling &operator=(const RawSettling &) = delete;

    // Wallets spent beyond what they held first, then what payments took
    // beyond a bill, then every figure that differs. One pass over the
    // movements and one over the shares find the figures and the students
    // with moves; each move then reads only what it needs.
    int run()
    {
        rawExec(m_db, "BEGIN IMMEDIATE");
        prepareAll();
        scanWallets();
        std::sort(m_overdrawn.begin(), m_overdrawn.end(), [this](int a, int b) { return m_ids[a] < m_ids[b]; });
        if (!m_overdrawn.empty()) {
            auto held = heldShares(kUnfunded);
            for (int student : m_overdrawn)
                overdrawn(student, held[student]);
        }
        std::vector<int> overpaid = scanBills();
        if (!overpaid.empty()) {
            auto held = heldShares(kSurplus);
            for (int student : overpaid)
                this->overpaid(student, held[student]);
        }
        writeFigures();
        rawExec(m_db, "COMMIT");
        return m_written;
    }

private:
    bool moved(int student) const { return size_t(student) < m_moved.size() && m_moved[size_t(student)]; }

    sqlite3_stmt *prepare(const std::string &sql)
    {
        m_statements.push_back(rawPrepare(m_db, sql.c_str()));
        return m_statements.back();
    }

    // Movements with what the settling weighs them by; the cloud's arrival
    // where this office keeps it.
    std::string logSql(const char *rest) const
    {
        std::string sql = "SELECT l.student_id, l.school_id, l.id, l.type, l.amount, l.is_deleted = 0, "
                          "l.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id), "
                          "l.transaction_id, l.updated_at, l.rowid, ";
        sql += m_arrivals ? "r.arrived_at" : "NULL";
        sql += ", w.id IS NOT NULL, w.balance, w.is_deleted FROM student_credit_logs l "
               "LEFT JOIN student_credits w ON w.student_id = l.student_id ";
        if (m_arrivals)
            sql += "LEFT JOIN sync_wallet_arrivals r ON r.log_id = l.id AND l.is_synced IS NOT 0 ";
        return sql + rest;
    }

    void prepareAll()
    {
        m_arrivals = rawCount(m_db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'sync_wallet_arrivals'") > 0;
        m_logsOf = prepare(logSql("WHERE l.student_id = ? ORDER BY l.rowid"));
        m_walletOf = prepare("SELECT balance, is_deleted FROM student_credits WHERE student_id = ?");
        m_paidBy = prepare("SELECT a.invoice_id, a.paid_amount FROM fee_payment_allocations a JOIN fee_invoices i ON i.id = a.invoice_id "
                           "WHERE a.transaction_id = ? AND a.is_deleted = 0 AND i.is_deleted = 0 "
                           "ORDER BY i.billing_month DESC, i.id DESC");
        m_billsOf = prepare("SELECT rowid, id, fee_name, billing_month, amount_due, remaining_balance, status FROM fee_invoices "
                            "WHERE student_id = ? AND is_deleted = 0 AND amount_due IS NOT NULL ORDER BY billing_month, id");
        m_schoolOf = prepare("SELECT school_id FROM fee_invoices WHERE student_id = ? LIMIT 1");
        m_classOf = prepare("SELECT grade, section FROM students WHERE id = ? LIMIT 1");
        m_ownStamp = prepare(
            "SELECT max(s) FROM (SELECT max(updated_at) AS s FROM fee_payment_allocations WHERE student_id = ?1 "
            "AND substr(id, 1, 8) <> 'SURPLUS-' AND substr(id, 1, 9) <> 'UNFUNDED-' AND substr(id, 1, 5) <> 'OPEN-' "
            "UNION ALL SELECT max(updated_at) FROM student_credit_logs WHERE student_id = ?1 "
            "AND substr(id, 1, 8) <> 'SURPLUS-' AND substr(id, 1, 9) <> 'UNFUNDED-')");
        m_billStamp = prepare("SELECT max(updated_at) FROM fee_payment_allocations WHERE invoice_id = ?");
        m_putShare = prepare(
            "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, discount_amount, "
            "paid_amount, updated_at, is_synced, is_deleted) VALUES (?, ?, NULL, ?, ?, 0, ?, ?, 0, 0) "
            "ON CONFLICT(id) DO UPDATE SET invoice_id = excluded.invoice_id, paid_amount = excluded.paid_amount, "
            "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0");
        m_dropShare = prepare("UPDATE fee_payment_allocations SET paid_amount = 0, updated_at = coalesce(?, updated_at), is_synced = 0, "
                              "is_deleted = 1 WHERE id = ?");
        m_openShare = prepare(
            "INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, discount_amount, "
            "paid_amount, updated_at, is_synced, is_deleted) VALUES (?, ?, NULL, ?, ?, 0, ?, ?, 0, 0) ON CONFLICT(id) DO NOTHING");
        m_putLog = prepare(
            "INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, transaction_id, type, "
            "amount, previous_balance, new_balance, remarks, updated_at, is_synced, is_deleted) "
            "VALUES (?, ?, ?, ?, ?, NULL, 'DEPOSIT', ?, ?, ?, ?, ?, 0, 0) "
            "ON CONFLICT(id) DO UPDATE SET amount = excluded.amount, previous_balance = excluded.previous_balance, "
            "new_balance = excluded.new_balance, remarks = excluded.remarks, updated_at = excluded.updated_at, "
            "is_synced = 0, is_deleted = 0");
        m_dropLog = prepare("UPDATE student_credit_logs SET updated_at = coalesce(?, updated_at), is_synced = 0, is_deleted = 1 "
                            "WHERE id = ?");
        m_putBill = prepare("UPDATE fee_invoices SET remaining_balance = ?, status = ?, updated_at = coalesce(?, updated_at), "
                            "is_synced = 0 WHERE rowid = ?");
        m_putWallet = prepare("UPDATE student_credits SET balance = ?, updated_at = coalesce(?, updated_at), is_synced = 0 "
                              "WHERE student_id = ?");
        m_newWallet = prepare("INSERT INTO student_credits (id, school_id, student_id, balance, updated_at, is_synced, is_deleted) "
                              "VALUES (?, ?, ?, ?, ?, 0, 0)");
    }

    // A student's number here; the rows come grouped by student, so the last
    // one is tried first.
    int studentAt(const char *id, int n)
    {
        if (m_last >= 0 && m_ids[m_last].size() == size_t(n) && std::memcmp(m_ids[m_last].data(), id, size_t(n)) == 0)
            return m_last;
        std::string key(id ? id : "", id ? size_t(n) : 0);
        const auto [it, added] = m_studentAt.try_emplace(std::move(key), int(m_ids.size()));
        if (added)
            m_ids.push_back(it->first);
        return m_last = it->second;
    }
    int studentAt(sqlite3_stmt *s, int column) { return studentAt(ctext(s, column), sqlite3_column_bytes(s, column)); }

    static Log readLog(sqlite3_stmt *s)
    {
        Log l;
        l.school = rawText(s, 1);
        l.id = rawText(s, 2);
        const char *type = ctext(s, 3);
        l.sign = !type ? 0 : std::strcmp(type, "DEPOSIT") == 0 ? 1 : std::strcmp(type, "USAGE") == 0 ? -1 : 0;
        l.amount = units(s, 4);
        l.live = sqlite3_column_int(s, 5) != 0;
        l.counted = sqlite3_column_int(s, 6) != 0;
        l.paysBill = !isNull(s, 7);
        l.transaction = rawText(s, 7);
        l.stamp = rawText(s, 8);
        l.rowid = sqlite3_column_int64(s, 9);
        l.arrival = rawText(s, 10);
        const Kind kind = kindOf(ctext(s, 2), sqlite3_column_bytes(s, 2));
        l.kind = kind == kOpen ? kOwn : kind;
        return l;
    }
    static void readWallet(sqlite3_stmt *s, Purse &p, int exists, int balance, int deleted)
    {
        p.exists = exists < 0 || sqlite3_column_int(s, exists) != 0;
        p.balance = stored(s, balance);
        p.deleted = !isNull(s, deleted) && sqlite3_column_int(s, deleted) != 0;
        p.walletRead = true;
    }

    // Every student's movements in one pass: the wallets that differ from
    // their rows, and the students spent beyond what they held, whose
    // movements are kept for their moves.
    void scanWallets()
    {
        sqlite3_stmt *s = prepare(logSql("ORDER BY l.student_id"));
        Purse open;
        int student = -1;
        const auto close = [&] {
            const WalletSum sum = sumOf(open);
            if (walletDiffers(open, sum.balance))
                m_walletFigures.push_back({student, open.logs.front().school, sum.stamp, sum.balance, open.exists});
            if (-sum.own >= kHalfPaisa || sum.moved) {
                m_overdrawn.push_back(student);
                m_purses[student] = std::move(open);
            }
            open = Purse();
        };
        while (sqlite3_step(s) == SQLITE_ROW) {
            const int at = studentAt(s, 0);
            if (at != student) {
                if (student >= 0)
                    close();
                student = at;
                readWallet(s, open, 11, 12, 13);
            }
            open.logs.push_back(readLog(s));
        }
        if (student >= 0)
            close();
    }

    // A student's movements, with the wallet, read once.
    Purse &purse(int student)
    {
        const auto known = m_purses.find(student);
        if (known != m_purses.end())
            return known->second;
        Purse &p = m_purses[student];
        bindText(m_logsOf, 1, m_ids[student]);
        while (sqlite3_step(m_logsOf) == SQLITE_ROW) {
            if (p.logs.empty())
                readWallet(m_logsOf, p, 11, 12, 13);
            p.logs.push_back(readLog(m_logsOf));
        }
        sqlite3_reset(m_logsOf);
        return p;
    }

    // The wallet of a student whose first movements the settling wrote.
    void readWalletRow(int student, Purse &p)
    {
        bindText(m_walletOf, 1, m_ids[student]);
        if (sqlite3_step(m_walletOf) == SQLITE_ROW)
            readWallet(m_walletOf, p, -1, 0, 1);
        sqlite3_reset(m_walletOf);
        p.walletRead = true;
    }

    // The settling's earlier shares under one prefix, by student: the
    // range of ids holds them all, so no student's payments are read.
    std::unordered_map<int, std::vector<Held>> heldShares(Kind kind)
    {
        sqlite3_stmt *s = prepare("SELECT a.student_id, a.id, a.invoice_id, a.paid_amount, a.is_deleted, a.updated_at, i.rowid "
                                  "FROM fee_payment_allocations a LEFT JOIN fee_invoices i ON i.id = a.invoice_id "
                                  "WHERE a.id >= ? AND a.id < ?");
        std::string from = prefixOf(kind), to = from;
        to.back() = char(to.back() + 1);
        bindText(s, 1, from);
        bindText(s, 2, to);
        std::unordered_map<int, std::vector<Held>> held;
        while (sqlite3_step(s) == SQLITE_ROW)
            held[studentAt(s, 0)].push_back({rawText(s, 1), rawText(s, 2), rawText(s, 5), sqlite3_column_int64(s, 6), units(s, 3),
                                             sqlite3_column_int(s, 4) == 0});
        return held;
    }

    const std::string &schoolOf(int student)
    {
        const auto known = m_schools.find(student);
        if (known != m_schools.end())
            return known->second;
        bindText(m_schoolOf, 1, m_ids[student]);
        std::string school = sqlite3_step(m_schoolOf) == SQLITE_ROW ? rawText(m_schoolOf, 0) : std::string();
        sqlite3_reset(m_schoolOf);
        return m_schools[student] = school;
    }

    // The newest stamp of the student's own shares and movements: what the
    // settling opens or takes back carries it.
    std::string ownStamp(int student)
    {
        bindText(m_ownStamp, 1, m_ids[student]);
        sqlite3_step(m_ownStamp);
        std::string stamp = rawText(m_ownStamp, 0);
        sqlite3_reset(m_ownStamp);
        return stamp;
    }

    // A share written or taken back, in its bill's figure: for the students
    // whose figures are written after their moves.
    void reweigh(sqlite3_int64 rowid, const std::string &invoice, const PlanBill *plan, int student, Units before,
                 const std::string *stampBefore, Units after, const std::string &stampAfter)
    {
        auto it = m_billAt.find(rowid);
        if (it == m_billAt.end()) {
            if (!plan)
                return;
            Bill &b = m_bills.emplace_back();
            b.rowid = rowid;
            b.due = plan->due;
            b.rest = plan->rest;
            b.status = plan->status;
            b.student = student;
            it = m_billAt.emplace(rowid, int(m_bills.size() - 1)).first;
        }
        Bill &b = m_bills[size_t(it->second)];
        if (!moved(b.student))
            return;
        b.applied += after - before;
        if (stampBefore && *stampBefore == b.stamp.view() && stampAfter < *stampBefore) {
            // The newest stamp went back: the bill's shares say what it is now.
            bindText(m_billStamp, 1, invoice);
            sqlite3_step(m_billStamp);
            b.stamp.assign(rawText(m_billStamp, 0));
            sqlite3_reset(m_billStamp);
        } else {
            b.stamp.raise(stampAfter);
        }
    }

    // The student's rows under one prefix made to be what is wanted; with
    // plans, the bills' figures follow.
    void writeMoves(int student, Kind kind, const std::map<std::string, Want> &wanted, const std::map<std::string, Deposit> &deposits,
                    const std::vector<Held> &held, const std::unordered_map<std::string, PlanBill *> *plans)
    {
        Purse &p = purse(student);
        const bool anyLog = std::any_of(p.logs.begin(), p.logs.end(), [kind](const Log &l) { return l.kind == kind; });
        if (wanted.empty() && deposits.empty() && held.empty() && !anyLog)
            return;
        const std::string &school = schoolOf(student);
        const std::string &id = m_ids[student];
        std::string dropStamp;
        bool dropKnown = false;
        const auto dropped = [&]() -> const std::string & {
            if (!dropKnown)
                dropStamp = ownStamp(student);
            dropKnown = true;
            return dropStamp;
        };
        const auto heldAs = [&held](const std::string &rowId) -> const Held * {
            for (const Held &h : held)
                if (h.id == rowId)
                    return &h;
            return nullptr;
        };
        for (const auto &[rowId, w] : wanted) {
            const Held *h = heldAs(rowId);
            if (h && h->live && h->paid == w.amount)
                continue;
            bindText(m_putShare, 1, rowId);
            bindText(m_putShare, 2, school);
            bindText(m_putShare, 3, w.invoice);
            bindText(m_putShare, 4, id);
            sqlite3_bind_double(m_putShare, 5, rupees(w.amount));
            bindStamp(m_putShare, 6, w.stamp);
            rawDone(m_db, m_putShare);
            ++m_written;
            if (plans) {
                const PlanBill *plan = plans->at(w.invoice);
                reweigh(plan->rowid, w.invoice, plan, student, h && h->live ? h->paid : 0, h ? &h->stamp : nullptr, w.amount, w.stamp);
            }
        }
        for (const Held &h : held) {
            if (!h.live || wanted.count(h.id))
                continue;
            bindStamp(m_dropShare, 1, dropped());
            bindText(m_dropShare, 2, h.id);
            rawDone(m_db, m_dropShare);
            ++m_written;
            if (plans) {
                const auto plan = plans->find(h.invoice);
                reweigh(h.bill, h.invoice, plan == plans->end() ? nullptr : plan->second, student, h.paid, &h.stamp, 0,
                        dropped().empty() ? h.stamp : dropped());
            }
        }

        std::string grade = "N/A", section = "N/A";
        bool classRead = false;
        for (const auto &[rowId, d] : deposits) {
            const auto at = std::find_if(p.logs.begin(), p.logs.end(), [&rowId](const Log &l) { return l.id == rowId; });
            if (at != p.logs.end() && at->live && at->amount == d.amount)
                continue;
            if (!classRead) {
                bindText(m_classOf, 1, id);
                if (sqlite3_step(m_classOf) == SQLITE_ROW) {
                    if (sqlite3_column_bytes(m_classOf, 0) > 0)
                        grade = rawText(m_classOf, 0);
                    if (sqlite3_column_bytes(m_classOf, 1) > 0)
                        section = rawText(m_classOf, 1);
                }
                sqlite3_reset(m_classOf);
                classRead = true;
            }
            Units previous = 0;
            for (const Log &l : p.logs)
                if (l.live && l.id != rowId)
                    previous += l.signedAmount();
            bindText(m_putLog, 1, rowId);
            bindText(m_putLog, 2, school);
            bindText(m_putLog, 3, id);
            bindText(m_putLog, 4, grade);
            bindText(m_putLog, 5, section);
            sqlite3_bind_double(m_putLog, 6, rupees(d.amount));
            sqlite3_bind_double(m_putLog, 7, rupees(previous));
            sqlite3_bind_double(m_putLog, 8, rupees(previous + d.amount));
            bindText(m_putLog, 9, d.remarks);
            bindStamp(m_putLog, 10, d.stamp);
            rawDone(m_db, m_putLog);
            ++m_written;
            const bool fresh = at == p.logs.end();
            Log &l = fresh ? p.logs.emplace_back() : *at;
            if (fresh) {
                l.id = rowId;
                l.school = school;
                l.sign = 1;
                l.kind = kind;
            }
            l.amount = d.amount;
            l.stamp = d.stamp;
            l.live = true;
        }
        for (Log &l : p.logs) {
            if (l.kind != kind || !l.live || deposits.count(l.id))
                continue;
            bindStamp(m_dropLog, 1, dropped());
            bindText(m_dropLog, 2, l.id);
            rawDone(m_db, m_dropLog);
            ++m_written;
            l.live = false;
            if (!dropped().empty())
                l.stamp = dropped();
        }
    }

    // The uses that reached the cloud last give back what the wallet did not
    // hold, and the bills they paid owe it again, the last-billed first.
    void overdrawn(int student, const std::vector<Held> &held)
    {
        Purse &p = m_purses.at(student);
        Units balance = 0;
        std::vector<const Log *> uses;
        for (const Log &l : p.logs) {
            if (!l.live || !l.counted || l.kind != kOwn)
                continue;
            balance += l.signedAmount();
            if (l.sign < 0 && l.paysBill)
                uses.push_back(&l);
        }
        // Arrived last first; those not back from the cloud before any, the later written first.
        std::sort(uses.begin(), uses.end(), [](const Log *a, const Log *b) {
            if (a->arrival.empty() != b->arrival.empty())
                return a->arrival.empty();
            if (a->arrival != b->arrival)
                return a->arrival > b->arrival;
            if (a->arrival.empty() && a->rowid != b->rowid)
                return a->rowid > b->rowid;
            return a->id > b->id;
        });
        std::map<std::string, Want> wanted;
        std::map<std::string, Deposit> deposits;
        Units deficit = -balance;
        if (deficit >= kHalfPaisa) {
            for (const Log *use : uses) {
                if (deficit <= 0)
                    break;
                const Units take = std::min(deficit, use->amount);
                Units placed = 0;
                bindText(m_paidBy, 1, use->transaction);
                while (placed < take && sqlite3_step(m_paidBy) == SQLITE_ROW) {
                    const Units part = std::min(take - placed, units(m_paidBy, 1));
                    if (part <= 0)
                        continue;
                    const std::string invoice = rawText(m_paidBy, 0);
                    wanted[digest("UNFUNDED-", use->id, invoice)] = {invoice, -part, use->stamp};
                    placed += part;
                }
                sqlite3_reset(m_paidBy);
                if (placed <= 0)
                    continue;
                std::string receipt = use->transaction.substr(use->transaction.rfind('-') + 1);
                std::transform(receipt.begin(), receipt.end(), receipt.begin(), ::toupper);
                deposits[digest("UNFUNDED-", use->id, "")] = {
                    placed, use->stamp,
                    "Not in the wallet when spent: NPR " + grouped(placed) + " of Fee Payment #" + receipt + ", owed again on the bill"};
                deficit -= placed;
            }
        }
        writeMoves(student, kUnfunded, wanted, deposits, held, nullptr);
    }

    // Every share with its bill by the bill's key, in the shares' own order:
    // the bills no payment touched are never read. Returns the students
    // whose payments took more than a bill, or whose surplus moves stand.
    std::vector<int> scanBills()
    {
        sqlite3_stmt *s = prepare(
            "SELECT i.rowid, a.id, a.discount_amount, a.paid_amount, "
            "a.is_deleted = 0 AND (a.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = a.transaction_id)), "
            "a.updated_at, i.student_id, i.amount_due, i.remaining_balance, i.status "
            "FROM fee_payment_allocations a CROSS JOIN fee_invoices i ON i.id = a.invoice_id "
            "WHERE i.is_deleted = 0 AND i.amount_due IS NOT NULL");
        while (sqlite3_step(s) == SQLITE_ROW) {
            const sqlite3_int64 rowid = sqlite3_column_int64(s, 0);
            const auto [it, added] = m_billAt.try_emplace(rowid, int(m_bills.size()));
            if (added)
                m_bills.emplace_back().rowid = rowid;
            Bill &b = m_bills[size_t(it->second)];
            if (added) {
                b.student = studentAt(s, 6);
                b.due = units(s, 7);
                b.rest = stored(s, 8);
                b.status = statusOf(s, 9);
            }
            const std::string_view stamp(isNull(s, 5) ? "" : ctext(s, 5), size_t(sqlite3_column_bytes(s, 5)));
            b.stamp.raise(stamp);
            if (sqlite3_column_int(s, 4) == 0)
                continue;
            const Units share = units(s, 2) + units(s, 3);
            b.applied += share;
            if (kindOf(ctext(s, 1), sqlite3_column_bytes(s, 1)) == kSurplus) {
                b.moved = true;
            } else {
                b.paid += share;
                b.paidByRows = true;
                b.newest.raise(stamp);
            }
        }
        std::vector<bool> owner(m_ids.size(), false);
        for (const Bill &b : m_bills) {
            if (b.paid - b.due >= kHalfPaisa || b.moved)
                owner[size_t(b.student)] = true;
            if (b.paid - b.due >= kHalfPaisa) {
                Surplus &surplus = m_surplus[b.student];
                ++surplus.bills;
                surplus.total += b.paid - b.due;
            }
        }
        std::vector<int> owners;
        m_moved = owner;
        for (size_t student = 0; student < owner.size(); ++student)
            if (owner[student])
                owners.push_back(int(student));
        for (int student : m_overdrawn)
            m_moved[size_t(student)] = true;
        std::sort(owners.begin(), owners.end(), [this](int a, int b) { return m_ids[a] < m_ids[b]; });
        return owners;
    }

    // What two counters took beyond a bill pays the student's other open
    // bills, oldest month first, then the wallet.
    void overpaid(int student, const std::vector<Held> &held)
    {
        // The bills in the order a payment fills them, until every bill paid
        // beyond is read and the open ones read can take all it was paid
        // beyond: the later bills take nothing.
        const Surplus beyond = m_surplus.count(student) ? m_surplus.at(student) : Surplus();
        int sources = 0;
        Units open = 0;
        std::vector<PlanBill> bills;
        bindText(m_billsOf, 1, m_ids[student]);
        while ((sources < beyond.bills || open < beyond.total) && sqlite3_step(m_billsOf) == SQLITE_ROW) {
            PlanBill b;
            b.rowid = sqlite3_column_int64(m_billsOf, 0);
            b.id = rawText(m_billsOf, 1);
            b.name = rawText(m_billsOf, 2);
            b.month = rawText(m_billsOf, 3);
            b.due = units(m_billsOf, 4);
            b.rest = stored(m_billsOf, 5);
            b.status = statusOf(m_billsOf, 6);
            // A bill no payment share names keeps what it says it owes.
            b.open = std::max<Units>(0, std::min(b.rest.known ? b.rest.value : b.due, b.due));
            const auto shares = m_billAt.find(b.rowid);
            if (shares != m_billAt.end() && m_bills[size_t(shares->second)].paidByRows) {
                const Bill &paid = m_bills[size_t(shares->second)];
                b.paidByRows = true;
                b.newest = paid.newest.view();
                const Units rest = b.due - paid.paid;
                b.open = std::max<Units>(rest, 0);
                if (-rest >= kHalfPaisa)
                    b.surplus = -rest;
            } else {
                // A bill only this settling's moves name owes its whole bill to them.
                if (std::any_of(held.begin(), held.end(), [&b](const Held &h) { return h.live && h.invoice == b.id; }))
                    b.open = b.due;
                b.opening = b.due - b.open;
            }
            if (b.surplus > 0)
                ++sources;
            else
                open += b.open;
            bills.push_back(std::move(b));
        }
        sqlite3_reset(m_billsOf);
        std::unordered_map<std::string, PlanBill *> plans;
        for (PlanBill &b : bills)
            plans.emplace(b.id, &b);

        std::map<std::string, Want> wanted;
        std::map<std::string, Deposit> deposits;
        std::vector<const PlanBill *> opened;
        for (PlanBill &from : bills) {
            Units left = from.surplus;
            if (left <= 0)
                continue;
            for (PlanBill &to : bills) {
                if (left <= 0)
                    break;
                if (&to == &from || to.open <= 0 || to.surplus > 0)
                    continue;
                const Units part = std::min(left, to.open);
                if (to.opening >= kHalfPaisa && std::find(opened.begin(), opened.end(), &to) == opened.end())
                    opened.push_back(&to);
                to.open -= part;
                left -= part;
                wanted[digest("SURPLUS-", from.id, to.id, "-OUT")] = {from.id, -part, from.newest};
                wanted[digest("SURPLUS-", from.id, to.id, "-IN")] = {to.id, part, from.newest};
            }
            if (left > 0) {
                wanted[digest("SURPLUS-", from.id, "", "-WALLET")] = {from.id, -left, from.newest};
                deposits[digest("SURPLUS-", from.id, "")] = {left, from.newest,
                                                             "Overpaid " + from.name + " (" + from.month + "), invoice " + from.id};
            }
        }
        if (!opened.empty()) {
            const std::string stamp = ownStamp(student);
            for (const PlanBill *b : opened) {
                // What it says was paid before payments left shares, as a payment would keep it.
                bindText(m_openShare, 1, "OPEN-" + b->id);
                bindText(m_openShare, 2, schoolOf(student));
                bindText(m_openShare, 3, b->id);
                bindText(m_openShare, 4, m_ids[student]);
                sqlite3_bind_double(m_openShare, 5, rupees(b->opening));
                bindStamp(m_openShare, 6, stamp);
                rawDone(m_db, m_openShare);
                if (sqlite3_changes(m_db) > 0) {
                    ++m_written;
                    reweigh(b->rowid, b->id, b, student, 0, nullptr, b->opening, stamp);
                }
            }
        }
        writeMoves(student, kSurplus, wanted, deposits, held, &plans);
    }

    // Every bill with shares and every wallet with movements that differs:
    // the students with moves as their moves left them.
    void writeFigures()
    {
        for (const Bill &b : m_bills) {
            Units rest = std::max<Units>(b.due - b.applied, 0);
            if (rest < kHalfPaisa)
                rest = 0;
            const Status status = rest <= 0 ? kPaid : rest >= b.due ? kUnpaid : kPartial;
            if (b.rest.known && b.rest.value == rest && b.status == status)
                continue;
            sqlite3_bind_double(m_putBill, 1, rupees(rest));
            sqlite3_bind_text(m_putBill, 2, statusText(status), -1, SQLITE_STATIC);
            bindStamp(m_putBill, 3, b.stamp.view());
            sqlite3_bind_int64(m_putBill, 4, b.rowid);
            rawDone(m_db, m_putBill);
            ++m_written;
        }
        const auto writeWallet = [this](int student, const std::string &school, Units balance, bool exists, const std::string &stamp) {
            if (exists) {
                sqlite3_bind_double(m_putWallet, 1, rupees(balance));
                bindStamp(m_putWallet, 2, stamp);
                bindText(m_putWallet, 3, m_ids[student]);
                rawDone(m_db, m_putWallet);
            } else {
                bindText(m_newWallet, 1, "WALLET-" + m_ids[student]);
                bindText(m_newWallet, 2, school);
                bindText(m_newWallet, 3, m_ids[student]);
                sqlite3_bind_double(m_newWallet, 4, rupees(balance));
                bindStamp(m_newWallet, 5, stamp);
                rawDone(m_db, m_newWallet);
            }
            ++m_written;
        };
        for (const WalletFigure &f : m_walletFigures)
            if (!moved(f.student))
                writeWallet(f.student, f.school, f.balance, f.exists, f.stamp);
        for (size_t student = 0; student < m_moved.size(); ++student) {
            if (!m_moved[student])
                continue;
            Purse &p = purse(int(student));
            if (p.logs.empty())
                continue;
            if (!p.walletRead)
                readWalletRow(int(student), p);
            const WalletSum sum = sumOf(p);
            if (walletDiffers(p, sum.balance))
                writeWallet(int(student), p.logs.front().school, sum.balance, p.exists, sum.stamp);
        }
    }

    struct WalletFigure {
        int student;
        std::string school, stamp;
        Units balance;
        bool exists;
    };

    sqlite3 *m_db;
    bool m_arrivals = false;
    std::vector<sqlite3_stmt *> m_statements;
    sqlite3_stmt *m_logsOf = nullptr, *m_walletOf = nullptr, *m_paidBy = nullptr, *m_billsOf = nullptr, *m_schoolOf = nullptr,
                 *m_classOf = nullptr, *m_ownStamp = nullptr, *m_billStamp = nullptr;
    sqlite3_stmt *m_putShare = nullptr, *m_dropShare = nullptr, *m_openShare = nullptr, *m_putLog = nullptr, *m_dropLog = nullptr,
                 *m_putBill = nullptr, *m_putWallet = nullptr, *m_newWallet = nullptr;
    std::unordered_map<std::string, int> m_studentAt;
    std::vector<std::string> m_ids;
    int m_last = -1;
    std::vector<int> m_overdrawn;
    std::vector<bool> m_moved;
    std::unordered_map<int, Purse> m_purses;
    std::unordered_map<int, std::string> m_schools;
    std::vector<WalletFigure> m_walletFigures;
    std::vector<Bill> m_bills;
    std::unordered_map<sqlite3_int64, int> m_billAt; // where a bill's rowid is in m_bills
    struct Surplus {
        int bills = 0;
        Units total = 0;
    };
    std::unordered_map<int, Surplus> m_surplus; // what a student's bills were paid beyond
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
                "and the shares once, reading for each move only what it needs, and writing the same rows");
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
            if (raw)
                sqlite3_close(raw);
            raw = openLikeProgram(rawFile);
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
        printCpuRow(r);
    }
    return 0;
}

#include "core/sync/SyncReconciler.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/sync/SettlingIds.h"
#include "core/sync/SyncTables.h"
#include "core/utils/Decimal.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace {

QLatin1StringView invoiceStatus(const Decimal &due, const Decimal &rest)
{
    return rest.sign() <= 0 ? "Paid"_L1 : rest >= due ? "Unpaid"_L1 : "Partial"_L1;
}

Decimal exact(const SqlStatement &row, int column)
{
    return row.decimal(column).value_or(Decimal());
}

// A scan keeps a row's texts as SQLite's bytes, so a row costs no QString;
// only what the scan reports becomes one. A held NULL stays NULL.
std::string_view bytesOf(QUtf8StringView view)
{
    return std::string_view(view.data(), size_t(view.size()));
}

QString textOf(const std::string &bytes, bool null = false)
{
    return null ? QString() : bytes.empty() ? u""_s : QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// A stamp kept as its stored bytes while a scan runs. Stamps are ASCII, where byte order is QString's order; any other
// text is compared as QString, as the stamps always were.
void keepNewer(std::string &newest, QUtf8StringView stamp)
{
    const std::string_view candidate = bytesOf(stamp);
    const auto ascii = [](std::string_view text) {
        return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    };
    const bool newer = ascii(candidate) && ascii(newest)
        ? candidate > std::string_view(newest)
        : QString::fromUtf8(candidate.data(), qsizetype(candidate.size())) > QString::fromStdString(newest);
    if (newer)
        newest.assign(candidate);
}

// Rows the settling writes carry these prefixes: a surplus placed counts
// apart from the payments' shares; what a wallet did not hold is taken off
// the payment's own share, so it counts with them.
const QString &surplusPrefix()
{
    static const QString prefix = SettlingIds::kSurplus.toString();
    return prefix;
}

const QString &unfundedPrefix()
{
    static const QString prefix = SettlingIds::kUnfunded.toString();
    return prefix;
}

// Where the figures wait for the rows that make them, across restarts: a
// pulled figure this office cannot yet explain, and the mark that the whole
// settling is owed.
const QString kOwedTable = u"sync_owed_figures"_s;
const QString kOwedMark = u"*"_s;
const QString kOwedNotice = u"*notice"_s; // row_id: the sentence
// Figures a pull's settling wrote (row_id: the invoice, or the wallet's
// student): they go up with the end-of-run settling's own, marked then, so
// that a later page of the pull still takes the cloud's version of the row.
const QString kOwedInvoice = u"*invoice"_s;
const QString kOwedWallet = u"*wallet"_s;
// The figure and stamp the cloud gave a bill or wallet this run: one the
// settling comes back to is no change, and is not sent again (a second send
// would part the bill from the payment it arrived with).
const QString kCloudInvoice = u"*cloud invoice"_s;
const QString kCloudWallet = u"*cloud wallet"_s;

void ensureOwedTable(SqlConnection &c)
{
    c.execScript(u"CREATE TABLE IF NOT EXISTS sync_owed_figures (table_name TEXT NOT NULL, row_id TEXT NOT NULL, "
                 "amount REAL, status TEXT, stamp TEXT, PRIMARY KEY (table_name, row_id))"_s);
    // Files from before the cloud's figures were kept.
    if (!c.tableColumns(kOwedTable).contains(u"stamp"_s))
        c.exec(u"ALTER TABLE sync_owed_figures ADD COLUMN stamp TEXT"_s);
}

// When each pulled wallet movement reached the cloud, by the cloud's clock,
// as UTC text of fixed width (so text order is time order): which of two
// counters spent a wallet last is the order their uses arrived there.
void ensureArrivalTable(SqlConnection &c)
{
    c.execScript(u"CREATE TABLE IF NOT EXISTS sync_wallet_arrivals (log_id TEXT PRIMARY KEY, arrived_at TEXT NOT NULL) "
                 "WITHOUT ROWID"_s);
}

// The cloud's arrival text ("2024-05-01T10:00:00.12345+00:00", the fraction
// cut of its trailing zeros) as UTC with six fraction digits; none for
// another form.
std::optional<QString> arrivalText(const QString &text)
{
    static const QRegularExpression form(
        uR"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}:\d{2})(?:\.(\d{1,6}))?(Z|[+-]\d{2}(?::?\d{2})?)?$)"_s);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(m.captured(1), Qt::ISODate);
    const QTime time = QTime::fromString(m.captured(2), u"HH:mm:ss"_s);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    const QString zone = QString(m.captured(4)).remove(u':');
    if (zone.size() >= 3) {
        offset = zone.mid(1, 2).toInt() * 3600 + zone.mid(3, 2).toInt() * 60;
        if (zone.startsWith(u'-'))
            offset = -offset;
    }
    const QDateTime utc = QDateTime(day, time, Qt::UTC).addSecs(-offset);
    return utc.toString(u"yyyy-MM-ddTHH:mm:ss."_s) + (m.captured(3) + u"000000"_s).left(6);
}

// One id for one movement on every machine, whatever the row ids hold.
QString digestId(const QString &prefix, const QString &from, const QString &to, const QString &side = QString())
{
    const QByteArray digest = QCryptographicHash::hash((from + u'\n' + to).toUtf8(), QCryptographicHash::Sha1).toHex();
    return prefix + QString::fromLatin1(digest.left(32)) + side;
}

QString surplusId(const QString &from, const QString &to, const QString &side)
{
    return digestId(surplusPrefix(), from, to, side);
}

struct Bill {
    QString id;
    QString name;
    QString month;
    Decimal due;
    Decimal open;      // what is left to pay on it, moves planned so far included
    Decimal surplus;   // what its payments took beyond it
    bool paidByRows = false;
    QString newest;    // the newest stamp of its payments
    Decimal opening;   // paid before payments left shares, on a bill none names
    QSet<QString> payments; // the payments whose shares name it
};

struct Share {
    QString invoiceId;
    Decimal amount;
    QString stamp;
};

struct Deposit {
    Decimal amount;
    QString stamp;
    QString remarks;
};

struct Moves {
    QString name; // the student's, for the notice
    int written = 0;
};

// A row without any stamp to follow (none of its rows has one) keeps its own.
QVariant stampOrKept(const QString &stamp)
{
    return stamp.isEmpty() ? QVariant() : QVariant(stamp);
}

// The newest stamp of a student's own money rows (the payments' shares and
// wallet movements, withdrawn ones too, not the settling's): what the
// settling opens or takes back for the student carries it, so every office
// holding the same rows writes the same stamp.
QString newestOwnStamp(SqlConnection &c, const QString &studentId)
{
    return c.scalar(u"SELECT max(s) FROM (SELECT max(updated_at) AS s FROM fee_payment_allocations WHERE student_id = ?1 "
                    "AND substr(id, 1, 8) <> 'SURPLUS-' AND substr(id, 1, 9) <> 'UNFUNDED-' AND substr(id, 1, 5) <> 'OPEN-' "
                    "UNION ALL SELECT max(updated_at) FROM student_credit_logs WHERE student_id = ?1 "
                    "AND substr(id, 1, 8) <> 'SURPLUS-' AND substr(id, 1, 9) <> 'UNFUNDED-')"_s,
                    {studentId})
        .toString();
}

// The settling's own rows for one student under one prefix: written where
// they differ from what is wanted, emptied and marked deleted where no longer
// wanted, so the cloud forgets them too.
Moves writeMoves(SqlConnection &c, const QString &studentId, const QString &prefix, const std::map<QString, Share> &wanted,
                 const std::map<QString, Deposit> &deposits)
{
    const QVariantMap student = c.queryOne(
        u"SELECT school_id, trim(ifnull(first_name, '') || ' ' || ifnull(last_name, '')) AS name, grade, section "
        "FROM students WHERE id = ? LIMIT 1"_s, {studentId});
    const auto orNa = [](const QVariant &v) { return v.isNull() || v.toString().isEmpty() ? u"N/A"_s : v.toString(); };
    Moves done{student.value(u"name"_s).toString().isEmpty() ? studentId : student.value(u"name"_s).toString()};
    const QVariantList ownRows{studentId, prefix.size(), prefix};
    std::map<QString, std::pair<Decimal, bool>> held; // id -> amount, live
    {
        SqlStatement existing = c.prepare(u"SELECT id, paid_amount, is_deleted FROM fee_payment_allocations "
                                          "WHERE student_id = ? AND substr(id, 1, ?) = ?"_s);
        existing.bindAll(ownRows);
        while (existing.step())
            held[existing.text(0)] = {exact(existing, 1), existing.int64(2) == 0};
    }
    if (wanted.empty() && deposits.empty() && held.empty()
        && !c.scalar(u"SELECT 1 FROM student_credit_logs WHERE student_id = ? AND substr(id, 1, ?) = ? LIMIT 1"_s, ownRows).isValid())
        return done;
    const QString schoolId = c.scalar(u"SELECT school_id FROM fee_invoices WHERE student_id = ? LIMIT 1"_s, {studentId}).toString();
    SqlStatement putShare = c.prepare(
        u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, discount_amount, "
        "paid_amount, updated_at, is_synced, is_deleted) VALUES (?, ?, NULL, ?, ?, 0, ?, ?, 0, 0) "
        "ON CONFLICT(id) DO UPDATE SET invoice_id = excluded.invoice_id, paid_amount = excluded.paid_amount, "
        "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0"_s);
    std::optional<QVariant> dropStamp;
    const auto dropped = [&]() -> const QVariant & {
        if (!dropStamp)
            dropStamp = stampOrKept(newestOwnStamp(c, studentId));
        return *dropStamp;
    };
    SqlStatement dropShare = c.prepare(
        u"UPDATE fee_payment_allocations SET paid_amount = 0, updated_at = coalesce(?, updated_at), is_synced = 0, is_deleted = 1 "
        "WHERE id = ?"_s);
    for (const auto &[id, share] : wanted) {
        const auto it = held.find(id);
        if (it != held.end() && it->second.second && it->second.first == share.amount)
            continue;
        putShare.reset();
        putShare.bindAll({id, schoolId, share.invoiceId, studentId, share.amount.toDouble(), share.stamp});
        putShare.exec();
        ++done.written;
    }
    for (const auto &[id, amount] : held) {
        if (!amount.second || wanted.count(id))
            continue;
        dropShare.reset();
        dropShare.bindAll({dropped(), id});
        dropShare.exec();
        ++done.written;
    }

    // The wallet's part: a deposit whose remarks say why.
    std::map<QString, std::pair<Decimal, bool>> logs;
    {
        SqlStatement existing = c.prepare(u"SELECT id, amount, is_deleted FROM student_credit_logs "
                                          "WHERE student_id = ? AND substr(id, 1, ?) = ?"_s);
        existing.bindAll(ownRows);
        while (existing.step())
            logs[existing.text(0)] = {exact(existing, 1), existing.int64(2) == 0};
    }
    SqlStatement balanceWithout = c.prepare(
        u"SELECT type, amount FROM student_credit_logs WHERE student_id = ? AND is_deleted = 0 AND id <> ?"_s);
    SqlStatement putLog = c.prepare(
        u"INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, transaction_id, type, "
        "amount, previous_balance, new_balance, remarks, updated_at, is_synced, is_deleted) "
        "VALUES (?, ?, ?, ?, ?, NULL, 'DEPOSIT', ?, ?, ?, ?, ?, 0, 0) "
        "ON CONFLICT(id) DO UPDATE SET amount = excluded.amount, previous_balance = excluded.previous_balance, "
        "new_balance = excluded.new_balance, remarks = excluded.remarks, updated_at = excluded.updated_at, "
        "is_synced = 0, is_deleted = 0"_s);
    SqlStatement dropLog = c.prepare(
        u"UPDATE student_credit_logs SET updated_at = coalesce(?, updated_at), is_synced = 0, is_deleted = 1 WHERE id = ?"_s);
    for (const auto &[id, deposit] : deposits) {
        const auto it = logs.find(id);
        if (it != logs.end() && it->second.second && it->second.first == deposit.amount)
            continue;
        Decimal previous;
        balanceWithout.reset();
        balanceWithout.bindAll({studentId, id});
        while (balanceWithout.step()) {
            if (balanceWithout.text(0) == u"DEPOSIT"_s)
                previous += exact(balanceWithout, 1);
            else if (balanceWithout.text(0) == u"USAGE"_s)
                previous -= exact(balanceWithout, 1);
        }
        putLog.reset();
        putLog.bindAll({id, schoolId, studentId, orNa(student.value(u"grade"_s)), orNa(student.value(u"section"_s)),
                        deposit.amount.toDouble(), previous.toDouble(), (previous + deposit.amount).toDouble(),
                        deposit.remarks, deposit.stamp});
        putLog.exec();
        ++done.written;
    }
    for (const auto &[id, amount] : logs) {
        if (!amount.second || deposits.count(id))
            continue;
        dropLog.reset();
        dropLog.bindAll({dropped(), id});
        dropLog.exec();
        ++done.written;
    }
    return done;
}

// What two counters took beyond a bill, for one student, put where it
// belongs: the other open bills those payments named, in the order a payment
// fills them (oldest month first), then the wallet. A bill raised later is
// named by no such payment, so the plan is made once and the deposit keeps
// its amount; the wallet pays a later bill only when the counter spends it.
// Only the payments' own shares are read, so the plan is the same on every
// machine that holds them; shares it no longer needs are emptied and marked
// deleted, so the cloud forgets them too.
int settleSurplusOf(SqlConnection &c, const QString &studentId, const Decimal &halfPaisa,
                    QStringList &notices)
{
    std::map<QString, Bill> byId;
    QList<QString> order;
    {
        SqlStatement bills = c.prepare(
            u"SELECT id, fee_name, billing_month, amount_due, remaining_balance, school_id FROM fee_invoices "
            "WHERE student_id = ? AND is_deleted = 0 AND amount_due IS NOT NULL ORDER BY billing_month, id"_s);
        bills.bindAll({studentId});
        while (bills.step()) {
            Bill b{bills.text(0), bills.text(1), bills.text(2), exact(bills, 3), Decimal(), Decimal(), false, QString(), Decimal(), {}};
            // A bill no payment share names keeps what it says it owes.
            b.open = std::max(Decimal(), std::min(bills.decimal(4).value_or(b.due), b.due));
            order << b.id;
            byId.emplace(b.id, std::move(b));
        }
    }
    {
        SqlStatement shares = c.prepare(
            u"SELECT a.invoice_id, a.discount_amount, a.paid_amount, a.updated_at, a.transaction_id FROM fee_payment_allocations a "
            "JOIN fee_invoices i ON i.id = a.invoice_id WHERE i.student_id = ? AND a.is_deleted = 0 "
            "AND substr(a.id, 1, 8) <> 'SURPLUS-' AND (a.transaction_id IS NULL "
            "OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = a.transaction_id))"_s);
        shares.bindAll({studentId});
        std::map<QString, Decimal> applied;
        while (shares.step()) {
            auto it = byId.find(shares.text(0));
            if (it == byId.end())
                continue;
            it->second.paidByRows = true;
            applied[it->first] += exact(shares, 1) + exact(shares, 2);
            it->second.newest = std::max(it->second.newest, shares.text(3));
            if (!shares.isNull(4))
                it->second.payments.insert(shares.text(4));
        }
        // A payment names the bills the clerk chose, those its money did
        // not reach included.
        SqlStatement named = c.prepare(u"SELECT id, invoice_ids FROM fee_transactions WHERE student_id = ? "
                                       "AND invoice_ids IS NOT NULL"_s);
        named.bindAll({studentId});
        while (named.step()) {
            const QString payment = named.text(0);
            for (const QString &piece : named.text(1).split(u',')) {
                auto it = byId.find(piece.trimmed());
                if (it != byId.end())
                    it->second.payments.insert(payment);
            }
        }
        // A bill that only this settling's moves name owes its whole bill
        // to them (what it had paid before would be an opening share).
        SqlStatement moved = c.prepare(u"SELECT DISTINCT invoice_id FROM fee_payment_allocations "
                                       "WHERE student_id = ? AND substr(id, 1, 8) = 'SURPLUS-' AND is_deleted = 0"_s);
        moved.bindAll({studentId});
        while (moved.step()) {
            auto it = byId.find(moved.text(0));
            if (it != byId.end() && !it->second.paidByRows)
                it->second.open = it->second.due;
        }
        for (auto &[id, bill] : byId) {
            if (!bill.paidByRows)
                bill.opening = bill.due - bill.open;
        }
        for (auto &[id, total] : applied) {
            Bill &b = byId.at(id);
            const Decimal rest = b.due - total;
            b.open = std::max(rest, Decimal());
            if (-rest >= halfPaisa)
                b.surplus = -rest;
        }
    }

    std::map<QString, Share> wanted;   // allocation id -> share
    std::map<QString, Share> credited; // wallet log id -> deposit
    QStringList opened;                // bills that need their opening share first
    QStringList lines;
    for (const QString &from : std::as_const(order)) {
        Bill &source = byId.at(from);
        Decimal left = source.surplus;
        if (left.sign() <= 0)
            continue;
        QStringList where;
        for (const QString &to : std::as_const(order)) {
            Bill &target = byId.at(to);
            if (left.sign() <= 0)
                break;
            if (to == from || target.open.sign() <= 0 || target.surplus.sign() > 0 || !target.payments.intersects(source.payments))
                continue;
            const Decimal part = std::min(left, target.open);
            if (target.opening >= halfPaisa && !opened.contains(to))
                opened << to;
            target.open -= part;
            left -= part;
            wanted[surplusId(from, to, u"-OUT"_s)] = {from, -part, source.newest};
            wanted[surplusId(from, to, u"-IN"_s)] = {to, part, source.newest};
            where << u"NPR %1 to %2 (%3)"_s.arg(MoneyText::grouped(part), target.name, target.month);
        }
        if (left.sign() > 0) {
            wanted[surplusId(from, QString(), u"-WALLET"_s)] = {from, -left, source.newest};
            credited[surplusId(from, QString(), QString())] = {from, left, source.newest};
            where << u"NPR %1 to the wallet"_s.arg(MoneyText::grouped(left));
        }
        lines << u"%1 (%2) was paid NPR %3 beyond its bill: %4"_s.arg(source.name, source.month,
                                                                    MoneyText::grouped(source.surplus), where.join(u", "_s));
    }

    int changed = 0;
    const QString schoolId = c.scalar(u"SELECT school_id FROM fee_invoices WHERE student_id = ? LIMIT 1"_s, {studentId}).toString();
    SqlStatement opening = c.prepare(
        u"INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, discount_amount, "
        "paid_amount, updated_at, is_synced, is_deleted) VALUES (?, ?, NULL, ?, ?, 0, ?, ?, 0, 0) ON CONFLICT(id) DO NOTHING"_s);
    const QString openedAt = opened.isEmpty() ? QString() : newestOwnStamp(c, studentId);
    for (const QString &id : std::as_const(opened)) {
        const Bill &b = byId.at(id);
        opening.reset();
        // What it says was paid before payments left shares, as a payment would keep it.
        opening.bindAll({u"OPEN-"_s + id, schoolId, id, studentId, b.opening.toDouble(), openedAt});
        opening.exec();
        changed += c.changes();
    }
    std::map<QString, Deposit> deposits;
    for (const auto &[id, share] : credited) {
        const Bill &b = byId.at(share.invoiceId);
        deposits[id] = {share.amount, share.stamp, u"Overpaid %1 (%2), invoice %3"_s.arg(b.name, b.month, b.id)};
    }
    const Moves moves = writeMoves(c, studentId, surplusPrefix(), wanted, deposits);
    if (moves.written > 0 && !lines.isEmpty())
        notices << u"Two counters took more than a bill of %1. %2."_s.arg(moves.name, lines.join(u"; "_s));
    return changed + moves.written;
}

// What a wallet paid beyond what it held (two counters spending it apart)
// was no money: the uses that reached the cloud last give it back, and the
// bills they paid owe it again, the last-billed first. A use this office has
// not seen come back from the cloud arrives after every one it has (it goes
// up after this office's pull); among those, the later written here. Uses of
// one request go by id. Ids and stamps follow from the uses, so every office
// writes the same rows; a later deposit that covers the wallet takes the
// moves back.
int settleOverdrawnOf(SqlConnection &c, const QString &studentId, const Decimal &halfPaisa,
                      QStringList &notices)
{
    struct Use {
        QString id;
        QString transaction;
        Decimal amount;
        QString stamp;
    };
    QList<Use> uses; // newest first
    Decimal balance;
    {
        SqlStatement logs = c.prepare(
            u"SELECT l.id, l.type, l.amount, l.transaction_id, l.updated_at FROM student_credit_logs l "
            "LEFT JOIN sync_wallet_arrivals r ON r.log_id = l.id AND l.is_synced IS NOT 0 "
            "WHERE l.student_id = ? AND l.is_deleted = 0 AND substr(l.id, 1, 9) <> 'UNFUNDED-' "
            "AND (l.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id)) "
            "ORDER BY r.arrived_at IS NULL DESC, r.arrived_at DESC, CASE WHEN r.arrived_at IS NULL THEN l.rowid END DESC, "
            "l.id DESC"_s);
        logs.bindAll({studentId});
        while (logs.step()) {
            const QString type = logs.text(1);
            if (type == u"DEPOSIT"_s) {
                balance += exact(logs, 2);
            } else if (type == u"USAGE"_s) {
                balance -= exact(logs, 2);
                if (!logs.isNull(3))
                    uses.append({logs.text(0), logs.text(3), exact(logs, 2), logs.text(4)});
            }
        }
    }
    Decimal deficit = -balance;
    std::map<QString, Share> wanted;
    std::map<QString, Deposit> deposits;
    QStringList lines;
    if (deficit >= halfPaisa) {
        SqlStatement paid = c.prepare(
            u"SELECT a.invoice_id, a.paid_amount, i.fee_name, i.billing_month FROM fee_payment_allocations a "
            "JOIN fee_invoices i ON i.id = a.invoice_id WHERE a.transaction_id = ? AND a.is_deleted = 0 AND i.is_deleted = 0 "
            "ORDER BY i.billing_month DESC, i.id DESC"_s);
        for (const Use &use : std::as_const(uses)) {
            if (deficit.sign() <= 0)
                break;
            const Decimal take = std::min(deficit, use.amount);
            Decimal placed;
            QStringList where;
            paid.reset();
            paid.bindAll({use.transaction});
            while (placed < take && paid.step()) {
                const Decimal part = std::min(take - placed, exact(paid, 1));
                if (part.sign() <= 0)
                    continue;
                wanted[digestId(unfundedPrefix(), use.id, paid.text(0))] = {paid.text(0), -part, use.stamp};
                placed += part;
                where << u"NPR %1 on %2 (%3)"_s.arg(MoneyText::grouped(part), paid.text(2), paid.text(3));
            }
            if (placed.sign() <= 0)
                continue;
            const QString receipt = u"Fee Payment #"_s + use.transaction.mid(use.transaction.lastIndexOf(u'-') + 1).toUpper();
            deposits[digestId(unfundedPrefix(), use.id, QString())] = {
                placed, use.stamp, u"Not in the wallet when spent: NPR %1 of %2, owed again on the bill"_s.arg(MoneyText::grouped(placed), receipt)};
            lines << u"NPR %1 of %2 is owed again: %3"_s.arg(MoneyText::grouped(placed), receipt, where.join(u", "_s));
            deficit -= placed;
        }
    }
    const Moves moves = writeMoves(c, studentId, unfundedPrefix(), wanted, deposits);
    if (moves.written > 0 && !lines.isEmpty())
        notices << u"The wallet of %1 was spent at two counters beyond what it held. %2."_s.arg(moves.name, lines.join(u"; "_s));
    return moves.written;
}

// What one pass over the invoices or wallets of a scope found: the figures
// that differ from those stored, and the students whose moves must be made
// again first. A figure carries the newest stamp of the rows it is made of,
// so every office holding them writes the same row.
struct Scan {
    struct Invoice {
        QString id;
        QString student;
        Decimal rest;
        QString status;
        QString stamp;
    };
    struct Wallet {
        QString studentId;
        QString schoolId;
        Decimal balance;
        bool exists = false;
        QString stamp;
    };
    QList<Invoice> invoices;
    QList<Wallet> wallets;
    QSet<QString> owners;
};

// Every wallet keeps exactly what its deposits less its uses leave; a
// deleted wallet is left as it is (a deposit brings it back). A student is
// an owner when its movements but the settling's give-backs come below 0
// (spent at two counters beyond what it held; a surplus placed there is
// held as any deposit), or it holds such give-backs already.
void scanWallets(SqlConnection &c, const QVariant &students, const Decimal &halfPaisa, Scan &out)
{
    SqlStatement wallets = c.prepare(
        u"SELECT l.student_id, l.school_id, l.type, l.amount, w.id, w.balance, w.is_deleted, "
        "l.is_deleted = 0 AND (l.transaction_id IS NULL "
        "OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = l.transaction_id)), "
        "CASE WHEN substr(l.id, 1, 9) = 'UNFUNDED-' THEN 2 WHEN substr(l.id, 1, 8) = 'SURPLUS-' THEN 1 ELSE 0 END, l.updated_at "
        "FROM student_credit_logs l LEFT JOIN student_credits w ON w.student_id = l.student_id "_s
        + (students.isNull() ? QString() : u"WHERE l.student_id IN (SELECT value FROM json_each(?)) "_s)
        + u"ORDER BY l.student_id"_s);
    if (!students.isNull())
        wallets.bindAll({students});
    // As for the bills: the open wallet's texts stay in SQLite's bytes.
    struct Open {
        std::string student;
        bool studentNull = false;
        std::string school;
        bool schoolNull = false;
        Decimal balance;
        bool exists = false;
        std::string stamp;
        bool deleted = false;
        std::optional<Decimal> stored;
        Decimal own;
        bool moved = false;
    } open;
    bool any = false;
    // A stamp never seen stays null, as an id held as NULL does: each is
    // bound as it was read.
    const auto close = [&] {
        if (-open.own >= halfPaisa || open.moved)
            out.owners.insert(textOf(open.student, open.studentNull));
        if (open.exists && (open.deleted || open.stored == open.balance))
            return;
        out.wallets.append({textOf(open.student, open.studentNull), textOf(open.school, open.schoolNull), open.balance,
                            open.exists, textOf(open.stamp, open.stamp.empty())});
    };
    while (wallets.step()) {
        const std::string_view student = bytesOf(wallets.utf8(0));
        if (!any || student != open.student) {
            if (any)
                close();
            any = true;
            open.student.assign(student);
            open.studentNull = wallets.isNull(0);
            open.school.assign(bytesOf(wallets.utf8(1)));
            open.schoolNull = wallets.isNull(1);
            open.balance = Decimal();
            open.exists = !wallets.isNull(4);
            open.stamp.clear();
            open.deleted = !wallets.isNull(6) && wallets.int64(6) != 0;
            open.stored = wallets.decimal(5);
            open.own = Decimal();
            open.moved = false;
        }
        // Withdrawn, or a movement whose payment has not arrived yet (held
        // until its shares have): the wallet does not show it.
        if (!wallets.isNull(9))
            keepNewer(open.stamp, wallets.utf8(9));
        if (wallets.int64(7) == 0)
            continue;
        const std::string_view type = bytesOf(wallets.utf8(2));
        const qint64 kind = wallets.int64(8);
        Decimal amount;
        if (type == "DEPOSIT")
            amount = exact(wallets, 3);
        else if (type == "USAGE")
            amount = -exact(wallets, 3);
        open.balance += amount;
        if (kind != 2)
            open.own += amount;
        else if (kind == 2)
            open.moved = true;
    }
    if (any)
        close();
}

// Every invoice with shares gets the rest and status they leave. Sums are
// taken row by row in exact decimals, as the payment itself did, so a rest
// of half a paisa comes out as the office that wrote it left it. A share
// counts once the payment it belongs to is held too; a withdrawn share still
// names its invoice, which owes again what it paid. A student is an owner
// when the payments' shares take more than a bill (it reads 0 until the
// surplus is placed), or it holds surplus moves already.
void scanInvoices(SqlConnection &c, const QVariant &students, const Decimal &halfPaisa, Scan &out)
{
    SqlStatement invoices = c.prepare(
        u"SELECT i.id, i.amount_due, i.remaining_balance, i.status, i.student_id, a.discount_amount, a.paid_amount, "
        "a.is_deleted = 0 AND (a.transaction_id IS NULL OR EXISTS (SELECT 1 FROM fee_transactions t WHERE t.id = a.transaction_id)), "
        "substr(a.id, 1, 8) = 'SURPLUS-', a.updated_at "
        "FROM fee_invoices i JOIN fee_payment_allocations a ON a.invoice_id = i.id "
        "WHERE i.is_deleted = 0 AND i.amount_due IS NOT NULL "_s
        + (students.isNull() ? QString() : u"AND i.student_id IN (SELECT value FROM json_each(?)) "_s)
        + u"ORDER BY i.id"_s);
    if (!students.isNull())
        invoices.bindAll({students});
    // The open bill's texts stay in SQLite's bytes; only a figure that
    // differs, or an owner, becomes a QString.
    struct Open {
        std::string id;
        std::string student;
        Decimal due;
        std::optional<Decimal> storedRest;
        std::optional<std::string> storedStatus;
        Decimal applied;
        Decimal paid; // by the payments' own shares
        bool moved = false;
        std::string stamp;
    } open;
    bool any = false;
    const auto close = [&] {
        if (open.paid - open.due >= halfPaisa || open.moved)
            out.owners.insert(textOf(open.student));
        Decimal rest = std::max(open.due - open.applied, Decimal());
        if (rest < halfPaisa)
            rest = Decimal();
        const QLatin1StringView status = invoiceStatus(open.due, rest);
        if (open.storedRest != rest || open.storedStatus != std::string_view(status.data(), size_t(status.size())))
            out.invoices.append({textOf(open.id), textOf(open.student), rest, QString(status), textOf(open.stamp)});
    };
    while (invoices.step()) {
        const std::string_view id = bytesOf(invoices.utf8(0));
        if (!any || id != open.id) {
            if (any)
                close();
            any = true;
            open.id.assign(id);
            open.student.assign(bytesOf(invoices.utf8(4)));
            open.due = exact(invoices, 1);
            open.storedRest = invoices.decimal(2);
            if (invoices.isNull(3))
                open.storedStatus.reset();
            else
                open.storedStatus.emplace(bytesOf(invoices.utf8(3)));
            open.applied = open.paid = Decimal();
            open.moved = false;
            open.stamp.clear();
        }
        if (!invoices.isNull(9))
            keepNewer(open.stamp, invoices.utf8(9));
        if (invoices.int64(7) == 0)
            continue;
        const Decimal share = exact(invoices, 5) + exact(invoices, 6);
        open.applied += share;
        if (invoices.int64(8) != 0)
            open.moved = true;
        else
            open.paid += share;
    }
    if (any)
        close();
}

// The figures found, but those of the students left out. Unless sent with
// this settling (markUnsynced), each written one is noted to go up with the
// end-of-run settling's.
int writeFigures(SqlConnection &c, const Scan &scan, const QSet<QString> &leftOut, bool markUnsynced)
{
    const QString synced = markUnsynced ? u"0"_s : u"is_synced"_s;
    std::optional<SqlStatement> owe;
    if (!markUnsynced)
        owe.emplace(c.prepare(u"INSERT INTO sync_owed_figures (table_name, row_id) VALUES (?, ?) ON CONFLICT DO NOTHING"_s));
    const auto noteOwed = [&owe](const QString &kind, const QString &key) {
        if (!owe)
            return;
        owe->reset();
        owe->bindAll({kind, key});
        owe->exec();
    };
    int changed = 0;
    if (!scan.invoices.isEmpty()) {
        SqlStatement update = c.prepare(
            u"UPDATE fee_invoices SET remaining_balance = ?, status = ?, updated_at = coalesce(?, updated_at), is_synced = %1 "
              "WHERE id = ?"_s.arg(synced));
        for (const Scan::Invoice &s : scan.invoices) {
            if (leftOut.contains(s.student))
                continue;
            update.reset();
            update.bindAll({s.rest.toDouble(), s.status, stampOrKept(s.stamp), s.id});
            update.exec();
            noteOwed(kOwedInvoice, s.id);
            ++changed;
        }
    }
    if (!scan.wallets.isEmpty()) {
        SqlStatement update = c.prepare(
            u"UPDATE student_credits SET balance = ?, updated_at = coalesce(?, updated_at), is_synced = %1 WHERE student_id = ?"_s.arg(synced));
        // A wallet the settling makes has the same id on every machine.
        SqlStatement insert = c.prepare(
            u"INSERT INTO student_credits (id, school_id, student_id, balance, updated_at, is_synced, is_deleted) "
            "VALUES (?, ?, ?, ?, ?, 0, 0)"_s);
        for (const Scan::Wallet &w : scan.wallets) {
            if (leftOut.contains(w.studentId))
                continue;
            SqlStatement &statement = w.exists ? update : insert;
            statement.reset();
            if (w.exists)
                statement.bindAll({w.balance.toDouble(), stampOrKept(w.stamp), w.studentId});
            else
                statement.bindAll({u"WALLET-"_s + w.studentId, w.schoolId, w.studentId, w.balance.toDouble(), w.stamp});
            statement.exec();
            noteOwed(kOwedWallet, w.studentId);
            ++changed;
        }
    }
    return changed;
}

// The students in scope (a JSON array, or null: all) settled: wallets spent
// beyond what they held first, then what payments took beyond a bill (which
// pays the bills those reopen before any wallet), then every figure. One
// pass over the wallets and one over the invoices find both the figures and
// the students with moves to make; only those are read again.
int settleScope(SqlConnection &c, const QVariant &students, bool markUnsynced, QStringList &notices)
{
    const Decimal halfPaisa = *Decimal::fromText(u"0.005");
    int changed = 0;
    ensureArrivalTable(c);
    Scan wallets;
    scanWallets(c, students, halfPaisa, wallets);
    QStringList overdrawn(wallets.owners.cbegin(), wallets.owners.cend());
    overdrawn.sort();
    for (const QString &owner : std::as_const(overdrawn))
        changed += settleOverdrawnOf(c, owner, halfPaisa, notices);
    Scan invoices;
    scanInvoices(c, students, halfPaisa, invoices);
    QStringList overpaid(invoices.owners.cbegin(), invoices.owners.cend());
    overpaid.sort();
    QStringList again;
    for (const QString &owner : std::as_const(overpaid)) {
        const int written = settleSurplusOf(c, owner, halfPaisa, notices);
        changed += written;
        if (written > 0)
            again << owner;
    }
    // A surplus placed anew changes what the wallet held when a counter
    // spent it, and what a wallet gives back reopens bills the surplus may
    // pay: both are settled again for those students until nothing moves.
    for (int round = 0; round < 3 && !again.isEmpty(); ++round) {
        QStringList next;
        for (const QString &owner : std::as_const(again)) {
            const int written = settleOverdrawnOf(c, owner, halfPaisa, notices) + settleSurplusOf(c, owner, halfPaisa, notices);
            changed += written;
            if (written > 0)
                next << owner;
        }
        again = next;
    }

    const QSet<QString> moved = wallets.owners + invoices.owners;
    changed += writeFigures(c, invoices, moved, markUnsynced);
    changed += writeFigures(c, wallets, moved, markUnsynced);
    if (!moved.isEmpty()) {
        QJsonArray scope;
        for (const QString &student : moved)
            scope.append(student);
        const QString text = QString::fromUtf8(QJsonDocument(scope).toJson(QJsonDocument::Compact));
        Scan again;
        scanWallets(c, text, halfPaisa, again);
        scanInvoices(c, text, halfPaisa, again);
        changed += writeFigures(c, again, {}, markUnsynced);
    }
    return changed;
}

// Pulled figures held back for want of their rows: once this office holds
// every payment and movement the cloud had, one that still has none is a
// figure from before payments left shares, and it stands as pulled.
int applyOwedFigures(SqlConnection &c)
{
    int changed = 0;
    changed += c.exec(u"UPDATE fee_invoices SET remaining_balance = o.amount, status = o.status FROM sync_owed_figures o "
                      "WHERE o.table_name = 'fee_invoices' AND o.row_id = fee_invoices.id "
                      "AND NOT EXISTS (SELECT 1 FROM fee_payment_allocations a WHERE a.invoice_id = fee_invoices.id)"_s);
    changed += c.exec(u"UPDATE student_credits SET balance = o.amount FROM sync_owed_figures o "
                      "WHERE o.table_name = 'student_credits' AND o.row_id = student_credits.student_id "
                      "AND NOT EXISTS (SELECT 1 FROM student_credit_logs l WHERE l.student_id = student_credits.student_id)"_s);
    return changed;
}

// The owed rows of these kinds forgotten. Where the table holds no other
// kind (a run that pulled the money leaves none), it is emptied whole, which
// SQLite does a page at a time instead of two rows a bill one by one. The
// kinds held are found by the key, one look each.
void forgetOwed(SqlConnection &c, const QStringList &kinds)
{
    bool onlyThese = true;
    SqlStatement next = c.prepare(u"SELECT min(table_name) FROM sync_owed_figures WHERE table_name > ?"_s);
    for (QVariant kind = c.scalar(u"SELECT min(table_name) FROM sync_owed_figures"_s); !kind.isNull();) {
        if (kind.typeId() != QMetaType::QString || !kinds.contains(kind.toString())) {
            onlyThese = false;
            break;
        }
        next.reset();
        next.bindAll({kind});
        kind = next.step() ? next.value(0) : QVariant();
    }
    if (onlyThese) {
        c.exec(u"DELETE FROM sync_owed_figures"_s);
        return;
    }
    SqlStatement forget = c.prepare(u"DELETE FROM sync_owed_figures WHERE table_name = ?"_s);
    for (const QString &kind : kinds) {
        forget.reset();
        forget.bindAll({kind});
        forget.exec();
    }
}

} // namespace

namespace SyncReconciler {

Settlement settleBalances(SqlConnection &c, bool moneyPulled)
{
    Settlement done;
    int &changed = done.changed;
    SqlTransaction tx(c);
    ensureOwedTable(c);

    SqlStatement told = c.prepare(u"SELECT row_id FROM sync_owed_figures WHERE table_name = ? ORDER BY rowid"_s);
    told.bindAll({kOwedNotice});
    while (told.step())
        done.notices << told.text(0);
    told.reset();
    changed += settleScope(c, QVariant(), true, done.notices);
    changed += c.exec(u"UPDATE fee_invoices SET is_synced = 0 WHERE is_synced IS NOT 0 AND id IN "
                      "(SELECT row_id FROM sync_owed_figures WHERE table_name = ?1) AND NOT EXISTS "
                      "(SELECT 1 FROM sync_owed_figures k WHERE k.table_name = ?2 AND k.row_id = fee_invoices.id "
                      "AND k.amount IS fee_invoices.remaining_balance AND k.status IS fee_invoices.status "
                      "AND k.stamp IS fee_invoices.updated_at)"_s, {kOwedInvoice, kCloudInvoice});
    changed += c.exec(u"UPDATE student_credits SET is_synced = 0 WHERE is_synced IS NOT 0 AND student_id IN "
                      "(SELECT row_id FROM sync_owed_figures WHERE table_name = ?1) AND NOT EXISTS "
                      "(SELECT 1 FROM sync_owed_figures k WHERE k.table_name = ?2 AND k.row_id = student_credits.student_id "
                      "AND k.amount IS student_credits.balance AND k.stamp IS student_credits.updated_at)"_s,
                      {kOwedWallet, kCloudWallet});
    QStringList forgotten{kOwedMark, kOwedNotice, kOwedInvoice, kOwedWallet, kCloudInvoice, kCloudWallet};
    if (moneyPulled) {
        changed += applyOwedFigures(c);
        forgotten << u"fee_invoices"_s << u"student_credits"_s;
    }
    forgetOwed(c, forgotten);
    tx.commit();
    return done;
}

void settlePulled(SqlConnection &c, const QString &table, const QList<QVariantMap> &rows)
{
    if (!SyncTables::settledTables().contains(table) || rows.isEmpty())
        return;
    ensureOwedTable(c);
    QJsonArray students;
    QSet<QString> seen;
    for (const QVariantMap &row : rows) {
        const QString student = row.value(u"student_id"_s).toString();
        if (!student.isEmpty() && !seen.contains(student)) {
            seen.insert(student);
            students.append(student);
        }
    }
    // A pulled figure that says money came, with none of the rows that
    // brought it here yet, waits; the bill reads as owed meanwhile.
    if (table == u"fee_invoices"_s || table == u"student_credits"_s) {
        const bool invoices = table == u"fee_invoices"_s;
        SqlStatement held = c.prepare(
            invoices ? u"SELECT i.amount_due, i.remaining_balance, i.status, "
                       "EXISTS (SELECT 1 FROM fee_payment_allocations a WHERE a.invoice_id = i.id), i.updated_at "
                       "FROM fee_invoices i WHERE i.id = ? AND i.is_synced = 1"_s
                     : u"SELECT 0, w.balance, NULL, EXISTS (SELECT 1 FROM student_credit_logs l WHERE l.student_id = w.student_id), "
                       "w.updated_at FROM student_credits w WHERE w.student_id = ? AND w.is_synced = 1"_s);
        SqlStatement cloud = c.prepare(
            u"INSERT INTO sync_owed_figures (table_name, row_id, amount, status, stamp) VALUES (?, ?, ?, ?, ?) "
            "ON CONFLICT (table_name, row_id) DO UPDATE SET amount = excluded.amount, status = excluded.status, "
            "stamp = excluded.stamp"_s);
        SqlStatement owe = c.prepare(
            u"INSERT INTO sync_owed_figures (table_name, row_id, amount, status) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (table_name, row_id) DO UPDATE SET amount = excluded.amount, status = excluded.status"_s);
        SqlStatement hold = c.prepare(invoices ? u"UPDATE fee_invoices SET remaining_balance = amount_due, status = 'Unpaid' WHERE id = ?"_s
                                               : u"UPDATE student_credits SET balance = 0 WHERE student_id = ?"_s);
        SqlStatement forget = c.prepare(u"DELETE FROM sync_owed_figures WHERE table_name = ? AND row_id = ?"_s);
        for (const QVariantMap &row : rows) {
            const QString key = row.value(invoices ? u"id"_s : u"student_id"_s).toString();
            held.reset();
            held.bindAll({key});
            if (!held.step())
                continue; // a local change not yet pushed kept its place
            cloud.reset();
            cloud.bindAll({invoices ? kCloudInvoice : kCloudWallet, key, held.value(1), held.value(2), held.value(4)});
            cloud.exec();
            const Decimal due = exact(held, 0);
            const Decimal figure = exact(held, 1);
            const bool saysPaid = invoices ? (figure < due || held.text(2) != u"Unpaid"_s) : !figure.isZero();
            if (held.int64(3) == 0 && saysPaid) {
                owe.reset();
                owe.bindAll({table, key, held.value(1), held.value(2)});
                owe.exec();
                hold.reset();
                hold.bindAll({key});
                hold.exec();
            } else {
                forget.reset();
                forget.bindAll({table, key});
                forget.exec();
            }
        }
    }
    if (table == u"student_credit_logs"_s) {
        ensureArrivalTable(c);
        SqlStatement arrived = c.prepare(u"INSERT INTO sync_wallet_arrivals (log_id, arrived_at) VALUES (?, ?) "
                                         "ON CONFLICT (log_id) DO UPDATE SET arrived_at = excluded.arrived_at"_s);
        for (const QVariantMap &row : rows) {
            const std::optional<QString> at = arrivalText(row.value(u"arrived_at"_s).toString());
            if (!at)
                continue;
            arrived.reset();
            arrived.bindAll({row.value(u"id"_s), *at});
            arrived.exec();
        }
    }
    // Settled here, in the page's transaction: no page ever reads money
    // pulled but not yet placed. The whole settling stays owed for the
    // figures pushed after it, and it tells whose money moved, even after
    // the program stopped first.
    const QString scope = QString::fromUtf8(QJsonDocument(students).toJson(QJsonDocument::Compact));
    QStringList notices;
    settleScope(c, scope, false, notices);
    c.exec(u"INSERT INTO sync_owed_figures (table_name, row_id) VALUES (?, '') ON CONFLICT DO NOTHING"_s, {kOwedMark});
    SqlStatement tell = c.prepare(u"INSERT INTO sync_owed_figures (table_name, row_id) VALUES (?, ?) ON CONFLICT DO NOTHING"_s);
    for (const QString &notice : std::as_const(notices)) {
        tell.reset();
        tell.bindAll({kOwedNotice, notice});
        tell.exec();
    }
}

std::optional<Settlement> settleOwed(SqlConnection &c)
{
    // A file no sync has pulled money into owes nothing, and keeps its tables as they are.
    if (c.tableColumns(kOwedTable).isEmpty())
        return std::nullopt;
    if (!c.scalar(u"SELECT 1 FROM sync_owed_figures WHERE table_name = ? LIMIT 1"_s, {kOwedMark}).isValid())
        return std::nullopt;
    return settleBalances(c, false);
}

QList<Renumbering> renumberDuplicateRegistrations(SqlConnection &c)
{
    QList<Renumbering> done;
    SqlTransaction tx(c);
    const QList<QVariantMap> shared = c.query(
        u"SELECT school_id, trim(reg_no) AS reg_no FROM students WHERE is_deleted = 0 AND trim(ifnull(reg_no, '')) <> '' "
        "GROUP BY school_id, trim(reg_no) HAVING COUNT(*) > 1"_s);
    if (shared.isEmpty())
        return done;
    SqlStatement holders = c.prepare(
        u"SELECT id, trim(ifnull(first_name, '') || ' ' || ifnull(last_name, '')) FROM students "
        "WHERE school_id IS ? AND is_deleted = 0 AND trim(reg_no) = ? "
        "ORDER BY ifnull(is_synced, 0) DESC, updated_at ASC, id ASC"_s);
    SqlStatement highest = c.prepare(
        u"SELECT MAX(CAST(trim(reg_no) AS INTEGER)) FROM students WHERE school_id IS ? AND is_deleted = 0 "
        "AND trim(reg_no) GLOB '[0-9]*' AND NOT trim(reg_no) GLOB '*[^0-9]*'"_s);
    SqlStatement renumber =
        c.prepare(u"UPDATE students SET reg_no = ?, updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    const QString now = RecordConventions::nowTimestamp();
    for (const QVariantMap &group : shared) {
        const QVariant school = group.value(u"school_id"_s);
        const QString number = group.value(u"reg_no"_s).toString();
        holders.reset();
        holders.bindAll({school, number});
        QList<std::pair<QString, QString>> students;
        while (holders.step())
            students.append({holders.text(0), holders.text(1)});
        for (qsizetype i = 1; i < students.size(); ++i) {
            highest.reset();
            highest.bindAll({school});
            const qint64 top = highest.step() && !highest.isNull(0) ? highest.int64(0) : 10000;
            const QString next = QString::number(std::max<qint64>(top, 10000) + 1);
            renumber.reset();
            renumber.bindAll({next, now, students[i].first});
            renumber.exec();
            done.append({students[i].first, students[i].second, number, next});
        }
    }
    tx.commit();
    return done;
}

QString describe(const Renumbering &r)
{
    return u"Registration number %1 was given to two students; %2 is now %3."_s.arg(r.from, r.name, r.to);
}

} // namespace SyncReconciler

#include "core/sync/SyncReconciler.h"

#include <optional>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/utils/Decimal.h"

using namespace Qt::StringLiterals;

namespace {

QString invoiceStatus(const Decimal &due, const Decimal &rest)
{
    return rest.sign() <= 0 ? u"Paid"_s : rest >= due ? u"Unpaid"_s : u"Partial"_s;
}

Decimal exact(const SqlStatement &row, int column)
{
    return Decimal::fromVariant(row.value(column)).value_or(Decimal());
}

} // namespace

namespace SyncReconciler {

// Sums are taken row by row in exact decimals, as the payment itself did, so
// a rest of half a paisa and a wallet drained to 0.004 come out as the office
// that wrote them left them.
int settleBalances(SqlConnection &c)
{
    const QString now = RecordConventions::nowTimestamp();
    const Decimal halfPaisa = *Decimal::fromText(u"0.005");
    int changed = 0;
    SqlTransaction tx(c);

    SqlStatement invoices = c.prepare(
        u"SELECT i.id, i.amount_due, i.remaining_balance, i.status, a.discount_amount, a.paid_amount "
        "FROM fee_invoices i JOIN fee_payment_allocations a ON a.invoice_id = i.id AND a.is_deleted = 0 "
        "WHERE i.is_deleted = 0 AND i.amount_due IS NOT NULL ORDER BY i.id"_s);
    struct Settled {
        QString id;
        Decimal rest;
        QString status;
    };
    QList<Settled> invoiceChanges;
    struct Open {
        QString id;
        Decimal due;
        std::optional<Decimal> storedRest;
        QString storedStatus;
        Decimal applied;
    };
    std::optional<Open> open;
    const auto close = [&invoiceChanges, &halfPaisa](const Open &invoice) {
        Decimal rest = invoice.due - invoice.applied;
        if (rest.abs() < halfPaisa)
            rest = Decimal();
        const QString status = invoiceStatus(invoice.due, rest);
        if (invoice.storedRest != rest || invoice.storedStatus != status)
            invoiceChanges.append({invoice.id, rest, status});
    };
    while (invoices.step()) {
        const QString id = invoices.text(0);
        if (!open || open->id != id) {
            if (open)
                close(*open);
            open = Open{id, exact(invoices, 1), Decimal::fromVariant(invoices.value(2)),
                        invoices.isNull(3) ? QString() : invoices.text(3), Decimal()};
        }
        open->applied += exact(invoices, 4) + exact(invoices, 5);
    }
    if (open)
        close(*open);
    SqlStatement updateInvoice = c.prepare(
        u"UPDATE fee_invoices SET remaining_balance = ?, status = ?, updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    for (const Settled &s : std::as_const(invoiceChanges)) {
        updateInvoice.reset();
        updateInvoice.bindAll({s.rest.toDouble(), s.status, now, s.id});
        updateInvoice.exec();
        ++changed;
    }

    // A deleted wallet is left as it is: a deposit brings it back. The wallet
    // keeps exactly what its deposits less its uses leave.
    SqlStatement wallets = c.prepare(
        u"SELECT l.student_id, l.school_id, l.type, l.amount, w.id, w.balance, w.is_deleted "
        "FROM student_credit_logs l LEFT JOIN student_credits w ON w.student_id = l.student_id "
        "WHERE l.is_deleted = 0 ORDER BY l.student_id"_s);
    struct Wallet {
        QString studentId;
        QString schoolId;
        Decimal balance;
        bool exists;
        bool deleted;
        std::optional<Decimal> stored;
    };
    QList<Wallet> walletChanges;
    std::optional<Wallet> wallet;
    const auto closeWallet = [&walletChanges](const Wallet &w) {
        if (w.exists && w.deleted)
            return;
        if (w.exists && w.stored == w.balance)
            return;
        walletChanges.append(w);
    };
    while (wallets.step()) {
        const QString student = wallets.text(0);
        if (!wallet || wallet->studentId != student) {
            if (wallet)
                closeWallet(*wallet);
            wallet = Wallet{student, wallets.text(1), Decimal(), !wallets.isNull(4),
                            !wallets.isNull(6) && wallets.int64(6) != 0, Decimal::fromVariant(wallets.value(5))};
        }
        const QString type = wallets.text(2);
        if (type == u"DEPOSIT"_s)
            wallet->balance += exact(wallets, 3);
        else if (type == u"USAGE"_s)
            wallet->balance -= exact(wallets, 3);
    }
    if (wallet)
        closeWallet(*wallet);
    SqlStatement updateWallet =
        c.prepare(u"UPDATE student_credits SET balance = ?, updated_at = ?, is_synced = 0 WHERE student_id = ?"_s);
    SqlStatement insertWallet = c.prepare(
        u"INSERT INTO student_credits (id, school_id, student_id, balance, updated_at, is_synced, is_deleted) "
        "VALUES (?, ?, ?, ?, ?, 0, 0)"_s);
    for (const Wallet &w : std::as_const(walletChanges)) {
        SqlStatement &statement = w.exists ? updateWallet : insertWallet;
        statement.reset();
        if (w.exists)
            statement.bindAll({w.balance.toDouble(), now, w.studentId});
        else
            statement.bindAll({RecordConventions::newUuid(), w.schoolId, w.studentId, w.balance.toDouble(), now});
        statement.exec();
        ++changed;
    }
    tx.commit();
    return changed;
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

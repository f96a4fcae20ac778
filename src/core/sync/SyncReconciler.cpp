#include "core/sync/SyncReconciler.h"

#include <cmath>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

// A remainder this close to zero is float noise from adding up paisa.
constexpr double kHalfPaisa = 0.005;
// Sums taken in another order differ in the last bits; that is no change.
constexpr double kSameFigure = 1e-6;

QString invoiceStatus(double due, double rest)
{
    return rest <= 0 ? u"Paid"_s : rest >= due ? u"Unpaid"_s : u"Partial"_s;
}

} // namespace

namespace SyncReconciler {

int settleBalances(SqlConnection &c)
{
    const QString now = RecordConventions::nowTimestamp();
    int changed = 0;
    SqlTransaction tx(c);

    SqlStatement invoices = c.prepare(
        u"SELECT i.id, i.amount_due, i.remaining_balance, i.status, "
        "TOTAL(a.discount_amount) + TOTAL(a.paid_amount) FROM fee_invoices i "
        "JOIN fee_payment_allocations a ON a.invoice_id = i.id AND a.is_deleted = 0 "
        "WHERE i.is_deleted = 0 AND i.amount_due IS NOT NULL GROUP BY i.id"_s);
    struct Settled {
        QString id;
        double rest;
        QString status;
    };
    QList<Settled> invoiceChanges;
    while (invoices.step()) {
        const double due = invoices.real(1);
        double rest = due - invoices.real(4);
        if (std::abs(rest) < kHalfPaisa)
            rest = 0.0;
        const QString status = invoiceStatus(due, rest);
        const bool sameRest = !invoices.isNull(2) && std::abs(invoices.real(2) - rest) < kSameFigure;
        const bool sameStatus = !invoices.isNull(3) && invoices.text(3) == status;
        if (!sameRest || !sameStatus)
            invoiceChanges.append({invoices.text(0), rest, status});
    }
    SqlStatement updateInvoice = c.prepare(
        u"UPDATE fee_invoices SET remaining_balance = ?, status = ?, updated_at = ?, is_synced = 0 WHERE id = ?"_s);
    for (const Settled &s : std::as_const(invoiceChanges)) {
        updateInvoice.reset();
        updateInvoice.bindAll({s.rest, s.status, now, s.id});
        updateInvoice.exec();
        ++changed;
    }

    // A deleted wallet is left as it is: a deposit brings it back.
    SqlStatement wallets = c.prepare(
        u"SELECT l.student_id, MIN(l.school_id), "
        "TOTAL(CASE l.type WHEN 'DEPOSIT' THEN l.amount WHEN 'USAGE' THEN -l.amount ELSE 0 END), "
        "w.id, w.balance, w.is_deleted FROM student_credit_logs l "
        "LEFT JOIN student_credits w ON w.student_id = l.student_id "
        "WHERE l.is_deleted = 0 GROUP BY l.student_id"_s);
    struct Wallet {
        QString studentId;
        QString schoolId;
        double balance;
        bool exists;
    };
    QList<Wallet> walletChanges;
    while (wallets.step()) {
        double balance = wallets.real(2);
        if (std::abs(balance) < kHalfPaisa)
            balance = 0.0;
        const bool exists = !wallets.isNull(3);
        if (exists && wallets.int64(5) != 0)
            continue;
        if (exists && !wallets.isNull(4) && std::abs(wallets.real(4) - balance) < kSameFigure)
            continue;
        walletChanges.append({wallets.text(0), wallets.text(1), balance, exists});
    }
    SqlStatement updateWallet =
        c.prepare(u"UPDATE student_credits SET balance = ?, updated_at = ?, is_synced = 0 WHERE student_id = ?"_s);
    SqlStatement insertWallet = c.prepare(
        u"INSERT INTO student_credits (id, school_id, student_id, balance, updated_at, is_synced, is_deleted) "
        "VALUES (?, ?, ?, ?, ?, 0, 0)"_s);
    for (const Wallet &w : std::as_const(walletChanges)) {
        SqlStatement &statement = w.exists ? updateWallet : insertWallet;
        statement.reset();
        if (w.exists)
            statement.bindAll({w.balance, now, w.studentId});
        else
            statement.bindAll({RecordConventions::newUuid(), w.schoolId, w.studentId, w.balance, now});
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

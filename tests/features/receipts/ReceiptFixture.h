/*
 * Fills the fee tables of a test database with rows whose amounts agree with each other, so
 * receipt tests need not spell out the SQL. The methods insert and never update: a payment does
 * not lower a bill's remaining balance, and a deposit writes no wallet log. A test that needs the
 * full picture therefore calls invoice(), payment(), share() and movement() itself with matching
 * ids and amounts. Dates are passed as text and stored as given.
 */
#pragma once

#include <QTest>

#include "common/TestDatabase.h"
#include "core/database/SqlConnection.h"

// Students, bills, payments and wallet movements written straight into the
// tables, as collection and deposits leave them.
struct ReceiptFixture {
    TestDatabase db;

    // Grade, section and roll number are QVariant so that a test can pass a null one and store
    // NULL. The student is stored as active.
    void student(const QString &id, const QString &first, const QVariant &grade = QStringLiteral("5"),
                 const QVariant &section = QStringLiteral("A"), const QVariant &roll = QStringLiteral("1"),
                 const QString &last = QStringLiteral("Thapa"))
    {
        db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, "
                               "status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'active', '2024-07-01T10:00:00.000')"),
                {id, RecordConventions::kSchoolKey, first, last, grade, section, roll});
    }

    // `due` is the billed amount and `rest` what is still open. The status is not worked out from
    // them, so a settled bill needs `rest` 0 and its own status passed in.
    void invoice(const QString &id, const QString &student, double due, double rest, const QString &month,
                 const QString &updated = QStringLiteral("2024-07-20T10:00:00.000"),
                 const QString &status = QStringLiteral("Unpaid"), const QString &name = QStringLiteral("Tuition"))
    {
        // Bills share the one category 'cat'. The first call creates it and OR IGNORE lets later
        // calls pass over the duplicate id.
        db.exec(QStringLiteral("INSERT OR IGNORE INTO fee_categories (id, school_id, name, amount, updated_at) "
                               "VALUES ('cat', ?, 'Tuition', 0, '2024-07-01T10:00:00.000')"),
                {RecordConventions::kSchoolKey});
        db.exec(QStringLiteral("INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, "
                               "category_id, fee_name, billing_month, amount_due, remaining_balance, status, "
                               "updated_at) VALUES (?, ?, ?, '5', 'A', 'cat', ?, ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, student, name, month, due, rest, status, updated});
    }

    // total = cash + bank + wallet + discount, as the collection screen records a payment.
    void payment(const QString &id, const QString &student, const QString &date, double cash, double bank = 0,
                 double wallet = 0, double discount = 0, const QString &invoiceIds = {},
                 const QString &grade = QStringLiteral("5"), bool deleted = false)
    {
        // Cash 500, bank 300, wallet 100 and discount 50 give a total of 950 but a paid amount of
        // 800, since only cash and bank are new money. The method stays 'Cash' even when `bank` is
        // set.
        db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, student_grade, "
                               "student_section, total_amount, discount_amount, advance_amount, paid_amount, "
                               "cash_amount, bank_amount, invoice_ids, payment_date, payment_method, updated_at, "
                               "is_deleted) VALUES (?, ?, ?, ?, 'A', ?, ?, ?, ?, ?, ?, ?, ?, 'Cash', ?, ?)"),
                {id, RecordConventions::kSchoolKey, student, grade, cash + bank + wallet + discount, discount, wallet,
                 cash + bank, cash, bank, invoiceIds, date, date, deleted ? 1 : 0});
    }

    // Money put into the wallet: the total is 0 because no bill is settled, while the paid and
    // cash amounts carry the sum. That is what sets the row apart from a payment.
    void deposit(const QString &id, const QString &student, const QString &date, double amount)
    {
        db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, student_grade, "
                               "student_section, total_amount, paid_amount, cash_amount, payment_date, "
                               "payment_method, updated_at) VALUES (?, ?, ?, '5', 'A', 0, ?, ?, ?, 'Cash', ?)"),
                {id, RecordConventions::kSchoolKey, student, amount, amount, date, date});
    }

    void movement(const QString &id, const QString &student, const QString &type, double amount, double before,
                  const QString &date, const QVariant &remarks = QVariant(), const QString &grade = QStringLiteral("5"),
                  const QVariant &transaction = QVariant())
    {
        // Any type but DEPOSIT takes money out, and the balance stops at 0: 150 taken from 100
        // leaves 0, while the amount column still says 150.
        const double after = type == QStringLiteral("DEPOSIT") ? before + amount : qMax(0.0, before - amount);
        db.exec(QStringLiteral("INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, "
                               "student_section, type, amount, previous_balance, new_balance, remarks, updated_at, "
                               "transaction_id) VALUES (?, ?, ?, ?, 'A', ?, ?, ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, student, grade, type, amount, before, after, remarks, date,
                 transaction});
    }

    // A payment's share of one bill, as the counter that took it wrote it.
    void share(const QString &id, const QString &transaction, const QString &invoice, const QString &student,
               double paid, const QString &date)
    {
        // `transaction` and `invoice` should be ids already given to payment() and invoice(). The
        // amount is not checked against either row.
        db.exec(QStringLiteral("INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, "
                               "student_id, paid_amount, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {id, RecordConventions::kSchoolKey, transaction, invoice, student, paid, date});
    }
};

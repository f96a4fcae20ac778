/*
 * Fills one test database with a school's money so that a finance statement can be checked against
 * figures worked by hand. Small writers put rows straight into their tables, and two seed methods
 * build whole stories from them. One seed goes through the real payment and settling code under a
 * clock it sets step by step, so its calls have to stay in date order. The other is plain rows
 * whose dates, methods and states put them on one side or the other of a counting rule. The
 * writers share the database and one id counter.
 */
#pragma once

#include <QDate>

#include "common/TestDatabase.h"
#include "core/sync/SyncReconciler.h"
#include "core/utils/Clock.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/data/FeeRepository.h"

// Money rows written straight into their tables, for one school. The
// statement only reads, so the foreign keys the writers keep are not needed.
struct StatementFixture {
    TestDatabase db;

    StatementFixture()
    {
        db.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
        // A throwaway file: no need to wait for the disk on every row.
        db.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    }

    // Attendance is dated by BS day as text, while the tests think in Gregorian days: 2024-08-17
    // becomes 2081-05-01, the first of Bhadra.
    static QString bs(QDate day) { return NepaliDateTime::fromGregorianDate(day).format(QStringLiteral("yyyy-MM-dd")); }

    // One counter serves all the tables, so an id such as r7 names one row in the whole fixture.
    // Rows that a test must find again get an id of its own choosing instead.
    int m_next = 0;
    QString nextId() { return QStringLiteral("r%1").arg(++m_next); }

    void category(const QString &id, const QString &name)
    {
        db.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name) VALUES (?, 'Badr_qkldie_10', ?)"),
                {id, name});
    }
    // Writes a payment with no shares on any bill, so the statement has to count it from its own
    // amounts. A deposit is a row with total 0 and cash above 0; a payment from the wallet has its
    // total in advance and nothing in cash or bank.
    void feeTx(double total, double cash, double bank, double advance, double paid, const QString &date)
    {
        db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, total_amount, cash_amount, "
                               "bank_amount, advance_amount, paid_amount, payment_date) "
                               "VALUES (?, 'Badr_qkldie_10', 's1', ?, ?, ?, ?, ?, ?)"),
                {nextId(), total, cash, bank, advance, paid, date});
    }
    void income(double amount, const QString &method, const QString &date)
    {
        // The date is bound before the method, following the columns and not the order of the
        // parameters.
        db.exec(QStringLiteral("INSERT INTO other_income (id, school_id, category, amount, income_date, payment_method) "
                               "VALUES (?, 'Badr_qkldie_10', 'Misc', ?, ?, ?)"),
                {nextId(), amount, date, method});
    }
    // Method and payee are variants so that a test can store NULL in them; an expense with no
    // method is one of the cases the statement must leave out.
    void expense(const QString &category, double amount, const QVariant &method, const QString &date,
                 const QString &remarks = QString(), const QString &status = QStringLiteral("Active"),
                 const QVariant &paidTo = QVariant())
    {
        db.exec(QStringLiteral("INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, "
                               "status, remarks, paid_to) VALUES (?, ?, 'Badr_qkldie_10', ?, ?, ?, ?, ?, ?)"),
                {nextId(), category, amount, method, date, status, remarks, paidTo});
    }
    // Salary, advance and payroll rows, as the payroll wrote them before a
    // payment carried its range: they count by their date.
    void payroll(const QString &date, double accrual, double adjustment, double cash, const QVariant &paidTo = QVariant())
    {
        // Only the Cash row is money paid: 25000, 2000 and 23000 add 23000 to the expenses, not
        // 50000. The category id is fixed, and with foreign keys off nothing here refuses it if
        // the test has not added c-sal first.
        expense(QStringLiteral("c-sal"), accrual, QStringLiteral("Accrual"), date, {}, QStringLiteral("Active"), paidTo);
        expense(QStringLiteral("c-sal"), adjustment, QStringLiteral("Adjustment"), date, {}, QStringLiteral("Active"), paidTo);
        expense(QStringLiteral("c-sal"), cash, QStringLiteral("Cash"), date, {}, QStringLiteral("Active"), paidTo);
    }
    // The id is also written as the first name. A test of two members with one name therefore
    // inserts its second member by hand.
    void staff(const QString &id, double basic, int deleted = 0)
    {
        db.exec(QStringLiteral("INSERT INTO staff (id, school_id, first_name, basic_salary, is_deleted) "
                               "VALUES (?, 'Badr_qkldie_10', ?, ?, ?)"),
                {id, id, basic, deleted});
    }
    // The JSON maps a staff id to a mark. A day that already has its sheet for shift All takes its
    // second sheet under another shift.
    void attendance(QDate day, const QString &json, const QString &shift = QStringLiteral("All"))
    {
        db.exec(QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) "
                               "VALUES (?, 'Badr_qkldie_10', 'All', ?, ?, ?)"),
                {nextId(), shift, bs(day), json});
    }
    // `count` days from `first`, each marking the member present.
    void presentDays(const QString &staffId, QDate first, int count)
    {
        for (int i = 0; i < count; ++i)
            attendance(first.addDays(i), QStringLiteral("{\"%1\": \"present\"}").arg(staffId));
    }
    // The sale price is fixed at 1, so a disposal counted at its sale price instead of its
    // purchase price would show at once. The value is price times quantity: 700 and 2 make 1400.
    void asset(double price, int quantity, const QString &status, const QString &updatedAt)
    {
        db.exec(QStringLiteral("INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, "
                               "purchase_date, condition, status, sale_price, updated_at) "
                               "VALUES (?, 'Badr_qkldie_10', 'Item', 'Furniture', ?, ?, '2024-01-01', 'Good', ?, 1, ?)"),
                {nextId(), quantity, price, status, updatedAt});
    }
    // The amount due equals the balance, whatever the status says, so a Partial bill here differs
    // from an Unpaid one in its label alone.
    void invoice(double remaining, const QString &status, const QString &updatedAt)
    {
        db.exec(QStringLiteral("INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, "
                               "billing_month, amount_due, remaining_balance, status, updated_at) "
                               "VALUES (?, 'Badr_qkldie_10', 's1', 'f1', 'Tuition', '2081-04', ?, ?, ?, ?)"),
                {nextId(), remaining, remaining, status, updatedAt});
    }
    void credit(const QString &student, double balance, int deleted = 0)
    {
        db.exec(QStringLiteral("INSERT INTO student_credits (id, school_id, student_id, balance, is_deleted) "
                               "VALUES (?, 'Badr_qkldie_10', ?, ?, ?)"),
                {nextId(), student, balance, deleted});
    }

    // Sita's August 2024, through the payment and the sync's settling: one
    // counter takes 30,000 for both her bills (Tuition 20,000, Transport
    // 10,000) on the 5th; the other office's counter took 10,000 more for
    // the tuition on the 6th, which a pull brings; the settling moves that
    // to her wallet, which pays a new 10,000 bill on the 20th. 40,000 was
    // billed, 40,000 applied, 40,000 received in cash.
    void seedTwoCounters()
    {
        // Sets the program's clock to an hour of the machine's local time. The setting lasts until
        // the next call, so each step below runs at the time set last before it.
        const auto at = [](QDate day, int hour) {
            const qint64 ms = QDateTime(day, QTime(hour, 0)).toMSecsSinceEpoch();
            Clock::setOverride([ms] { return Clock::TimePoint(std::chrono::milliseconds(ms)); });
        };
        db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, last_name, grade, section) "
                               "VALUES ('sita', 'Badr_qkldie_10', 'Sita', 'Rai', '5', 'A')"));
        const auto bill = [&](const QString &id, const QString &name, const QString &month, double due) {
            db.exec(QStringLiteral("INSERT INTO fee_invoices (id, school_id, student_id, category_id, fee_name, "
                                   "billing_month, amount_due, remaining_balance, status, updated_at) "
                                   "VALUES (?, 'Badr_qkldie_10', 'sita', 'f1', ?, ?, ?, ?, 'Unpaid', '2024-08-01T08:00:00.000')"),
                    {id, name, month, due, due});
        };
        // The last amount is what the payment tenders in all, cash and wallet together. The values
        // are copied into the job, so it holds nothing of this call's locals.
        const auto pay = [&](const QStringList &bills, double cash, double wallet) {
            db.run([=](SqlConnection &c) {
                FeeRepository(c, QStringLiteral("Badr_qkldie_10"))
                    .processPartialPayment(bills, QStringLiteral("Cash"), wallet, 0, cash, 0, cash + wallet, QString());
            });
        };
        bill(QStringLiteral("tuition"), QStringLiteral("Tuition"), QStringLiteral("2081-04"), 20000);
        bill(QStringLiteral("transport"), QStringLiteral("Transport"), QStringLiteral("2081-04"), 10000);
        at(QDate(2024, 8, 5), 10);
        pay({QStringLiteral("tuition"), QStringLiteral("transport")}, 30000, 0);
        // The other counter's payment, as the pull writes it.
        const QString other = QStringLiteral("2024-08-06T11:00:00.000");
        // Only the payment and its share are written; the tuition bill's balance is left as the
        // first counter made it. That leaves 30,000 paid on a bill of 20,000 for the settling to
        // find.
        db.exec(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, total_amount, paid_amount, "
                               "cash_amount, invoice_ids, payment_date, payment_method, updated_at, is_synced) "
                               "VALUES ('counter-2', 'Badr_qkldie_10', 'sita', 10000, 10000, 10000, 'tuition', ?, 'Cash', ?, 1)"),
                {other, other});
        db.exec(QStringLiteral("INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                               "paid_amount, updated_at, is_synced) "
                               "VALUES ('counter-2-share', 'Badr_qkldie_10', 'counter-2', 'tuition', 'sita', 10000, ?, 1)"),
                {other});
        // The clock moves to the 6th before the settling, because the surplus must leave the fee
        // income on the same day as the second payment entered it: 10,000 - 10,000 = 0.
        at(QDate(2024, 8, 6), 12);
        db.run([](SqlConnection &c) { SyncReconciler::settleBalances(c, true); });
        bill(QStringLiteral("tuition-2"), QStringLiteral("Tuition"), QStringLiteral("2081-05"), 10000);
        at(QDate(2024, 8, 20), 9);
        pay({QStringLiteral("tuition-2")}, 0, 10000);
        // An empty function ends the override, so code that runs after the seed sees the real time
        // again.
        Clock::setOverride({});
    }

    // One month of a school's money, July before the period and August 2024
    // in it; the expected figures are worked by hand in the tests.
    void seedAugust()
    {
        category(QStringLiteral("c-sal"), QStringLiteral("Salaries"));
        category(QStringLiteral("c-adv"), QStringLiteral("Staff Advance"));
        category(QStringLiteral("c-sta"), QStringLiteral("Stationery"));
        category(QStringLiteral("c-equ"), QStringLiteral("Equipment"));

        // July makes the opening balances: cash 1000 + 200 - 400 = 800, bank 500 + 300 = 800.
        feeTx(1500, 1000, 500, 0, 1500, QStringLiteral("2024-07-10T09:00:00.000"));
        income(200, QStringLiteral("Cash"), QStringLiteral("2024-07-05T00:00:00.000"));
        income(300, QStringLiteral("Bank"), QStringLiteral("2024-07-05T00:00:00.000"));
        expense(QStringLiteral("c-sta"), 400, QStringLiteral("Cash"), QStringLiteral("2024-07-06T00:00:00.000"));

        // A cash deposit of 5000, 3000 of which later pays fees from the wallet.
        feeTx(0, 5000, 0, 0, 5000, QStringLiteral("2024-08-02T10:00:00.000"));
        feeTx(3000, 0, 0, 3000, 3000, QStringLiteral("2024-08-05T10:00:00.000"));
        feeTx(2000, 0, 2000, 0, 2000, QStringLiteral("2024-08-06T10:00:00.000"));
        income(700, QStringLiteral("Cash"), QStringLiteral("2024-08-03T00:00:00.000"));
        income(600, QStringLiteral("Bank"), QStringLiteral("2024-08-03T00:00:00.000"));
        income(100, QStringLiteral("Cheque"), QStringLiteral("2024-08-31T00:00:00.000"));
        // One day after the period and large, so a wrong upper bound cannot hide in the totals.
        income(9999, QStringLiteral("Cash"), QStringLiteral("2024-09-01T00:00:00.000"));

        // Stationery comes to 1000 + 800 + 300 = 2100. The 999 without a method and the void 777
        // stay out of it.
        expense(QStringLiteral("c-sta"), 1000, QStringLiteral("Cash"), QStringLiteral("2024-08-01T00:00:00.000"));
        expense(QStringLiteral("c-sta"), 800, QStringLiteral("Bank"), QStringLiteral("2024-08-04T00:00:00.000"));
        expense(QStringLiteral("c-sta"), 300, QStringLiteral("Cheque"), QStringLiteral("2024-08-04T00:00:00.000"));
        expense(QStringLiteral("c-sta"), 999, QVariant(), QStringLiteral("2024-08-04T00:00:00.000"));
        expense(QStringLiteral("c-sta"), 777, QStringLiteral("Cash"), QStringLiteral("2024-08-04T00:00:00.000"),
                QString(), QStringLiteral("Void"));
        // The tag at the start of the remarks makes this expense an asset bought; it still counts
        // as money spent from the bank.
        expense(QStringLiteral("c-equ"), 10000, QStringLiteral("Bank"), QStringLiteral("2024-08-08T00:00:00.000"),
                QStringLiteral("[FIXED_ASSET] Laptop"));
        expense(QStringLiteral("c-adv"), 5000, QStringLiteral("Cash"), QStringLiteral("2024-08-10T00:00:00.000"), {},
                QStringLiteral("Active"), QStringLiteral("st1"));
        payroll(QStringLiteral("2024-08-30T00:00:00.000"), 25000, 2000, 23000, QStringLiteral("st1"));

        staff(QStringLiteral("st1"), 30000);
        // A removed member with a huge salary who is marked present below: one counted day of his
        // would upset the salary owed.
        staff(QStringLiteral("st-gone"), 99999, 1);
        // The days run from 1 to 28 August and cross a BS month: 16 fall in Shrawan and 12 in
        // Bhadra.
        presentDays(QStringLiteral("st1"), QDate(2024, 8, 1), 28);
        // The same day's shift row marks st1 again: the day still counts once.
        attendance(QDate(2024, 8, 1), QStringLiteral("{\"st1\": \"Present\", \"st-gone\": \"present\"}"),
                   QStringLiteral("Morning"));
        attendance(QDate(2024, 8, 29), QStringLiteral("{\"st1\": \"absent\"}"));
        // A sheet that cannot be parsed has to be passed over without failing the statement or
        // losing the other days.
        attendance(QDate(2024, 8, 30), QStringLiteral("not json"), QStringLiteral("Day"));

        credit(QStringLiteral("s1"), 2000);
        credit(QStringLiteral("s2"), 500);
        credit(QStringLiteral("s3"), 999, 1);

        // Held at the end: 1500 x 2 + 10000 = 13000. The 1400 sold in August was still there at
        // the start, which gives 3000 + 1400 = 4400, and the 900 sold in July is in neither.
        asset(1500, 2, QStringLiteral("Active"), QStringLiteral("2024-06-01T00:00:00.000"));
        asset(10000, 1, QStringLiteral("Active"), QStringLiteral("2024-08-08T00:00:00.000"));
        asset(700, 2, QStringLiteral("Sold"), QStringLiteral("2024-08-10T15:00:00.000"));
        asset(900, 1, QStringLiteral("Sold"), QStringLiteral("2024-07-01T00:00:00.000"));

        // By their stamps 1200 is owed from before the period and 800 from within it. The paid 500
        // and September's 300 count in neither.
        invoice(1200, QStringLiteral("Unpaid"), QStringLiteral("2024-07-15T00:00:00.000"));
        invoice(800, QStringLiteral("Partial"), QStringLiteral("2024-08-12T00:00:00.000"));
        invoice(500, QStringLiteral("Paid"), QStringLiteral("2024-08-12T00:00:00.000"));
        invoice(300, QStringLiteral("Unpaid"), QStringLiteral("2024-09-02T00:00:00.000"));
    }
};

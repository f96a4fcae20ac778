/*
 * Gives each of twelve students three monthly tuition bills and one payment that settles the first
 * two, leaving the third open. Every third student also pays partly from a wallet, shown by a
 * deposit and a usage entry. The amounts are fixed figures repeated in several statements, so a
 * change to the fee or the wallet share must be made in all of them.
 */
#include "DemoSchool.h"

#include <QStringList>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

// Bills, payments and wallet movements for the receipt centre.
void seedReceipts(SqlConnection &c)
{
    auto student = [](int n) { return u"demo-student-%1"_s.arg(n, 3, 10, QLatin1Char('0')); };
    // Kept as it is if the id is already stored; the bills below refer to it.
    c.exec(u"INSERT OR IGNORE INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, updated_at) "
           "VALUES ('demo-fee-tuition', ?, 'Tuition Fee', 'Monthly', 2500, 'All', '2026-08-01T08:00:00.000')"_s,
           {RecordConventions::kSchoolKey});
    static const char *months[] = {"2026-07", "2026-08", "2026-09"};
    for (int n = 0; n < 12; ++n) {
        QStringList bills;
        for (int m = 0; m < 3; ++m) {
            const QString bill = u"demo-bill-%1-%2"_s.arg(n).arg(m);
            // Collected so that the payment can name the bills it settled.
            bills << bill;
            c.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, "
                   "fee_name, billing_month, amount_due, remaining_balance, status, updated_at) VALUES "
                   "(?, ?, ?, ?, 'A', 'demo-fee-tuition', 'Tuition Fee', ?, 2500, ?, ?, '2026-11-02T10:00:00.000')"_s,
                   {bill, RecordConventions::kSchoolKey, student(n), QString::number(1 + n % 10),
                    QString::fromLatin1(months[m]), m < 2 ? 0.0 : 2500.0, m < 2 ? u"Paid"_s : u"Unpaid"_s});
        }
        const double wallet = n % 3 == 0 ? 500.0 : 0.0;
        const double discount = n % 4 == 1 ? 250.0 : 0.0;
        // Wallet, discount and cash always add up to the 5000 of two bills. Student 0 pays 4500
        // after 500 from the wallet, student 1 pays 4750 after a discount of 250, and student 9
        // has both and pays 4250.
        const double cash = 5000.0 - wallet - discount;
        const QString day = u"2026-11-%1T10:30:00.000"_s.arg(2 + n, 2, 10, QLatin1Char('0'));
        // The first two bill ids are joined by a comma, as in demo-bill-0-0,demo-bill-0-1. Nothing
        // goes through the bank, so the paid and cash amounts are the same.
        c.exec(u"INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, total_amount, "
               "discount_amount, advance_amount, paid_amount, cash_amount, bank_amount, invoice_ids, payment_date, "
               "payment_method, updated_at) VALUES (?, ?, ?, ?, 'A', 5000, ?, ?, ?, ?, 0, ?, ?, 'Cash', ?)"_s,
               {u"demo-pay-%1"_s.arg(n), RecordConventions::kSchoolKey, student(n), QString::number(1 + n % 10), discount,
                wallet, cash, cash, bills.mid(0, 2).join(u","_s), day, day});
        // The same test as for the wallet share above, so log entries exist exactly where a
        // payment used the wallet.
        if (n % 3 == 0) {
            c.exec(u"INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, type, "
                   "amount, previous_balance, new_balance, remarks, updated_at) VALUES (?, ?, ?, ?, 'A', 'DEPOSIT', 2000, "
                   "0, 2000, 'Advance Deposit via Cash ', '2026-10-20T09:00:00.000')"_s,
                   {u"demo-credit-in-%1"_s.arg(n), RecordConventions::kSchoolKey, student(n), QString::number(1 + n % 10)});
            // The 500 must equal the wallet share in the payment, and it carries the payment's
            // date. It starts from the 2000 of the deposit and leaves 1500.
            c.exec(u"INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, type, "
                   "amount, previous_balance, new_balance, remarks, updated_at) VALUES (?, ?, ?, ?, 'A', 'USAGE', 500, "
                   "2000, 1500, 'Used credit for fees', ?)"_s,
                   {u"demo-credit-out-%1"_s.arg(n), RecordConventions::kSchoolKey, student(n), QString::number(1 + n % 10), day});
        }
    }
}

} // namespace DemoSchool

/*
 * Writes twelve open computer fee bills, two months for each of six students, and a wallet for the
 * first of them. Bills refer to the category by its fixed id, so that row goes in first. The
 * wallet's balance and its two log rows are separate inserts whose figures have to agree.
 */
#include "DemoSchool.h"

#include <QString>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

// Fees to collect on the first students: computer bills of two months (one
// partly paid) and a wallet with two movements.
namespace DemoSchool {

void seedCollection(SqlConnection &c)
{
    const QString stamp = u"2026-11-20T09:00:00.000"_s;
    const QString school = RecordConventions::kSchoolKey;
    // OR IGNORE leaves a category already stored under this id as it is.
    c.exec(u"INSERT OR IGNORE INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, updated_at) "
           "VALUES ('demo-cat-tuition', ?, 'Computer Fee', 'Monthly', 2500, 'All', ?)"_s,
           {school, stamp});
    for (int n = 0; n < 6; ++n) {
        const QString student = u"demo-student-%1"_s.arg(n, 3, 10, QLatin1Char('0'));
        // Written into the bill from the counter, not read from the student, so it has to follow
        // the same rule as the seeded classes: students 0 to 5 are in classes 1 to 6.
        const QString grade = QString::number(1 + n % 10);
        for (const QString &month : {u"2026-10"_s, u"2026-11"_s}) {
            // Only the first student's October bill is part paid: 1200 of 2500 is left, so 1300
            // has been paid.
            const bool partial = n == 0 && month == u"2026-10"_s;
            c.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, "
                   "fee_name, billing_month, amount_due, remaining_balance, status, updated_at) "
                   "VALUES (?, ?, ?, ?, 'A', 'demo-cat-tuition', 'Computer Fee', ?, 2500, ?, ?, ?)"_s,
                   {student + u"_tuition_"_s + month, school, student, grade, month, partial ? 1200.0 : 2500.0,
                    partial ? u"Partial"_s : u"Unpaid"_s, stamp});
        }
    }
    const QString first = u"demo-student-000"_s;
    c.exec(u"INSERT INTO student_credits (id, school_id, student_id, balance, updated_at) VALUES "
           "('demo-wallet-000', ?, ?, 1500, ?)"_s,
           {school, first, stamp});
    // The log must end at the wallet's balance: 0 + 2000 = 2000, then 2000 - 500 = 1500, and each
    // row's previous balance is the new balance of the one before.
    c.exec(u"INSERT INTO student_credit_logs (id, school_id, student_id, student_grade, student_section, "
           "transaction_id, type, amount, previous_balance, new_balance, remarks, updated_at) VALUES "
           "('demo-log-1', ?, ?, '1', 'A', 'c1d2e3f4-0000-4000-8000-00000000a1b2', 'DEPOSIT', 2000, 0, 2000, "
           "'Advance Deposit via Bank NIC-5521', '2026-11-02T10:00:00.000'), "
           "('demo-log-2', ?, ?, '1', 'A', 'c1d2e3f4-0000-4000-8000-0000009f8e7d', 'USAGE', 500, 2000, 1500, "
           "'Used credit for fees', '2026-11-15T11:00:00.000')"_s,
           {school, first, school, first});
}

} // namespace DemoSchool

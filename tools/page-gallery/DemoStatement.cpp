// This month's payroll, staff attendance and a wallet deposit, so the
// statement shows salaries owed and paid beside the other demo money.
#include "DemoSchool.h"

#include <QDate>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

// Refers to staff, student and expense category ids written out as text, so those rows are
// expected to exist already.
void seedStatement(SqlConnection &c)
{
    const NepaliDateTime today = NepaliDateTime::now();
    // The period is the current Nepali month, turned into Gregorian days so that QDate can step
    // through it.
    const QDate first = NepaliDateTime(today.year(), today.month(), 1).toGregorianDate();
    // Stops at yesterday, since seedAttendance() already adds a staff row for today. On the first
    // day of the month the loop doesn't run at all.
    const QDate last = today.toGregorianDate().addDays(-1);
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        QStringList marks;
        // Covers the first six teachers. Someone is absent when n plus the Gregorian day divides
        // by 7: on the 10th that is staff 4, and on the 8th nobody.
        for (int n = 0; n < 6; ++n)
            marks << u"\"demo-staff-%1\": \"%2\""_s.arg(n, 3, 10, QLatin1Char('0'))
                         .arg((n + day.day()) % 7 ? u"present"_s : u"absent"_s);
        c.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, updated_at) "
               "VALUES (?, ?, 'Teaching', 'Day', ?, ?, ?)"_s,
               {u"demo-staffatt-"_s + day.toString(u"yyyyMMdd"_s), RecordConventions::kSchoolKey,
                NepaliDateTime::fromGregorianDate(day).format(u"yyyy-MM-dd"_s), u"{"_s + marks.join(u", "_s) + u"}"_s,
                day.toString(u"yyyy-MM-dd"_s) + u"T10:00:00.000"_s});
    }
    const QString payday = first.addDays(1).toString(u"yyyy-MM-dd"_s) + u"T15:00:00.000"_s;
    struct Row {
        const char *category, *method;
        double amount;
    };
    // The accrual of 25000 less the adjustment of 1500 leaves the 23500 paid in cash. The 5000
    // falls under Staff Advance, category 1.
    const Row rows[] = {{"demo-expcat-000", "Accrual", 25000}, {"demo-expcat-000", "Adjustment", 1500},
                        {"demo-expcat-000", "Cash", 23500},    {"demo-expcat-001", "Cash", 5000}};
    for (int n = 0; n < 4; ++n)
        c.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
               "status, remarks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'Active', 'Payroll', ?)"_s,
               {u"demo-payroll-%1"_s.arg(n), QString::fromLatin1(rows[n].category), RecordConventions::kSchoolKey,
                rows[n].amount, QString::fromLatin1(rows[n].method), payday, u"demo staff"_s, payday});
    // Money received with no bill behind it: the total is 0 while 4000 is paid, all in cash.
    c.exec(u"INSERT INTO fee_transactions (id, school_id, student_id, total_amount, discount_amount, advance_amount, "
           "paid_amount, cash_amount, bank_amount, payment_date, payment_method, updated_at) "
           "VALUES ('demo-deposit-000', ?, 'demo-student-000', 0, 0, 0, 4000, 4000, 0, ?, 'Cash', ?)"_s,
           {RecordConventions::kSchoolKey, payday, payday});
}

} // namespace DemoSchool

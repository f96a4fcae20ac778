/*
 * Creates three fee categories, then one to four unpaid or partly paid bills for four in five of
 * the first sixty students. The categories go in first because the bills carry their ids, which
 * seedRealClass also uses for its own bills.
 */
#include "DemoSchool.h"

#include <QStringList>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

// Open bills of a few months for most students, so the due report has
// debtors, category totals and notices to print.
void seedDues(SqlConnection &c)
{
    const QList<std::pair<QString, double>> fees{{u"Tuition Fee"_s, 2500}, {u"Transport"_s, 1200},
                                                 {u"Exam Fees"_s, 800}};
    for (int f = 0; f < fees.size(); ++f) {
        c.exec(u"INSERT INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, updated_at) "
               "VALUES (?, ?, ?, 'Monthly', ?, 'All', '2026-12-01T08:00:00.000')"_s,
               {u"demo-due-cat-%1"_s.arg(f), RecordConventions::kSchoolKey, fees[f].first, fees[f].second});
    }
    const QStringList months{u"2026-07"_s, u"2026-08"_s, u"2026-09"_s, u"2026-10"_s};
    int n = 0;
    for (int s = 0; s < 60; ++s) {
        if (s % 5 == 4)
            continue; // paid up
        const QString student = u"demo-student-%1"_s.arg(s, 3, 10, QLatin1Char('0'));
        // Cannot pass the number of months, so months[m] stays in range: s = 3 owes all four
        // months, s = 5 only two.
        const int open = 1 + s % months.size();
        for (int m = 0; m < open; ++m) {
            const int f = (s + m) % fees.size();
            // Only the first month of every third student is half paid. There s and m make f 0, so
            // it is always the tuition fee: 1250 left of 2500.
            const double remaining = m == 0 && s % 3 == 0 ? fees[f].second / 2 : fees[f].second;
            // Class and section are read from the student's own row, so a bill always agrees with
            // it. For a student who does not exist nothing is inserted, though the bill number
            // still moves on.
            c.exec(u"INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, "
                   "fee_name, billing_month, amount_due, remaining_balance, status, updated_at) "
                   "SELECT ?, school_id, id, grade, section, ?, ?, ?, ?, ?, ?, '2026-12-01T08:00:00.000' "
                   "FROM students WHERE id = ?"_s,
                   {u"demo-due-inv-%1"_s.arg(++n), u"demo-due-cat-%1"_s.arg(f), fees[f].first, months[m],
                    fees[f].second, remaining, remaining < fees[f].second ? u"Partial"_s : u"Unpaid"_s, student});
        }
    }
}

} // namespace DemoSchool

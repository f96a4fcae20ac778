/*
 * Fills the month before the current one with staff attendance and salary entries, and adds an
 * advance in the current month. Everything hangs on today's date in the Nepali calendar, so the
 * rows differ with the day the seed is run. The staff list is read once and its order decides who
 * is absent, paid or given the advance. Attendance is written first and needs no expense category;
 * the money rows need both.
 */
#include "DemoSchool.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

// Last month's staff attendance, with a few absences, and its salaries paid
// to five members; an advance this month. The payroll page then has figures
// to show for either month, and the staff ledger rows to list.
void seedPayroll(SqlConnection &c)
{
    const NepaliDateTime today = NepaliDateTime::now();
    // In the first month of the year the month before is month 12 of the previous year.
    const NepaliDateTime last = today.month() == 1 ? NepaliDateTime(today.year() - 1, 12, 1)
                                                   : NepaliDateTime(today.year(), today.month() - 1, 1);
    // Sorting by id keeps each member at the same position from run to run. TRIM drops the space
    // left behind when there is no last name.
    const QList<QVariantMap> staff = c.query(u"SELECT id, TRIM(first_name || ' ' || IFNULL(last_name, '')) AS name "
                                             "FROM staff WHERE is_deleted = 0 ORDER BY id"_s);
    const int days = NepaliDateTime::daysInMonth(last.year(), last.month());
    for (int day = 1; day <= days; ++day) {
        QJsonObject marks;
        // Member 0 is absent on days 13 and 26; each next member's days shift by seven, so
        // absences are spread over the month.
        for (int n = 0; n < staff.size(); ++n)
            marks.insert(staff[n][u"id"_s].toString(), (n * 7 + day) % 13 == 0 ? u"absent"_s : u"present"_s);
        const NepaliDateTime date(last.year(), last.month(), day);
        // One row holds a whole day for all staff, as JSON from staff id to mark. The date is in
        // the Nepali calendar, while updated_at is Gregorian.
        c.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, updated_at) "
               "VALUES (?, ?, 'All', 'All', ?, ?, ?)"_s,
               {RecordConventions::newUuid(), RecordConventions::kSchoolKey, date.format(u"yyyy-MM-dd"_s),
                QString::fromUtf8(QJsonDocument(marks).toJson(QJsonDocument::Compact)),
                date.toGregorianDate().toString(Qt::ISODate) + u"T10:00:00.000"_s});
    }
    const QString salaries = c.scalar(u"SELECT id FROM expense_categories WHERE name = 'Salaries' LIMIT 1"_s).toString();
    const QString advances = c.scalar(u"SELECT id FROM expense_categories WHERE name = 'Staff Advance' LIMIT 1"_s).toString();
    // Without both categories the seed stops here and leaves only the attendance.
    if (salaries.isEmpty() || advances.isEmpty())
        return;
    const QString period = u"("_s + last.format(u"yyyy-MM-dd"_s) + u" to "_s
        + NepaliDateTime(last.year(), last.month(), days).format(u"yyyy-MM-dd"_s) + u")"_s;
    const QString paidOn = NepaliDateTime(last.year(), last.month(), days).toGregorianDate().toString(Qt::ISODate);
    auto add = [&](const QString &category, const QString &name, const QString &method, const QString &reference,
                   const QString &remarks, double amount, const QString &date) {
        c.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
               "reference_no, remarks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
               {RecordConventions::newUuid(), category, RecordConventions::kSchoolKey, amount, method, date, name,
                reference, remarks, date});
    };
    for (int n = 0; n < 5 && n < staff.size(); ++n) {
        const QString name = staff[n][u"name"_s].toString();
        const double basic = 25000 + n * 1500;
        // Every second member loses two days' pay: for n = 1 in a 31-day month, 26500 * 2 / 31 is
        // about 1709.68. The salary entry then equals the deduction plus the cash paid, so nothing
        // is left owing.
        const double cut = n % 2 ? basic * 2 / days : 0;
        const QString stamp = paidOn + u"T15:%1:00.000"_s.arg(10 + n);
        add(salaries, name, u"Accrual"_s, u"GEN-17000000%1"_s.arg(n), u"Salary Generated "_s + period, basic, stamp);
        if (cut > 0)
            add(salaries, name, u"Adjustment"_s, u"DEDUCT-17000000%1"_s.arg(n), u"Deduction: 2 days absent"_s, cut, stamp);
        add(salaries, name, u"Cash"_s, u"PAYROLL-17000000%1"_s.arg(n), u"Salary Payment "_s + period, basic - cut, stamp);
    }
    // Index 6 needs at least seven members, and it is beyond the five paid above, so the advance
    // goes to someone without a salary entry.
    if (staff.size() > 6)
        add(advances, staff[6][u"name"_s].toString(), u"Cash"_s, u"ADV-1"_s, u"Festival advance"_s, 5000,
            NepaliDateTime(today.year(), today.month(), 1).toGregorianDate().toString(Qt::ISODate) + u"T11:00:00.000"_s);
}

} // namespace DemoSchool

/*
 * Fills a database with made-up but repeatable school data through one function, seed, which
 * writes table by table over the connection it is given. Ids, amounts, marks and absences are
 * computed from loop indices with no randomness, so equal arguments give equal rows. Later tables
 * rebuild the ids of earlier ones from the same patterns instead of reading them back, so an id
 * format changed in one place must change wherever it is rebuilt. Rows that others refer to are
 * written first: parents before students, invoices before the shares that settle them.
 */
#pragma once

// A school of the given size as an office that has never synced holds it
// (every row unsynced): families, students, a year of monthly invoices,
// marks of five exams, a year of class attendance and, when asked, the
// payments of the paid months with their shares of each invoice and a
// year of salaries. Shared by
// the benches that sync it. Header-only.

#include <algorithm>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

namespace SchoolSeed {

constexpr int kMonths = 12;
constexpr int kFeeHeads = 4;       // invoices: students × months × heads
constexpr int kSubjects = 9;
constexpr int kExams = 5;          // marks: students × subjects × exams
// Sections are numbered 0-39 across the whole school, four to a grade: grade is 1 + section / 4
// and the letter is 'A' + section % 4. Section 7 is thus grade 2, letter D, and the 40 sections
// span grades 1 to 10. A new value here changes how many grades exist.
constexpr int kSections = 40;
// The date formula puts 20 days in each month, so 200 days fill months 1 to 10; more than 240
// would produce a month 13.
constexpr int kSchoolDays = 200;   // attendance: sections × days
constexpr int kPaidMonths = 5;     // months 1-5 are paid

// The stamp goes into updated_at of every row. With studentCount 0 the per-student tables stay
// empty, but fee heads, exams, subjects and attendance rows are still written.
inline void seed(SqlConnection &c, int studentCount, const QString &stamp, bool withPayments)
{
    using RecordConventions::kSchoolKey;
    // Used for the large tables, where one prepared statement serves all rows: bind, exec, then
    // reset to ready it for the next bind. The bound values follow the order of the question marks
    // and skip columns whose value is a literal in the SQL.
    auto insert = [&c](const QString &sql) { return c.prepare(sql); };
    auto parents = insert(QStringLiteral("INSERT INTO parents (id, school_id, father_name, mother_name, phone, address, updated_at) "
                                         "VALUES (?, ?, ?, ?, ?, 'Kathmandu-4', ?)"));
    auto students = insert(QStringLiteral("INSERT INTO students (id, parent_id, school_id, first_name, last_name, gender, grade, section, "
                                          "roll_no, dob_bs, reg_no, batch, admission_date, updated_at) "
                                          "VALUES (?, ?, ?, ?, 'Shrestha', ?, ?, ?, ?, '2068-04-12', ?, '2081', '2081-01-15', ?)"));
    // Each student gets a parent row of their own, written just before the student row that refers
    // to it, so there are no siblings.
    for (int i = 0; i < studentCount; ++i) {
        const QString parentId = QStringLiteral("par-%1").arg(i);
        parents.bindAll({parentId, kSchoolKey, QStringLiteral("Father %1").arg(i), QStringLiteral("Mother %1").arg(i),
                         QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')), stamp});
        parents.exec();
        parents.reset();
        // Students are dealt round the sections in turn. Student 47 lands in section 7 (grade 2,
        // D) with roll number 47 / 40 + 1 = 2, so roll numbers are unique within a section.
        const int section = i % kSections;
        students.bindAll({QStringLiteral("stu-%1").arg(i), parentId, kSchoolKey, QStringLiteral("Student %1").arg(i),
                          i % 2 ? QStringLiteral("Male") : QStringLiteral("Female"), QString::number(1 + section / 4),
                          QString(QChar(u'A' + section % 4)), QString::number(i / kSections + 1),
                          QStringLiteral("REG-%1").arg(i), stamp});
        students.exec();
        students.reset();
    }

    for (int f = 0; f < kFeeHeads; ++f) {
        c.exec(QStringLiteral("INSERT INTO fee_categories (id, school_id, name, frequency, amount, applied_to_grade, updated_at) "
                              "VALUES (?, ?, ?, 'Monthly', ?, 'All', ?)"),
               {QStringLiteral("fee-%1").arg(f), kSchoolKey, QStringLiteral("Fee head %1").arg(f), 500.0 + 100 * f, stamp});
    }
    auto invoices = insert(QStringLiteral("INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, "
                                          "fee_name, billing_month, amount_due, remaining_balance, status, updated_at) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Writes 48 invoices a student. Grade and section are worked out again by the same formula as
    // in the student row, and must stay equal to it.
    for (int i = 0; i < studentCount; ++i) {
        const int section = i % kSections;
        for (int m = 1; m <= kMonths; ++m) {
            for (int f = 0; f < kFeeHeads; ++f) {
                // Fee heads cost 500, 600, 700 and 800. The same expression prices the fee
                // categories, the monthly total and the payment shares, so all four places must
                // change together.
                const double due = 500.0 + 100 * f;
                // Months up to kPaidMonths get a zero balance and status Paid whether or not
                // withPayments is set; without it they have no payment rows behind them.
                invoices.bindAll({QStringLiteral("inv-%1-%2-%3").arg(i).arg(m).arg(f), kSchoolKey, QStringLiteral("stu-%1").arg(i),
                                  QString::number(1 + section / 4), QString(QChar(u'A' + section % 4)),
                                  QStringLiteral("fee-%1").arg(f), QStringLiteral("Fee head %1").arg(f),
                                  QStringLiteral("2081-%1").arg(m, 2, 10, QLatin1Char('0')), due, m <= kPaidMonths ? 0.0 : due,
                                  m <= kPaidMonths ? QStringLiteral("Paid") : QStringLiteral("Unpaid"), stamp});
                invoices.exec();
                invoices.reset();
            }
        }
    }

    c.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('et-1', ?, 'Terminal', ?)"), {kSchoolKey, stamp});
    for (int e = 0; e < kExams; ++e) {
        c.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) VALUES (?, ?, 'et-1', '2081', ?, ?)"),
               {QStringLiteral("exam-%1").arg(e), kSchoolKey, QStringLiteral("Exam %1").arg(e + 1), stamp});
    }
    for (int s = 0; s < kSubjects; ++s) {
        c.exec(QStringLiteral("INSERT INTO subjects (id, school_id, name, code, updated_at) VALUES (?, ?, ?, ?, ?)"),
               {QStringLiteral("sub-%1").arg(s), kSchoolKey, QStringLiteral("Subject %1").arg(s + 1),
                QStringLiteral("S%1").arg(s + 1), stamp});
    }
    auto marks = insert(QStringLiteral("INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, batch, "
                                       "marks_obtained, snapshot_subject_name, snapshot_subject_type, snapshot_fm, snapshot_pm, "
                                       "snapshot_credit, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, '2081', ?, ?, 'Main', 100, 40, 4, ?)"));
    for (int i = 0; i < studentCount; ++i) {
        const int section = i % kSections;
        for (int e = 0; e < kExams; ++e) {
            for (int s = 0; s < kSubjects; ++s) {
                // The mark always falls in 40 to 100, within the 40 and 100 stored in snapshot_pm
                // and snapshot_fm. Student 10, subject 8, exam 4 gives 70 + 104 + 12 = 186, 186 %
                // 61 = 3, so 43.
                marks.bindAll({QStringLiteral("mrk-%1-%2-%3").arg(i).arg(e).arg(s), kSchoolKey, QStringLiteral("stu-%1").arg(i),
                               QStringLiteral("sub-%1").arg(s), QStringLiteral("exam-%1").arg(e), QString::number(1 + section / 4),
                               QString(QChar(u'A' + section % 4)), double((i * 7 + s * 13 + e * 3) % 61 + 40),
                               QStringLiteral("Subject %1").arg(s + 1), stamp});
                marks.exec();
                marks.reset();
            }
        }
    }

    auto attendance = insert(QStringLiteral("INSERT INTO student_attendance (id, school_id, grade, section, date, attendance_data, updated_at) "
                                            "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int section = 0; section < kSections; ++section) {
        // One row holds a whole section's day, so the table has 40 × 200 = 8000 rows at any school
        // size; more students only make the JSON longer.
        for (int d = 0; d < kSchoolDays; ++d) {
            QJsonObject present;
            // Stepping by kSections from the section number visits just that section's students,
            // matching i % kSections above. A student is absent every 17th day: student 5 on days
            // 12, 29, 46 and so on. A section without students stores an empty object.
            for (int i = section; i < studentCount; i += kSections)
                present.insert(QStringLiteral("stu-%1").arg(i), (i + d) % 17 ? QStringLiteral("P") : QStringLiteral("A"));
            // Day 45 becomes 2081-03-06: month 1 + 45 / 20, day 1 + 45 % 20.
            attendance.bindAll({QStringLiteral("att-%1-%2").arg(section).arg(d), kSchoolKey, QString::number(1 + section / 4),
                                QString(QChar(u'A' + section % 4)),
                                QStringLiteral("2081-%1-%2").arg(1 + d / 20, 2, 10, QLatin1Char('0')).arg(1 + d % 20, 2, 10, QLatin1Char('0')),
                                QString::fromUtf8(QJsonDocument(present).toJson(QJsonDocument::Compact)), stamp});
            attendance.exec();
            attendance.reset();
        }
    }

    // Leaving here also skips the salaries and their expense category, not just the fee payments.
    if (!withPayments)
        return;
    // One payment a student a paid month, its share on each of the month's invoices.
    auto payments = insert(QStringLiteral("INSERT INTO fee_transactions (id, school_id, student_id, total_amount, paid_amount, "
                                          "cash_amount, payment_date, payment_method, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'Cash', ?)"));
    auto shares = insert(QStringLiteral("INSERT INTO fee_payment_allocations (id, school_id, transaction_id, invoice_id, student_id, "
                                        "discount_amount, paid_amount, updated_at) VALUES (?, ?, ?, ?, ?, 0, ?, ?)"));
    // Comes to 2600, the sum of the four shares below, so each payment is fully allocated.
    double monthTotal = 0;
    for (int f = 0; f < kFeeHeads; ++f)
        monthTotal += 500.0 + 100 * f;
    for (int i = 0; i < studentCount; ++i) {
        for (int m = 1; m <= kPaidMonths; ++m) {
            const QString paymentId = QStringLiteral("pay-%1-%2").arg(i).arg(m);
            const QString studentId = QStringLiteral("stu-%1").arg(i);
            payments.bindAll({paymentId, kSchoolKey, studentId, monthTotal, monthTotal, monthTotal,
                              QStringLiteral("2081-%1-10").arg(m, 2, 10, QLatin1Char('0')), stamp});
            payments.exec();
            payments.reset();
            // The invoice id is rebuilt from student, month and fee head exactly as it was written
            // above, and each share equals that invoice's full amount due.
            for (int f = 0; f < kFeeHeads; ++f) {
                shares.bindAll({QStringLiteral("alc-%1-%2-%3").arg(i).arg(m).arg(f), kSchoolKey, paymentId,
                                QStringLiteral("inv-%1-%2-%3").arg(i).arg(m).arg(f), studentId, 500.0 + 100 * f, stamp});
                shares.exec();
                shares.reset();
            }
        }
    }

    // A year of salaries for a staff of one to twenty students: each month
    // a payment's rows (earned, withheld where someone was absent, paid).
    c.exec(QStringLiteral("INSERT INTO expense_categories (id, school_id, name, updated_at) VALUES ('cat-salaries', ?, 'Salaries', ?)"),
           {kSchoolKey, stamp});
    auto salary = insert(QStringLiteral("INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
                                        "reference_no, remarks, updated_at, period_from, period_to) "
                                        "VALUES (?, 'cat-salaries', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // At least one staff member is paid even in a school of fewer than 20 students.
    for (int s = 0; s < std::max(1, studentCount / 20); ++s) {
        for (int m = 1; m <= kMonths; ++m) {
            const QString month = QStringLiteral("2081-%1").arg(m, 2, 10, QLatin1Char('0'));
            // A deduction falls on every third month, shifted by staff number: staff 0 in months
            // 3, 6, 9 and 12, staff 1 in months 2, 5, 8 and 11.
            const double cut = (s + m) % 3 ? 0 : 1034.48;
            QList<std::pair<QString, double>> rows{{QStringLiteral("Accrual"), 30000}};
            if (cut > 0)
                rows.append({QStringLiteral("Adjustment"), cut});
            // Cash and Adjustment add up to the Accrual: 28965.52 + 1034.48 = 30000. Without a
            // deduction there are two rows and Cash is the full 30000.
            rows.append({QStringLiteral("Cash"), 30000 - cut});
            for (const auto &[method, amount] : rows) {
                // The method is part of the id because a month's rows share staff and month; it
                // must differ between them. Its first three letters start the reference, such as
                // ACC-0-3, ADJ-0-3 and CAS-0-3.
                salary.bindAll({QStringLiteral("sal-%1-%2-%3").arg(s).arg(m).arg(method), kSchoolKey, amount, method,
                                month + QStringLiteral("-28T10:00:00.000"), QStringLiteral("Staff %1").arg(s),
                                method.left(3).toUpper() + QStringLiteral("-%1-%2").arg(s).arg(m), QStringLiteral("Salary (%1)").arg(month),
                                stamp, month + QStringLiteral("-01"), month + QStringLiteral("-30")});
                salary.exec();
                salary.reset();
            }
        }
    }
}

} // namespace SchoolSeed

// Class 1 A grown to a real size: forty students (the four the school seed
// puts there and thirty-six more), each with the locked exam's marks, a
// result, bills, today's attendance and, for most, a payment at the counter
// on one busy day, so every list of the class shows whether a page of rows
// fits the smallest window.

#include "DemoSchool.h"

#include <QStringList>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

namespace {

// Adds the joining students one by one, each with all their rows, through statements prepared once
// and then bound, run and reset for every student. Names, grades, debts and payment times all come
// from the counter k by remainders, so the data is varied but the same on each run. Marks and
// bills are copied from subjects and fee_categories by INSERT ... SELECT, which adds nothing when
// the source row is missing. The subjects, the demo-due-cat rows of seedDues and the attendance
// rows of 1 A must therefore exist first.
constexpr int kFirst = 100; // ids apart from the school seed's students
constexpr int kJoining = 36;
// Joining students take rolls 5 to 40, after the four already in the class.
constexpr int kFirstRoll = 5;
constexpr int kPaying = 24; // a busy day at the counter

// Pads to three digits but never cuts: 1 gives demo-exam-001 and 1004 gives demo-mark-1004. Rows
// of other seeds are found by these ids, so the format must match theirs.
QString demoId(const char *kind, int n)
{
    return QStringLiteral("demo-%1-%2").arg(QString::fromLatin1(kind)).arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

void seedRealClass(SqlConnection &c)
{
    static const QStringList boys{u"आयुष"_s, u"बिशाल"_s, u"सुजन"_s, u"प्रकाश"_s, u"रोशन"_s, u"अनिश"_s};
    static const QStringList girls{u"सृष्टि"_s, u"अनुष्का"_s, u"प्रतिभा"_s, u"सरिता"_s, u"निशा"_s, u"पूजा"_s};
    static const QStringList surnames{u"श्रेष्ठ"_s, u"अधिकारी"_s, u"गुरुङ"_s, u"तामाङ"_s, u"पौडेल"_s,
                                      u"कार्की"_s, u"थापा"_s,   u"महर्जन"_s, u"राई"_s};
    const QString school = RecordConventions::kSchoolKey;
    const QString stamp = u"2026-12-01T08:00:00.000"_s;

    SqlStatement student = c.prepare(
        u"INSERT INTO students (id, parent_id, school_id, first_name, last_name, gender, grade, section, roll_no, "
        "dob_bs, reg_no, nationality, status, batch, admission_date, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?, '1', 'A', ?, ?, ?, 'Nepali', 'active', '2082', '2024-04-14T10:00:00.000', ?)"_s);
    // The locked exam's marks, as the school seed's locked rows are kept.
    SqlStatement mark = c.prepare(
        u"INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, batch, "
        "marks_obtained, snapshot_subject_name, snapshot_subject_type, snapshot_fm, snapshot_pm, snapshot_gp, "
        "snapshot_grade, snapshot_credit, updated_at) SELECT ?, ?, ?, sub.id, ?, '1', 'A', '2082', ?, sub.name, ?, ?, "
        "?, ?, ?, ?, ? FROM subjects sub WHERE sub.id = ?"_s);
    SqlStatement result = c.prepare(
        u"INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, batch, "
        "total_obtained, total_possible, percentage, grade_symbol, result_status, rank_in_section, final_remarks, "
        "updated_at) VALUES (?, ?, ?, ?, '1', 'A', '2082', ?, 450, ?, ?, ?, ?, ?, ?)"_s);
    // The fee's name and amount come from the category row. A null balance falls back to the full
    // amount through COALESCE, so only a partly paid bill binds a number.
    SqlStatement bill = c.prepare(
        u"INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, fee_name, "
        "billing_month, amount_due, remaining_balance, status, updated_at) "
        "SELECT ?, ?, ?, '1', 'A', id, name, ?, amount, COALESCE(?, amount), ?, ? FROM fee_categories WHERE id = ?"_s);
    // A paid month and the payment that settled it, on the busy day.
    SqlStatement paidBill = c.prepare(
        u"INSERT INTO fee_invoices (id, school_id, student_id, student_grade, student_section, category_id, fee_name, "
        "billing_month, amount_due, remaining_balance, status, updated_at) "
        "SELECT ?, ?, ?, '1', 'A', id, name, '2026-07', 1500, 0, 'Paid', ? FROM fee_categories WHERE id = 'demo-due-cat-0'"_s);
    SqlStatement payment = c.prepare(
        u"INSERT INTO fee_transactions (id, school_id, student_id, student_grade, student_section, total_amount, "
        "discount_amount, advance_amount, paid_amount, cash_amount, bank_amount, invoice_ids, payment_date, "
        "payment_method, updated_at) VALUES (?, ?, ?, '1', 'A', 1500, 0, 0, 1500, 1500, 0, ?, ?, 'Cash', ?)"_s);
    // Adds one key to the JSON of every attendance row of 1 A, keeping the keys already there. It
    // creates no row.
    SqlStatement present = c.prepare(
        u"UPDATE student_attendance SET attendance_data = json_set(attendance_data, '$.' || ?, ?) "
        "WHERE grade = '1' AND section = 'A'"_s);

    // Symbols and points are parallel lists read with the same band, so they must keep the same
    // length and order.
    const QStringList symbols{u"A+"_s, u"A"_s, u"B+"_s, u"B"_s, u"C+"_s, u"NG"_s};
    const QList<double> points{4.0, 3.6, 3.2, 2.8, 2.4, 0.0};
    const QStringList months{u"2026-08"_s, u"2026-09"_s, u"2026-10"_s};
    const QStringList marked{u"Present"_s, u"Present"_s, u"Absent"_s, u"Present"_s, u"Late"_s};
    for (int k = 0; k < kJoining; ++k) {
        const int n = kFirst + k;
        const QString id = demoId("student", n);
        const bool girl = k % 2 == 1;
        // The 36 students share 24 parents, so the first twelve parents have two children here: k
        // = 0 and k = 24 both get demo-parent-000. Neighbours such as k = 0 and k = 1, a boy and a
        // girl, share a surname.
        student.bindAll({id, demoId("parent", k % 24), school, (girl ? girls : boys).at(k % 6),
                         surnames.at((k / 2) % surnames.size()), girl ? u"Female"_s : u"Male"_s, kFirstRoll + k,
                         u"2075-%1-%2"_s.arg(1 + k % 12, 2, 10, QLatin1Char('0')).arg(1 + k % 28, 2, 10, QLatin1Char('0')),
                         u"REG-2082-%1"_s.arg(n, 3, 10, QLatin1Char('0')), stamp});
        student.exec();
        student.reset();

        double total = 0;
        bool failed = false;
        for (int s = 0; s < 5; ++s) {
            // s * 3 shifts the band by 0 or 3, so a student switches between two grades. For k = 0
            // the bands are 0, 3, 0, 3, 0 and the marks 95, 59, 95, 59 and 47.5, in all 355.5.
            // Band 5 turns up when k % 3 is 2, which fails every third student.
            const int band = (k + s * 3) % symbols.size();
            const double full = s == 4 ? 50.0 : 100.0;
            const double obtained = full * (0.95 - band * 0.12);
            failed = failed || band == 5;
            total += obtained;
            // n * 10 + s leaves room for ten subjects a student. With n from 100 the numbers start
            // at 1000, clear of the marks of students numbered below 100.
            mark.bindAll({demoId("mark", n * 10 + s), school, id, demoId("exam", 1), obtained,
                          s == 4 ? u"Optional"_s : u"Main"_s, full, full * 0.35, points.at(band), symbols.at(band),
                          s == 4 ? 3.0 : 4.0, stamp, demoId("subject", s)});
            mark.exec();
            mark.reset();
        }
        // 450 is four subjects of 100 and one of 50. Multiplying by 1000 before rounding and
        // dividing by 10 keeps one decimal: 355.5 gives 79.0. The rank is simply the roll number,
        // not worked out from the totals.
        result.bindAll({demoId("exam", 1) + u'_' + id, school, demoId("exam", 1), id, total,
                        qRound(total * 1000 / 450) / 10.0, failed ? u"NG"_s : u"A"_s, failed ? u"Fail"_s : u"Pass"_s,
                        kFirstRoll + k, failed ? u"Needs to work harder."_s : u"Keep it up."_s, stamp});
        result.exec();
        result.reset();

        // Every fourth student is paid up; the others owe one to three months.
        for (int m = 0; m < (k % 4 == 3 ? 0 : 1 + k % 3); ++m) {
            // Moving the category on with the month gives each of a student's bills a different
            // fee.
            const QString category = u"demo-due-cat-%1"_s.arg((k + m) % 3);
            // Only the oldest bill can be partly paid, with 400 still owed. That stays below the
            // smallest category amount in seedDues, 800.
            const bool partial = m == 0 && k % 5 == 0;
            bill.bindAll({u"demo-class-bill-%1-%2"_s.arg(n).arg(m), school, id, months.at(m), partial ? QVariant(400.0) : QVariant(),
                          partial ? u"Partial"_s : u"Unpaid"_s, stamp, category});
            bill.exec();
            bill.reset();
        }
        // The settled bill is for 2026-07, a month outside the list of open ones, so it never
        // doubles a bill made above.
        if (k < kPaying) {
            const QString paid = u"demo-class-paid-%1"_s.arg(n);
            paidBill.bindAll({paid, school, id, stamp});
            paidBill.exec();
            paidBill.reset();
            // One payment every ten minutes, six an hour: k = 0 pays at 09:00 and k = 23 at 12:50.
            const QString at = u"2026-12-01T%1:%2:00.000"_s.arg(9 + k / 6, 2, 10, QLatin1Char('0')).arg(k % 6 * 10, 2, 10, QLatin1Char('0'));
            payment.bindAll({demoId("class-pay", n), school, id, paid, at, at});
            payment.exec();
            payment.reset();
        }
        // The id holds hyphens, so it is quoted to be read as one key in the JSON path, as in
        // $."demo-student-100".
        present.bindAll({u"\"%1\""_s.arg(id), marked.at(k % marked.size())});
        present.exec();
        present.reset();
    }
}

} // namespace DemoSchool

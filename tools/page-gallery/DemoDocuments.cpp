// Locked results of the demo exam, with marks and a term of attendance, and
// a few students who have left, so the marksheet and certificate pages have
// rows to show.

#include "DemoSchool.h"

#include <QDate>
#include <QStringList>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

namespace {
// Prepares what the document pages read: their settings, students who have left, and frozen marks
// with a final result for the students of classes 1 to 3. Rows are tied to the earlier seeds only
// through ids built here, such as demo-student-007, so the number format must stay the same as
// theirs. The leavers are changed by UPDATE, which does nothing for a student not yet seeded.
// Marks are added up while they are written, and the total then goes into that student's result.
QString demoId(const char *kind, int n)
{
    return QStringLiteral("demo-%1-%2").arg(QString::fromLatin1(kind)).arg(n, 3, 10, QLatin1Char('0'));
}
} // namespace

void seedDocuments(SqlConnection &c)
{
    const QString school = RecordConventions::kSchoolKey;
    const QString stamp = u"2026-12-01T08:00:00.000"_s;
    c.exec(u"UPDATE schools SET report_color = '#1B4332' WHERE id = ?"_s, {school});
    // The numbered parameters ?1 and ?2 let two bound values serve all three rows.
    c.exec(u"INSERT OR REPLACE INTO document_settings (doc_type, school_id, template_id, display_format, updated_at) "
           "VALUES ('marksheet', ?1, 'modern', 'both', ?2), ('transfer_cert', ?1, 'template_formal', 'both', ?2), "
           "('character_cert', ?1, 'template_formal', 'both', ?2)"_s,
           {school, stamp});

    // Students who left in the last years.
    const QList<std::pair<int, QString>> leavers{{7, u"left"_s},        {17, u"passed_out"_s}, {27, u"passed_out"_s},
                                                 {37, u"terminated"_s}, {9, u"left"_s},        {19, u"hold"_s}};
    // All six numbers are odd, so each leaver gets batch 2080. The last digit sets the day: 7
    // leaves on 2025-04-17 and 19 on 2025-04-19. By the class rule below they are in classes 8 and
    // 10, so none of them gets a result here.
    for (const auto &[n, status] : leavers)
        c.exec(u"UPDATE students SET status = ?, batch = ?, exit_date = ? WHERE id = ?"_s,
               {status, n % 2 ? u"2080"_s : u"2081"_s, u"2025-04-1%1T00:00:00.000"_s.arg(n % 10), demoId("student", n)});
    // Fills only the gaps, so the leavers keep the batch just set.
    c.exec(u"UPDATE students SET batch = '2082' WHERE batch IS NULL"_s);

    // The position in this list is the subject's number in its id, so the order must match the
    // seeded subjects.
    const QStringList subjects{u"Mathematics"_s, u"Nepali"_s, u"English"_s, u"Science"_s, u"Social Studies"_s};
    const QStringList symbols{u"A+"_s, u"A"_s, u"B+"_s, u"B"_s, u"C+"_s, u"NG"_s};
    const QList<double> points{4.0, 3.6, 3.2, 2.8, 2.4, 0.0};
    for (int n = 0; n < 40; ++n) {
        // Students 0, 10, 20 and 30 are in class 1, the next of each ten in class 2, and so on.
        // Twelve of the forty pass the check below.
        const int grade = 1 + n % 10;
        if (grade > 3)
            continue;
        const QString student = demoId("student", n);
        double total = 0;
        bool failed = false;
        for (int s = 0; s < subjects.size(); ++s) {
            // For n = 10 the bands are 4, 1, 4, 1, 4 and the marks 47, 83, 47, 83 and 23.5, in all
            // 283.5 of 450, or 63.0 percent. One band 5 is enough to fail the whole result.
            const int band = (n + s * 3) % symbols.size();
            const double full = s == 4 ? 50.0 : 100.0;
            const double obtained = full * (0.95 - band * 0.12);
            failed = failed || band == 5;
            total += obtained;
            // The same rows the marks demo entered, now frozen by the lock.
            c.exec(u"INSERT OR REPLACE INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, batch, "
                   "marks_obtained, snapshot_subject_name, snapshot_subject_type, snapshot_fm, snapshot_pm, snapshot_gp, "
                   "snapshot_grade, snapshot_credit, updated_at) VALUES (?, ?, ?, ?, ?, ?, 'A', '2082', ?, ?, ?, ?, ?, ?, "
                   "?, ?, ?)"_s,
                   {demoId("mark", n * 10 + s), school, student, demoId("subject", s), demoId("exam", 1),
                    QString::number(grade), obtained, subjects.at(s), s == 4 ? u"Optional"_s : u"Main"_s, full,
                    full * 0.35, points.at(band), symbols.at(band), s == 4 ? 3.0 : 4.0, stamp});
        }
        const double percentage = total * 100 / 450;
        // Each class has one student in every ten, so 1 + n / 10 gives ranks 1 to 4 without a
        // repeat; the totals play no part in it. The id joins exam and student, one result for
        // each pair.
        c.exec(u"INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, batch, "
               "total_obtained, total_possible, percentage, grade_symbol, result_status, rank_in_section, final_remarks, "
               "updated_at) VALUES (?, ?, ?, ?, ?, 'A', '2082', ?, 450, ?, ?, ?, ?, ?, ?)"_s,
               {demoId("exam", 1) + u'_' + student, school, demoId("exam", 1), student, QString::number(grade), total,
                qRound(percentage * 10) / 10.0, failed ? u"NG"_s : u"A"_s, failed ? u"Fail"_s : u"Pass"_s, 1 + n / 10,
                failed ? u"Needs to work harder."_s : u"Keep it up."_s, stamp});
    }
}

} // namespace DemoSchool

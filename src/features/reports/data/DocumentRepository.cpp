/*
 * Reads what the document pages print, through one borrowed SqlConnection and mostly as maps keyed
 * by column name. SQL does the joining, filtering and ordering; the grade point average is worked
 * out here in Decimal, and the start of the Nepali school year comes from NepaliDateTime.
 * attendanceRange and attendance belong together: the first gives invalid dates when it cannot
 * tell the range, and the second answers invalid dates with zero counts. The longer queries are
 * constants that the methods complete with optional clauses, so placeholder numbers and the order
 * of the bound values must be kept in step.
 */
#include "features/reports/data/DocumentRepository.h"

#include <QHash>

#include "core/database/SqlConnection.h"
#include "core/utils/Decimal.h"
#include "core/utils/MoneyText.h"
#include "core/utils/NepaliDateTime.h"
#include "features/academic/data/GradingSystemRepository.h"

using namespace Qt::StringLiterals;

namespace {
// The inner join drops a result whose student row is gone, while the LEFT JOIN keeps one whose
// exam is gone, with a null exam_name. The text stops inside the WHERE clause so that finalResults
// can add the grade as ?2 and then the order.
const QString kResultsSql =
    // The first name alone when there is no last name: a plain concatenation
    // would give no name at all.
    u"SELECT r.*, s.first_name || COALESCE(' ' || s.last_name, '') AS student_name, s.roll_no AS roll_no, s.section AS section_name, "
    "e.name AS exam_name "
    "FROM exam_results_final r JOIN students s ON s.id = r.student_id LEFT JOIN exams e ON e.id = r.exam_id "
    "WHERE r.exam_id = ?1"_s;
// Added up here rather than by SQL, which would sum binary products and lose
// the half of a 2.475 average.
const QString kGradePointsSql =
    u"SELECT student_id, snapshot_gp, snapshot_credit FROM marks_entry "
    "WHERE exam_id = ? AND is_deleted = 0 AND snapshot_gp IS NOT NULL AND snapshot_credit IS NOT NULL"_s;
// The casts sort by number, so roll 10 follows roll 9, where text order would put it before 2.
// Text that does not start with a number casts to 0 and comes first.
const QString kResultsOrder = u" ORDER BY CAST(r.grade_level AS INTEGER), s.section, CAST(s.roll_no AS INTEGER)"_s;

// %1 is where marksRows puts its optional credit column. m.* already yields a
// snapshot_subject_name, so the name occurs twice, and the alias counts on the later value
// replacing the earlier one when the row becomes a map.
const QString kMarksSql =
    u"SELECT m.*, COALESCE(m.snapshot_subject_name, sub.name) AS snapshot_subject_name%1 "
    "FROM marks_entry m LEFT JOIN subjects sub ON sub.id = m.subject_id "
    "WHERE m.exam_id = ? AND m.student_id = ? AND m.is_deleted = 0 ORDER BY m.rowid"_s;

// A record that is not a JSON object counts as holding nobody. The text
// search skips the JSON reading of records that cannot hold the student.
const QString kAttendanceSql =
    u"SELECT COUNT(DISTINCT CASE WHEN lower(j.value) IN ('present', 'late') THEN a.date END), "
    "COUNT(DISTINCT CASE WHEN lower(j.value) != 'holiday' THEN a.date END) "
    "FROM student_attendance a, json_each(CASE WHEN json_valid(a.attendance_data) "
    "AND json_type(a.attendance_data) = 'object' THEN a.attendance_data ELSE '{}' END) j "
    "WHERE a.is_deleted = 0 AND a.date >= ?1 AND a.date <= ?2 AND instr(a.attendance_data, ?3) > 0 "
        "AND j.key = ?3 AND j.type = 'text'"_s;

// The LEFT JOIN keeps students without a parent row. The WHERE clause is left open for the AND
// clauses certificateStudents adds.
const QString kCertificateSql =
    u"SELECT s.*, s.first_name || COALESCE(' ' || s.last_name, '') AS name, p.father_name AS father_name "
    "FROM students s LEFT JOIN parents p ON p.id = s.parent_id WHERE s.is_deleted = 0"_s;

bool isFilter(const QString &value) { return !value.isEmpty() && value != u"All"; }

// The day of a stored ISO date or date-time, calendar to calendar.
QDate storedDay(const QVariant &value)
{
    // The first ten characters are the YYYY-MM-DD part; cutting the time off avoids any shift of
    // the day by a time zone. NULL or unreadable text gives an invalid date.
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}
} // namespace

QVariantMap DocumentRepository::schoolRow()
{
    return m_db.queryOne(u"SELECT * FROM schools LIMIT 1"_s);
}

QList<QVariantMap> DocumentRepository::featureOverrides()
{
    return m_db.query(u"SELECT feature_key, feature_value FROM feature_overrides ORDER BY rowid"_s);
}

QList<QVariantMap> DocumentRepository::documentSettings()
{
    return m_db.query(u"SELECT doc_type, template_id, display_format FROM document_settings ORDER BY rowid"_s);
}

// For example 4 credits at 3.6 and 1 credit at 2.0 give weighted 16.4 over 5 credits, printed as
// "3.28". Zero credits return early, before the division.
QString DocumentRepository::gpaText(const Decimal &weighted, const Decimal &credits)
{
    if (credits.sign() <= 0)
        return u"0.00"_s;
    return MoneyText::fixed(Decimal::quotient(weighted, credits, 2), 2);
}

QList<QVariantMap> DocumentRepository::finalResults(const QString &examId, const QString &grade)
{
    const bool byGrade = isFilter(grade);
    QVariantList params{examId};
    if (byGrade)
        params << grade;
    SqlStatement statement =
        m_db.prepare(kResultsSql + (byGrade ? u" AND r.grade_level = ?2"_s : QString()) + kResultsOrder);
    statement.bindAll(params);
    QHash<QString, std::pair<Decimal, Decimal>> points; // weighted, credits
    // One query covers the whole exam instead of one per student. It ignores the grade filter, so
    // totals of students outside the grade are added up and simply not looked up.
    SqlStatement gradePoints = m_db.prepare(kGradePointsSql);
    gradePoints.bindAll({examId});
    while (gradePoints.step()) {
        const std::optional<Decimal> point = Decimal::fromVariant(gradePoints.value(1));
        const std::optional<Decimal> credit = Decimal::fromVariant(gradePoints.value(2));
        // A mark whose point or credit does not read as a number is left out of both sums, so it
        // does not pull the average down.
        if (!point || !credit)
            continue;
        auto &[weighted, credits] = points[gradePoints.text(0)];
        weighted += *credit * *point;
        credits += *credit;
    }
    QList<QVariantMap> rows;
    while (statement.step()) {
        QVariantMap row = statement.row();
        // A student without a usable mark has no entry, and the default pair ends as "0.00" in
        // gpaText. The lookup needs the student id as the same text that was used as the key
        // above.
        const auto [weighted, credits] = points.value(row.value(u"student_id"_s).toString());
        row.insert(u"gpa"_s, gpaText(weighted, credits));
        rows.append(std::move(row));
    }
    return rows;
}

QStringList DocumentRepository::classesWithoutScale(const QString &examId)
{
    QStringList classes;
    SqlStatement statement = m_db.prepare(
        u"SELECT DISTINCT grade_level FROM marks_entry WHERE exam_id = ? AND is_deleted = 0 "
        "AND grade_level IS NOT NULL ORDER BY grade_level"_s);
    statement.bindAll({examId});
    while (statement.step())
        classes << statement.text(0);
    // The query above gives the candidates, in text order; the grading repository narrows them on
    // the same connection.
    return GradingSystemRepository(m_db).classesWithoutScale(classes);
}

// A stored snapshot value wins over the library's, so changing a subject later leaves rows that
// carry a snapshot as they were.
QList<QVariantMap> DocumentRepository::marksRows(const QString &examId, const QString &studentId, bool libraryCredit)
{
    const QString sql =
        kMarksSql.arg(libraryCredit ? u", COALESCE(m.snapshot_credit, sub.credit_hours) AS snapshot_credit"_s : QString());
    return m_db.query(sql, {examId, studentId});
}

// Counts distinct dates, so two records of one day that both say "Present" add one to each count.
// Upper and lower case are alike, and an "Absent" day raises working alone.
DocumentRepository::Attendance DocumentRepository::attendance(const QString &studentId, const QDate &from,
                                                              const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        return {};
    SqlStatement statement = m_db.prepare(kAttendanceSql);
    statement.bindAll({from.toString(Qt::ISODate), to.toString(Qt::ISODate), studentId});
    Attendance out;
    if (statement.step()) {
        out.present = int(statement.int64(0));
        out.working = int(statement.int64(1));
    }
    return out;
}

std::pair<QDate, QDate> DocumentRepository::attendanceRange(const QString &examId)
{
    const QVariantMap exam = m_db.queryOne(u"SELECT start_date, end_date FROM exams WHERE id = ?"_s, {examId});
    const QDate start = storedDay(exam.value(u"start_date"_s));
    if (!start.isValid())
        return {};
    QDate end = storedDay(exam.value(u"end_date"_s));
    // A missing end, or one before the start, makes the exam a single day, so the range is never
    // turned round.
    if (!end.isValid() || end < start)
        end = start;
    try {
        const qint64 year = NepaliDateTime::fromGregorianDate(start).year();
        return {NepaliDateTime(year, 1, 1).toGregorianDate(), end};
    } catch (const AppError &) {
        return {}; // outside the calendar's years
    }
}

QList<QVariantMap> DocumentRepository::certificateStudents(const CertificateFilter &filter)
{
    QString sql = kCertificateSql;
    QVariantList params;
    // Each plain ? takes the next number, so a clause and its value have to be appended together.
    // Without a status filter active students are left out; a NULL status matches neither form,
    // since SQL does not count a comparison with NULL as true.
    if (isFilter(filter.status)) {
        sql += u" AND s.status = ?"_s;
        params << filter.status;
    } else {
        sql += u" AND s.status != 'active'"_s;
    }
    if (isFilter(filter.grade)) {
        sql += u" AND s.grade = ?"_s;
        params << filter.grade;
    }
    if (isFilter(filter.section)) {
        sql += u" AND s.section = ?"_s;
        params << filter.section;
    }
    if (isFilter(filter.batch)) {
        sql += u" AND s.batch = ?"_s;
        params << filter.batch;
    }
    if (!filter.search.isEmpty()) {
        sql += u" AND (s.first_name LIKE ?1x OR s.last_name LIKE ?1x OR s.roll_no LIKE ?1x OR p.father_name LIKE ?1x)"_s;
        const QString pattern = u'%' + filter.search + u'%';
        // Numbered so the pattern is bound once whatever filters came before.
        sql.replace(u"?1x"_s, u"?%1"_s.arg(params.size() + 1));
        params << pattern;
    }
    sql += u" ORDER BY s.grade, s.section, CAST(s.roll_no AS INTEGER)"_s;
    return m_db.query(sql, params);
}

QStringList DocumentRepository::batches()
{
    QStringList out;
    for (const QVariantMap &row :
         m_db.query(u"SELECT DISTINCT batch FROM students WHERE is_deleted = 0 AND batch IS NOT NULL ORDER BY batch"_s))
        out << row.value(u"batch"_s).toString();
    return out;
}

QList<QVariantMap> DocumentRepository::exams()
{
    return m_db.query(u"SELECT * FROM exams WHERE is_deleted = 0 ORDER BY rowid"_s);
}

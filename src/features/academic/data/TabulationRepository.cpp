/*
 * Moves tabulation rows in and out of exam_results_final and prepares the snapshot of the marks
 * behind them. Stored results are read back as rows whose cells hold the bare mark, while computed
 * rows are written as final results, one per student. The snapshot step uses no database; it only
 * builds the records that MarksRepository::updateMarksSnapshots takes. It needs freshly computed
 * rows, because the cells of rows read back here are of the Stored kind, which it passes over.
 */
#include "features/academic/data/TabulationRepository.h"

#include <QHash>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/MoneyText.h"
#include "features/academic/data/GradingSystemRepository.h"
#include "features/academic/utils/ResultComputation.h"

using namespace Qt::StringLiterals;

namespace {
// The fallback replaces null and blank values only; other text is returned untrimmed, so " 7 "
// keeps its spaces.
QString textOr(const QVariant &value, const QString &fallback)
{
    const QString text = value.isNull() ? QString() : value.toString();
    return text.trimmed().isEmpty() ? fallback : text;
}

// Blank parts are dropped before joining, so a lone last name gets no leading space, and "Unknown"
// appears only when both are blank.
QString fullName(const QVariant &first, const QVariant &last)
{
    QStringList parts;
    for (const QVariant &part : {first, last}) {
        if (!part.isNull() && !part.toString().trimmed().isEmpty())
            parts << part.toString().trimmed();
    }
    return parts.isEmpty() ? u"Unknown"_s : parts.join(u' ');
}
} // namespace

TabulationRepository::TabulationRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

QList<TabulationRow> TabulationRepository::storedRows(const QString &examId, const QString &grade)
{
    // Grouped by student, then subject, so one query serves the whole class instead of one per
    // student. Reading in rowid order lets a later row for the same subject replace the earlier
    // one.
    QHash<QString, QMap<QString, TabulationCell>> marks;
    {
        SqlStatement statement = m_db.prepare(
            u"SELECT student_id, subject_id, marks_obtained FROM marks_entry "
            "WHERE exam_id = ? AND grade_level = ? AND is_deleted = 0 ORDER BY rowid"_s);
        statement.bindAll({examId, grade});
        while (statement.step()) {
            TabulationCell cell;
            cell.kind = TabulationCell::Kind::Stored;
            cell.value = statement.value(2);
            marks[statement.text(0)].insert(statement.text(1), cell);
        }
    }

    QList<TabulationRow> rows;
    // Name and roll come from the student's current record, while grade, section and batch are
    // those saved with the result. The inner join leaves out a result that has no student record.
    SqlStatement statement = m_db.prepare(
        u"SELECT r.student_id, s.first_name, s.last_name, s.roll_no, r.grade_level, r.section, r.batch, "
        "r.total_obtained, r.percentage, r.grade_symbol, r.result_status, r.final_remarks, r.rank_in_section "
        "FROM exam_results_final r JOIN students s ON s.id = r.student_id "
        "WHERE r.exam_id = ? AND r.grade_level = ? ORDER BY r.rowid"_s);
    statement.bindAll({examId, grade});
    while (statement.step()) {
        TabulationRow row;
        row.stored = true;
        row.id = statement.text(0);
        row.name = fullName(statement.value(1), statement.value(2));
        row.roll = textOr(statement.value(3), u"-"_s);
        row.grade = statement.text(4);
        row.section = statement.text(5);
        row.batch = statement.text(6);
        row.total = ResultComputation::readNumber(statement.value(7)).value_or(0);
        // A percentage that cannot be read as a number becomes an empty text, whereas a total in
        // the same state becomes 0.
        const std::optional<double> percentage = ResultComputation::readNumber(statement.value(8));
        row.percentage = percentage ? MoneyText::shortest(*percentage) : QString();
        row.gradeSymbol = statement.text(9);
        row.result = statement.text(10);
        row.remarks = statement.text(11);
        row.rank = ResultComputation::readInteger(statement.value(12));
        // A student without marks gets an empty map, and the row is still listed.
        row.marks = marks.value(row.id);
        rows << row;
    }
    return rows;
}

// Checks the scale of each class in the rows before the first write, so a missing one stops the
// save with nothing stored.
void TabulationRepository::saveFinalResults(const QString &examId, const QList<TabulationRow> &rows)
{
    // A result graded without the class's scale would be final with an F for every mark.
    GradingSystemRepository scales(m_db);
    // Collects each class once, in order of first appearance: rows of grades 5, 5 and 6 give the
    // list 5, 6.
    QStringList grades;
    for (const TabulationRow &row : rows)
        if (!grades.contains(row.grade))
            grades << row.grade;
    if (const QStringList without = scales.classesWithoutScale(grades); !without.isEmpty())
        throw AppError(GradingSystemRepository::noScaleMessage(without));

    // The two conflict clauses catch different cases. The first matches the same student, exam,
    // grade and batch. The second matches a row that already has this id although its grade or
    // batch differs, which can happen because the id is built from exam and student alone.
    SqlStatement statement = m_db.prepare(
        // A student's result is updated in place and keeps its id.
        u"INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, "
        "batch, total_obtained, total_possible, percentage, grade_symbol, result_status, rank_in_section, "
        "final_remarks, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
        "ON CONFLICT(student_id, exam_id, grade_level, batch) DO UPDATE SET "
        "school_id = excluded.school_id, section = excluded.section, "
        "total_obtained = excluded.total_obtained, "
        "total_possible = excluded.total_possible, percentage = excluded.percentage, "
        "grade_symbol = excluded.grade_symbol, result_status = excluded.result_status, "
        "rank_in_section = excluded.rank_in_section, "
        "final_remarks = excluded.final_remarks, updated_at = excluded.updated_at, "
        "main_fails_count = NULL, opt_fails_count = NULL, is_synced = 0, is_deleted = 0 "
        "ON CONFLICT(id) DO UPDATE SET "
        "school_id = excluded.school_id, section = excluded.section, "
        "total_obtained = excluded.total_obtained, "
        "total_possible = excluded.total_possible, percentage = excluded.percentage, "
        "grade_symbol = excluded.grade_symbol, result_status = excluded.result_status, "
        "rank_in_section = excluded.rank_in_section, "
        "final_remarks = excluded.final_remarks, updated_at = excluded.updated_at, "
        "main_fails_count = NULL, opt_fails_count = NULL, is_synced = 0, is_deleted = 0"_s);
    const QString now = RecordConventions::nowTimestamp();
    for (const TabulationRow &row : rows) {
        // Exam "e1" and student "s7" give the id "e1_s7". An empty batch is stored as "-", so
        // repeated saves meet the same conflict key. The percentage is turned from text back into
        // a number, 0 if unreadable, and a student without a rank gets NULL.
        statement.bindAll({examId + u'_' + row.id, m_schoolId, examId, row.id, row.grade, row.section,
                           row.batch.isEmpty() ? u"-"_s : row.batch, row.total, row.possibleTotal,
                           ResultComputation::readNumber(row.percentage).value_or(0), row.gradeSymbol, row.result,
                           row.rank ? QVariant(*row.rank) : QVariant(), row.remarks, now});
        statement.exec();
        // Readies the statement for the next row's values.
        statement.reset();
    }
}

// Makes one record per computed mark that has a stored entry to write to; the entry's id becomes
// the record's id.
QList<MarksSnapshot> TabulationRepository::snapshotRecords(const QList<TabulationRow> &rows,
                                                          const QList<TabulationSubject> &subjects)
{
    // Holds pointers into the caller's list, which outlives this map. Of two subjects with the
    // same id the first one counts.
    QHash<QString, const TabulationSubject *> byId;
    for (const TabulationSubject &subject : subjects) {
        if (!byId.contains(subject.id))
            byId.insert(subject.id, &subject);
    }
    QList<MarksSnapshot> records;
    for (const TabulationRow &row : rows) {
        for (auto it = row.marks.cbegin(); it != row.marks.cend(); ++it) {
            const TabulationCell &cell = it.value();
            // Without an entry id there is no marks row to update, so such a cell is left out, as
            // is any cell that is not a computed mark.
            if (cell.kind != TabulationCell::Kind::Marks || !cell.entryId)
                continue;
            // Gives a null pointer when the subject is not in the list. The record is still made,
            // with no name or limits and the type "theory", and keeps the cell's own grade, point
            // and credit.
            const TabulationSubject *subject = byId.value(it.key());
            const QString type = subject ? subject->subjectType : QString();
            MarksSnapshot record;
            record.id = *cell.entryId;
            record.subjectName = subject ? QVariant(subject->name) : QVariant();
            record.subjectType = type.isEmpty() ? u"theory"_s : type;
            record.fullMarks = subject ? subject->fullMarks : QVariant();
            record.passMarks = subject ? subject->passMarks : QVariant();
            record.gradePoint = cell.gradePoint;
            record.grade = cell.symbol;
            record.credit = cell.credit;
            records << record;
        }
    }
    return records;
}

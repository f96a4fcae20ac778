/*
 * Checks schedule rows and writes them to exam_schedules through one prepared upsert. A full row
 * and a marks-only row take the same path: marks are checked first, then the statement is reset,
 * bound and run. The check is static so that code updating rows with its own SQL can use it too.
 * No transaction is opened here; a caller writing several rows has to hold one.
 */
#include "features/exams/data/ScheduleRowWriter.h"

#include "core/database/RecordConventions.h"
#include "core/database/RowRules.h"
#include "core/database/SqlConnection.h"
#include "core/utils/MarksRule.h"

using namespace Qt::StringLiterals;

namespace {
// id is missing from the update part, which is how a stored row keeps its own. The other columns
// are overwritten with what was bound, NULLs included, and is_deleted = 0 revives a removed row.
const QString kUpsertSql =
    u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
    "session_index, is_no_exam, full_marks, pass_marks, updated_at, is_synced, is_deleted) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
    "ON CONFLICT (exam_id, subject_id, grade_level) DO UPDATE SET school_id = excluded.school_id, "
    "exam_date = excluded.exam_date, start_time = excluded.start_time, session_index = excluded.session_index, "
    "is_no_exam = excluded.is_no_exam, full_marks = excluded.full_marks, pass_marks = excluded.pass_marks, "
    "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0"_s;

QVariant orDefault(const QVariantMap &row, const QString &key, const QVariant &fallback)
{
    const QVariant v = row.value(key);
    return v.isValid() && !v.isNull() ? v : fallback;
}
} // namespace

ScheduleRowWriter::ScheduleRowWriter(SqlConnection &connection, QString schoolId, QString examId)
    : m_db(connection), m_statement(connection.prepare(kUpsertSql)), m_schoolId(std::move(schoolId)), m_examId(std::move(examId))
{
}

// Two checks in turn: the full and pass marks by themselves, then the full marks against the
// highest mark already given on this paper.
void ScheduleRowWriter::checkMarks(SqlConnection &connection, const QVariant &examId, const QVariant &subjectId,
                                   const QVariant &gradeLevel, const QVariant &full, const QVariant &pass)
{
    // Passed as a function because it runs a query; the name is looked up only when a message
    // needs it. A subject that is not found is named by its id.
    const auto label = [&] {
        const QVariant name = connection.scalar(u"SELECT name FROM subjects WHERE id = ?"_s, {subjectId});
        return u"Class %1, %2"_s.arg(gradeLevel.toString(), name.isNull() ? subjectId.toString() : name.toString());
    };
    if (const std::optional<QString> problem = MarksRule::storedProblem(full, pass, label))
        throw MarksRefused(*problem);
    // Full marks left NULL are compared as 100, so they too are held against the marks given.
    const std::optional<Decimal> fm = full.isNull() || !full.isValid() ? std::optional<Decimal>(Decimal(100)) : Decimal::fromVariant(full);
    const std::optional<Decimal> highest = Decimal::fromVariant(
        connection.scalar(QString::fromLatin1(RowRules::kPaperHighestMarkSql), {examId, subjectId, gradeLevel}));
    // The first call gets an empty label just to learn whether there is a problem; the label's
    // query is paid for only when refusing.
    if (fm && MarksRule::givenProblem(QString(), *fm, highest))
        throw MarksRefused(*MarksRule::givenProblem(label(), *fm, highest));
}

void ScheduleRowWriter::write(const QVariantMap &row, const QString &stamp)
{
    // A holiday marker holds no paper; what it holds is still what the cloud takes.
    if (orDefault(row, u"is_no_exam"_s, 0).toInt() != 1)
        checkMarks(m_db, m_examId, row.value(u"subject_id"_s), row.value(u"grade_level"_s), row.value(u"full_marks"_s),
                   row.value(u"pass_marks"_s));
    else if (const std::optional<QString> why = RowRules::problem(u"exam_schedules"_s, row, RowRules::Lookups{}))
        throw MarksRefused(*why);
    m_statement.reset();
    // This id counts only for a new row; on a conflict the stored one stays.
    const QString id = orDefault(row, u"id"_s, {}).toString();
    // Values follow the column order of kUpsertSql. Marks get no fallback, so a row given without
    // them sets the stored marks to NULL.
    m_statement.bindAll({id.isEmpty() ? RecordConventions::newUuid() : id, m_schoolId, m_examId, row.value(u"subject_id"_s),
                         row.value(u"grade_level"_s), row.value(u"exam_date"_s), row.value(u"start_time"_s),
                         orDefault(row, u"session_index"_s, 0), orDefault(row, u"is_no_exam"_s, 0),
                         row.value(u"full_marks"_s), row.value(u"pass_marks"_s), stamp});
    m_statement.exec();
}

// Meant for rows not yet placed: on a conflict the upsert would clear day, time and position. Two
// links for the same class and subject end as one row, the later one's marks winning.
void ScheduleRowWriter::writeMarks(const QVariant &subjectId, const QVariant &gradeLevel, double full, double pass,
                                   const QString &stamp)
{
    checkMarks(m_db, m_examId, subjectId, gradeLevel, full, pass);
    m_statement.reset();
    m_statement.bindAll({RecordConventions::newUuid(), m_schoolId, m_examId, subjectId, gradeLevel, QVariant(), QVariant(), 0,
                         0, full, pass, stamp});
    m_statement.exec();
}

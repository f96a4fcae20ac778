/*
 * Reads an exam's live schedule rows and rewrites them from a list. The full save fills in missing
 * marks, position and holiday flag, then hands over to the bulk save, which clears the stored days
 * and times and upserts each given row through ScheduleRowWriter. Both happen in one transaction,
 * so a refused row leaves the stored schedule as it was.
 */
#include "features/exams/data/ExamScheduleRepository.h"

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "features/exams/data/ScheduleRowWriter.h"

using namespace Qt::StringLiterals;

namespace {
// A missing key and a stored NULL both take the fallback, but a real 0 is kept: full marks of 0 do
// not become 100.
QVariant orDefault(const QVariantMap &row, const QString &key, const QVariant &fallback)
{
    const QVariant v = row.value(key);
    return v.isValid() && !v.isNull() ? v : fallback;
}
} // namespace

ExamScheduleRepository::ExamScheduleRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

QList<QVariantMap> ExamScheduleRepository::getActualRoutine(const QString &examId)
{
    return m_db.query(u"SELECT * FROM exam_schedules WHERE exam_id = ? AND school_id = ? AND is_deleted = 0 "
                      "ORDER BY exam_date ASC, start_time ASC"_s,
                      {examId, m_schoolId});
}

// Builds each row afresh from the nine columns named here, so extra keys such as subject names go
// no further. A missing id is passed on as it is, and the writer then makes one.
void ExamScheduleRepository::saveFullRoutine(const QString &examId, const QList<QVariantMap> &rows)
{
    QList<QVariantMap> maps;
    maps.reserve(rows.size());
    for (const QVariantMap &r : rows) {
        maps << QVariantMap{{u"id"_s, r.value(u"id"_s)},
                            {u"subject_id"_s, r.value(u"subject_id"_s)},
                            {u"grade_level"_s, r.value(u"grade_level"_s)},
                            {u"exam_date"_s, r.value(u"exam_date"_s)},
                            {u"start_time"_s, r.value(u"start_time"_s)},
                            {u"full_marks"_s, orDefault(r, u"full_marks"_s, 100.0)},
                            {u"pass_marks"_s, orDefault(r, u"pass_marks"_s, 35.0)},
                            {u"session_index"_s, orDefault(r, u"session_index"_s, 0)},
                            {u"is_no_exam"_s, orDefault(r, u"is_no_exam"_s, 0)}};
    }
    saveBulkSchedule(examId, maps);
}

void ExamScheduleRepository::saveBulkSchedule(const QString &examId, const QList<QVariantMap> &rows)
{
    SqlTransaction tx(m_db);
    const QString stamp = RecordConventions::nowTimestamp();
    // Only rows that have a day or time are touched, so undated ones are not stamped needlessly.
    // Marks, position and holiday flag stay as they are.
    m_db.exec(u"UPDATE exam_schedules SET exam_date = NULL, start_time = NULL, updated_at = ?, is_synced = 0 "
              "WHERE exam_id = ? AND school_id = ? AND (exam_date IS NOT NULL OR start_time IS NOT NULL)"_s,
              {stamp, examId, m_schoolId});
    // Has to follow the clearing, which would otherwise wipe the days just written. With three
    // dated rows stored and two given, the third ends undated with its marks intact.
    ScheduleRowWriter writer(m_db, m_schoolId, examId);
    for (const QVariantMap &row : rows)
        writer.write(row, stamp);
    tx.commit();
}

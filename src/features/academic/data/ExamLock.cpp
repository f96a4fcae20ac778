#include "features/academic/data/ExamLock.h"

#include "core/database/SqlConnection.h"

using namespace Qt::StringLiterals;

namespace ExamLock {

bool isLocked(SqlConnection &connection, const QString &examId, const QString &gradeLevel)
{
    // Deleted result rows still lock: the lock has no undo.
    const QVariant found = connection.scalar(
        u"SELECT 1 WHERE EXISTS (SELECT 1 FROM exam_results_final WHERE exam_id = ? AND grade_level = ?) "
        "OR EXISTS (SELECT 1 FROM exams WHERE id = ? AND is_locked = 1)"_s,
        {examId, gradeLevel, examId});
    return found.isValid();
}

} // namespace ExamLock

#pragma once

#include <QString>

class SqlConnection;

// An exam is locked for a grade once a final result row exists for the two
// (any section or batch), or when the exam itself came locked through the
// sync. There is no unlock. Runs on the database worker.
namespace ExamLock {

bool isLocked(SqlConnection &connection, const QString &examId, const QString &gradeLevel);

} // namespace ExamLock

#pragma once

#include <QString>
#include <QVariantMap>

#include "core/database/SqlStatement.h"
#include "core/utils/AppError.h"

class SqlConnection;

// Writes exam_schedules rows as an upsert on (exam_id, subject_id,
// grade_level) that keeps the stored row's id: the table's own REPLACE
// clause would delete the row and give it a new id, while other machines
// keep the old one. Prepared once, bound per row. Runs on the database worker.
class ScheduleRowWriter {
public:
    ScheduleRowWriter(SqlConnection &connection, QString schoolId, QString examId);

    // Missing keys: a new id, session_index and is_no_exam 0, marks NULL
    // unless given. Stamps updated_at now, is_synced 0, is_deleted 0.
    // Throws AppError, before writing, for marks against MarksInput's rule.
    void write(const QVariantMap &row, const QString &stamp);
    // An undated marks row under a new id (exam creation, one per class link).
    void writeMarks(const QVariant &subjectId, const QVariant &gradeLevel, double full, double pass, const QString &stamp);

    // A paper's marks against MarksInput's rule: its own type, so that a
    // caller that turns database failures into false still lets it through.
    class MarksRefused : public AppError {
    public:
        using AppError::AppError;
    };
    // Every path that stores a subject's full and pass marks checks them here,
    // and against the marks already given on the paper; throws MarksRefused
    // naming the class, the subject and the field.
    static void checkMarks(SqlConnection &connection, const QVariant &examId, const QVariant &subjectId,
                           const QVariant &gradeLevel, const QVariant &full, const QVariant &pass);

private:
    SqlConnection &m_db;
    SqlStatement m_statement;
    QString m_schoolId;
    QString m_examId;
};

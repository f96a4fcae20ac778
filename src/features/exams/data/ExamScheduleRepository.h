#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class SqlConnection;

// Rewrites an exam's schedule rows in place, for the marks dialog of the
// exam list. Runs on the database worker: construct it inside a DatabaseHelper job.
class ExamScheduleRepository {
public:
    ExamScheduleRepository(SqlConnection &connection, QString schoolId);

    // Live rows of the exam by day and time, without subject names.
    QList<QVariantMap> getActualRoutine(const QString &examId);
    // Each row's marks default to 100 and 35, its position and holiday flag to 0.
    void saveFullRoutine(const QString &examId, const QList<QVariantMap> &rows);
    // One transaction: rows not in the list lose their day and time (and are
    // stamped for the sync); the rows given come back whole, keeping their ids.
    void saveBulkSchedule(const QString &examId, const QList<QVariantMap> &rows);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};

#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "core/database/RecordConventions.h"
#include "features/academic/models/MarksSheet.h"

class SqlConnection;

// Reads and writes of marks_entry: the marks sheet of an exam and grade, the
// grade's subjects with the exam's limits, bulk saves and the snapshot
// columns the result lock freezes. Runs on the database worker: construct it
// inside a DatabaseHelper job.
class MarksRepository {
public:
    explicit MarksRepository(SqlConnection &connection, QString schoolId = RecordConventions::kSchoolKey);

    // Open (isLocked false): every live student of the grade with the exam's
    // marks. Locked: only students with stored marks for the exam and grade,
    // listed under the marks' grade even if promoted since. A section of
    // none or "All", and an empty subject id, mean all. Ordered by roll as a
    // number (a missing roll first), then first name.
    MarksSheet getMarksEntryData(const QString &examId, const QString &gradeLevel,
                                 const std::optional<QString> &section, bool isLocked,
                                 const QString &subjectId = {});

    // All or nothing, in one transaction: insert-or-replace per record, a new
    // id where the record has none.
    void saveBulkMarks(const QList<MarksSaveRecord> &records);

    // The subjects linked to the grade, by name, with the exam's full and pass
    // marks for that grade (null when the routine has no row for it).
    QList<SheetSubject> getSubjectsForMarksEntry(const QString &examId, const QString &gradeLevel);

    // All or nothing, in one transaction: sets the seven snapshot columns of
    // each row named by id. The row goes up again with the next sync.
    void updateMarksSnapshots(const QList<MarksSnapshot> &records);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};

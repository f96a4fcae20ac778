#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/database/RecordConventions.h"
#include "features/academic/models/PromotionRow.h"

class SqlConnection;

// What the promotion page offers before a class is loaded.
struct PromotionChoices {
    QStringList sourceGrades;
    QList<QVariantMap> exams; // id, name, … newest start first
    QStringList batches;
    QStringList schoolGrades;
    QStringList schoolSections;
};

// Reads the students of a class with their exam verdict and writes a
// promotion round. Runs on the database worker: construct it inside a
// DatabaseHelper job.
class PromotionRepository {
public:
    explicit PromotionRepository(SqlConnection &connection, QString schoolId = RecordConventions::kSchoolKey);

    PromotionChoices loadChoices();

    // Live students of the grade (and batch, when given) in roll order. With
    // an exam, each carries the exam's result for the grade: the locked result
    // when stored, else the class's tabulation computed from the marks; none
    // when the tabulation does not list the student.
    QList<PromotionCandidate> getStudentsWithStatus(const QString &grade, const QString &examId,
                                                    const std::optional<QString> &batch);

    // All or nothing in one transaction: moves each student to the target
    // grade, section and batch. A student who left, was terminated or is on
    // hold keeps the status. Throws when a student is no longer there.
    void promoteStudents(const QList<PromotionEntry> &entries);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};

#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class SqlConnection;

// The subject library and the links of its subjects to classes. Every new
// link goes through linkSubjectToClass; nothing here hard-deletes a row.
// Runs on the database worker: construct it inside a DatabaseHelper job.
class SubjectRepository {
public:
    SubjectRepository(SqlConnection &connection, QString schoolId);

    // Live library by name; a non-empty search matches name or code anywhere.
    QList<QVariantMap> getGlobalSubjects(const QString &search = {});
    // Plain insert: an existing id fails. A new id when the row has none.
    void insertSubject(const QVariantMap &row);
    void updateSubject(const QString &id, const QVariantMap &row);
    // Marks the subject removed; its class links stay.
    void deleteSubject(const QString &id);

    // Live links of the school, in the database's order.
    QList<QVariantMap> getAllClassSubjectLinks();
    // Plain insert of one link; "Main", "Marks" and 4.0 where the row has none.
    // It does not look for an existing link: the callers do.
    void linkSubjectToClass(const QVariantMap &row);
    // Live links of live subjects by class, then subject name: assignment_id,
    // grade_level, subject_id, subject_name, subject_code, subject_type, evaluation_type.
    QList<QVariantMap> getAllClassSubjects();
    // Marks every link of the pair removed, earlier removed ones again too.
    void deleteClassSubjectLink(const QString &gradeLevel, const QString &subjectId);
    void updateClassSubjectOverride(const QString &linkId, const QVariantMap &changes);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};

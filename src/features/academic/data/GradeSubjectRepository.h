#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class SqlConnection;

// The class-subject links as the grade settings see them: which classes have
// subjects, the links of a class and their type and evaluation. Runs on the
// database worker; construct it inside a DatabaseHelper job.
class GradeSubjectRepository {
public:
    explicit GradeSubjectRepository(SqlConnection &connection) : m_db(connection) {}

    // Classes with at least one live link, in plain text order ("1", "10", "2").
    QStringList fetchDistinctGrades();
    // Live links of the school, of one class or of every class for "All", each
    // with the subject's name as subject_name and category as base_category
    // (also for a subject that was deleted from the library).
    QList<QVariantMap> fetchAssignedSubjects(const QString &grade);
    // Writes the type and evaluation of every given link and marks it unsynced.
    // The caller runs it inside one transaction.
    void saveConfiguration(const QList<QVariantMap> &links);
    // Marks one link deleted; the marks already entered stay.
    void removeSubject(const QString &id);

private:
    SqlConnection &m_db;
};

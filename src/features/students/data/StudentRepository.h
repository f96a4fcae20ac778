#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/database/AuditService.h"
#include "features/students/models/StudentModel.h"

class SqlConnection;
class SqlStatement;

// Every query and write of the students table; also the shared student
// service of fees, exams, results and attendance. Runs on the database worker:
// construct it inside a DatabaseHelper job, so that several repositories can
// share one transaction.
class StudentRepository {
public:
    StudentRepository(SqlConnection &connection, QString schoolId);

    // The name a refusal gives a typed column ("First Name" for first_name),
    // so the form's own messages read the same. Safe on any thread.
    static QString fieldName(const QString &column);

    // Live students of the school with their family fields, oldest first.
    QList<StudentModel> getAllStudents();
    // The rows getAllStudents reads (its columns, its order), each handed to
    // visit without making a record: a snapshot of the whole school.
    void visitAllStudents(const std::function<void(const SqlStatement &)> &visit);
    // Those of the given ids among them, oldest first.
    QList<StudentModel> getStudentsByIds(const QStringList &ids);
    // The same, newest first, at most count of them.
    QList<StudentModel> getRecentStudents(int count);
    // Live students whose full name ("first last") or roll number contains
    // query, ignoring case (an empty query matches all), in admission order,
    // at most limit of them. A grade or section given must equal the stored
    // one; a status given must equal the stored one ignoring case (none
    // stored counts as "active"). Only the students table's own columns.
    QList<StudentModel> searchStudents(const QString &query, const std::optional<QString> &grade,
                                       const std::optional<QString> &section, const std::optional<QString> &status,
                                       int limit);
    QStringList getDistinctClasses();
    QStringList getDistinctSections();
    // Both of the above from one walk of the class index, for pages that
    // offer the two pickers together.
    struct ClassLists {
        QStringList grades;
        QStringList sections;
    };
    ClassLists getDistinctClassesAndSections();
    QStringList getUniqueGrades();
    QStringList getUniqueSections();
    // {"grades": [...], "sections": [...]} from the school row.
    QVariantMap getSchoolSettings();
    QList<StudentModel> getStudentsByParentId(const QString &parentId);

    QString generateNextRegNo();
    bool regNoExists(const QString &regNo);

    // Plain insert: the same id twice fails. Returns the new row number.
    qint64 registerStudent(const StudentModel &student);
    int updateStudent(const StudentModel &student);
    // An import row matched to a stored student: only the given columns change.
    int updateImportedStudent(const QString &id, const QVariantMap &values);
    // Rows changed, or -1 on a database error (written to the console). A
    // remark the text rule refuses throws AppError naming the field.
    int updateStudentStatus(const QString &id, const QString &status, const std::optional<QString> &remarks,
                            const std::optional<QString> &exitDate);
    int deleteStudent(const QString &id);
    std::optional<QString> getHighestBatchYear();

private:
    QStringList distinct(const QString &column, bool dropEmpty);
    // expected: how many rows the statement is likely to give (room made up front).
    static QList<StudentModel> readStudents(SqlStatement &statement, qsizetype expected = 0);
    void audit(const QString &action, const QString &recordId, const QVariantMap &details = {});

    SqlConnection &m_db;
    QString m_schoolId;
    // Read at the first audit row: a job that writes many students asks once.
    std::optional<AuditService::User> m_auditUser;
};

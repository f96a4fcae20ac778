#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/database/SqlRow.h"

class SqlConnection;

// Exam categories, exams and their schedule rows, and the reads the exam
// screens, the routine designer, admit cards and results share.
// Runs on the database worker: construct it inside a DatabaseHelper job.
class ExamRepository {
public:
    using MarksTexts = QMap<QString, QString>; // line key → text typed

    ExamRepository(SqlConnection &connection, QString schoolId);

    // Live exams with type_name and weightage of their category, latest start first.
    QList<QVariantMap> getExams(const QString &sessionId = {});
    // Live schedule rows of an exam with subject_name; undated rows first.
    QList<QVariantMap> getRoutineSlots(const QString &examId, const std::optional<QString> &gradeLevel = std::nullopt);
    // Papers only (no holiday markers), with subject_name and subject_code.
    QList<QVariantMap> getScheduleForExam(const QString &examId);
    // Rows rather than maps: a class's cards read hundreds of whole student rows.
    QList<SqlRow> getFilteredStudents(const std::optional<QString> &grade, const QString &search,
                                      const std::optional<QString> &section);
    QStringList getUniqueSections(const std::optional<QString> &grade);
    QStringList getUniqueGrades();
    QStringList getUniqueSessions();

    QList<QVariantMap> getExamTypes();
    void createExamType(const QString &name, double weightage);
    void renameExamType(const QString &id, const QString &name);

    // The exam and all its schedule rows marked removed, one stamp for all.
    void deleteExam(const QString &examId);

    // The exam with one marks row per live class link. A key missing from a
    // map, or a text that is not a number, takes the default. False (and
    // nothing stored) on any failure, which goes to the console; a name that
    // breaks the text rule, or marks that break MarksInput's rule, throw
    // AppError naming the field, and nothing is stored.
    bool createExamInstance(const MarksTexts &fullMarks, const MarksTexts &passMarks, const QString &endDate,
                            const QString &name, const QString &startDate, double defaultFull, double defaultPass,
                            const QString &examTypeId);
    // Changes the exam and the marks of the rows whose key the maps hold;
    // rows the maps do not name keep their marks. False and nothing stored
    // on failure; a name that breaks the text rule, or marks that break
    // MarksInput's rule, throw.
    bool updateExamInstance(const MarksTexts &fullMarks, const MarksTexts &passMarks, const QString &endDate,
                            const QString &examId, const QString &name, double defaultFull, double defaultPass,
                            const QString &startDate, const QString &examTypeId);

    // Stores the designer's routine: each row upserted on (exam, subject,
    // class), keeping a stored row's id and marks rows' history. Stored rows
    // not in the list keep their marks and lose day, time and position; a
    // holiday marker not in it is marked removed. Refuses (AppError, nothing
    // written) a class with one subject twice, a row without a subject or a
    // paper's marks against MarksInput's rule.
    // Call inside a transaction.
    void saveFullRoutine(const QString &examId, const QList<QVariantMap> &rows);

    std::optional<QVariantMap> getExamById(const QString &examId);
    std::optional<QVariantMap> getSchoolInfo();
    // id and name of the subject, subject_id and grade_level of the link.
    QList<QVariantMap> getAllClassSubjects();

    // "SESSION-" and the Bikram Sambat year of the exam's first day.
    static QString sessionFor(const QString &startDate);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};

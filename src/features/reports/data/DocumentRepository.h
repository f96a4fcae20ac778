#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

class Decimal;
class SqlConnection;

// The reads of the document pages: the school row, the document settings,
// the locked final results of an exam, a student's marks and attendance for
// the marksheet, and the students who may receive a certificate. Nothing
// here writes. Runs on the database worker.
class DocumentRepository {
public:
    explicit DocumentRepository(SqlConnection &connection) : m_db(connection) {}

    // The first row of `schools`, or an empty map when there is none.
    QVariantMap schoolRow();
    QList<QVariantMap> featureOverrides();
    QList<QVariantMap> documentSettings();

    // Locked results of the exam joined to their students; `grade` empty or
    // "All" for every grade. Each row carries `student_name`, `roll_no`,
    // `section_name` and `gpa` (the credit-weighted grade points, "0.00" with
    // no credits).
    QList<QVariantMap> finalResults(const QString &examId, const QString &grade);

    // The classes with live marks of the exam that have no grading scale,
    // whose results cannot be locked, in text order.
    QStringList classesWithoutScale(const QString &examId);

    // A student's marks rows of the exam. A snapshot missing its subject name
    // takes the library's name; with `libraryCredit` a missing credit takes
    // the library's credit hours too.
    QList<QVariantMap> marksRows(const QString &examId, const QString &studentId, bool libraryCredit);

    struct Attendance {
        int present = 0;
        int working = 0;
    };
    // Days from `from` to `to` (both included) on which the student was
    // marked: working unless "Holiday", present when "Present" or "Late".
    Attendance attendance(const QString &studentId, const QDate &from, const QDate &to);
    // The days over which a marksheet counts attendance: from the first day
    // of the BS year in which the exam starts to the exam's last day. Invalid
    // dates when the exam or its dates are unknown.
    std::pair<QDate, QDate> attendanceRange(const QString &examId);

    struct CertificateFilter {
        QString batch, grade, search, section, status;
    };
    QList<QVariantMap> certificateStudents(const CertificateFilter &filter);
    // Distinct batches of live students, in text order.
    QStringList batches();
    // Live exams, in the order they were written.
    QList<QVariantMap> exams();

    // The grade points of a result as the page prints them.
    // weighted: the sum of credit × grade point; divided once, rounded once.
    static QString gpaText(const Decimal &weighted, const Decimal &credits);

private:
    SqlConnection &m_db;
};

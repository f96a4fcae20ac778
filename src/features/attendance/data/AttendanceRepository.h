#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/database/RecordConventions.h"
#include "features/attendance/models/StudentAttendanceModel.h"
#include "features/students/models/StudentModel.h"

class SqlConnection;

// The student_attendance table and the student lists the attendance pages
// need. Dates here are record dates: the Gregorian day of the picked BS day.
// Runs on the database worker: construct it inside a DatabaseHelper job.
class AttendanceRepository {
public:
    explicit AttendanceRepository(SqlConnection &connection, QString schoolId = RecordConventions::kSchoolKey);

    // The live record of the class, section and day; an empty grade or
    // section stands for "All".
    std::optional<StudentAttendanceModel> getAttendanceByClassAndDate(const QString &grade, const QString &section,
                                                                      const QString &recordDate);
    // Active live students with their parent's phone; "All", empty or none
    // means every class (section). The records carry the fields the pages
    // show (id, names, gender, class, section, roll, status), not the others.
    QList<StudentModel> getStudentsByClass(const std::optional<QString> &grade,
                                           const std::optional<QString> &section);
    // One student of getStudentsByClass as the attendance pages show them.
    struct ListedStudent {
        QString id;
        QString name;   // first name ("Unknown" when missing), a space, last name
        QString gender; // "Other" when missing
        QString grade;  // the three are null when missing
        QString section;
        QString rollNo;
        QString guardianPhone; // the live family's phone, or empty
    };
    // The students of getStudentsByClass in its order, handed over one by one
    // without a whole record each: a school's day is thousands of them.
    void forEachListedStudent(const QString &grade, const QString &section,
                              const std::function<void(ListedStudent &&)> &take);
    // Active live students of exactly this pair; "" matches a missing grade or section.
    QList<StudentModel> getStudentsOfPair(const QString &grade, const QString &section);
    // Writes the whole record: updated_at now, is_synced and is_deleted 0.
    void saveAttendance(const StudentAttendanceModel &model);
    // Distinct grade/section pairs of live students of any status; a missing
    // section is a null value.
    QList<QVariantMap> getAllClasses();
    // Live records of the day, in the order they were last written.
    QList<StudentAttendanceModel> getAllAttendanceByDate(const QString &recordDate);
    QStringList getAvailableClasses();  // "1" when there is none
    QStringList getAvailableSections(); // "A" when there is none

    // The statuses shown for a selection: one record's map, or for "All" the
    // day's records merged, the record written last winning. Empty `updatedAt`
    // and no `found` when nothing qualifies.
    struct DayStatuses {
        bool found = false;
        QMap<QString, QString> statuses;
        std::optional<QString> updatedAt;
    };
    DayStatuses statusesOf(const QString &grade, const QString &section, const QString &recordDate);

    // Stores what the marking page submits: one record for a class and
    // section; for section "All" one per section of the class, for class
    // "All" one per class and section pair (of the section, when one is
    // chosen). A record written for a pair holds its listed students (the
    // page's status, else "Absent") and keeps the stored entries of students
    // no longer listed for it. Records are written one after another.
    // Returns the ids written.
    QStringList submitDay(const QString &grade, const QString &section, const QString &recordDate,
                          const QMap<QString, QString> &statuses);

private:
    // Exactly this pair; "" is a record of students without a section.
    std::optional<StudentAttendanceModel> recordOf(const QString &grade, const QString &section,
                                                   const QString &recordDate);
    QList<StudentModel> readStudents(const QString &extraFilter, const QVariantList &extraValues);

    SqlConnection &m_db;
    QString m_schoolId;
};

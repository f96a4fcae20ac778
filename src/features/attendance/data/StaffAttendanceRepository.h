#pragma once

#include <optional>

#include <QHash>
#include <QList>
#include <QString>

#include "core/database/RecordConventions.h"
#include "features/attendance/models/StaffAttendanceModel.h"
#include "features/staff/models/StaffModel.h"

class SqlConnection;

// The staff_attendance table. Dates are BS days as "yyyy-MM-dd" text.
// Runs on the database worker: construct it inside a DatabaseHelper job.
class StaffAttendanceRepository {
public:
    explicit StaffAttendanceRepository(SqlConnection &connection, QString schoolId = RecordConventions::kSchoolKey);

    // The live record of the type, shift and day; type and shift in any case.
    std::optional<StaffAttendanceModel> getAttendance(const QString &staffType, const QString &shift,
                                                      const QString &date);
    // Active live staff; exactly "All" means every type (shift).
    QList<StaffModel> getStaffByTypeAndShift(const QString &staffType, const QString &shift);
    // Replaces the row with the same id or the same type, shift and day.
    void saveAttendance(const StaffAttendanceModel &model);
    // The days from `first` to `last` (both included) on which a live record
    // holds the member with a status other than "absent" in any case. A day
    // held by several records counts once. AppError when a record of the
    // range holds statuses that are not a JSON object.
    int getPresentCountInRange(const QString &staffId, const QString &first, const QString &last);
    // The same count for every member the range's records hold, in one pass
    // over them: member id to present days. A member absent from every
    // record of the range is not in the map.
    QHash<QString, int> getPresentCountsInRange(const QString &first, const QString &last);
    // The same counts in the same pass, but every member the range's records
    // hold is in the map, with 0 when marked absent only: a member not in it
    // had no attendance marked at all.
    QHash<QString, int> getMarkedPresentCountsInRange(const QString &first, const QString &last);

private:
    void checkReadable(const QString &first, const QString &last);

    SqlConnection &m_db;
    QString m_schoolId;
};

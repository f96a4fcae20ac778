/*
 * Converts a staff attendance record between its database row and the plain struct. The status and
 * remark maps pass through AttendanceJson in both directions, so the rest of the code works with
 * maps and the table holds text.
 */
#include "features/attendance/models/StaffAttendanceModel.h"

#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "features/attendance/utils/AttendanceJson.h"

using namespace Qt::StringLiterals;

namespace {

// A missing column and a NULL one both become a null string, so callers can't tell them apart.
QString text(const QVariantMap &row, const QString &key)
{
    const QVariant v = row.value(key);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

} // namespace

StaffAttendanceModel StaffAttendanceModel::fromMap(const QVariantMap &row)
{
    // Checked before anything else is read, because a save finds its row by this id or by the
    // type, shift and day.
    const QVariant id = row.value(u"id"_s);
    if (!id.isValid() || id.isNull())
        throw AppError(u"A staff attendance record has no id."_s);
    StaffAttendanceModel m;
    m.id = id.toString();
    m.schoolId = text(row, u"school_id"_s);
    m.staffType = text(row, u"staff_type"_s);
    m.shift = text(row, u"shift"_s);
    m.date = text(row, u"date"_s);
    m.attendanceData = AttendanceJson::decodeTextMap(row.value(u"attendance_data"_s), u"staff attendance statuses"_s);
    m.remarks = AttendanceJson::decodeTextMap(row.value(u"remarks"_s), u"staff attendance remarks"_s);
    // A row without a time gets the moment of this read, not of a save.
    const QVariant updated = row.value(u"updated_at"_s);
    m.updatedAt = updated.isValid() && !updated.isNull() ? updated.toString() : RecordConventions::nowTimestamp();
    return m;
}

QVariantMap StaffAttendanceModel::toMap() const
{
    return {
        {u"id"_s, id},
        {u"school_id"_s, schoolId},
        {u"staff_type"_s, staffType},
        {u"shift"_s, shift},
        {u"date"_s, date},
        {u"attendance_data"_s, AttendanceJson::encodeTextMap(attendanceData)},
        {u"remarks"_s, AttendanceJson::encodeTextMap(remarks)},
        {u"updated_at"_s, updatedAt},
    };
}

/*
 * Converts a student attendance record between its database row and the plain struct, and builds
 * the id of a day's record. Reading accepts several spellings of some column names, while writing
 * uses one. Key columns are read strictly, the remark and time keep "missing" apart from empty,
 * and the flags become booleans.
 */
#include "features/attendance/models/StudentAttendanceModel.h"

#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "features/attendance/utils/AttendanceJson.h"

using namespace Qt::StringLiterals;

namespace {

// True for a column that exists and isn't NULL; empty text still counts as present.
bool present(const QVariantMap &row, const QString &key)
{
    const QVariant v = row.value(key);
    return v.isValid() && !v.isNull();
}

// Missing gives an empty string, but a number is refused rather than converted: a grade stored as
// 5 throws, while "5" is read.
QString keyText(const QVariantMap &row, const QString &key)
{
    if (!present(row, key))
        return {};
    const QVariant v = row.value(key);
    if (v.typeId() != QMetaType::QString)
        throw AppError(u"The attendance record's %1 is not text."_s.arg(key));
    return v.toString();
}

std::optional<QString> optionalText(const QVariantMap &row, const QString &key)
{
    return present(row, key) ? std::optional<QString>(row.value(key).toString()) : std::nullopt;
}

// Accepts 1 as a number or as text; NULL, 0, 2 and text that is no number all give false.
bool isOne(const QVariant &v)
{
    bool ok = false;
    return v.isValid() && !v.isNull() && v.toLongLong(&ok) == 1 && ok;
}

} // namespace

StudentAttendanceModel StudentAttendanceModel::fromMap(const QVariantMap &row)
{
    StudentAttendanceModel m;
    m.id = keyText(row, u"id"_s);
    m.schoolId = keyText(row, present(row, u"school_id"_s) ? u"school_id"_s : u"schoolId"_s);
    m.grade = keyText(row, u"grade"_s);
    m.section = keyText(row, u"section"_s);
    m.date = keyText(row, u"date"_s);
    QVariant statuses;
    // The first spelling that holds a value wins, and later ones aren't looked at.
    for (const QString &key : {u"attendance_data"_s, u"attendanceData"_s, u"ATTENDANCE_DATA"_s}) {
        if (present(row, key)) {
            statuses = row.value(key);
            break;
        }
    }
    m.attendanceData = AttendanceJson::decodeTextMap(statuses, u"attendance statuses"_s);
    m.remarks = optionalText(row, u"remarks"_s);
    m.updatedAt = optionalText(row, u"updated_at"_s);
    m.isSynced = isOne(row.value(u"is_synced"_s));
    m.isDeleted = isOne(row.value(u"is_deleted"_s));
    return m;
}

QVariantMap StudentAttendanceModel::toMap() const
{
    return {
        {u"id"_s, id},
        {u"school_id"_s, schoolId},
        {u"grade"_s, grade},
        {u"section"_s, section},
        {u"date"_s, date},
        {u"attendance_data"_s, AttendanceJson::encodeTextMap(attendanceData)},
        {u"remarks"_s, remarks ? QVariant(*remarks) : QVariant()},
        {u"updated_at"_s, updatedAt ? QVariant(*updatedAt) : QVariant()},
        {u"is_synced"_s, isSynced ? 1 : 0},
        {u"is_deleted"_s, isDeleted ? 1 : 0},
    };
}

// Grade "5", section "A" and 2024-05-01 give the school key followed by "_5_A_2024-05-01". An
// empty section leaves two underscores in a row. Changing this form would stop new saves from
// meeting the records already stored.
QString StudentAttendanceModel::generateId(const QString &recordDate, const QString &grade, const QString &section)
{
    return RecordConventions::kSchoolKey + u'_' + grade + u'_' + section + u'_' + recordDate;
}

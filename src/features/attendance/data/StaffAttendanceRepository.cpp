/*
 * Reads and writes staff attendance records and lists the staff to mark, all for the one school id
 * given at construction. A record keeps its statuses as a JSON object keyed by staff id, so the
 * range counts let SQLite unfold that object with json_each and count distinct dates for a key.
 * Those counts go through checkReadable first, which stops them with an exception instead of
 * returning a figure with a record left out. Nothing is cached: the methods query the connection
 * held by reference, which must outlive the repository.
 */
#include "features/attendance/data/StaffAttendanceRepository.h"

#include <QDebug>

#include "core/database/SqlConnection.h"
#include "core/database/SqlStatement.h"
#include "core/utils/AppError.h"

using namespace Qt::StringLiterals;

namespace {
// Compared exactly, so "all" in lower case would be taken as the name of a type or shift.
const QString kAll = u"All"_s;

// Rows of (staff id, count), as both range counts give them.
QHash<QString, int> countsByStaff(SqlStatement &statement)
{
    // Both queries group by staff id, so an id comes up once and insert never overwrites an
    // earlier count.
    QHash<QString, int> counts;
    while (statement.step())
        counts.insert(statement.text(0), static_cast<int>(statement.int64(1)));
    return counts;
}
} // namespace

StaffAttendanceRepository::StaffAttendanceRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

std::optional<StaffAttendanceModel> StaffAttendanceRepository::getAttendance(const QString &staffType,
                                                                             const QString &shift,
                                                                             const QString &date)
{
    // The arguments are lowered here and the columns in SQL, so "Teaching" finds a row stored as
    // "teaching"; the date has to match as it stands.
    const QVariantMap row = m_db.queryOne(
        u"SELECT * FROM staff_attendance WHERE school_id = ? AND LOWER(staff_type) = ? AND LOWER(shift) = ? "
        "AND date = ? AND is_deleted = 0 LIMIT 1"_s,
        {m_schoolId, staffType.toLower(), shift.toLower(), date});
    if (row.isEmpty())
        return std::nullopt;
    return StaffAttendanceModel::fromMap(row);
}

QList<StaffModel> StaffAttendanceRepository::getStaffByTypeAndShift(const QString &staffType, const QString &shift)
{
    QString sql = u"SELECT * FROM staff WHERE school_id = ? AND is_deleted = 0 AND LOWER(status) = 'active'"_s;
    // Values are bound by position, so a condition and its value must be appended together and in
    // the same order.
    QVariantList values{m_schoolId};
    if (staffType != kAll) {
        sql += u" AND LOWER(staff_type) = ?"_s;
        values << staffType.toLower();
    }
    if (shift != kAll) {
        sql += u" AND LOWER(shift) = ?"_s;
        values << shift.toLower();
    }
    const QList<QVariantMap> rows = m_db.query(sql + u" ORDER BY rowid"_s, values);
    qDebug().noquote() << u"Repo: Found %1 ACTIVE staff for Type: %2, Shift: %3 at School: %4"_s.arg(rows.size())
                              .arg(staffType, shift, m_schoolId);
    QList<StaffModel> out;
    out.reserve(rows.size());
    for (const QVariantMap &row : rows)
        out << StaffModel::fromMap(row);
    return out;
}

void StaffAttendanceRepository::saveAttendance(const StaffAttendanceModel &model)
{
    // The school id bound below is the repository's, not the model's, while updated_at is taken
    // from the model as it is.
    const QVariantMap row = model.toMap();
    // The day's record is met by its day and shift and keeps its id; never a
    // replace, which would delete a row of another id the sync then misses.
    m_db.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, "
              "remarks, updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
              "ON CONFLICT(school_id, staff_type, shift, date) DO UPDATE SET attendance_data = excluded.attendance_data, "
              "remarks = excluded.remarks, updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0 "
              "ON CONFLICT(id) DO UPDATE SET staff_type = excluded.staff_type, shift = excluded.shift, date = excluded.date, "
              "attendance_data = excluded.attendance_data, remarks = excluded.remarks, updated_at = excluded.updated_at, "
              "is_synced = 0, is_deleted = 0"_s,
              {row.value(u"id"_s), m_schoolId, row.value(u"staff_type"_s), row.value(u"shift"_s),
               row.value(u"date"_s), row.value(u"attendance_data"_s), row.value(u"remarks"_s),
               row.value(u"updated_at"_s)});
}

void StaffAttendanceRepository::checkReadable(const QString &first, const QString &last)
{
    // A malformed map makes json_type itself fail; one that is valid JSON but
    // not an object is refused here, so a bad record never reads as absent.
    const QVariant bad = m_db.scalar(
        u"SELECT date FROM staff_attendance WHERE school_id = ? AND date BETWEEN ? AND ? AND is_deleted = 0 "
        "AND json_type(COALESCE(attendance_data, '{}')) != 'object' LIMIT 1"_s,
        {m_schoolId, first, last});
    // The query returns a date only when some record fails the test, so a valid result is the
    // failure case. A NULL attendance_data counts as an empty object and passes.
    if (bad.isValid())
        throw AppError(u"The staff attendance of %1 is not readable (not a JSON object)."_s.arg(bad.toString()));
}

int StaffAttendanceRepository::getPresentCountInRange(const QString &staffId, const QString &first,
                                                      const QString &last)
{
    checkReadable(first, last);
    // json_each gives one row for each staff id in a record. Two shifts on one date, "present" and
    // "late", give two rows but count as 1. IFNULL keeps a null status in the count, since
    // comparing NULL with 'absent' would drop the row.
    return m_db
        .scalar(u"SELECT COUNT(DISTINCT a.date) FROM staff_attendance a, json_each(COALESCE(a.attendance_data, '{}')) j "
                "WHERE a.school_id = ? AND a.date BETWEEN ? AND ? AND a.is_deleted = 0 "
                "AND j.key = ? AND IFNULL(LOWER(j.value), '') != 'absent'"_s,
                {m_schoolId, first, last, staffId})
        .toInt();
}

QHash<QString, int> StaffAttendanceRepository::getPresentCountsInRange(const QString &first, const QString &last)
{
    checkReadable(first, last);
    // The absent rows are filtered out before grouping, so a member marked only absent forms no
    // group.
    SqlStatement statement = m_db.prepare(
        u"SELECT j.key, COUNT(DISTINCT a.date) FROM staff_attendance a, json_each(COALESCE(a.attendance_data, '{}')) j "
        "WHERE a.school_id = ? AND a.date BETWEEN ? AND ? AND a.is_deleted = 0 "
        "AND IFNULL(LOWER(j.value), '') != 'absent' GROUP BY j.key"_s);
    statement.bindAll({m_schoolId, first, last});
    return countsByStaff(statement);
}

QHash<QString, int> StaffAttendanceRepository::getMarkedPresentCountsInRange(const QString &first, const QString &last)
{
    checkReadable(first, last);
    // Here the test sits inside the count: an absent row yields NULL, which COUNT skips, but its
    // group remains. Absent on two dates and present on a third gives 1; absent on all three gives
    // 0.
    SqlStatement statement = m_db.prepare(
        u"SELECT j.key, COUNT(DISTINCT CASE WHEN IFNULL(LOWER(j.value), '') != 'absent' THEN a.date END) "
        "FROM staff_attendance a, json_each(COALESCE(a.attendance_data, '{}')) j "
        "WHERE a.school_id = ? AND a.date BETWEEN ? AND ? AND a.is_deleted = 0 GROUP BY j.key"_s);
    statement.bindAll({m_schoolId, first, last});
    return countsByStaff(statement);
}

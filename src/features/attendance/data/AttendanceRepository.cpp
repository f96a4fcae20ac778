/*
 * Reads students and their attendance from SQLite for one school and writes a day's statuses back.
 * An attendance record belongs to a date, grade and section and keeps its statuses as a JSON map
 * from student id to status. statusesOf() returns one such record or merges several when the grade
 * or section is "All"; submitDay() goes the other way and splits one map into a record for each
 * class and section pair. The two student readers share a FROM clause, so they agree on which
 * students count.
 */
#include "features/attendance/data/AttendanceRepository.h"

#include <QSet>
#include <QVarLengthArray>

#include "core/database/RepeatedTexts.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {

const QString kAll = u"All"_s;

bool isAll(const std::optional<QString> &value)
{
    return !value || value->isEmpty() || *value == kAll;
}

// The school's active live students with their family's phone.
const QString kActiveStudentsFrom =
    u" FROM students s LEFT JOIN parents p ON p.id = s.parent_id AND p.is_deleted = 0 "
    "WHERE s.school_id = ? AND s.is_deleted = 0 AND s.status = 'active'"_s;

// Only what the attendance pages show: a whole school comes through here.
const QString &studentsSql()
{
    // readStudents() reads these columns by number, 0 for the id to 9 for the phone, so a change
    // of order has to be made there too. The deleted check on parents sits inside the LEFT JOIN's
    // ON, so a student whose parent is missing or deleted is still listed, with a NULL phone.
    static const QString sql = u"SELECT s.id, s.first_name, s.last_name, s.gender, s.grade, s.section, s.roll_no, "
                               "s.status, s.updated_at, p.phone AS guardian_phone"_s
                               + kActiveStudentsFrom;
    return sql;
}

// The shown fields of the same students.
const QString &listedSql()
{
    static const QString sql =
        u"SELECT s.id, s.first_name, s.last_name, s.gender, s.grade, s.section, s.roll_no, p.phone"_s
        + kActiveStudentsFrom;
    return sql;
}

// The filter of one class and section; "All" or none leaves either open.
QString classFilter(const std::optional<QString> &grade, const std::optional<QString> &section, QVariantList &values)
{
    // Each condition adds its value along with its placeholder, so text and values stay in the
    // same order. Grade "5" with section "All" gives " AND s.grade = ?" and the single value "5".
    // Callers put the school id first.
    QString filter;
    if (!isAll(grade)) {
        filter += u" AND s.grade = ?"_s;
        values << *grade;
    }
    if (!isAll(section)) {
        filter += u" AND s.section = ?"_s;
        values << *section;
    }
    return filter;
}

// A cell's UTF-8 in one look at the column; a NULL has no data.
QUtf8StringView bytesOf(const SqlStatement &statement, int column)
{
    // The returned view owns nothing, so it has to be used before the statement's next step().
    const SqlStatement::Cell cell = statement.cell(column);
    return cell.kind == SqlStatement::Cell::Other ? statement.utf8(column) : cell.text;
}

QString textOf(QUtf8StringView bytes)
{
    return bytes.data() ? QString::fromUtf8(bytes) : QString();
}

QString textOf(QUtf8StringView bytes, RepeatedTexts &repeated)
{
    return bytes.data() ? repeated.take(bytes.data(), bytes.size()) : QString();
}

// An upsert keeps the stored row (never a delete and insert the sync could not carry).
const QString kInsertSql =
    u"INSERT INTO student_attendance (id, school_id, grade, section, date, attendance_data, remarks, "
    "updated_at, is_synced, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0) "
    "ON CONFLICT(id) DO UPDATE SET school_id = excluded.school_id, grade = excluded.grade, section = excluded.section, "
    "date = excluded.date, attendance_data = excluded.attendance_data, remarks = excluded.remarks, "
    "updated_at = excluded.updated_at, is_synced = 0, is_deleted = 0"_s;

} // namespace

AttendanceRepository::AttendanceRepository(SqlConnection &connection, QString schoolId)
    : m_db(connection), m_schoolId(std::move(schoolId))
{
}

std::optional<StudentAttendanceModel> AttendanceRepository::getAttendanceByClassAndDate(const QString &grade,
                                                                                        const QString &section,
                                                                                        const QString &recordDate)
{
    // An empty grade or section here means the record saved under "All", not students without one.
    // submitDay() calls recordOf() directly because there an empty text is a real value.
    return recordOf(grade.isEmpty() ? kAll : grade, section.isEmpty() ? kAll : section, recordDate);
}

std::optional<StudentAttendanceModel> AttendanceRepository::recordOf(const QString &grade, const QString &section,
                                                                     const QString &recordDate)
{
    const QVariantMap row = m_db.queryOne(
        u"SELECT * FROM student_attendance WHERE school_id = ? AND date = ? AND grade = ? AND section = ? "
        "AND is_deleted = 0 LIMIT 1"_s,
        {m_schoolId, recordDate, grade, section});
    if (row.isEmpty())
        return std::nullopt;
    return StudentAttendanceModel::fromMap(row);
}

QList<StudentModel> AttendanceRepository::readStudents(const QString &extraFilter, const QVariantList &extraValues)
{
    // The school id fills the first placeholder and the filter's values follow it. The filter goes
    // into both queries below, and the count has no join to parents, so it may use columns of s
    // but not of p.
    QVariantList values{m_schoolId};
    values += extraValues;
    // A record is large and moving records as the list grows costs more than
    // the rows themselves, so the list is sized first.
    const qsizetype count =
        m_db.scalar(u"SELECT COUNT(*) FROM students s WHERE s.school_id = ? AND s.is_deleted = 0 "
                    "AND s.status = 'active'"_s + extraFilter, values)
            .toLongLong();
    SqlStatement statement = m_db.prepare(studentsSql() + extraFilter + u" ORDER BY s.rowid"_s);
    statement.bindAll(values);
    // Columns by their place in studentsSql(); a NULL leaves the field as
    // StudentModel::fromMap would.
    const auto optional = [&statement](int column) {
        return statement.isNull(column) ? std::nullopt : std::optional<QString>(statement.text(column));
    };
    QList<StudentModel> out;
    out.reserve(count);
    while (statement.step()) {
        StudentModel s;
        s.id = statement.text(0);
        if (!statement.isNull(1))
            s.firstName = statement.text(1);
        s.lastName = statement.text(2);
        if (!statement.isNull(3))
            s.gender = statement.text(3);
        s.grade = optional(4);
        s.section = optional(5);
        s.rollNo = optional(6);
        s.status = statement.text(7);
        s.updatedAt = statement.text(8);
        s.stampIfUnset(!statement.isNull(8));
        s.guardianPhone = statement.text(9); // the parent's phone, or empty
        out.append(std::move(s));
    }
    return out;
}

QList<StudentModel> AttendanceRepository::getStudentsByClass(const std::optional<QString> &grade,
                                                             const std::optional<QString> &section)
{
    QVariantList values;
    const QString filter = classFilter(grade, section, values);
    return readStudents(filter, values);
}

// Hands each student to take() as its row is read instead of building a list, so the statement is
// still open while the callback runs.
void AttendanceRepository::forEachListedStudent(const QString &grade, const QString &section,
                                                const std::function<void(ListedStudent &&)> &take)
{
    QVariantList values{m_schoolId};
    const QString filter = classFilter(grade, section, values);
    SqlStatement statement = m_db.prepare(listedSql() + filter + u" ORDER BY s.rowid"_s);
    statement.bindAll(values);
    // Classes, sections, genders and rolls repeat down a school: shared, not a string each.
    RepeatedTexts genders, grades, sections, rolls;
    QVarLengthArray<char, 256> name;
    while (statement.step()) {
        ListedStudent s;
        s.id = textOf(bytesOf(statement, 0));
        // The full name decoded once from its two halves.
        const QUtf8StringView first = bytesOf(statement, 1);
        const QUtf8StringView last = bytesOf(statement, 2);
        // The halves are joined as bytes before decoding. A NULL first name with the last name
        // "Rai" gives "Unknown Rai"; the space is added even when the last name is NULL.
        name.clear();
        if (first.data())
            name.append(first.data(), first.size());
        else
            name.append("Unknown", 7);
        name.append(' ');
        if (last.data())
            name.append(last.data(), last.size());
        s.name = QString::fromUtf8(name.constData(), name.size());
        const QUtf8StringView gender = bytesOf(statement, 3);
        s.gender = gender.data() ? genders.take(gender.data(), gender.size()) : u"Other"_s;
        s.grade = textOf(bytesOf(statement, 4), grades);
        s.section = textOf(bytesOf(statement, 5), sections);
        s.rollNo = textOf(bytesOf(statement, 6), rolls);
        s.guardianPhone = textOf(bytesOf(statement, 7));
        take(std::move(s));
    }
}

QList<StudentModel> AttendanceRepository::getStudentsOfPair(const QString &grade, const QString &section)
{
    // COALESCE makes a NULL grade or section equal to empty text, so the pair ("5", "") finds the
    // grade 5 students with no section. The null checks matter because a null QString is bound as
    // NULL, and a comparison with NULL matches no row.
    return readStudents(u" AND COALESCE(s.grade, '') = ? AND COALESCE(s.section, '') = ?"_s,
                        {grade.isNull() ? u""_s : grade, section.isNull() ? u""_s : section});
}

void AttendanceRepository::saveAttendance(const StudentAttendanceModel &model)
{
    const QVariantMap row = model.toMap();
    // The values follow the column order of kInsertSql. updated_at is taken at this moment and not
    // from the model. A save resets is_synced and is_deleted on an existing row as well, so a
    // deleted record comes back.
    m_db.exec(kInsertSql, {row.value(u"id"_s), row.value(u"school_id"_s), row.value(u"grade"_s),
                           row.value(u"section"_s), row.value(u"date"_s), row.value(u"attendance_data"_s),
                           row.value(u"remarks"_s), RecordConventions::nowTimestamp()});
}

QList<QVariantMap> AttendanceRepository::getAllClasses()
{
    // Inactive students count here, unlike in readStudents(), so submitDay() also writes a record
    // for a pair whose students are all inactive.
    return m_db.query(u"SELECT DISTINCT grade, section FROM students WHERE school_id = ? AND is_deleted = 0"_s,
                      {m_schoolId});
}

QList<StudentAttendanceModel> AttendanceRepository::getAllAttendanceByDate(const QString &recordDate)
{
    QList<StudentAttendanceModel> out;
    for (const QVariantMap &row : m_db.query(
             u"SELECT * FROM student_attendance WHERE school_id = ? AND date = ? AND is_deleted = 0 ORDER BY rowid"_s,
             {m_schoolId, recordDate}))
        out << StudentAttendanceModel::fromMap(row);
    return out;
}

QStringList AttendanceRepository::getAvailableClasses()
{
    const QStringList classes = StudentRepository(m_db, m_schoolId).getDistinctClasses();
    // With no classes found the choice is "1", so the list is never empty; sections fall back to
    // "A" in the same way.
    return classes.isEmpty() ? QStringList{u"1"_s} : classes;
}

QStringList AttendanceRepository::getAvailableSections()
{
    const QStringList sections = StudentRepository(m_db, m_schoolId).getDistinctSections();
    return sections.isEmpty() ? QStringList{u"A"_s} : sections;
}

AttendanceRepository::DayStatuses AttendanceRepository::statusesOf(const QString &grade, const QString &section,
                                                                   const QString &recordDate)
{
    DayStatuses out;
    if (grade != kAll && section != kAll) {
        if (const auto record = getAttendanceByClassAndDate(grade, section, recordDate)) {
            out.found = true;
            out.statuses = record->attendanceData;
            out.updatedAt = record->updatedAt;
        }
        return out;
    }
    // Every record of the day (or of the class) in the order last written,
    // merged inside SQLite: a whole school's day is thousands of entries.
    const QVariantList day{m_schoolId, recordDate, grade, grade};
    // The four values of day fill these placeholders in order, with grade used twice: 'All' opens
    // the condition, and another grade has to match. The section plays no part in the merge, so
    // "All" with "B" reads the records of all sections.
    const QString records =
        u"FROM student_attendance a WHERE a.school_id = ? AND a.date = ? AND a.is_deleted = 0 "
        "AND (? = 'All' OR a.grade = ?)"_s;
    // A map that is not a JSON object of texts fails the read, as fromMap does.
    const QVariant bad = m_db.scalar(
        u"SELECT a.id "_s + records
            + u" AND CASE WHEN a.attendance_data IS NULL THEN 0 WHEN json_valid(a.attendance_data) = 0 THEN 1 "
              "WHEN json_type(a.attendance_data) != 'object' THEN 1 "
              "WHEN EXISTS (SELECT 1 FROM json_each(a.attendance_data) WHERE type != 'text') THEN 1 ELSE 0 END = 1 "
              "LIMIT 1"_s,
        day);
    // A valid result is the id of an unreadable record. The CASE tests json_valid first because
    // json_type and json_each raise an error on malformed text. A NULL map passes and adds no
    // entries later.
    if (bad.isValid())
        throw AppError(u"The saved attendance statuses of %1 are not readable (not a JSON object of texts)."_s.arg(
            bad.toString()));
    {
        // The update time comes from the record with the highest rowid. The braces end this
        // statement before the larger one is prepared.
        SqlStatement last = m_db.prepare(u"SELECT a.updated_at "_s + records + u" ORDER BY a.rowid DESC LIMIT 1"_s);
        last.bindAll(day);
        if (!last.step())
            return out;
        out.found = true;
        if (!last.isNull(0))
            out.updatedAt = last.text(0);
    }
    // json_each() turns each map into one row per student. The replace looks for the exact text
    // "FROM student_attendance a", so rewording records would leave j undefined and the statement
    // would fail.
    SqlStatement entries =
        m_db.prepare(u"SELECT j.key, j.value "_s + QString(records).replace(u"FROM student_attendance a"_s,
                                                                   u"FROM student_attendance a, json_each(a.attendance_data) j"_s)
                     + u" ORDER BY a.rowid, j.id"_s);
    entries.bindAll(day);
    RepeatedTexts statuses;
    // insert() overwrites, so when a student appears in two records the higher rowid wins: Absent
    // in row 3 and Present in row 7 gives Present.
    while (entries.step())
        out.statuses.insert(textOf(bytesOf(entries, 0)), textOf(bytesOf(entries, 1), statuses));
    return out;
}

QStringList AttendanceRepository::submitDay(const QString &grade, const QString &section, const QString &recordDate,
                                            const QMap<QString, QString> &statuses)
{
    const QString stamp = RecordConventions::nowTimestamp();
    const auto model = [&](const QString &g, const QString &s, QMap<QString, QString> map) {
        StudentAttendanceModel m;
        // saveAttendance() updates on an equal id, so the same date, grade and section have to
        // give the same id for a repeated save to replace the record instead of adding one.
        m.id = StudentAttendanceModel::generateId(recordDate, g, s);
        m.schoolId = m_schoolId;
        m.grade = g;
        m.section = s;
        m.date = recordDate;
        m.attendanceData = std::move(map);
        m.updatedAt = stamp;
        return m;
    };
    if (grade != kAll && section != kAll) {
        const StudentAttendanceModel m = model(grade, section, statuses);
        saveAttendance(m);
        return {m.id};
    }

    // One record per real class and section pair; a missing grade or section
    // is the pair's empty text, so those students still land in a record.
    QList<std::pair<QString, QString>> pairs;
    for (const QVariantMap &row : getAllClasses()) {
        // Non-null empty text: a null QString would be stored and bound as NULL.
        const auto text = [&row](const QString &key) {
            const QString v = row.value(key).toString();
            return v.isNull() ? u""_s : v;
        };
        const std::pair<QString, QString> pair{text(u"grade"_s), text(u"section"_s)};
        // With grade "All" and section "B", the pairs ("5", "B") and ("6", "B") pass and ("5",
        // "A") is skipped. With grade "5" and section "All", this first test alone decides.
        if (grade != kAll && pair.first != grade)
            continue;
        if (grade == kAll && section != kAll && pair.second != section)
            continue;
        // DISTINCT returns NULL and empty text as separate rows, but both become the same pair
        // here. Without this check that pair would be written twice.
        if (!pairs.contains(pair))
            pairs << pair;
    }
    QStringList written;
    for (const auto &[g, s] : pairs) {
        QMap<QString, QString> map;
        QSet<QString> listed;
        for (const StudentModel &student : getStudentsOfPair(g, s)) {
            listed.insert(student.id);
            // A listed student missing from statuses, such as one added after the page was loaded,
            // is stored as Absent.
            map.insert(student.id, statuses.value(student.id, u"Absent"_s));
        }
        // Students who left the pair keep what was stored for them, as a
        // one-section save keeps them.
        if (const auto stored = recordOf(g, s, recordDate)) {
            for (auto it = stored->attendanceData.cbegin(); it != stored->attendanceData.cend(); ++it) {
                // Without this check the old status would overwrite the one just set for a student
                // still in the pair.
                if (!listed.contains(it.key()))
                    map.insert(it.key(), it.value());
            }
        }
        const StudentAttendanceModel m = model(g, s, std::move(map));
        saveAttendance(m);
        written << m.id;
    }
    return written;
}

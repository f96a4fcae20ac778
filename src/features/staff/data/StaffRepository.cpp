/*
 * Reads and writes the staff table, turning rows into StaffModel and back. The column list of
 * StaffModel drives both the statement texts and the order of the bound values, so the two cannot
 * drift apart. Each write stamps updated_at, clears is_synced and, if a row was touched, leaves an
 * audit entry, except for imported inserts. Deleting only marks a row, so the reads that want live
 * staff filter on is_deleted.
 */
#include "features/staff/data/StaffRepository.h"

#include <utility>

#include "core/database/AuditService.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/InputRules.h"

namespace {
// What a person typed or a file gave, checked before any write so the form
// and the import read the same refusal. Ids, paths, stamps and picked dates
// are the program's own and are not listed.
void checkTyped(const StaffModel &s)
{
    // Holds pointers into s, so no text is copied. A new typed field has to be added here, or it
    // is stored without this check.
    const std::pair<const char *, const QString *> texts[] = {
        {"Staff No", &s.staffNo}, {"Staff Type", &s.staffType}, {"First Name", &s.firstName},
        {"Last Name", &s.lastName}, {"Phone", &s.phone}, {"Gender", &s.gender}, {"Address", &s.address},
        {"Email", &s.email}, {"Caste", &s.caste}, {"Disability", &s.disability}, {"Nationality", &s.nationality},
        {"Citizenship No", &s.citizenshipNo}, {"Father's Name", &s.fatherName}, {"Mother's Name", &s.motherName},
        {"Mother Tongue", &s.motherTongue}, {"Blood Group", &s.bloodGroup}, {"PAN Number", &s.panNumber},
        {"Shift", &s.shift}, {"Designation", &s.designation}, {"Teaching Level", &s.teachingLevel},
        {"Rank", &s.rank}, {"Major Subject", &s.majorSubject}, {"Teaching Language", &s.teachingLanguage},
        {"Assigned Grade", &s.assignedGrade}, {"Assigned Section", &s.assignedSection}};
    for (const auto &[label, text] : texts)
        InputRules::checkText(QString::fromLatin1(label), *text);
    InputRules::checkRemarks(QStringLiteral("Remarks"), s.remarks);
    InputRules::checkMoney(QStringLiteral("Basic Salary"), s.basicSalary);
}

// Every column but id is written by an update.
const QStringList &updatedColumns()
{
    // Built once, on first use. The id is left out because it picks the row in the WHERE clause of
    // updateSql.
    static const QStringList columns = [] {
        QStringList all = StaffModel::columns();
        all.removeOne(QStringLiteral("id"));
        return all;
    }();
    return columns;
}

const QString &insertSql()
{
    // One "?" per column: for columns a and b this gives "INSERT INTO staff (a, b) VALUES (?,?)".
    static const QString sql = QStringLiteral("INSERT INTO staff (") + StaffModel::columns().join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (")
        + QStringList(StaffModel::columns().size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return sql;
}

const QString &updateSql()
{
    // The join puts " = ?, " between the names and the next literal completes the last one:
    // staff_no and phone give "staff_no = ?, phone = ? WHERE id = ? AND school_id = ?".
    static const QString sql = QStringLiteral("UPDATE staff SET ") + updatedColumns().join(QStringLiteral(" = ?, "))
        + QStringLiteral(" = ? WHERE id = ? AND school_id = ?");
    return sql;
}
}

StaffRepository::StaffRepository(SqlConnection &connection) : m_db(connection) {}

QList<StaffModel> StaffRepository::getAllStaff()
{
    QList<StaffModel> out;
    const auto rows = m_db.query(
        QStringLiteral("SELECT * FROM staff WHERE is_deleted = 0 AND school_id = ? ORDER BY updated_at DESC"),
        {RecordConventions::kSchoolKey});
    out.reserve(rows.size());
    for (const QVariantMap &row : rows)
        out.append(StaffModel::fromMap(row));
    return out;
}

// Unlike getAllStaff this does not filter on is_deleted, so a deleted member is found too; a
// caller that needs live staff must look at isDeleted.
std::optional<StaffModel> StaffRepository::findById(const QString &id)
{
    const QVariantMap row = m_db.queryOne(QStringLiteral("SELECT * FROM staff WHERE id = ?"), {id});
    if (row.isEmpty())
        return std::nullopt;
    return StaffModel::fromMap(row);
}

QString StaffRepository::generateNextStaffNo()
{
    // staff_no is text, so it is cast for sorting: as text "999" would come before "2010". With
    // "999" and "2010" stored the next number is "2011"; with no number stored it is "2001".
    // Deleted rows are left out, as in staffNoExists, so their numbers can be given out again.
    const QVariantMap row = m_db.queryOne(
        QStringLiteral("SELECT staff_no FROM staff WHERE school_id = ? AND is_deleted = 0 AND staff_no GLOB '[0-9]*' "
                       "ORDER BY CAST(staff_no AS INTEGER) DESC LIMIT 1"),
        {RecordConventions::kSchoolKey});
    const QVariant top = row.value(QStringLiteral("staff_no"));
    if (row.isEmpty() || top.isNull())
        return QStringLiteral("2001");
    bool ok = false;
    const qlonglong number = top.toString().toLongLong(&ok, 10);
    return ok ? QString::number(number + 1) : QStringLiteral("2001");
}

bool StaffRepository::staffNoExists(const QString &staffNo)
{
    // The value 1 itself does not matter: a valid result means that a row was found.
    return m_db.scalar(QStringLiteral("SELECT 1 FROM staff WHERE staff_no = ? AND school_id = ? AND is_deleted = 0 LIMIT 1"),
                       {staffNo, RecordConventions::kSchoolKey})
        .isValid();
}

qint64 StaffRepository::registerStaff(const StaffModel &staff)
{
    // Comes before everything else, so refused input leaves neither a row nor an audit entry.
    checkTyped(staff);
    QVariantMap row = staff.toMap();
    // These four replace whatever the model carries: a new row belongs to this school, is live and
    // is not yet synced.
    row[QStringLiteral("school_id")] = RecordConventions::kSchoolKey;
    row[QStringLiteral("updated_at")] = RecordConventions::nowTimestamp();
    row[QStringLiteral("is_synced")] = 0;
    row[QStringLiteral("is_deleted")] = 0;
    QVariantList values;
    // The values must follow the order of the placeholders in insertSql. Walking the map itself
    // would give them sorted by key and put them into the wrong columns.
    for (const QString &c : StaffModel::columns())
        values << row.value(c);
    m_db.exec(insertSql(), values);
    const qint64 rowId = m_db.lastInsertId();
    // Rows of an import carry a batch id and get no entry of their own here.
    if (rowId > 0 && staff.importBatchId.isEmpty()) {
        AuditService::log(m_db, QStringLiteral("INSERT"), staff.id, QStringLiteral("staff"),
                          {{QStringLiteral("name"), staff.firstName + QLatin1Char(' ') + staff.lastName},
                           {QStringLiteral("role"), staff.designation},
                           {QStringLiteral("staff_no"), staff.staffNo}});
    }
    return rowId;
}

// Writes all columns except id, so the caller must pass a complete model, such as one from
// findById with its edits; a field left at its default overwrites the stored value. is_deleted
// also comes from the model, so saving one with isDeleted false over a deleted row makes that row
// live again.
int StaffRepository::updateStaff(const StaffModel &staff)
{
    checkTyped(staff);
    QVariantMap row = staff.toMap();
    row[QStringLiteral("school_id")] = RecordConventions::kSchoolKey;
    row[QStringLiteral("updated_at")] = RecordConventions::nowTimestamp();
    row[QStringLiteral("is_synced")] = 0;
    QVariantList values;
    for (const QString &c : updatedColumns())
        values << row.value(c);
    // The WHERE placeholders stand last in updateSql, so their two values follow the column
    // values. The school key is therefore bound twice, once to be set and once to be matched.
    values << staff.id << RecordConventions::kSchoolKey;
    const int changed = m_db.exec(updateSql(), values);
    // Zero means that no row of this school has the id; nothing was written, so nothing is logged.
    if (changed > 0) {
        AuditService::log(m_db, QStringLiteral("UPDATE"), staff.id, QStringLiteral("staff"),
                          {{QStringLiteral("name"), staff.firstName + QLatin1Char(' ') + staff.lastName}});
    }
    return changed;
}

void StaffRepository::updateStatusDetails(const QString &id, const QString &status, const QString &remarks,
                                          const QString &effectiveDate)
{
    InputRules::checkRemarks(QStringLiteral("Remarks"), remarks);
    // An empty date is bound as a null value, so resigned_at becomes NULL and not an empty text.
    const int changed = m_db.exec(
        QStringLiteral("UPDATE staff SET status = ?, remarks = ?, resigned_at = ?, updated_at = ?, is_synced = 0 "
                       "WHERE id = ?"),
        {status, remarks, effectiveDate.isEmpty() ? QVariant() : QVariant(effectiveDate),
         RecordConventions::nowTimestamp(), id});
    if (changed > 0) {
        AuditService::log(m_db, QStringLiteral("STATUS_CHANGE"), id, QStringLiteral("staff"),
                          {{QStringLiteral("status"), status}, {QStringLiteral("remarks"), remarks}});
    }
}

// The row stays in the table as unsynced, with a new updated_at. The statement does not ask
// whether it was already deleted, so a second call stamps and logs it again.
int StaffRepository::deleteStaff(const QString &id)
{
    const int changed = m_db.exec(QStringLiteral("UPDATE staff SET is_deleted = 1, is_synced = 0, updated_at = ? "
                                                 "WHERE id = ? AND school_id = ?"),
                                  {RecordConventions::nowTimestamp(), id, RecordConventions::kSchoolKey});
    if (changed > 0)
        AuditService::log(m_db, QStringLiteral("DELETE"), id, QStringLiteral("staff"));
    return changed;
}

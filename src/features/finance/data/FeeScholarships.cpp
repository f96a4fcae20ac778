// The scholarship operations of FeeRepository.

#include "features/finance/data/FeeRepository.h"

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/InputRules.h"
#include "core/database/SqlStatement.h"

using namespace Qt::StringLiterals;

// Stores student discounts as scholarship rows and reads them back for pages and billing. A save
// switches off the student's active rows of a name before adding the new one, so older grants
// remain as history. Readers then choose by updated_at, with rowid breaking ties, which makes the
// stamping order in the save matter to them. The lookup by name picks the newest row before
// testing is_deleted, so a deleted newest row hides older ones instead of reviving them.
QList<QVariantMap> FeeRepository::getLatestScholarshipsByFeeType(const QString &feeName)
{
    // Retiring an older row stamps it no later than the row that replaces it,
    // and the rowid breaks a tie within one microsecond.
    static const QString sql =
        u"SELECT s.* FROM scholarships s WHERE s.school_id = ? AND s.name = ? AND s.is_deleted = 0 "
        "AND s.rowid = (SELECT l.rowid FROM scholarships l WHERE l.school_id = s.school_id AND l.name = s.name "
        "AND l.student_id = s.student_id ORDER BY l.updated_at DESC, l.rowid DESC LIMIT 1)"_s;
    return m_db.query(sql, {m_schoolId, feeName});
}

// Does not test is_active, so retired grants are listed beside the current one.
QList<QVariantMap> FeeRepository::getScholarshipHistory(const QString &studentId)
{
    return m_db.query(u"SELECT * FROM scholarships WHERE student_id = ? AND school_id = ? AND is_deleted = 0 "
                      "ORDER BY effective_date DESC"_s,
                      {studentId, m_schoolId});
}

void FeeRepository::saveBulkScholarships(const QList<QVariantMap> &records)
{
    SqlTransaction transaction(m_db);
    // Matches only active rows, so grants retired earlier keep their old updated_at.
    SqlStatement retire = m_db.prepare(
        u"UPDATE scholarships SET is_active = 0, updated_at = ?, is_synced = 0 "
        "WHERE student_id = ? AND name = ? AND is_active = 1 AND school_id = ?"_s);
    SqlStatement insert = m_db.prepare(
        u"INSERT INTO scholarships (id, school_id, student_id, name, discount_type, discount_value, "
        "base_fee_at_time, effective_date, is_active, updated_at, is_synced, is_deleted) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?) "
        "ON CONFLICT(id) DO UPDATE SET school_id = excluded.school_id, student_id = excluded.student_id, name = excluded.name, discount_type = excluded.discount_type, discount_value = excluded.discount_value, base_fee_at_time = excluded.base_fee_at_time, effective_date = excluded.effective_date, is_active = excluded.is_active, updated_at = excluded.updated_at, is_deleted = excluded.is_deleted, is_synced = 0"_s);
    for (const QVariantMap &record : records) {
        InputRules::checkMoney(u"Scholarship"_s, record.value(u"discount_value"_s).toDouble());
        InputRules::checkMoney(u"Base Fee"_s, record.value(u"base_fee_at_time"_s).toDouble());
        const QString studentId = record.value(u"student_id"_s).toString();
        const QString name = record.value(u"name"_s).toString();
        // Must run before the insert: the new row has the same student and name, so a later update
        // would switch it off too. If one list holds two records for the same student and name,
        // the second retires the first.
        retire.bindAll({RecordConventions::nowTimestamp(), studentId, name, m_schoolId});
        retire.exec();
        retire.reset();
        // Stamped after the retiring update, so the new row reads as the latest.
        insert.bindAll({record.value(u"id"_s), m_schoolId, studentId, name, record.value(u"discount_type"_s),
                        record.value(u"discount_value"_s), record.value(u"base_fee_at_time"_s),
                        record.value(u"effective_date"_s), record.value(u"is_active"_s),
                        RecordConventions::nowTimestamp(), record.value(u"is_deleted"_s, 0)});
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

// With a base of 2000, a percentage of 25 gives 2000 * 25 / 100 = 500, a fixed 3000 is cut to
// 2000, and a fixed -50 gives 0.
Decimal FeeRepository::Grant::off(const Decimal &base) const
{
    const Decimal amount = percentage ? Decimal::quotient(base * value, Decimal(100), Decimal::kPlaces) : value;
    // A negative value is no scholarship; one above the fee takes all of it.
    return std::max(Decimal(), std::min(amount, base));
}

// Unlike the lookup by name, this filters on is_active first, so an inactive newest row does not
// hide an older active one.
QHash<QString, FeeRepository::Grant> FeeRepository::activeScholarships(const QString &studentId)
{
    // The latest row of a student's category wins, as the scholarships page reads it.
    SqlStatement rows = m_db.prepare(
        studentId.isEmpty()
            ? u"SELECT student_id, name, discount_type, discount_value FROM scholarships WHERE school_id = ? "
              "AND is_active = 1 AND is_deleted = 0 ORDER BY updated_at, rowid"_s
            : u"SELECT student_id, name, discount_type, discount_value FROM scholarships WHERE school_id = ? "
              "AND student_id = ? AND is_active = 1 AND is_deleted = 0 ORDER BY updated_at, rowid"_s);
    // The same emptiness test picks the SQL and the values, keeping placeholders and bindings
    // equal in number.
    rows.bindAll(studentId.isEmpty() ? QVariantList{m_schoolId} : QVariantList{m_schoolId, studentId});
    QHash<QString, Grant> grants;
    while (rows.step()) {
        // Rows arrive oldest first and insert overwrites an equal key, so the last one read stays.
        // Any type other than "Percentage" is a fixed amount, and a missing value becomes zero,
        // which takes nothing off.
        grants.insert(grantKey(rows.text(0), rows.text(1)),
                      Grant{rows.text(2) == u"Percentage"_s, rows.decimal(3).value_or(Decimal())});
    }
    return grants;
}

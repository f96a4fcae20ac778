/*
 * Reads and writes the family rows of one school through a borrowed connection. Reads share one
 * SELECT prefix that leaves out deleted rows, and turn the result into models or hand over the raw
 * statement. Writes stamp the time and clear the synced flag themselves; registering and updating
 * also check the typed text first. An audit entry follows only when a row was really touched.
 */
#include "features/parents/data/ParentRepository.h"

#include "core/database/AuditService.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/InputRules.h"

namespace {
// Ends inside the WHERE clause, so callers can append either " AND ..." or " ORDER BY ...". Its
// one placeholder is the school and must be bound first.
const QString kSelectLive = QStringLiteral("SELECT * FROM parents WHERE is_deleted = 0 AND school_id = ?");

// Conversion stops with an exception at the first row whose text columns hold another type, so a
// caller gets either the full list or none.
QList<ParentModel> toModels(const QList<QVariantMap> &rows)
{
    QList<ParentModel> out;
    out.reserve(rows.size());
    for (const QVariantMap &row : rows)
        out.append(ParentModel::fromMap(row));
    return out;
}

// What a person typed or a file gave, checked before any write so the form
// and the import read the same refusal.
void checkTyped(const ParentModel &p)
{
    InputRules::checkText(QStringLiteral("Father's Name"), p.fatherName);
    InputRules::checkText(QStringLiteral("Mother's Name"), p.motherName);
    InputRules::checkText(QStringLiteral("Guardian's Name"), p.guardianName);
    InputRules::checkText(QStringLiteral("Phone"), p.phone);
    InputRules::checkText(QStringLiteral("Email"), p.email);
    // The form's address box takes several lines.
    InputRules::checkText(QStringLiteral("Address"), p.address, InputRules::Lines::Multi);
}
} // namespace

ParentRepository::ParentRepository(SqlConnection &connection) : m_db(connection) {}

QList<ParentModel> ParentRepository::getAllParents()
{
    return toModels(m_db.query(kSelectLive + QStringLiteral(" ORDER BY father_name ASC"),
                               {RecordConventions::kSchoolKey}));
}

void ParentRepository::visitAllParents(const std::function<void(const SqlStatement &)> &visit)
{
    // The same text and order as in getAllParents; the two must be changed together, as this one
    // promises the same rows.
    SqlStatement statement = m_db.prepare(kSelectLive + QStringLiteral(" ORDER BY father_name ASC"));
    statement.bind(1, RecordConventions::kSchoolKey);
    // Each call gets the same statement object, standing on the current row. What visit wants to
    // keep it must copy out before it returns, because the next step moves on.
    while (statement.step())
        visit(statement);
}

QList<ParentModel> ParentRepository::searchParents(const QString &text)
{
    // Searching for "98" gives the pattern "%98%". It is bound as a value, once for the name and
    // once for the phone, and never becomes part of the SQL text.
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    return toModels(m_db.query(kSelectLive + QStringLiteral(" AND (father_name LIKE ? OR phone LIKE ?)"),
                               {RecordConventions::kSchoolKey, pattern, pattern}));
}

// Inserts the family, or overwrites the row that already has its id. The update branch also sets
// is_deleted to 0, so registering a deleted family brings it back, and is_synced to 0, so the row
// counts as not yet synced. The order of the bound values must follow the column list.
qint64 ParentRepository::registerParent(const ParentModel &parent)
{
    checkTyped(parent);
    // Families are referenced by students: re-storing one must not delete it
    // first. One fixed statement, not a map per row: an import stores thousands.
    // It gives the row's rowid whether it inserted or updated.
    const QVariant stored = m_db.scalar(
        QStringLiteral("INSERT INTO parents (id, school_id, father_name, mother_name, guardian_name, phone, email, "
                       "address, updated_at, is_synced, is_deleted, import_batch_id) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?) "
                       "ON CONFLICT(id) DO UPDATE SET school_id = excluded.school_id, "
                       "father_name = excluded.father_name, mother_name = excluded.mother_name, "
                       "guardian_name = excluded.guardian_name, phone = excluded.phone, email = excluded.email, "
                       "address = excluded.address, updated_at = excluded.updated_at, is_synced = 0, "
                       "is_deleted = 0, import_batch_id = excluded.import_batch_id RETURNING rowid"),
        {parent.id, RecordConventions::kSchoolKey, parent.fatherName, parent.motherName, parent.guardianName,
         parent.phone, parent.email, parent.address, RecordConventions::nowTimestamp(), parent.importBatchId});
    // A result without a value converts to 0, which the next test takes as nothing stored.
    const qint64 rowId = stored.toLongLong();
    // Rows with a batch id come from an import and get no entry of their own here; a family
    // entered singly does.
    if (rowId > 0 && parent.importBatchId.isEmpty()) {
        AuditService::log(m_db, QStringLiteral("INSERT"), parent.id, QStringLiteral("parents"),
                          {{QStringLiteral("father"), parent.fatherName},
                           {QStringLiteral("mother"), parent.motherName},
                           {QStringLiteral("phone"), parent.phone}});
    }
    return rowId;
}

// Writes all editable columns from the given model, so a field left out of it is overwritten too.
// That includes the deleted flag and the batch id: pass a model that was read before, not a partly
// filled one.
int ParentRepository::updateParent(const ParentModel &parent)
{
    checkTyped(parent);
    const int changed = m_db.exec(QStringLiteral(
        "UPDATE parents SET school_id = ?, father_name = ?, mother_name = ?, guardian_name = ?, phone = ?, email = ?, "
        "address = ?, updated_at = ?, is_synced = 0, is_deleted = ?, import_batch_id = ? WHERE id = ?"),
        {RecordConventions::kSchoolKey, parent.fatherName, parent.motherName, parent.guardianName, parent.phone,
         parent.email, parent.address, RecordConventions::nowTimestamp(), parent.isDeleted ? 1 : 0,
         parent.importBatchId, parent.id});
    // No row with this id means no change, and so no audit entry either.
    if (changed > 0) {
        // A family may have no father recorded; the guardian's name then identifies it in the log.
        AuditService::log(m_db, QStringLiteral("UPDATE"), parent.id, QStringLiteral("parents"),
                          {{QStringLiteral("name"), parent.fatherName.isNull() ? parent.guardianName : parent.fatherName}});
    }
    return changed;
}

// Goes through the shared soft delete, so the row stays in the table and the reads above leave it
// out. The count lets a second delete that changes nothing go unlogged.
int ParentRepository::deleteParent(const QString &id)
{
    const int changed = RecordConventions::softDelete(m_db, QStringLiteral("parents"), id);
    if (changed > 0)
        AuditService::log(m_db, QStringLiteral("DELETE"), id, QStringLiteral("parents"));
    return changed;
}

#include "features/parents/data/ParentRepository.h"

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"

namespace {
const QString kSelectLive = QStringLiteral("SELECT * FROM parents WHERE is_deleted = 0 AND school_id = ?");

QList<ParentModel> toModels(const QList<QVariantMap> &rows)
{
    QList<ParentModel> out;
    out.reserve(rows.size());
    for (const QVariantMap &row : rows)
        out.append(ParentModel::fromMap(row));
    return out;
}
}

ParentRepository::ParentRepository(SqlConnection &connection) : m_db(connection) {}

QList<ParentModel> ParentRepository::getAllParents()
{
    return toModels(m_db.query(kSelectLive + QStringLiteral(" ORDER BY father_name ASC"),
                               {RecordConventions::kSchoolKey}));
}

QList<ParentModel> ParentRepository::searchParents(const QString &text)
{
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    return toModels(m_db.query(kSelectLive + QStringLiteral(" AND (father_name LIKE ? OR phone LIKE ?)"),
                               {RecordConventions::kSchoolKey, pattern, pattern}));
}

std::optional<ParentModel> ParentRepository::findByPhone(const QString &phone)
{
    const QVariantMap row = m_db.queryOne(kSelectLive + QStringLiteral(" AND trim(phone) = ? LIMIT 1"),
                                          {RecordConventions::kSchoolKey, phone.trimmed()});
    if (row.isEmpty())
        return std::nullopt;
    return ParentModel::fromMap(row);
}

std::optional<ParentModel> ParentRepository::findById(const QString &id)
{
    const QVariantMap row = m_db.queryOne(QStringLiteral("SELECT * FROM parents WHERE id = ?"), {id});
    if (row.isEmpty())
        return std::nullopt;
    return ParentModel::fromMap(row);
}

qint64 ParentRepository::registerParent(const ParentModel &parent)
{
    QVariantMap row = parent.toMap();
    row[QStringLiteral("school_id")] = RecordConventions::kSchoolKey;
    row[QStringLiteral("updated_at")] = RecordConventions::nowTimestamp();
    row[QStringLiteral("is_synced")] = 0;
    row[QStringLiteral("is_deleted")] = 0;
    // Families are referenced by students: re-storing one must not delete it first.
    const qint64 rowId = m_db.scalar(QStringLiteral(
        "INSERT INTO parents (id, school_id, father_name, mother_name, guardian_name, phone, email, address, "
        "updated_at, is_synced, is_deleted, import_batch_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?) "
        "ON CONFLICT(id) DO UPDATE SET school_id = excluded.school_id, father_name = excluded.father_name, "
        "mother_name = excluded.mother_name, guardian_name = excluded.guardian_name, phone = excluded.phone, "
        "email = excluded.email, address = excluded.address, updated_at = excluded.updated_at, "
        "is_synced = excluded.is_synced, is_deleted = excluded.is_deleted, import_batch_id = excluded.import_batch_id "
        "RETURNING rowid"),
        {row.value(QStringLiteral("id")), row.value(QStringLiteral("school_id")), row.value(QStringLiteral("father_name")),
         row.value(QStringLiteral("mother_name")), row.value(QStringLiteral("guardian_name")), row.value(QStringLiteral("phone")),
         row.value(QStringLiteral("email")), row.value(QStringLiteral("address")), row.value(QStringLiteral("updated_at")),
         0, 0, row.value(QStringLiteral("import_batch_id"))}).toLongLong();
    return rowId;
}

int ParentRepository::updateParent(const ParentModel &parent)
{
    return m_db.exec(QStringLiteral(
        "UPDATE parents SET school_id = ?, father_name = ?, mother_name = ?, guardian_name = ?, phone = ?, email = ?, "
        "address = ?, updated_at = ?, is_synced = 0, is_deleted = ?, import_batch_id = ? WHERE id = ?"),
        {RecordConventions::kSchoolKey, parent.fatherName, parent.motherName, parent.guardianName, parent.phone,
         parent.email, parent.address, RecordConventions::nowTimestamp(), parent.isDeleted ? 1 : 0,
         parent.importBatchId, parent.id});
}

int ParentRepository::deleteParent(const QString &id)
{
    return m_db.exec(QStringLiteral("UPDATE parents SET is_deleted = 1, is_synced = 0, updated_at = ? WHERE id = ?"),
                     {RecordConventions::nowTimestamp(), id});
}

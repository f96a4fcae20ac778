/*
 * Converts a family between a database row and its plain record. Reading keeps NULL apart from
 * empty text for the optional columns and is strict about their type, while id, school and phone
 * turn NULL into empty text. Writing gives the same column names back, with the flags as integers,
 * the form in which flag() reads them.
 */
#include "features/parents/models/ParentModel.h"

#include "core/utils/AppError.h"

namespace {
// A missing or NULL column gives an empty but not null string, so such a phone shows as blank
// rather than as an absent value. Other types are converted to text.
QString requiredText(const QVariantMap &row, const QString &key)
{
    const QVariant v = row.value(key);
    return (!v.isValid() || v.isNull()) ? QString(QLatin1String("")) : v.toString();
}

// A null string means NULL or no such column. Stored empty text stays empty and is not null.
QString nullableText(const QVariantMap &row, const QString &key)
{
    const QVariant v = row.value(key);
    if (!v.isValid() || v.isNull())
        return QString();
    // A number in a text column is refused instead of being converted, and the message names the
    // column.
    if (v.typeId() != QMetaType::QString)
        throw AppError(QStringLiteral("Invalid value in column %1").arg(key));
    return v.toString();
}

// True only for an integer equal to 1. The text "1", a 2 or NULL all give false.
bool flag(const QVariantMap &row, const QString &key)
{
    const QVariant v = row.value(key);
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ? v.toLongLong() == 1 : false;
}
}

ParentModel ParentModel::fromMap(const QVariantMap &row)
{
    ParentModel p;
    p.id = requiredText(row, QStringLiteral("id"));
    p.schoolId = requiredText(row, QStringLiteral("school_id"));
    p.fatherName = nullableText(row, QStringLiteral("father_name"));
    p.motherName = nullableText(row, QStringLiteral("mother_name"));
    p.guardianName = nullableText(row, QStringLiteral("guardian_name"));
    p.phone = requiredText(row, QStringLiteral("phone"));
    p.email = nullableText(row, QStringLiteral("email"));
    p.address = nullableText(row, QStringLiteral("address"));
    p.updatedAt = nullableText(row, QStringLiteral("updated_at"));
    p.isSynced = flag(row, QStringLiteral("is_synced"));
    p.isDeleted = flag(row, QStringLiteral("is_deleted"));
    // Read more leniently than the other optional columns: a batch id of another type is converted
    // to text instead of being refused.
    const QVariant batch = row.value(QStringLiteral("import_batch_id"));
    p.importBatchId = (!batch.isValid() || batch.isNull()) ? QString() : batch.toString();
    return p;
}

// Null strings go into the map as null strings, so fromMap reads them back as absent.
QVariantMap ParentModel::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("school_id"), schoolId},
        {QStringLiteral("father_name"), fatherName},
        {QStringLiteral("mother_name"), motherName},
        {QStringLiteral("guardian_name"), guardianName},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("email"), email},
        {QStringLiteral("address"), address},
        {QStringLiteral("updated_at"), updatedAt},
        {QStringLiteral("is_synced"), isSynced ? 1 : 0},
        {QStringLiteral("is_deleted"), isDeleted ? 1 : 0},
        {QStringLiteral("import_batch_id"), importBatchId},
    };
}

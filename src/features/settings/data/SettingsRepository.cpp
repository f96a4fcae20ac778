/*
 * Runs the settings page's queries on a connection the caller supplies and keeps no state between
 * calls apart from two constant lists. load gathers the school, its overrides and the document
 * choices into one result, and loadUsers turns each users row into a map. The two save functions
 * each open their own transaction and commit as the last step, so an exception on the way skips
 * the commit. What they write is marked is_synced = 0.
 */
#include "features/settings/data/SettingsRepository.h"

#include <algorithm>

#include "core/database/DatabaseHelper.h"
#include "core/database/SqlUpsert.h"
#include "core/utils/InputRules.h"

namespace SettingsRepository {

const QStringList &editableSchoolColumns()
{
    // Built once on the first call, so the returned reference stays valid for the rest of the
    // program.
    static const QStringList columns = {
        QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("email"),
        QStringLiteral("address"), QStringLiteral("province"), QStringLiteral("postal_code"),
        QStringLiteral("school_code"), QStringLiteral("school_type"), QStringLiteral("registration_no"),
        QStringLiteral("examination_board"), QStringLiteral("primary_contact_name"),
        QStringLiteral("primary_contact_email"), QStringLiteral("primary_contact_phone"), QStringLiteral("logo_path"),
        QStringLiteral("registration_doc_path"), QStringLiteral("principal_consent_path"),
        QStringLiteral("media_root_path"), QStringLiteral("report_color")};
    return columns;
}

const QStringList &documentTypes()
{
    static const QStringList types = {QStringLiteral("marksheet"), QStringLiteral("transfer_cert"),
                                      QStringLiteral("character_cert")};
    return types;
}

Loaded load(SqlConnection &connection, const QVariant &heldSchoolId)
{
    Loaded out;
    const QList<QVariantMap> schools = connection.query(QStringLiteral("SELECT * FROM schools LIMIT 1"));
    // The held id is used only when the table is empty. If that is NULL too, no overrides are
    // found, because school_id = NULL is never true in SQL.
    QVariant schoolId = heldSchoolId;
    if (!schools.isEmpty()) {
        out.school = schools.first();
        schoolId = schools.first().value(QStringLiteral("id"));
    }
    SqlStatement overrides = connection.prepare(
        QStringLiteral("SELECT feature_key, feature_value FROM feature_overrides WHERE school_id = ?"));
    // Parameters are counted from 1, while the column reads below count from 0.
    overrides.bind(1, schoolId);
    while (overrides.step())
        out.overrides.insert(overrides.text(0), overrides.value(1));

    SqlStatement documents =
        connection.prepare(QStringLiteral("SELECT doc_type, template_id, display_format FROM document_settings"));
    while (documents.step()) {
        const QString type = documents.text(0);
        out.templates.insert(type, documents.text(1));
        out.formats.insert(type, documents.isNull(2) ? QStringLiteral("both") : documents.text(2));
    }
    return out;
}

void saveSettings(SqlConnection &connection, const SaveRequest &request)
{
    // Leaving here, before the transaction opens, means the document choices are not written
    // either. The test is for a null string; an empty one that is not null goes on to the update.
    if (request.schoolId.isNull())
        return;
    SqlTransaction tx(connection);
    // Column names come from the fixed list above, never from data.
    QStringList sets;
    QVariantList values;
    // The text check runs before any statement is executed, so an exception from it leaves both
    // tables untouched. A null path skips the check and is bound as it is.
    for (const auto &[column, value] : request.schoolValues) {
        // The only school text typed on this machine; the rest comes from the cloud.
        if (column == QStringLiteral("media_root_path") && !value.isNull())
            InputRules::checkText(QStringLiteral("Media Storage Root"), value.toString());
        sets << SqlUpsert::quoted(column) + QStringLiteral(" = ?");
        values << value;
    }
    sets << QStringLiteral("is_synced = ?") << QStringLiteral("updated_at = ?");
    // Values are matched to the question marks by position, so this order must follow the SQL.
    // With "name" as the only column, the statement sets name, is_synced and updated_at where id
    // matches, and the values are the name, 0, the timestamp and the school id.
    values << 0 << request.timestamp << request.schoolId;
    connection.exec(QStringLiteral("UPDATE schools SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = ?"),
                    values);

    for (const DocumentRow &doc : request.documents) {
        // The last argument names the columns that identify an existing row. Writing is_deleted =
        // 0 brings back a row that had been marked deleted.
        SqlUpsert::upsert(connection, QStringLiteral("document_settings"),
                          {{QStringLiteral("doc_type"), doc.docType},
                           {QStringLiteral("school_id"), request.schoolId},
                           {QStringLiteral("template_id"), doc.templateId},
                           {QStringLiteral("display_format"), doc.displayFormat},
                           {QStringLiteral("updated_at"), request.timestamp},
                           {QStringLiteral("is_synced"), 0},
                           {QStringLiteral("is_deleted"), 0}},
                          {QStringLiteral("doc_type"), QStringLiteral("school_id")});
    }
    tx.commit();
}

QList<QVariantMap> loadUsers(SqlConnection &connection)
{
    SqlStatement statement = connection.prepare(QStringLiteral("SELECT * FROM users"));
    // Column names once, in key order, so each row's map is filled by
    // appending at its end instead of searching it per column.
    QList<QPair<QString, int>> columns;
    for (int i = 0; i < statement.columnCount(); ++i)
        columns.append({statement.columnName(i), i});
    // Pairs sort by name and carry their original index along. Columns id, role, email become
    // (email, 2), (id, 0), (role, 1), so values are still read from the right place.
    std::sort(columns.begin(), columns.end());
    QList<QVariantMap> rows;
    while (statement.step()) {
        QVariantMap row;
        // The hint at the end is right only while names arrive in ascending order. Without the
        // sort the map would still be correct, but each insert would need a search.
        for (const auto &[name, index] : columns)
            row.insert(row.cend(), name, statement.value(index));
        rows.append(std::move(row));
    }
    return rows;
}

void saveUserPermissions(SqlConnection &connection, const QList<PermissionUpdate> &updates, const QString &timestamp)
{
    SqlTransaction tx(connection);
    // Prepared once and run again for each user; the bound values follow the order of the four
    // question marks.
    SqlStatement update =
        connection.prepare(QStringLiteral("UPDATE users SET permissions = ?, is_synced = ?, updated_at = ? WHERE id = ?"));
    for (const PermissionUpdate &row : updates) {
        update.bindAll({row.permissions, 0, timestamp, row.id});
        update.exec();
        // Makes the statement ready to be bound and run for the next user.
        update.reset();
    }
    tx.commit();
}

} // namespace SettingsRepository

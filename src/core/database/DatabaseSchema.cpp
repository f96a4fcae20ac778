#include "core/database/DatabaseSchema.h"

#include "core/database/SqlConnection.h"

namespace DatabaseSchema {

namespace {
// Placeholder until the full schema lands.
const char *const kStatements[] = {
    R"(CREATE TABLE schools (id TEXT PRIMARY KEY, name TEXT NOT NULL, updated_at TEXT))",
    R"(CREATE TABLE audit_logs (id TEXT PRIMARY KEY, timestamp TEXT))",
    R"(CREATE TABLE fee_categories (id TEXT PRIMARY KEY, school_id TEXT, name TEXT, is_deleted INTEGER DEFAULT 0))",
};
}

void create(SqlConnection &connection)
{
    for (const char *statement : kStatements)
        connection.execScript(QString::fromUtf8(statement));
}

QStringList tableNames()
{
    return {QStringLiteral("schools"), QStringLiteral("audit_logs"), QStringLiteral("fee_categories")};
}

} // namespace DatabaseSchema

#include "features/transport/controllers/TransportSql.h"

#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"

using namespace Qt::StringLiterals;

namespace {

void requireColumns(SqlConnection &c, const QString &table, const QVariantMap &values)
{
    const QStringList columns = c.tableColumns(table);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!columns.contains(it.key()))
            throw AppError(u"Unknown column %1 in %2"_s.arg(it.key(), table));
    }
}

} // namespace

namespace TransportSql {

void insertRow(SqlConnection &c, const QString &table, const QVariantMap &values)
{
    requireColumns(c, table, values);
    const QStringList keys = values.keys();
    c.exec(u"INSERT INTO "_s + table + u" ("_s + keys.join(u", "_s) + u") VALUES ("_s
               + QStringList(keys.size(), u"?"_s).join(u", "_s) + u')',
           values.values());
}

int updateRow(SqlConnection &c, const QString &table, const QVariantMap &values, const QString &where,
              const QVariantList &whereParams)
{
    requireColumns(c, table, values);
    if (values.isEmpty())
        return 0;
    return c.exec(u"UPDATE "_s + table + u" SET "_s + values.keys().join(u" = ?, "_s) + u" = ? WHERE "_s + where,
                  values.values() + whereParams);
}

} // namespace TransportSql

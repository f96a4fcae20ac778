/*
 * Builds INSERT and UPDATE statements from a map of column names to values. Both writers first
 * check the keys against the table's real columns, then the typed texts, and only then assemble
 * the SQL. Values are bound as parameters, but table and where go into the statement as they are,
 * so callers must pass fixed text there.
 */
#include "features/transport/controllers/TransportSql.h"

#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/InputRules.h"

using namespace Qt::StringLiterals;

namespace {

// The keys become part of the SQL text, so this must run before a statement is built from them.
void requireColumns(SqlConnection &c, const QString &table, const QVariantMap &values)
{
    const QStringList columns = c.tableColumns(table);
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (!columns.contains(it.key()))
            throw AppError(u"Unknown column %1 in %2"_s.arg(it.key(), table));
    }
}

// The typed texts of the fleet and its stops, whichever dialog or sale writes them.
void checkTexts(const QString &table, const QVariantMap &values)
{
    // Other tables, such as assets, pass without a text check.
    if (table == u"transport_vehicles")
        InputRules::checkColumns(values, {{u"vehicle_name"_s, u"Vehicle Name"_s},
                                          {u"vehicle_type"_s, u"Vehicle Type"_s},
                                          {u"plate_number"_s, u"Plate Number"_s},
                                          {u"driver_name"_s, u"Driver Name"_s},
                                          {u"driver_phone"_s, u"Driver Phone"_s}});
    else if (table == u"transport_stops")
        InputRules::checkColumns(values, {{u"stop_name"_s, u"Stop Name"_s},
                                          {u"arrival_time"_s, u"Arrival Time"_s},
                                          {u"remarks"_s, u"Remarks"_s, InputRules::Lines::Multi}});
}

} // namespace

namespace TransportSql {

void insertRow(SqlConnection &c, const QString &table, const QVariantMap &values)
{
    requireColumns(c, table, values);
    checkTexts(table, values);
    // QVariantMap gives keys and values in the same sorted order, which pairs each column with its
    // placeholder.
    const QStringList keys = values.keys();
    c.exec(u"INSERT INTO "_s + table + u" ("_s + keys.join(u", "_s) + u") VALUES ("_s
               + QStringList(keys.size(), u"?"_s).join(u", "_s) + u')',
           values.values());
}

int updateRow(SqlConnection &c, const QString &table, const QVariantMap &values, const QString &where,
              const QVariantList &whereParams)
{
    requireColumns(c, table, values);
    checkTexts(table, values);
    // An empty map would leave a SET clause without a column name.
    if (values.isEmpty())
        return 0;
    // Keys a and b give "SET a = ?, b = ?"; whereParams follow because their placeholders come
    // last.
    return c.exec(u"UPDATE "_s + table + u" SET "_s + values.keys().join(u" = ?, "_s) + u" = ? WHERE "_s + where,
                  values.values() + whereParams);
}

} // namespace TransportSql

#pragma once

#include <QStringList>

class SqlConnection;

// The whole local schema, version 1. Runs on the database worker.
namespace DatabaseSchema {

// Every CREATE TABLE, in order; the caller holds the transaction.
void create(SqlConnection &connection);

// Table names in creation order.
QStringList tableNames();

} // namespace DatabaseSchema

#pragma once

#include <QStringList>

class SqlConnection;

// The whole local schema, version 1. Runs on the database worker.
namespace DatabaseSchema {

// Every CREATE TABLE, in order; the caller holds the transaction.
void create(SqlConnection &connection);

// Adds the tables and columns of the CREATE texts that a file made by an
// older program lacks (columns nullable or with their default; a newer
// UNIQUE rule belongs in createIndexes). Runs at every opening; the caller
// holds the transaction.
void upgrade(SqlConnection &connection);

// The lookup indexes, each IF NOT EXISTS: run at every opening, so a
// database made before an index was added gets it, while the tables (and so
// what the cloud holds) stay as they are.
void createIndexes(SqlConnection &connection);

// Table names in creation order.
QStringList tableNames();

} // namespace DatabaseSchema

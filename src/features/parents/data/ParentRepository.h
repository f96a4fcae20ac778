#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "features/parents/models/ParentModel.h"

class SqlConnection;
class SqlStatement;

// Every statement on `parents`. Runs on the database worker; construct it
// inside a DatabaseHelper job.
class ParentRepository {
public:
    explicit ParentRepository(SqlConnection &connection);

    // Live families, by father's name (NULL first).
    QList<ParentModel> getAllParents();
    // The rows getAllParents reads (every column, its order), each handed to
    // visit without making a record.
    void visitAllParents(const std::function<void(const SqlStatement &)> &visit);
    // Live families whose father's name or phone contains the text (LIKE).
    QList<ParentModel> searchParents(const QString &text);

    // Stores the family, replacing the values of a row with the same id
    // (deleted or not) without deleting it. Returns the row id (> 0).
    qint64 registerParent(const ParentModel &parent);
    // Rows changed (0 when the family is gone).
    int updateParent(const ParentModel &parent);
    int deleteParent(const QString &id);

private:
    SqlConnection &m_db;
};

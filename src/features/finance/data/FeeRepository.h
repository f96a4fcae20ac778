#pragma once

#include <QString>

class SqlConnection;

// Fee categories, invoices and their bookkeeping. Runs on the database worker.
class FeeRepository {
public:
    FeeRepository(SqlConnection &connection, QString schoolId);

    // The default categories, only when the school has no live category.
    void ensureDefaultCategoriesExist();

private:
    SqlConnection &m_db;
    QString m_schoolId;
};

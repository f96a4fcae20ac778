#pragma once

#include <QString>

class SqlConnection;
struct StudentModel;

// Fee categories, invoices and their bookkeeping. Runs on the database worker.
class FeeRepository {
public:
    FeeRepository(SqlConnection &connection, QString schoolId);

    // The default categories, only when the school has no live category.
    void ensureDefaultCategoriesExist();

    // The admission bill of a student just stored; a second call adds nothing.
    void createInitialAdmissionInvoice(const StudentModel &student);

private:
    SqlConnection &m_db;
    QString m_schoolId;
};

#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "features/staff/models/StaffModel.h"

class SqlConnection;

// Every statement the registry runs on `staff`. Runs on the database worker;
// construct it inside a DatabaseHelper job.
class StaffRepository {
public:
    explicit StaffRepository(SqlConnection &connection);

    // Live staff, most recently written first.
    QList<StaffModel> getAllStaff();
    std::optional<StaffModel> findById(const QString &id);
    QString generateNextStaffNo();
    bool staffNoExists(const QString &staffNo);
    // Plain insert: an existing id fails with the constraint error.
    qint64 registerStaff(const StaffModel &staff);
    int updateStaff(const StaffModel &staff);
    // A null effectiveDate clears resigned_at.
    void updateStatusDetails(const QString &id, const QString &status, const QString &remarks,
                             const QString &effectiveDate);
    int deleteStaff(const QString &id);

private:
    SqlConnection &m_db;
};

#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

// One day's attendance of one staff type and shift: staff id to status and
// staff id to remark. The date is the BS day itself, "yyyy-MM-dd".
// Plain value; any thread.
struct StaffAttendanceModel {
    QString id;
    QString schoolId;
    QString staffType;
    QString shift;
    QString date;
    QMap<QString, QString> attendanceData;
    QMap<QString, QString> remarks;
    QString updatedAt;

    // Throws AppError without an id, or when a map is not a JSON object of texts.
    static StaffAttendanceModel fromMap(const QVariantMap &row);
    // No is_synced/is_deleted: a save leaves them to their defaults.
    QVariantMap toMap() const;
};

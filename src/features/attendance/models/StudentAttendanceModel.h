#pragma once

#include <optional>

#include <QMap>
#include <QString>
#include <QVariantMap>

// One day's attendance of one class and section: student id to status.
// Plain value; any thread.
struct StudentAttendanceModel {
    QString id;
    QString schoolId;
    QString grade;
    QString section;
    QString date; // Gregorian "yyyy-MM-dd" of the picked BS day
    QMap<QString, QString> attendanceData;
    std::optional<QString> remarks;
    std::optional<QString> updatedAt;
    bool isSynced = false;
    bool isDeleted = false;

    // Throws AppError when the status map is not a JSON object of texts, or a
    // key column holds something that is not text.
    static StudentAttendanceModel fromMap(const QVariantMap &row);
    QVariantMap toMap() const;

    // The same class, section and day always give the same id, so a second
    // save of the day replaces the first.
    static QString generateId(const QString &recordDate, const QString &grade, const QString &section);
};

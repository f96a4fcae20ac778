#pragma once

#include <QString>
#include <QVariantMap>

// One family: father, mother, guardian and the one contact phone.
// A null QString is a NULL column. Plain value; any thread.
struct ParentModel {
    QString id;
    QString schoolId;
    QString fatherName;
    QString motherName;
    QString guardianName;
    QString phone;
    QString email;
    QString address;
    QString updatedAt;
    bool isSynced = false;
    bool isDeleted = false;
    QString importBatchId;

    // Throws AppError when a text column holds another type.
    static ParentModel fromMap(const QVariantMap &row);
    // The twelve columns, flags as 0/1.
    QVariantMap toMap() const;
};

#pragma once

#include <QString>
#include <QVariantMap>

// One employee, one field per column of `staff`. A null QString is a NULL
// column. Plain value; any thread.
struct StaffModel {
    QString id;
    QString schoolId;
    QString staffNo;
    QString staffType;
    QString firstName;
    QString lastName;
    QString phone;
    QString gender;
    QString address;
    QString email;
    QString caste;
    QString disability;
    QString nationality;
    QString citizenshipNo;
    QString dob;
    QString fatherName;
    QString motherName;
    QString motherTongue;
    QString bloodGroup;
    QString panNumber;
    QString shift;
    QString importBatchId;
    QString photoPath;
    QString docPath;
    QString status = QStringLiteral("active");
    QString remarks;
    QString joinedAt;
    QString resignedAt;
    QString designation;
    QString teachingLevel;
    bool isClassTeacher = false;
    QString rank;
    QString majorSubject;
    QString teachingLanguage;
    bool isAdmin = false;
    bool isAccountant = false;
    bool isManager = false;
    bool isHod = false;
    QString updatedAt;
    bool isSynced = false;
    bool isDeleted = false;
    double basicSalary = 0.0;
    QString assignedGrade;
    QString assignedSection;

    QString fullName() const;

    // Throws AppError when basic_salary holds text that is not a number.
    static StaffModel fromMap(const QVariantMap &row);
    // The 44 columns by their SQL names; flags as 0/1, null texts as NULL.
    QVariantMap toMap() const;
    // Column names in table order.
    static const QStringList &columns();
};

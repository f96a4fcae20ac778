#pragma once

#include <optional>

#include <QString>
#include <QVariantMap>

// One student row, widened by the family fields that the list query joins in.
// A plain value; safe on any thread.
struct StudentModel {
    using Text = std::optional<QString>;

    QString id;
    Text parentId;
    Text schoolId;
    QString firstName = QStringLiteral("Unknown");
    QString lastName;
    QString gender = QStringLiteral("Other");
    QString dobBs;
    QString guardianPhone;
    Text photoPath;
    Text dobDocPath;
    QString updatedAt;
    Text admissionDate;
    QString status = QStringLiteral("active");
    Text remarks;
    Text exitDate;
    Text importBatchId;
    int isSynced = 0;
    int isDeleted = 0;
    Text grade;
    Text section;
    Text rollNo;
    Text regNo;
    Text symbolNo;
    Text batch;
    Text fatherName;
    Text motherName;
    Text guardianName;
    Text busStop;
    Text house;
    Text permanentAddress;
    Text temporaryAddress;
    Text height;
    Text weight;
    Text bloodGroup;
    Text religion;
    Text ethnicity;
    Text nationality;
    Text ecaFee;
    Text parentEmail;

    static StudentModel fromMap(const QVariantMap &map);
    // Writes one non-NULL column value into its field; null for a key that is
    // no field. Lets a query fill records without building a map per row.
    using Setter = void (*)(StudentModel &, const QVariant &);
    static Setter setterFor(const QString &key);
    // The same for a stored text taken as it is; null for a key that is no
    // text field. A full read fills most cells this way, without a QVariant.
    using TextSetter = void (*)(StudentModel &, QString &&);
    static TextSetter textSetterFor(const QString &key);
    // After the setters ran: what fromMap gives a record without updated_at.
    void stampIfUnset(bool updatedAtSeen);
    // The 34 stored columns in table order; a field without a value is NULL.
    // The joined family fields are never part of it.
    QVariantMap toMap() const;
    // The same values as a list in the order of columns().
    QVariantList values() const;
    static const QStringList &columns();
    // A stored value that is not text (a batch kept as 2081), as a field holds it.
    static QString textOf(const QVariant &value);

    QString fullName() const { return firstName + QLatin1Char(' ') + lastName; }
};

// Its members are implicitly shared texts and numbers: the list's storage may
// move records with memcpy when it grows (a full read holds 100,000 of them).
Q_DECLARE_TYPEINFO(StudentModel, Q_RELOCATABLE_TYPE);

// The value of an optional text, or the fallback when it has none.
inline QString orText(const StudentModel::Text &value, const QString &fallback = {})
{
    return value ? *value : fallback;
}

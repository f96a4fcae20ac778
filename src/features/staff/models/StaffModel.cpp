/*
 * Converts a staff member between a database row and a StaffModel. Two tables pair each column
 * name with a pointer to the member that holds it, and fromMap and toMap loop over them, with
 * basic_salary handled separately because it is the one number. columns() lists the same names in
 * the order StaffRepository uses for its SQL. A new column therefore needs an entry in the
 * matching table and one in columns().
 */
#include "features/staff/models/StaffModel.h"

#include "core/utils/AppError.h"

namespace {
// Column name and member for every text column, in table order.
struct TextColumn {
    const char *name;
    // Says which field is meant, not whose; fromMap and toMap join it to an object with ".*" or
    // "->*".
    QString StaffModel::*member;
};

// The names must be spelled as in columns(): StaffRepository looks up the values of toMap by those
// names, and a name missing from the map would bind an empty value without an error.
const TextColumn kTextColumns[] = {
    {"id", &StaffModel::id},
    {"school_id", &StaffModel::schoolId},
    {"staff_no", &StaffModel::staffNo},
    {"staff_type", &StaffModel::staffType},
    {"first_name", &StaffModel::firstName},
    {"last_name", &StaffModel::lastName},
    {"phone", &StaffModel::phone},
    {"gender", &StaffModel::gender},
    {"address", &StaffModel::address},
    {"email", &StaffModel::email},
    {"caste", &StaffModel::caste},
    {"disability", &StaffModel::disability},
    {"nationality", &StaffModel::nationality},
    {"citizenship_no", &StaffModel::citizenshipNo},
    {"dob", &StaffModel::dob},
    {"father_name", &StaffModel::fatherName},
    {"mother_name", &StaffModel::motherName},
    {"mother_tongue", &StaffModel::motherTongue},
    {"blood_group", &StaffModel::bloodGroup},
    {"pan_number", &StaffModel::panNumber},
    {"shift", &StaffModel::shift},
    {"import_batch_id", &StaffModel::importBatchId},
    {"photo_path", &StaffModel::photoPath},
    {"doc_path", &StaffModel::docPath},
    {"status", &StaffModel::status},
    {"remarks", &StaffModel::remarks},
    {"joined_at", &StaffModel::joinedAt},
    {"resigned_at", &StaffModel::resignedAt},
    {"designation", &StaffModel::designation},
    {"teaching_level", &StaffModel::teachingLevel},
    {"rank", &StaffModel::rank},
    {"major_subject", &StaffModel::majorSubject},
    {"teaching_language", &StaffModel::teachingLanguage},
    {"updated_at", &StaffModel::updatedAt},
    {"assigned_grade", &StaffModel::assignedGrade},
    {"assigned_section", &StaffModel::assignedSection},
};

struct FlagColumn {
    const char *name;
    bool StaffModel::*member;
};

const FlagColumn kFlagColumns[] = {
    {"is_class_teacher", &StaffModel::isClassTeacher},
    {"is_admin", &StaffModel::isAdmin},
    {"is_accountant", &StaffModel::isAccountant},
    {"is_manager", &StaffModel::isManager},
    {"is_hod", &StaffModel::isHod},
    {"is_synced", &StaffModel::isSynced},
    {"is_deleted", &StaffModel::isDeleted},
};

// A key missing from the row gives an invalid QVariant and an SQL NULL a null one; both mean that
// there is no value.
bool isNone(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}
}

// Trimming drops the joining space when one part is empty: "Asha" with no last name gives "Asha",
// not "Asha ".
QString StaffModel::fullName() const
{
    return (firstName + QLatin1Char(' ') + lastName).trimmed();
}

const QStringList &StaffModel::columns()
{
    // 44 names: the 36 text columns, the 7 flags and basic_salary. The order may differ from the
    // tables above, because values are matched by name.
    static const QStringList names = {
        QStringLiteral("id"), QStringLiteral("school_id"), QStringLiteral("staff_no"), QStringLiteral("staff_type"),
        QStringLiteral("first_name"), QStringLiteral("last_name"), QStringLiteral("phone"), QStringLiteral("gender"),
        QStringLiteral("address"), QStringLiteral("email"), QStringLiteral("caste"), QStringLiteral("disability"),
        QStringLiteral("nationality"), QStringLiteral("citizenship_no"), QStringLiteral("dob"),
        QStringLiteral("father_name"), QStringLiteral("mother_name"), QStringLiteral("mother_tongue"),
        QStringLiteral("blood_group"), QStringLiteral("pan_number"), QStringLiteral("shift"),
        QStringLiteral("import_batch_id"), QStringLiteral("photo_path"), QStringLiteral("doc_path"),
        QStringLiteral("status"), QStringLiteral("remarks"), QStringLiteral("joined_at"),
        QStringLiteral("resigned_at"), QStringLiteral("designation"), QStringLiteral("teaching_level"),
        QStringLiteral("is_class_teacher"), QStringLiteral("rank"), QStringLiteral("major_subject"),
        QStringLiteral("teaching_language"), QStringLiteral("is_admin"), QStringLiteral("is_accountant"),
        QStringLiteral("is_manager"), QStringLiteral("is_hod"), QStringLiteral("updated_at"),
        QStringLiteral("is_synced"), QStringLiteral("is_deleted"), QStringLiteral("basic_salary"),
        QStringLiteral("assigned_grade"), QStringLiteral("assigned_section")};
    return names;
}

StaffModel StaffModel::fromMap(const QVariantMap &row)
{
    StaffModel s;
    for (const TextColumn &c : kTextColumns) {
        const QVariant v = row.value(QLatin1String(c.name));
        // A null string marks a column without a value, which the isNull tests below rely on; a
        // stored empty text stays empty and is not null.
        s.*c.member = isNone(v) ? QString() : v.toString();
    }
    // The id, school id and first name are never null in a loaded model, only empty.
    if (s.id.isNull())
        s.id = QLatin1String("");
    if (s.schoolId.isNull())
        s.schoolId = QLatin1String("");
    if (s.firstName.isNull())
        s.firstName = QLatin1String("");
    // Only a status without a value becomes "active". A stored empty text is kept, and
    // StaffListController::matches treats that as active as well.
    if (s.status.isNull())
        s.status = QStringLiteral("active");
    for (const FlagColumn &c : kFlagColumns) {
        const QVariant v = row.value(QLatin1String(c.name));
        // Only an integer 1 sets the flag; the integer 2, the text "1" and a boolean true all read
        // as false.
        s.*c.member = !isNone(v) && (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) && v.toLongLong() == 1;
    }
    const QVariant salary = row.value(QStringLiteral("basic_salary"));
    if (isNone(salary)) {
        s.basicSalary = 0.0;
    } else {
        bool ok = false;
        s.basicSalary = salary.toDouble(&ok);
        // Text that reads as a number, such as "12500.50", is accepted; "abc" throws.
        // StaffRepository::getAllStaff does not catch this, so one such row fails the whole list,
        // and the id in the message tells which.
        if (!ok)
            throw AppError(QStringLiteral("Invalid basic salary for staff %1").arg(s.id));
    }
    return s;
}

QVariantMap StaffModel::toMap() const
{
    QVariantMap map;
    for (const TextColumn &c : kTextColumns)
        map.insert(QLatin1String(c.name), this->*c.member);
    // Flags are written as the integers 1 and 0, the form that fromMap accepts when reading them
    // back.
    for (const FlagColumn &c : kFlagColumns)
        map.insert(QLatin1String(c.name), (this->*c.member) ? 1 : 0);
    map.insert(QStringLiteral("basic_salary"), basicSalary);
    return map;
}

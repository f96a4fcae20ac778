#include "features/students/models/StudentModel.h"

#include "core/database/RecordConventions.h"

using namespace Qt::StringLiterals;

namespace {

bool absent(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() || !it->isValid() || it->isNull();
}

QString textOf(const QVariant &value)
{
    // Numbers read from SQLite (a batch stored as 2081) keep their decimal form.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    return value.toString();
}

QString text(const QVariantMap &map, const QString &key, const QString &fallback)
{
    return absent(map, key) ? fallback : textOf(map.value(key));
}

StudentModel::Text optionalText(const QVariantMap &map, const QString &key)
{
    if (absent(map, key))
        return std::nullopt;
    return textOf(map.value(key));
}

QVariant nullable(const StudentModel::Text &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

StudentModel StudentModel::fromMap(const QVariantMap &m)
{
    StudentModel s;
    s.id = text(m, u"id"_s, {});
    s.parentId = optionalText(m, u"parent_id"_s);
    s.schoolId = optionalText(m, u"school_id"_s);
    s.firstName = text(m, u"first_name"_s, u"Unknown"_s);
    s.lastName = text(m, u"last_name"_s, {});
    s.gender = text(m, u"gender"_s, u"Other"_s);
    s.dobBs = text(m, u"dob_bs"_s, {});
    s.guardianPhone = text(m, u"guardian_phone"_s, {});
    s.photoPath = optionalText(m, u"photo_path"_s);
    s.dobDocPath = optionalText(m, u"dob_doc_path"_s);
    s.updatedAt = absent(m, u"updated_at"_s) ? RecordConventions::nowTimestamp() : textOf(m.value(u"updated_at"_s));
    s.admissionDate = optionalText(m, u"admission_date"_s);
    s.status = text(m, u"status"_s, u"active"_s);
    s.remarks = optionalText(m, u"remarks"_s);
    s.exitDate = optionalText(m, u"exit_date"_s);
    s.importBatchId = optionalText(m, u"import_batch_id"_s);
    s.isSynced = absent(m, u"is_synced"_s) ? 0 : m.value(u"is_synced"_s).toInt();
    s.isDeleted = absent(m, u"is_deleted"_s) ? 0 : m.value(u"is_deleted"_s).toInt();
    s.grade = optionalText(m, u"grade"_s);
    s.section = optionalText(m, u"section"_s);
    s.rollNo = optionalText(m, u"roll_no"_s);
    s.regNo = optionalText(m, u"reg_no"_s);
    s.symbolNo = optionalText(m, u"symbol_no"_s);
    s.batch = optionalText(m, u"batch"_s);
    s.fatherName = optionalText(m, u"father_name"_s);
    s.motherName = optionalText(m, u"mother_name"_s);
    s.guardianName = optionalText(m, u"guardian_name"_s);
    s.busStop = optionalText(m, u"bus_stop"_s);
    s.house = optionalText(m, u"house"_s);
    s.permanentAddress = optionalText(m, u"permanent_address"_s);
    s.temporaryAddress = optionalText(m, u"temporary_address"_s);
    s.height = optionalText(m, u"height"_s);
    s.weight = optionalText(m, u"weight"_s);
    s.bloodGroup = optionalText(m, u"blood_group"_s);
    s.religion = optionalText(m, u"religion"_s);
    s.ethnicity = optionalText(m, u"ethnicity"_s);
    s.nationality = optionalText(m, u"nationality"_s);
    s.ecaFee = optionalText(m, u"eca_fee"_s);
    s.parentEmail = optionalText(m, u"parent_email"_s);
    return s;
}

const QStringList &StudentModel::columns()
{
    static const QStringList names = {
        u"id"_s, u"parent_id"_s, u"school_id"_s, u"first_name"_s, u"last_name"_s, u"gender"_s,
        u"dob_bs"_s, u"updated_at"_s, u"is_synced"_s, u"is_deleted"_s, u"photo_path"_s,
        u"dob_doc_path"_s, u"status"_s, u"remarks"_s, u"exit_date"_s, u"import_batch_id"_s,
        u"grade"_s, u"section"_s, u"roll_no"_s, u"bus_stop"_s, u"reg_no"_s, u"symbol_no"_s,
        u"batch"_s, u"house"_s, u"permanent_address"_s, u"temporary_address"_s, u"height"_s,
        u"weight"_s, u"blood_group"_s, u"religion"_s, u"ethnicity"_s, u"nationality"_s,
        u"eca_fee"_s, u"admission_date"_s};
    return names;
}

QVariantMap StudentModel::toMap() const
{
    QVariantMap m;
    m.insert(u"id"_s, id);
    m.insert(u"parent_id"_s, nullable(parentId));
    m.insert(u"school_id"_s, nullable(schoolId));
    m.insert(u"first_name"_s, firstName);
    m.insert(u"last_name"_s, lastName);
    m.insert(u"gender"_s, gender);
    m.insert(u"dob_bs"_s, dobBs);
    m.insert(u"updated_at"_s, updatedAt);
    m.insert(u"is_synced"_s, isSynced);
    m.insert(u"is_deleted"_s, isDeleted);
    m.insert(u"photo_path"_s, nullable(photoPath));
    m.insert(u"dob_doc_path"_s, nullable(dobDocPath));
    m.insert(u"status"_s, status);
    m.insert(u"remarks"_s, nullable(remarks));
    m.insert(u"exit_date"_s, nullable(exitDate));
    m.insert(u"import_batch_id"_s, nullable(importBatchId));
    m.insert(u"grade"_s, nullable(grade));
    m.insert(u"section"_s, nullable(section));
    m.insert(u"roll_no"_s, nullable(rollNo));
    m.insert(u"bus_stop"_s, nullable(busStop));
    m.insert(u"reg_no"_s, nullable(regNo));
    m.insert(u"symbol_no"_s, nullable(symbolNo));
    m.insert(u"batch"_s, nullable(batch));
    m.insert(u"house"_s, nullable(house));
    m.insert(u"permanent_address"_s, nullable(permanentAddress));
    m.insert(u"temporary_address"_s, nullable(temporaryAddress));
    m.insert(u"height"_s, nullable(height));
    m.insert(u"weight"_s, nullable(weight));
    m.insert(u"blood_group"_s, nullable(bloodGroup));
    m.insert(u"religion"_s, nullable(religion));
    m.insert(u"ethnicity"_s, nullable(ethnicity));
    m.insert(u"nationality"_s, nullable(nationality));
    m.insert(u"eca_fee"_s, nullable(ecaFee));
    m.insert(u"admission_date"_s, nullable(admissionDate));
    return m;
}

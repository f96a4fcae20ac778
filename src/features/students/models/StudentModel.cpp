#include "features/students/models/StudentModel.h"

#include <QHash>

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

QVariant nullable(const StudentModel::Text &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

#define KV_TEXT(key, field) {u"" key ""_s, [](StudentModel &s, const QVariant &v) { s.field = textOf(v); }}
#define KV_INT(key, field) {u"" key ""_s, [](StudentModel &s, const QVariant &v) { s.field = v.toInt(); }}

StudentModel::Setter StudentModel::setterFor(const QString &key)
{
    static const QHash<QString, Setter> setters = {
        KV_TEXT("id", id), KV_TEXT("parent_id", parentId), KV_TEXT("school_id", schoolId),
        KV_TEXT("first_name", firstName), KV_TEXT("last_name", lastName), KV_TEXT("gender", gender),
        KV_TEXT("dob_bs", dobBs), KV_TEXT("guardian_phone", guardianPhone), KV_TEXT("photo_path", photoPath),
        KV_TEXT("dob_doc_path", dobDocPath), KV_TEXT("updated_at", updatedAt),
        KV_TEXT("admission_date", admissionDate), KV_TEXT("status", status), KV_TEXT("remarks", remarks),
        KV_TEXT("exit_date", exitDate), KV_TEXT("import_batch_id", importBatchId), KV_INT("is_synced", isSynced),
        KV_INT("is_deleted", isDeleted), KV_TEXT("grade", grade), KV_TEXT("section", section),
        KV_TEXT("roll_no", rollNo), KV_TEXT("reg_no", regNo), KV_TEXT("symbol_no", symbolNo),
        KV_TEXT("batch", batch), KV_TEXT("father_name", fatherName), KV_TEXT("mother_name", motherName),
        KV_TEXT("guardian_name", guardianName), KV_TEXT("bus_stop", busStop), KV_TEXT("house", house),
        KV_TEXT("permanent_address", permanentAddress), KV_TEXT("temporary_address", temporaryAddress),
        KV_TEXT("height", height), KV_TEXT("weight", weight), KV_TEXT("blood_group", bloodGroup),
        KV_TEXT("religion", religion), KV_TEXT("ethnicity", ethnicity), KV_TEXT("nationality", nationality),
        KV_TEXT("eca_fee", ecaFee), KV_TEXT("parent_email", parentEmail)};
    return setters.value(key, nullptr);
}

#undef KV_TEXT
#undef KV_INT

void StudentModel::stampIfUnset(bool updatedAtSeen)
{
    if (!updatedAtSeen)
        updatedAt = RecordConventions::nowTimestamp();
}

StudentModel StudentModel::fromMap(const QVariantMap &m)
{
    StudentModel s;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        if (it->isValid() && !it->isNull()) {
            if (const Setter set = setterFor(it.key()))
                set(s, *it);
        }
    }
    s.stampIfUnset(!absent(m, u"updated_at"_s));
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

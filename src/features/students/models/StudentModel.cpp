/*
 * Moves student records between keyed values and the fields of StudentModel, in both directions.
 * Inward, fromMap looks up a setter by key and lets it fill the field; code that reads rows
 * directly can use setterFor and textSetterFor and then finish with stampIfUnset. Outward,
 * values() lists the stored columns and toMap() pairs that list with columns() by position, so the
 * two orders must stay alike. Family fields such as father_name can be read in but are not written
 * out.
 */
#include "features/students/models/StudentModel.h"

#include <QHash>

#include "core/database/RecordConventions.h"

using namespace Qt::StringLiterals;

namespace {

// A missing key, an invalid value and a null value all count as absent. An empty text does not, so
// a record that carries an empty updated_at is not stamped anew.
bool absent(const QVariantMap &map, const QString &key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() || !it->isValid() || it->isNull();
}


// An empty optional becomes an invalid QVariant, which stands for NULL; a text that is present but
// empty stays a text.
QVariant nullable(const StudentModel::Text &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

QString StudentModel::textOf(const QVariant &value)
{
    // Numbers read from SQLite (a batch stored as 2081) keep their decimal form.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // A double that survives the trip through a 64-bit integer is whole and is written without
        // a fraction: 2081.0 gives "2081".
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        // Seventeen significant digits are enough to read the same double back; 5.5 still comes
        // out as "5.5".
        return QString::number(d, 'g', 17);
    }
    return value.toString();
}

// Each entry is a lambda without captures, so it converts to the plain function pointer that
// Setter is. A new field needs its line here and, if it holds text, in the KT table as well.
#define KV_TEXT(key, field) {u"" key ""_s, [](StudentModel &s, const QVariant &v) { s.field = textOf(v); }}
#define KV_INT(key, field) {u"" key ""_s, [](StudentModel &s, const QVariant &v) { s.field = v.toInt(); }}

StudentModel::Setter StudentModel::setterFor(const QString &key)
{
    // Built at the first call and only read afterwards; the language makes that first build
    // thread-safe.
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
    // An unknown key gives null, so callers must test the pointer before calling it.
    return setters.value(key, nullptr);
}

#undef KV_TEXT
#undef KV_INT

#define KT(key, field) {u"" key ""_s, [](StudentModel &s, QString &&v) { s.field = std::move(v); }}

StudentModel::TextSetter StudentModel::textSetterFor(const QString &key)
{
    // The same keys as in setterFor but for is_synced and is_deleted, which are integers and
    // cannot take over a text. A caller that gets null for those has to go through setterFor.
    static const QHash<QString, TextSetter> setters = {
        KT("id", id), KT("parent_id", parentId), KT("school_id", schoolId), KT("first_name", firstName),
        KT("last_name", lastName), KT("gender", gender), KT("dob_bs", dobBs), KT("guardian_phone", guardianPhone),
        KT("photo_path", photoPath), KT("dob_doc_path", dobDocPath), KT("updated_at", updatedAt),
        KT("admission_date", admissionDate), KT("status", status), KT("remarks", remarks), KT("exit_date", exitDate),
        KT("import_batch_id", importBatchId), KT("grade", grade), KT("section", section), KT("roll_no", rollNo),
        KT("reg_no", regNo), KT("symbol_no", symbolNo), KT("batch", batch), KT("father_name", fatherName),
        KT("mother_name", motherName), KT("guardian_name", guardianName), KT("bus_stop", busStop),
        KT("house", house), KT("permanent_address", permanentAddress), KT("temporary_address", temporaryAddress),
        KT("height", height), KT("weight", weight), KT("blood_group", bloodGroup), KT("religion", religion),
        KT("ethnicity", ethnicity), KT("nationality", nationality), KT("eca_fee", ecaFee),
        KT("parent_email", parentEmail)};
    return setters.value(key, nullptr);
}

#undef KT

void StudentModel::stampIfUnset(bool updatedAtSeen)
{
    // Must follow the setters, since the flag tells whether one of them was given an updated_at
    // value.
    if (!updatedAtSeen)
        updatedAt = RecordConventions::nowTimestamp();
}

StudentModel StudentModel::fromMap(const QVariantMap &m)
{
    StudentModel s;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        // Null values are skipped, so the field keeps its default: a null status stays "active"
        // and a null first_name stays "Unknown".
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
    // Position matters: entry i names entry i of values(). A column added, moved or dropped here
    // needs the same change there, or toMap() files values under the wrong names.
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

QVariantList StudentModel::values() const
{
    // In the order of columns(); a registration stores the list as it is.
    return {id, nullable(parentId), nullable(schoolId), firstName, lastName, gender, dobBs, updatedAt, isSynced,
            isDeleted, nullable(photoPath), nullable(dobDocPath), status, nullable(remarks), nullable(exitDate),
            nullable(importBatchId), nullable(grade), nullable(section), nullable(rollNo), nullable(busStop),
            nullable(regNo), nullable(symbolNo), nullable(batch), nullable(house), nullable(permanentAddress),
            nullable(temporaryAddress), nullable(height), nullable(weight), nullable(bloodGroup), nullable(religion),
            nullable(ethnicity), nullable(nationality), nullable(ecaFee), nullable(admissionDate)};
}

QVariantMap StudentModel::toMap() const
{
    const QStringList &names = columns();
    const QVariantList row = values();
    QVariantMap m;
    // Walks both lists by one index, so values() must be at least as long as columns(). Fields
    // without a value are inserted as invalid entries, which fromMap skips again.
    for (qsizetype i = 0; i < names.size(); ++i)
        m.insert(names.at(i), row.at(i));
    return m;
}

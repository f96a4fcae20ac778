#include "features/students/utils/StudentImportHelper.h"

#include <optional>

#include <QDebug>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/database/SqlPageCache.h"
#include "core/utils/AppError.h"
#include "core/utils/ImportRow.h"
#include "core/utils/NepaliDateTime.h"
#include "features/finance/data/FeeRepository.h"
#include "features/parents/data/ParentRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {

// Template column, student column, value when the row has no such cell.
struct Mapped {
    QString column;
    QString field;
    QString fallback;
    StudentModel::TextSetter set = nullptr;
};

const QList<Mapped> &mappedColumns()
{
    static const QList<Mapped> list = [] {
        QList<Mapped> out = {
        {u"Gender"_s, u"gender"_s, u"Male"_s},
        {u"DOB (YYYY-MM-DD)"_s, u"dob_bs"_s, {}},
        {u"Registration No"_s, u"reg_no"_s, {}},
        {u"Symbol No"_s, u"symbol_no"_s, {}},
        {u"Batch"_s, u"batch"_s, {}},
        {u"House Color"_s, u"house"_s, {}},
        {u"Permanent Address"_s, u"permanent_address"_s, {}},
        {u"Temporary Address"_s, u"temporary_address"_s, {}},
        {u"Height (cm)"_s, u"height"_s, {}},
        {u"Weight (kg)"_s, u"weight"_s, {}},
        {u"Blood Group"_s, u"blood_group"_s, {}},
        {u"Religion"_s, u"religion"_s, {}},
        {u"Ethnicity"_s, u"ethnicity"_s, {}},
        {u"Nationality"_s, u"nationality"_s, u"Nepali"_s},
        {u"ECA Fee"_s, u"eca_fee"_s, {}},
        {u"Bus Stop"_s, u"bus_stop"_s, {}},
        };
        for (Mapped &m : out)
            m.set = StudentModel::textSetterFor(m.field);
        return out;
    }();
    return list;
}

// A row that makes a family and then its student is stored whole or not at
// all, inside the run's one transaction. Every other write of a row is a
// single statement, which SQLite already keeps or drops whole. The family is
// taken back out when the rest of its row fails: a savepoint per row did the
// same, but copied every page the row touched into SQLite's statement journal.
// The family was made by this run's open transaction, so no other office or
// page has seen it. If taking it out fails, the whole import fails and is
// rolled back.
void takeBackFamily(SqlConnection &c, const QString &familyId)
{
    c.exec(u"DELETE FROM parents WHERE id = ?"_s, {familyId});
}

// The family with this exact (trimmed) phone: the first by father's name, as
// the family list orders them. Families made earlier in this run count too.
QString familyByPhone(SqlConnection &c, const QString &schoolId, const QString &phone)
{
    return c.scalar(u"SELECT id FROM parents WHERE trim(phone) = ? AND is_deleted = 0 AND school_id = ? "
                    "ORDER BY father_name, rowid LIMIT 1"_s,
                    {phone, schoolId})
        .toString();
}

// Whether SQLite's lower(), which folds only A to Z, may disagree with Qt's on
// this name: it holds a letter beyond ASCII that has case.
bool hasWideCase(const QString &name)
{
    for (const QChar ch : name) {
        if (ch.unicode() > 0x7F && ch.toLower() != ch.toUpper())
            return true;
    }
    return false;
}

// The stored student this row names: same class, section and roll (a missing
// section or roll reads as empty), same first and last name case aside; the
// first admitted wins. Students added by this same run are not matched, so a
// file's repeated row adds again, as it always has. One lookup on the import
// key index; a name with case beyond ASCII is compared by Qt over the class's
// students instead. A file without a last name or roll column gives no text
// for them (bound as NULL), which reads as empty like a stored NULL.
QString knownStudent(SqlConnection &c, const QString &schoolId, const QString &batchId, const QString &first,
                     const QString &last, const QString &grade, const QString &section, const QString &roll)
{
    if (!hasWideCase(first) && !hasWideCase(last)) {
        return c.scalar(u"SELECT id FROM students WHERE grade = ? AND ifnull(section, '') = ? "
                        "AND ifnull(roll_no, '') = ifnull(?, '') AND lower(first_name) = lower(?) "
                        "AND lower(ifnull(last_name, '')) = lower(ifnull(?, '')) AND is_deleted = 0 AND school_id = ? "
                        "AND (import_batch_id IS NULL OR import_batch_id != ?) ORDER BY rowid LIMIT 1"_s,
                        {grade, section, roll, first, last, schoolId, batchId})
            .toString();
    }
    SqlStatement candidates = c.prepare(
        u"SELECT id, first_name, last_name FROM students WHERE grade = ? AND ifnull(section, '') = ? "
        "AND ifnull(roll_no, '') = ifnull(?, '') AND is_deleted = 0 AND school_id = ? "
        "AND (import_batch_id IS NULL OR import_batch_id != ?) ORDER BY rowid"_s);
    candidates.bindAll({grade, section, roll, schoolId, batchId});
    const QString firstKey = first.toLower();
    const QString lastKey = last.toLower();
    while (candidates.step()) {
        if (candidates.text(1).toLower() == firstKey && candidates.text(2).toLower() == lastKey)
            return candidates.text(0);
    }
    return {};
}

// Every column the import stores, with the rule its cells follow.
const QList<ImportRow::Column> &checkedColumns()
{
    static const QList<ImportRow::Column> list = [] {
        QList<ImportRow::Column> out;
        for (const QString &header : StudentImportHelper::templateHeaders()) {
            ImportRow::Rule rule = ImportRow::Rule::Text;
            if (header == u"Height (cm)"_s || header == u"Weight (kg)"_s)
                rule = ImportRow::Rule::Number;
            else if (header == u"ECA Fee"_s)
                rule = ImportRow::Rule::Money;
            else if (header == u"DOB (YYYY-MM-DD)"_s)
                rule = ImportRow::Rule::BirthDate;
            else if (header == u"Guardian Address"_s)
                rule = ImportRow::Rule::MultiLineText; // the family's address, several lines on its form
            out.append({header, rule});
        }
        return out;
    }();
    return list;
}

} // namespace

const QStringList &StudentImportHelper::templateHeaders()
{
    static const QStringList headers = {
        u"First Name*"_s, u"Last Name"_s, u"Grade*"_s, u"Section"_s, u"Roll No"_s, u"Gender"_s,
        u"DOB (YYYY-MM-DD)"_s, u"Registration No"_s, u"Symbol No"_s, u"Batch"_s, u"House Color"_s,
        u"Permanent Address"_s, u"Temporary Address"_s, u"Height (cm)"_s, u"Weight (kg)"_s,
        u"Blood Group"_s, u"Religion"_s, u"Ethnicity"_s, u"Nationality"_s, u"ECA Fee"_s, u"Bus Stop"_s,
        u"Father Name*"_s, u"Mother Name"_s, u"Parent Phone*"_s, u"Guardian Address"_s};
    return headers;
}

QString StudentImportHelper::generateTemplate()
{
    return CsvCodec::registryText({templateHeaders()});
}

QList<CsvRecord> StudentImportHelper::parseUnifiedCsv(const QString &path)
{
    return CsvCodec::readRecordsFile(path);
}

std::optional<QString> StudentImportHelper::cell(const CsvRecord &row, const QString &column)
{
    const auto it = row.constFind(column);
    if (it == row.constEnd())
        return std::nullopt;
    // An empty cell is empty text, never NULL.
    return it->isNull() ? QStringLiteral("") : *it;
}

QString StudentImportHelper::cellOr(const CsvRecord &row, const QString &column, const QString &fallback)
{
    return cell(row, column).value_or(fallback);
}

StudentImportHelper::Result StudentImportHelper::processImport(SqlConnection &c, const QList<CsvRecord> &rows,
                                                               Changed *changed)
{
    Changed stored;
    ImportResult::requireColumns(rows, {u"First Name*"_s, u"Grade*"_s, u"Parent Phone*"_s}, u"student import"_s);
    const QString schoolId = RecordConventions::kSchoolKey;
    const QString batchId =
        u"IMP_"_s + QString::number(Clock::nowDateTime().toMSecsSinceEpoch());
    StudentRepository students(c, schoolId);
    ParentRepository families(c);
    FeeRepository fees(c, schoolId);

    Result result;
    const QDate today = NepaliDateTime::now().toGregorianDate();

    const SqlPageCache::Bulk cache(c);
    SqlTransaction tx(c);
    // Read once for every student of the file: nothing else writes while the
    // run's transaction is open. A failed read leaves the students unbilled,
    // as a failed bill always has.
    std::optional<FeeRepository::AdmissionFee> admission;
    try {
        admission = fees.admissionFee();
    } catch (const std::exception &e) {
        qWarning().noquote() << u"Admission fee not read: "_s + QString::fromUtf8(e.what());
    }
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (ImportResult::isBlank(rows.at(index)))
            continue;
        const QString phone = cellOr(rows.at(index), u"Parent Phone*"_s).trimmed();
        const QString first = cellOr(rows.at(index), u"First Name*"_s).trimmed();
        const QString grade = cellOr(rows.at(index), u"Grade*"_s).trimmed();
        QStringList empty;
        if (first.isEmpty())
            empty << u"First Name*"_s;
        if (grade.isEmpty())
            empty << u"Grade*"_s;
        if (phone.isEmpty())
            empty << u"Parent Phone*"_s;
        if (!empty.isEmpty()) {
            result.skip(index, empty.join(u", "_s) + u" empty"_s);
            continue;
        }
        // Checked whole before any write, so a refused row leaves nothing behind.
        CsvRecord row;
        try {
            row = ImportRow::checked(rows.at(index), checkedColumns(), today);
        } catch (const AppError &e) {
            result.skip(index, e.message());
            continue;
        }
        QString madeFamily;
        try {
            QString familyId = familyByPhone(c, schoolId, phone);
            if (familyId.isEmpty()) {
                // Not among the exact phones: a phone that merely contains the
                // typed digits belongs to another family, so a new one is made.
                ParentModel family;
                family.id = RecordConventions::newUuid();
                family.schoolId = schoolId;
                family.fatherName = cellOr(row, u"Father Name*"_s, u"Unknown"_s);
                family.motherName = cellOr(row, u"Mother Name"_s);
                family.phone = phone;
                family.address = cell(row, u"Guardian Address"_s).value_or(cellOr(row, u"Permanent Address"_s));
                family.updatedAt = RecordConventions::nowTimestamp();
                family.importBatchId = batchId;
                madeFamily = family.id;
                families.registerParent(family);
                familyId = family.id;
            }

            const QString last = cellOr(row, u"Last Name"_s).trimmed();
            const QString section = cellOr(row, u"Section"_s, u"A"_s).trimmed();
            const QString roll = cellOr(row, u"Roll No"_s).trimmed();
            const QString knownId = knownStudent(c, schoolId, batchId, first, last, grade, section, roll);
            if (!knownId.isEmpty()) {
                QVariantMap values{{u"parent_id"_s, familyId}, {u"first_name"_s, first}, {u"last_name"_s, last}};
                for (const Mapped &m : mappedColumns()) {
                    if (const auto value = cell(row, m.column))
                        values.insert(m.field, *value);
                }
                students.updateImportedStudent(knownId, values);
                stored.updated << knownId;
                ++result.updated;
                continue;
            }

            // Field by field, not through a map: an import stores thousands.
            StudentModel student;
            student.id = RecordConventions::newUuid();
            student.parentId = familyId;
            student.schoolId = schoolId;
            student.firstName = first;
            student.lastName = last;
            student.grade = grade;
            student.section = section;
            student.rollNo = roll;
            student.updatedAt = RecordConventions::nowTimestamp();
            student.importBatchId = batchId;
            for (const Mapped &m : mappedColumns())
                m.set(student, cellOr(row, m.column, m.fallback));
            students.registerStudent(student);
            // The bill is one write: when it fails, the student stays stored without it.
            try {
                if (admission)
                    fees.createInitialAdmissionInvoice(student, *admission);
            } catch (const std::exception &e) {
                qWarning().noquote() << u"Row failure: "_s + QString::fromUtf8(e.what());
            }
            stored.added << student.id;
            ++result.added;
        } catch (const std::exception &e) {
            if (!madeFamily.isEmpty())
                takeBackFamily(c, madeFamily);
            qWarning().noquote() << u"Row failure: "_s + QString::fromUtf8(e.what());
            result.skip(index, QString::fromUtf8(e.what()));
        }
    }
    tx.commit();
    if (changed)
        *changed = std::move(stored);
    return result;
}

QFuture<StudentImportHelper::Result> StudentImportHelper::processImport(DatabaseHelper &db,
                                                                        const QList<CsvRecord> &rows)
{
    return db.run([rows](SqlConnection &c) { return processImport(c, rows); });
}

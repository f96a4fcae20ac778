/*
 * Converts staff to and from spreadsheet rows and imports parsed rows into the database.
 * fullHeaders() is the shared contract: the template, the exported rows and the import checks all
 * follow its column names. On import, each row is checked as a whole, then matched by phone
 * against the staff loaded at the start, and either updates the match or registers a new employee.
 * Refused rows are recorded in the ImportResult with a reason, and the loop goes on. The rows
 * stored by one run share a batch id.
 */
#include "features/staff/utils/StaffImportHelper.h"

#include <QDebug>
#include <QHash>

#include "core/database/RecordConventions.h"
#include "core/utils/AppError.h"
#include "core/utils/ImportRow.h"
#include "core/utils/NepaliDateTime.h"
#include "features/staff/data/StaffRepository.h"

namespace {
QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Turns a null string into an empty, non-null one; other values pass through unchanged.
QString orEmpty(const QString &value)
{
    return value.isNull() ? QString(QLatin1String("")) : value;
}

// Cell text columns of the file and the member each one fills.
struct TextCell {
    const char *header;
    QString StaffModel::*member;
};

// The headers are the lookup keys and repeat the spelling in fullHeaders(), so a renamed column
// must change in both. Staff Type, First Name and Phone are absent because they need a default or
// trimming and are set elsewhere.
const TextCell kTextCells[] = {
    {"Last Name", &StaffModel::lastName},
    {"Gender", &StaffModel::gender},
    {"Address", &StaffModel::address},
    {"Email", &StaffModel::email},
    {"Caste", &StaffModel::caste},
    {"Nationality", &StaffModel::nationality},
    {"Citizenship No", &StaffModel::citizenshipNo},
    {"DOB", &StaffModel::dob},
    {"Designation", &StaffModel::designation},
    {"Teaching Level", &StaffModel::teachingLevel},
    {"Major Subject", &StaffModel::majorSubject},
};

// Like TextCell, but the cell goes through parseFlag() before it is stored in the bool member.
struct FlagCell {
    const char *header;
    bool StaffModel::*member;
};

const FlagCell kFlagCells[] = {
    {"Is Admin", &StaffModel::isAdmin},
    {"Is Accountant", &StaffModel::isAccountant},
    {"Is Manager", &StaffModel::isManager},
    {"Is HOD", &StaffModel::isHod},
};

// Every column the import stores, with the rule its cells follow.
QList<ImportRow::Column> checkedColumns()
{
    QList<ImportRow::Column> out;
    for (const QString &header : StaffExportHelper::fullHeaders())
        out.append({header, header == QLatin1String("DOB") ? ImportRow::Rule::BirthDate : ImportRow::Rule::Text});
    out.append({QStringLiteral("Basic Salary"), ImportRow::Rule::Money});
    return out;
}

// Copies every column the row carries; with `fresh`, a missing cell takes the new-record default.
void applyRow(StaffModel &staff, const CsvRecord &row, bool fresh)
{
    const QString typeKey = QStringLiteral("Staff Type");
    if (row.contains(typeKey))
        staff.staffType = row.value(typeKey);
    else if (fresh)
        staff.staffType = QStringLiteral("Teaching");
    for (const TextCell &c : kTextCells) {
        const QString key = QLatin1String(c.header);
        if (row.contains(key))
            staff.*c.member = row.value(key);
    }
    for (const FlagCell &c : kFlagCells) {
        const QString key = QLatin1String(c.header);
        // With `fresh` set, a missing flag column is still run through parseFlag(), where an empty
        // cell means false.
        if (row.contains(key) || fresh)
            staff.*c.member = StaffImportHelper::parseFlag(row.value(key));
    }
    const QString salaryKey = QStringLiteral("Basic Salary");
    // Checked and written plainly before: an empty cell is no salary.
    if (row.contains(salaryKey))
        staff.basicSalary = row.value(salaryKey).toDouble();
    else if (fresh)
        staff.basicSalary = 0.0;
}
}

// The order is part of the contract: mapStaffToData() fills its cells by position, so a column
// added or moved here must be added or moved there too.
QStringList StaffExportHelper::fullHeaders()
{
    return {QStringLiteral("Staff Type"), QStringLiteral("First Name"), QStringLiteral("Last Name"),
            QStringLiteral("Phone"), QStringLiteral("Gender"), QStringLiteral("Address"), QStringLiteral("Email"),
            QStringLiteral("Caste"), QStringLiteral("Nationality"), QStringLiteral("Citizenship No"),
            QStringLiteral("DOB"), QStringLiteral("Designation"), QStringLiteral("Teaching Level"),
            QStringLiteral("Major Subject"), QStringLiteral("Is Admin"), QStringLiteral("Is Accountant"),
            QStringLiteral("Is Manager"), QStringLiteral("Is HOD")};
}

// Produces one row of 18 cells per employee, without a header row. A null staff type is written as
// "Teaching", the same default a new import row gets.
QList<QStringList> StaffExportHelper::mapStaffToData(const QList<StaffModel> &staff)
{
    QList<QStringList> rows;
    rows.reserve(staff.size());
    for (const StaffModel &s : staff) {
        rows.append({s.staffType.isNull() ? QStringLiteral("Teaching") : s.staffType, s.firstName, orEmpty(s.lastName),
                     orEmpty(s.phone), orEmpty(s.gender), orEmpty(s.address), orEmpty(s.email), orEmpty(s.caste),
                     orEmpty(s.nationality), orEmpty(s.citizenshipNo), orEmpty(s.dob), orEmpty(s.designation),
                     orEmpty(s.teachingLevel), orEmpty(s.majorSubject), yesNo(s.isAdmin), yesNo(s.isAccountant),
                     yesNo(s.isManager), yesNo(s.isHod)});
    }
    return rows;
}

// Accepts yes, true and 1 in any case and with surrounding spaces, so " TRUE " is true. Everything
// else, including "Y" and an empty cell, is false. The "Yes" and "No" that yesNo() writes read
// back correctly.
bool StaffImportHelper::parseFlag(const QString &cell)
{
    const QString v = cell.trimmed().toLower();
    return v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1");
}

// The template is the header row alone, with no sample data.
QString StaffImportHelper::generateTemplate()
{
    return CsvCodec::registryText({StaffExportHelper::fullHeaders()});
}

QList<CsvRecord> StaffImportHelper::parseStaffCsv(const QString &path)
{
    try {
        return CsvCodec::readRecordsFile(path);
    } catch (const std::exception &e) {
        // Rethrows any standard exception as an AppError, so callers have one error type to
        // handle, and keeps the original text after the prefix.
        throw AppError(QStringLiteral("Failed to parse CSV: ") + QString::fromUtf8(e.what()));
    }
}

ImportResult StaffImportHelper::processImport(SqlConnection &db, const QList<CsvRecord> &rows)
{
    // Made once per call from the clock's millisecond count, so every employee this run stores
    // carries the same id.
    const QString batchId = QStringLiteral("IMP_STF_")
        + QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    // First Name is the only column the file must have; the other columns are optional.
    ImportResult::requireColumns(rows, {QStringLiteral("First Name")}, QStringLiteral("staff import"));
    StaffRepository repo(db);
    const QList<StaffModel> existing = repo.getAllStaff();
    // The first listed employee of each exact, non-empty phone.
    QHash<QString, const StaffModel *> byPhone;
    for (const StaffModel &s : existing) {
        if (!s.phone.isEmpty() && !byPhone.contains(s.phone))
            byPhone.insert(s.phone, &s);
    }

    const QList<ImportRow::Column> columns = checkedColumns();
    const QDate today = NepaliDateTime::now().toGregorianDate();
    ImportResult result;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // Blank rows are passed over without being recorded as skipped. `index` still counts them,
        // so reported positions match the input list.
        if (ImportResult::isBlank(rows.at(index)))
            continue;
        // Checked whole before any write, so a refused row leaves nothing behind.
        CsvRecord row;
        try {
            row = ImportRow::checked(rows.at(index), columns, today);
        } catch (const AppError &e) {
            result.skip(index, e.message());
            continue;
        }
        // An error while storing one row is logged and recorded, then the loop continues. The
        // counters rise only after the repository call returns, so a failed row is not also
        // counted as added or updated.
        try {
            const QString first = row.value(QStringLiteral("First Name")).trimmed();
            const QString phone = row.value(QStringLiteral("Phone")).trimmed();
            if (first.isEmpty()) {
                result.skip(index, QStringLiteral("First Name empty"));
                continue;
            }
            // Empty phones were never put in the map, so a row without a phone finds no match and
            // becomes a new employee.
            if (const StaffModel *match = byPhone.value(phone)) {
                // Starting from a copy of the stored employee keeps whatever the row does not
                // carry, such as the id and the status: someone who has resigned stays resigned
                // after an import.
                StaffModel updated = *match;
                updated.firstName = first;
                updated.phone = phone;
                applyRow(updated, row, /*fresh=*/false);
                updated.importBatchId = batchId;
                repo.updateStaff(updated);
                ++result.updated;
                continue;
            }
            StaffModel fresh;
            fresh.id = RecordConventions::newUuid();
            fresh.schoolId = RecordConventions::kSchoolKey;
            fresh.firstName = first;
            fresh.phone = phone;
            applyRow(fresh, row, /*fresh=*/true);
            // The status is not an import column, so each new employee starts as active.
            fresh.status = QStringLiteral("active");
            fresh.importBatchId = batchId;
            repo.registerStaff(fresh);
            ++result.added;
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("Error processing staff row: ") + QString::fromUtf8(e.what());
            result.skip(index, QString::fromUtf8(e.what()));
        }
    }
    return result;
}

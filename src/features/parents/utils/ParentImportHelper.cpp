/*
 * Turns families into export rows or a CSV snapshot, and writes imported CSV rows back as
 * families. An import matches rows to stored families by exact phone, overlays the columns the
 * file carries, and saves each row separately. Rows that fail are recorded in the result with
 * their index while the loop goes on. Export and import use different header sets, so an exported
 * table does not have the column names the import looks for.
 */
#include "features/parents/utils/ParentImportHelper.h"

#include <QHash>

#include "core/database/RecordConventions.h"
#include "core/database/RegistrySnapshot.h"
#include "core/database/SqlConnection.h"
#include "core/utils/AppError.h"
#include "core/utils/ImportRow.h"
#include "features/parents/data/ParentRepository.h"

namespace {
// Only null becomes a dash; an empty string that is not null passes through unchanged.
QString orDash(const QString &value)
{
    return value.isNull() ? QStringLiteral("-") : value;
}
}

QStringList ParentExportHelper::fullHeaders()
{
    return {QStringLiteral("ID"), QStringLiteral("Father's Name"), QStringLiteral("Mother's Name"),
            QStringLiteral("Guardian Name"), QStringLiteral("Phone Number"), QStringLiteral("Email"),
            QStringLiteral("Address"), QStringLiteral("Updated At")};
}

// The cells must stay in the order of fullHeaders(), as nothing but position ties them together.
// Id and phone are written as they are, without the dash.
QList<QStringList> ParentExportHelper::mapParentData(const QList<ParentModel> &parents)
{
    QList<QStringList> rows;
    rows.reserve(parents.size());
    for (const ParentModel &p : parents) {
        rows.append({p.id, orDash(p.fatherName), orDash(p.motherName), orDash(p.guardianName), p.phone,
                     orDash(p.email), orDash(p.address), orDash(p.updatedAt)});
    }
    return rows;
}

QByteArray ParentExportHelper::snapshotCsv(SqlConnection &connection)
{
    // mapParentData's cells by stored column, each with what a missing value shows.
    RegistrySnapshot snapshot(fullHeaders(),
                              {{QStringLiteral("id"), ""},
                               {QStringLiteral("father_name"), "-"},
                               {QStringLiteral("mother_name"), "-"},
                               {QStringLiteral("guardian_name"), "-"},
                               {QStringLiteral("phone"), ""},
                               {QStringLiteral("email"), "-"},
                               {QStringLiteral("address"), "-"},
                               {QStringLiteral("updated_at"), "-"}},
                              [](const QVariant &value) { return value.toString(); });
    // Rows go straight from the statement into the snapshot, so no list of models is built for
    // this export.
    ParentRepository(connection).visitAllParents([&snapshot](const SqlStatement &row) { snapshot.addRow(row); });
    return snapshot.take();
}

QStringList ParentImportHelper::templateHeaders()
{
    return {QStringLiteral("Father Name*"), QStringLiteral("Mother Name"), QStringLiteral("Guardian Name"),
            QStringLiteral("Parent Phone*"), QStringLiteral("Email"), QStringLiteral("Address")};
}

QString ParentImportHelper::generateTemplate()
{
    return CsvCodec::registryText({templateHeaders()});
}

QList<CsvRecord> ParentImportHelper::parseParentCsv(const QString &path)
{
    return CsvCodec::readRecordsFile(path);
}

// Adds or updates one family per usable row and returns the counts with the skipped rows. A
// missing phone column is rejected up front by requireColumns(), before the repository is used.
ImportResult ParentImportHelper::processImport(SqlConnection &db, const QList<CsvRecord> &rows)
{
    // Computed once, so every family saved by this run carries the same batch id.
    const QString batchId = QStringLiteral("IMP_PAR_")
        + QString::number(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
    ImportResult::requireColumns(rows, {QStringLiteral("Parent Phone*")}, QStringLiteral("family import"));
    ParentRepository repo(db);
    // Must outlive byPhone and stay unmodified, because the map stores pointers into this list.
    const QList<ParentModel> existing = repo.getAllParents();
    // The first listed family of each exact phone.
    QHash<QString, const ParentModel *> byPhone;
    for (const ParentModel &p : existing) {
        // The first family wins: if two stored families share a phone, a row with that phone
        // updates the one listed earlier.
        if (!byPhone.contains(p.phone))
            byPhone.insert(p.phone, &p);
    }

    QList<ImportRow::Column> columns;
    for (const QString &header : templateHeaders()) {
        columns.append({header, header == QLatin1String("Address") ? ImportRow::Rule::MultiLineText
                                                                    : ImportRow::Rule::Text});
    }

    ImportResult result;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        // Blank rows are passed over without being counted as skipped.
        if (ImportResult::isBlank(rows.at(index)))
            continue;
        const QString phone = rows.at(index).value(QStringLiteral("Parent Phone*")).trimmed();
        if (phone.isEmpty()) {
            result.skip(index, QStringLiteral("Parent Phone* empty"));
            continue;
        }
        CsvRecord row;
        try {
            // A row that breaks a column rule throws here and is recorded with the message, so one
            // bad row does not end the import.
            row = ImportRow::checked(rows.at(index), columns);
        } catch (const AppError &e) {
            result.skip(index, e.message());
            continue;
        }
        const ParentModel *match = byPhone.value(phone);
        // Works on a copy, so a matched family keeps its id and other stored values while the
        // entry in existing stays untouched.
        ParentModel family = match ? *match : ParentModel{};
        if (!match) {
            family.id = RecordConventions::newUuid();
            family.fatherName = QStringLiteral("Unknown");
            family.motherName = QLatin1String("");
            family.guardianName = QLatin1String("");
        }
        // A column the file does not carry keeps what is stored (or the new family's default).
        auto take = [&row](const char *column, QString &field) {
            const QString key = QLatin1String(column);
            if (row.contains(key))
                field = row.value(key);
        };
        // If the file has no Email column, a matched family keeps its stored address, while a
        // Father Name* cell in the row replaces the stored name.
        take("Father Name*", family.fatherName);
        take("Mother Name", family.motherName);
        take("Guardian Name", family.guardianName);
        take("Email", family.email);
        take("Address", family.address);
        family.schoolId = RecordConventions::kSchoolKey;
        // Stores the same trimmed text that was used for the lookup, so a later import of this
        // phone finds the family.
        family.phone = phone;
        family.isSynced = false;
        family.isDeleted = false;
        family.importBatchId = batchId;
        try {
            // Serves new and matched families alike; a matched one is passed with its existing id.
            repo.registerParent(family);
        } catch (const std::exception &e) {
            result.skip(index, QString::fromUtf8(e.what()));
            continue;
        }
        // Reached only when the save did not throw, so a failed row counts as skipped and not as
        // added or updated.
        if (match)
            ++result.updated;
        else
            ++result.added;
    }
    return result;
}

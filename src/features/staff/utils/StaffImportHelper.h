#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/utils/CsvCodec.h"
#include "features/staff/models/StaffModel.h"
#include "core/utils/ImportResult.h"

class SqlConnection;

// Export rows and the staff CSV exchange. Safe on any thread, except
// processImport, which runs on the database worker.
namespace StaffExportHelper {
QStringList fullHeaders();
QList<QStringList> mapStaffToData(const QList<StaffModel> &staff);
} // namespace StaffExportHelper

namespace StaffImportHelper {
inline const QString kTemplateFileName = QStringLiteral("Staff_Import_Template.csv");

// The template as registry CSV text: the export header itself.
QString generateTemplate();
// "yes", "true" or "1", trimmed and in any case.
bool parseFlag(const QString &cell);
// The staff rows of a CSV file; any failure is raised as "Failed to parse CSV: " + cause.
QList<CsvRecord> parseStaffCsv(const QString &path);
// Staff are matched by exact, non-empty phone; a failing row is logged and
// skipped, and a row with a cell the staff form would refuse (a salary out of
// the money bounds among them) is skipped whole; both are reported with their line.
ImportResult processImport(SqlConnection &db, const QList<CsvRecord> &rows);
} // namespace StaffImportHelper

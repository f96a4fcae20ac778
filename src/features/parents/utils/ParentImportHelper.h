#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "core/utils/CsvCodec.h"
#include "features/parents/models/ParentModel.h"
#include "core/utils/ImportResult.h"

class SqlConnection;

// Export rows and the family CSV exchange. Safe on any thread, except
// processImport, which runs on the database worker.
namespace ParentExportHelper {
QStringList fullHeaders();
QList<QStringList> mapParentData(const QList<ParentModel> &parents);
// The registry CSV text of the header row and mapParentData over the families
// getAllParents reads, made straight from the query's cells as UTF-8 bytes.
// Database worker.
QByteArray snapshotCsv(SqlConnection &connection);
} // namespace ParentExportHelper

namespace ParentImportHelper {
inline const QString kTemplateFileName = QStringLiteral("Parent_Import_Template.csv");

QStringList templateHeaders();
// The template as registry CSV text (one row).
QString generateTemplate();
// The family rows of a CSV file; errors are raised unchanged.
QList<CsvRecord> parseParentCsv(const QString &path);
// A missing key in a row is "no cell".
// Families are matched by their exact phone; a matched family keeps the
// stored value of every column the file does not carry. A row with a cell the
// family form would refuse is skipped whole and reported with its line.
ImportResult processImport(SqlConnection &db, const QList<CsvRecord> &rows);
} // namespace ParentImportHelper

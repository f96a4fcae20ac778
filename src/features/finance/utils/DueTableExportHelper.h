#pragma once

#include <QList>
#include <QStringList>
#include <QVariantMap>

// The due table's rows as the export bar writes them. Any thread.
namespace DueTableExportHelper {

QStringList adminHeaders();
QStringList mapStudentToRow(const QVariantMap &row);
QList<QStringList> mapAllToRows(const QList<QVariantMap> &rows);

} // namespace DueTableExportHelper

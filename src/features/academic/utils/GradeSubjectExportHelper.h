#pragma once

#include <QList>
#include <QStringList>
#include <QVariantMap>

// Rows of the "GRADES" tab's export bar, as held in memory (unsaved changes
// included). Safe on any thread.
namespace GradeSubjectExportHelper {

QStringList headers();
QList<QStringList> mapData(const QList<QVariantMap> &links);

} // namespace GradeSubjectExportHelper

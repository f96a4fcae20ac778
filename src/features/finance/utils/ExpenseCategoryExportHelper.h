#pragma once

#include <QList>
#include <QStringList>
#include <QVariantMap>

// Export rows of the category list. Safe on any thread.
namespace ExpenseCategoryExportHelper {
QStringList headers();
QList<QStringList> mapDataToRows(const QList<QVariantMap> &rows);
} // namespace ExpenseCategoryExportHelper

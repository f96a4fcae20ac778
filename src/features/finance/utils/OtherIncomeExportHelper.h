#pragma once

#include <QList>
#include <QStringList>
#include <QVariantMap>

class NepaliDateTime;

// Export rows of the other-revenue ledger. Safe on any thread.
namespace OtherIncomeExportHelper {
QStringList getOtherIncomeHeaders();
// Seven cells per income: the Gregorian day, the stored amount as a plain
// number (0.0 when missing) and "-" for any other missing value.
QList<QStringList> flattenOtherIncomeData(const QList<QVariantMap> &rows);
// "Income_Report_" and the BS from-day as yyyyMMdd.
QString titleStem(const NepaliDateTime &from);
} // namespace OtherIncomeExportHelper

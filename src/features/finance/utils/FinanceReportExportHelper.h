#pragma once

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The statement as the rows of its export: section, line, figure. Any thread.
namespace FinanceReportExportHelper {

QStringList getHeaders();
// The 24 rows; a figure is a double, a blank cell an empty text. A key the
// summary lacks counts as 0.0.
QList<QVariantList> flattenReportData(const QVariantMap &summary);
// The same rows as the texts the export bar writes: every figure as money
// with two decimals ("-98735.42"), never the raw binary value.
QList<QStringList> toTextRows(const QList<QVariantList> &rows);

} // namespace FinanceReportExportHelper

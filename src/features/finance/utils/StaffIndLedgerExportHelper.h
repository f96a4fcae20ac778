#pragma once

#include <QList>
#include <QStringList>

struct StaffStatementRow;

// The staff statement as the tab shows it: BS dates, "-" for an empty side
// and the running balance with Cr or Dr. Any thread.
namespace StaffIndLedgerExportHelper {

QStringList headers();
// Thousands grouped, two decimals, a digit before the point ("0.50").
QString amount(double value);
// The absolute balance, a blank and "Cr" (0 or more) or "Dr".
QString balance(double value);
// A Gregorian "yyyy-MM-dd" as BS "y-MM-dd"; empty stays empty and text that
// is no date comes back unchanged.
QString displayDate(const QString &gregorian);
// The five cells of each row, the balance running from 0.
QList<QStringList> mapLedgerData(const QList<StaffStatementRow> &rows);

} // namespace StaffIndLedgerExportHelper

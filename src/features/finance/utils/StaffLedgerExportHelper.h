#pragma once

#include <QList>
#include <QStringList>

#include "core/utils/NepaliDateTime.h"

class StaffLedgerController;

// The payroll table as text rows: the figures the page shows (net due, not
// the typed amounts). UI thread only, like the controller it reads.
namespace StaffLedgerExportHelper {

QStringList headers();
// One row per member of filteredStaff, in its order.
QList<QStringList> prepareExportData(const StaffLedgerController &controller, const NepaliDateTime &fromDate,
                                     const NepaliDateTime &toDate);

} // namespace StaffLedgerExportHelper

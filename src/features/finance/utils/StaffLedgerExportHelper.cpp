/*
 * Flattens the payroll table into text cells, taking both the members and their figures from the
 * controller, so no pay is worked out here and the cells only have to follow the order of the
 * titles.
 */
#include "features/finance/utils/StaffLedgerExportHelper.h"

#include "core/utils/MoneyText.h"
#include "features/finance/controllers/StaffLedgerController.h"
#include "features/finance/utils/PayrollMath.h"

using namespace Qt::StringLiterals;

namespace StaffLedgerExportHelper {

QStringList headers()
{
    return {u"SN"_s,    u"Staff Name"_s, u"Type"_s,      u"From Month"_s, u"To Month"_s,
            u"Basic"_s, u"Abs Cut"_s,    u"Prev Paid"_s, u"Net Due"_s,    u"Status"_s};
}

QList<QStringList> prepareExportData(const StaffLedgerController &controller, const NepaliDateTime &fromDate,
                                     const NepaliDateTime &toDate)
{
    // The range is the same for the whole table, so its month names are made once and repeated in
    // each row.
    const QString fromMonth = fromDate.format(u"MMMM yyyy"_s);
    const QString toMonth = toDate.format(u"MMMM yyyy"_s);
    QList<QStringList> rows;
    int position = 0;
    for (const StaffModel &staff : controller.filteredStaff()) {
        const PayrollFigures figures = controller.figures(staff, fromDate, toDate);
        // Basic, cut and paid amount have no decimals, while net due keeps its paisa: 96551.72
        // reads "96,551.72". Paid wins over a reason, and "Pending" appears only when there is
        // neither.
        rows.append({QString::number(++position), staff.firstName + u' ' + staff.lastName,
                     staff.staffType.isEmpty() ? u"N/A"_s : staff.staffType, fromMonth, toMonth,
                     MoneyText::thousands(staff.basicSalary, 0), MoneyText::thousands(figures.absenceCut, 0),
                     MoneyText::thousands(figures.paidAmount, 0),
                     PayrollMath::groupedText(figures.payable),
                     figures.paid ? u"Paid"_s : figures.reason.isEmpty() ? u"Pending"_s : figures.reason});
    }
    return rows;
}

} // namespace StaffLedgerExportHelper

#pragma once

#include "core/database/SqlConnection.h"

// The staff pay periods whose salary earned is not what was withheld and
// handed over, to the paisa: each is a payment shown in part.
inline int salaryPeriodsOutOfBalance(SqlConnection &c)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT SUM(CASE payment_method WHEN 'Accrual' THEN round(amount * 100) "
                                   "ELSE -round(amount * 100) END) AS d FROM expenses WHERE period_from IS NOT NULL "
                                   "GROUP BY paid_to, period_from, period_to HAVING d <> 0)"))
        .toInt();
}

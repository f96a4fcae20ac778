#pragma once

// Whether the office's running figures are what the rows give now:
// the figures as the triggers left them beside the same figures made afresh
// (rows whose sums are all 0 are no figure). Header-only; runs where the
// connection is used.

#include <QStringList>

#include "core/database/AccountFigures.h"
#include "core/database/PaymentFigures.h"
#include "core/database/SqlConnection.h"

inline QStringList paymentFigureRows(SqlConnection &c)
{
    QStringList rows;
    for (const QVariantMap &row : c.query(QStringLiteral(
             "SELECT 'day|' || quote(school_id) || '|' || quote(day) || '|' || cash || '|' || bank || '|' || wallet || '|' "
             "|| applied || '|' || paid || '|' || odd AS r FROM office_payment_days "
             "WHERE cash <> 0 OR bank <> 0 OR wallet <> 0 OR applied <> 0 OR paid <> 0 OR odd <> 0 "
             "UNION ALL SELECT 'class|' || quote(school_id) || '|' || quote(student_id) || '|' || quote(grade) || '|' "
             "|| quote(section) || '|' || payments || '|' || paid || '|' || total || '|' || wallet || '|' || odd "
             "FROM office_payment_classes WHERE payments <> 0 OR paid <> 0 OR total <> 0 OR wallet <> 0 OR odd <> 0 "
             "ORDER BY 1")))
        rows << row.value(QStringLiteral("r")).toString();
    return rows;
}

// The figures `rows` reads, as kept beside a fresh `rebuild`; the rebuild stays.
inline std::pair<QStringList, QStringList> keptAndFresh(SqlConnection &c, QStringList (*rows)(SqlConnection &),
                                                        void (*rebuild)(SqlConnection &))
{
    const QStringList kept = rows(c);
    rebuild(c);
    return {kept, rows(c)};
}

inline std::pair<QStringList, QStringList> keptAndFreshPaymentFigures(SqlConnection &c)
{
    return keptAndFresh(c, paymentFigureRows, PaymentFigures::rebuild);
}

// The same for the books' and the staff's running figures.
inline QStringList accountFigureRows(SqlConnection &c)
{
    QStringList rows;
    for (const QVariantMap &row : c.query(QStringLiteral(
             "SELECT 'money|' || quote(school_id) || '|' || book || '|' || quote(day) || '|' || quote(method) || '|' "
             "|| amount || '|' || odd AS r FROM office_money_days WHERE amount <> 0 OR odd <> 0 "
             "UNION ALL SELECT 'day|' || quote(school_id) || '|' || quote(staff_id) || '|' || quote(day) || '|' || marks "
             "FROM office_staff_days WHERE marks <> 0 "
             "UNION ALL SELECT 'month|' || quote(school_id) || '|' || quote(staff_id) || '|' || quote(month) || '|' || days "
             "FROM office_staff_months WHERE days <> 0 ORDER BY 1")))
        rows << row.value(QStringLiteral("r")).toString();
    return rows;
}

inline std::pair<QStringList, QStringList> keptAndFreshAccountFigures(SqlConnection &c)
{
    return keptAndFresh(c, accountFigureRows, AccountFigures::rebuild);
}

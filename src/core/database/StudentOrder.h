#pragma once

#include <QString>

// How every list of students is ordered: roll numbers as numbers (1, 2, 10,
// not 1, 10, 2), then name, then id so that equal rolls keep one order.
// `alias` is the students table's name in the query ("s." or empty).
namespace StudentOrder {

inline QString byRoll(const QString &alias = {})
{
    return QStringLiteral("CAST(%1roll_no AS INTEGER), %1first_name, %1id").arg(alias);
}

} // namespace StudentOrder

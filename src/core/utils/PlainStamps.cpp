#include "core/utils/PlainStamps.h"

using namespace Qt::StringLiterals;

namespace PlainStamps {

QString sql(const QString &column)
{
    // Days up to the 28th exist in every month, seconds up to 59 in every
    // minute, and every machine zone reads a year from 1000 to 2999.
    return u"(IFNULL(%1 GLOB '[12][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]*' "
           "AND substr(%1, 6, 2) BETWEEN '01' AND '12' AND substr(%1, 9, 2) BETWEEN '01' AND '28' "
           "AND substr(%1, 12, 2) <= '23' AND substr(%1, 15, 2) <= '59' AND substr(%1, 18, 2) <= '59' "
           "AND (length(%1) = 19 OR %1 GLOB '???????????????????.[0-9][0-9][0-9]' "
           "OR %1 GLOB '???????????????????.[0-9][0-9][0-9]+05:45'), 0))"_s.arg(column);
}

} // namespace PlainStamps

#pragma once

// Staff attendance as the marking page writes it, for benchmarks. Header-only.

#include <functional>

#include <QDate>
#include <QStringList>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/NepaliDateTime.h"

// Two records a day (teaching staff, the even members "sf<n>", and the
// others) for `days` days from `first`, each member's status on each day
// from `status(member, day)`. Runs inside the caller's transaction.
inline void seedStaffDays(SqlConnection &c, QDate first, int days, int staff,
                          const std::function<QString(int member, int day)> &status)
{
    SqlStatement att = c.prepare(QStringLiteral(
        "INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) VALUES (?, ?, ?, 'All', ?, ?)"));
    for (int d = 0; d < days; ++d) {
        const QDate day = first.addDays(d);
        for (int type = 0; type < 2; ++type) {
            QStringList marks;
            for (int s = type; s < staff; s += 2)
                marks << QStringLiteral("\"sf%1\":\"%2\"").arg(s).arg(status(s, d));
            att.bindAll({QStringLiteral("sa%1-%2").arg(d).arg(type), RecordConventions::kSchoolKey,
                         type ? QStringLiteral("Non-Teaching") : QStringLiteral("Teaching"),
                         NepaliDateTime::fromGregorianDate(day).format(QStringLiteral("yyyy-MM-dd")),
                         QStringLiteral("{") + marks.join(QLatin1Char(',')) + QStringLiteral("}")});
            att.exec();
            att.reset();
        }
    }
}

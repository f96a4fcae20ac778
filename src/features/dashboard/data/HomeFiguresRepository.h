#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QList>
#include <QString>

#include "core/utils/Decimal.h"

class SqlConnection;

// What the home page shows, read from the school's own rows in one job.
struct HomeFigures {
    struct Month {
        QString label; // BS month, "Bai"
        double collections = 0;
        double expenses = 0;
    };
    struct Activity {
        QString title;
        QString subtitle;
        QString time; // "25 mins ago", "3 days ago"
        QDateTime when;
    };

    QString schoolName;
    int activeStudents = 0;
    double todaysCollection = 0;
    int staffPresent = 0;
    int staffTotal = 0;
    std::optional<double> examAverage; // the latest locked exam's average percentage
    QString examName;
    QList<Month> months; // the last five BS months, oldest first
    int prePrimary = 0;  // active students of grades that are not numbers (Nursery, LKG, ...)
    int primary = 0;     // grades 1 to 5
    int secondary = 0;   // grades 6 and above
    QList<Activity> activities; // newest first
};

// Reads the home page's figures. Runs on the database worker; errors reach
// the caller.
namespace HomeFiguresRepository {
HomeFigures read(SqlConnection &c, const QDateTime &now);
// The takings of each of Nepal's days from `first` to `last`, index 0 the
// first: every payment counted on its day in Nepal, whatever zone stamped it.
std::vector<Decimal> dailyTakings(SqlConnection &c, QDate first, QDate last);
// The same days' takings summed: the office's running figures for the days
// they serve, the rows for the rest (as dailyTakings would sum them).
Decimal takings(SqlConnection &c, QDate first, QDate last);
// The money that left the school on the days `first` to `last` (Gregorian),
// as the expense log and the statement count it; only those days' rows read.
Decimal moneySpent(SqlConnection &c, QDate first, QDate last);
// The latest staff leaves, newest first (a day's by the member's id), at
// most `limit`; none on a BS day before `since` ("yyyy-MM-dd", empty for
// any). The records are read newest first and only until these are found.
QList<HomeFigures::Activity> staffLeaves(SqlConnection &c, const QDateTime &now, const QString &since, int limit);
// "just now", "1 min ago", "5 hours ago", "2 days ago"; a day without a time
// of day reads "today", "yesterday" or "N days ago". A time still to come
// reads as its Nepal day ("2 Poush 2083"), with the clock when it has one.
QString relativeTime(const QDateTime &when, bool hasTimeOfDay, const QDateTime &now);
} // namespace HomeFiguresRepository

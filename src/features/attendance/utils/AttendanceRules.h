#pragma once

#include <optional>

#include <QColor>
#include <QString>
#include <QStringList>

class NepaliDateTime;

// Small rules shared by the attendance pages. Any thread.
namespace AttendanceRules {

inline const QString kAll = QStringLiteral("All");
inline const QString kFirstDay = QStringLiteral("2080-01-01");

// The Gregorian day of a BS day, "yyyy-MM-dd": what student records store.
QString recordDate(const NepaliDateTime &day);
// "hh:mm" of an ISO stamp, or "Not Marked" without one.
QString updatedLabel(const std::optional<QString> &updatedAt);

// Class order: texts holding digits by that number (then by text, so the
// order is total), the others after them by text.
bool classLess(const QString &a, const QString &b);
QStringList sortedClasses(QStringList classes);

// The chip key of a stored status in any case and short form; a missing
// status is "not marked", and unknown texts stay as they are (lower case).
QString chipKey(const QString &status);

struct Badge {
    QString text;
    QColor color;
};
// withLate: the student pages show "late" as its own badge and chip; the
// staff pages never write it and show it as not marked.
Badge badge(const QString &status, bool withLate = true);

struct Chip {
    QString label;
    QString key;
    QColor color;
};
QList<Chip> chips(bool withLate = true);

// Paging of a list page: rows per page -1 shows all.
struct Paging {
    int total = 0;
    int rowsPerPage = 15;
    int pageIndex = 0;

    int pageSize() const;
    int pageCount() const;
    int firstShown() const; // "Showing <first> to <last> of <total>"
    int lastShown() const;
    // Start and count of the rows on the page; empty past the end.
    std::pair<int, int> slice() const;
};

} // namespace AttendanceRules

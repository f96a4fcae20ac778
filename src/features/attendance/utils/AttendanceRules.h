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

// The status colours of the attendance pages.
inline const QColor kGreen{0x2D, 0x6A, 0x4F};
inline const QColor kRed{0xE6, 0x39, 0x46};
inline const QColor kAmber{0xFF, 0xB7, 0x4D};
inline const QColor kOrange{0xF4, 0xA2, 0x61};
inline const QColor kSlate{0x94, 0xA3, 0xB8};
inline const QColor kBlueGrey{0x60, 0x7D, 0x8B};
inline const QColor kLateOrange{0xEF, 0x6C, 0x00};
inline const QColor kBlue{0x19, 0x76, 0xD2};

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

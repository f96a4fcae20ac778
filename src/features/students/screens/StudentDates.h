#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

class QWidget;

// Bikram Sambat display of the Gregorian texts the student rows store.
// UI thread only (pickDate opens a dialog).
namespace StudentDates {

// "N/A" for an absent or empty text; a text that is no date comes back unchanged.
// A date, or a wall clock without a zone, is a calendar day and converts
// calendar to calendar whatever the machine's zone; a text with a zone is an
// instant and shows Nepal's day of it.
QString formatToNepali(const std::optional<QString> &text, const QString &pattern = QStringLiteral("MMMM dd, yyyy"));
// An instant, through Nepal's clock.
QString formatDateTime(const QDateTime &value, const QString &pattern);
// A calendar day, calendar to calendar.
QString formatDate(QDate day, const QString &pattern);
// Opens the day picker; the Gregorian date and time of the picked day.
std::optional<QDateTime> pickDate(QWidget *parent, const std::optional<QDateTime> &initial);

// Tests: the next pickDate() answers this without a dialog.
void setNextPick(std::optional<QDateTime> answer);

} // namespace StudentDates

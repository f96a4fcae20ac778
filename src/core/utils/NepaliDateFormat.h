#pragma once

#include <QString>

class NepaliDateTime;

// Prints a NepaliDateTime by a pattern of letter runs ("yyyy", "MMMM", "EEE"),
// quoted literals and plain text. Prints the BS fields as they are; only the
// weekday tokens convert the value. Safe on any thread.
class NepaliDateFormat {
public:
    explicit NepaliDateFormat(QString pattern) : m_pattern(std::move(pattern)) {}

    // Empty text when the pattern opens a quote and never closes it.
    QString format(const NepaliDateTime &date) const;

    // Names by BS month 1 to 12 and BS weekday 1 (Sunday) to 7.
    static QString monthName(int month);
    static QString monthSecondName(int month);
    static QString monthShortName(int month);
    static QString weekdayName(int weekday);
    static QString weekdayLetter(int weekday);

private:
    QString m_pattern;
};

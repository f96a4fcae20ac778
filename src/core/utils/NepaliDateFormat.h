#pragma once

#include <QString>

class NepaliDateTime;

// Prints a NepaliDateTime by a pattern of letter runs ("yyyy", "MMMM", "EEE"),
// quoted literals and plain text. Prints the BS fields as they are; only the
// weekday tokens convert the value. Safe on any thread.
class NepaliDateFormat {
public:
    enum class Language { english };

    // The application-wide display language; English in this program.
    static Language displayLanguage() { return Language::english; }

    explicit NepaliDateFormat(QString pattern, Language language = displayLanguage())
        : m_pattern(std::move(pattern)), m_language(language)
    {
    }

    const QString &pattern() const { return m_pattern; }
    Language language() const { return m_language; }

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
    Language m_language;
};

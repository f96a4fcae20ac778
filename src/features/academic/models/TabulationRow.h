#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include "features/academic/models/MarksSheet.h"

// The plain records of a class's result: the inputs of the computation (a
// subject as the exam marks it, a student's stored marks, a grading band)
// and its output, the tabulation row. Values only; safe on any thread.

// A subject of the class with the exam's marks for it. Values as read from
// the database: full and pass marks are null when the exam has no schedule
// row for the subject.
struct TabulationSubject {
    QString id;
    QString name;
    QString code;
    QString evaluationType; // "Marks" or "Grade"
    QString subjectType;    // "Main", "Optional", "Extra" or empty
    QVariant creditHours;
    QVariant fullMarks;
    QVariant passMarks;

    bool isGradeEvaluated() const { return evaluationType == QLatin1String("Grade"); }
};

// One stored mark: the marks_entry value (a number, a grade letter, an empty
// text) and the id of its row. The marks sheet's own cell, so a student's
// marks pass from the sheet to the computation without a copy.
using TabulationMark = MarksCell;

// One student with the marks of the exam and class, keyed by subject id.
// Maps rather than hashes: a student has a dozen subjects, and a hash's
// first table is sized for several dozen entries.
struct TabulationStudent {
    QString id;
    QString firstName;
    QString lastName;
    QString roll;
    QString batch;
    QString section;
    QMap<QString, TabulationMark> marks;
};

// One band of a class's grading scale. Unreadable bounds are empty.
struct GradingBand {
    QString symbol;
    std::optional<double> minimum;
    std::optional<double> maximum;
    double gradePoint = 0;
};

// One subject's cell on the sheet.
struct TabulationCell {
    enum class Kind {
        Marks,  // computed from a marks-evaluated subject
        Letter, // a grade-evaluated subject's stored value, or "-" without a row
        Stored  // the stored mark of a locked sheet
    };
    Kind kind = Kind::Marks;
    // Marks: the marks to a whole number; Letter: the value as stored or "-";
    // Stored: the stored value as text.
    QString display;
    QVariant value; // the stored value (Letter and Stored)
    std::optional<QString> entryId;
    double marks = 0;
    double gradePoint = 0;
    QString symbol;
    double credit = 0;
    // Marks below the pass marks: counted as a failed subject.
    bool failed = false;
};

// One student's line of the sheet, live (computed from marks) or stored
// (read back from the locked results).
struct TabulationRow {
    bool stored = false;
    QString id;
    QString name;
    QString roll;
    QString batch;
    QString grade;
    QString section;
    QMap<QString, TabulationCell> marks;
    double total = 0;
    double possibleTotal = 0; // live rows only
    double percentageValue = 0; // unrounded, live rows only
    QString percentage;          // one decimal ("48.8"); stored rows: the stored number
    QString gradeSymbol;
    QString result; // "Pass" or "Fail"
    QString remarks;
    std::optional<int> rank; // none: "N/A"
    int mainFails = 0;
    int optionalFails = 0;

    bool passed() const { return result == QLatin1String("Pass"); }
    QString rankText() const { return rank ? QString::number(*rank) : QStringLiteral("N/A"); }
};

// A computed or stored sheet with what it was computed for.
struct TabulationSheet {
    QString examId;
    QString grade;
    QString section; // "All" for every section
    bool stored = false;
    QList<TabulationSubject> subjects;
    QList<TabulationRow> rows;
};

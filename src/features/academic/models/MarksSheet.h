#pragma once

#include <optional>

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// The marks sheet of one exam and grade as marks entry, its workbook import
// and export, and the tabulation pass it around. Plain values; any thread.

// One stored mark: a number, a text (a grade letter, "" for a blank cell) or
// nothing, and the id of its marks_entry row. The id stays with the cell
// whatever replaces the value, so a later save updates that row.
struct MarksCell {
    QVariant value;
    QString entryId; // null: not stored yet
};

// One student's line of the sheet.
struct MarksSheetRow {
    QString studentId;
    std::optional<QString> studentName;
    std::optional<QString> rollNo;
    std::optional<QString> batch;
    std::optional<QString> gradeLevel; // the marks' grade when locked, else the student's
    std::optional<QString> sectionName;
    int isAbsent = 0;
    std::optional<QString> remarks;
    QMap<QString, MarksCell> marks; // subject id → cell
};

// A subject of the grade with the exam's limits for it.
struct SheetSubject {
    QString id;
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<QString> evaluationType; // "Marks" or "Grade"
    std::optional<QString> subjectType;    // "Main", "Optional" or "Extra"
    QVariant creditHours;
    QVariant fullMarks; // null when the exam has no routine row for it
    QVariant passMarks;

    bool gradeEvaluated() const { return evaluationType.value_or(QString()) == u"Grade"; }
};

// One row for MarksRepository::saveBulkMarks. A null text binds NULL, which
// the table refuses for the four key texts.
struct MarksSaveRecord {
    QString marksId; // null: a new row id
    QString studentId;
    QString subjectId;
    QString examId;
    QString gradeLevel;
    std::optional<QString> section;
    std::optional<QString> batch;
    QVariant marksObtained; // the value as the sheet holds it; "" for a blank cell
    std::optional<int> isAbsent;
    std::optional<QString> remarks;
};

// The subject facts the result lock freezes into one marks row; an invalid
// value stores NULL.
struct MarksSnapshot {
    QString id;
    QVariant subjectName;
    QVariant subjectType;
    QVariant fullMarks;
    QVariant passMarks;
    QVariant gradePoint;
    QVariant grade;
    QVariant credit;
};

using MarksSheet = QList<MarksSheetRow>;

#pragma once

#include <functional>
#include <optional>

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "core/utils/Decimal.h"

// What a stored row of a table must be, whichever door it came in by: the
// typed columns' rules the program's stores hold (text limits, money, the
// stamp forms) and the marks rule, in one list that the pull, the cloud
// stand-in and the cloud project's file all hold. The checks are the stores'
// own (InputRules, NepalDay, MarksRule). Pure; any thread.
namespace RowRules {

enum class Kind {
    Text,        // one line, up to InputRules::kMaxShortText
    Lines,       // several lines, up to InputRules::kMaxShortText
    Remarks,     // several lines, up to InputRules::kMaxRemarks
    Money,       // 0 .. InputRules::maxMoney(), two decimals
    SignedMoney, // -max .. max, two decimals
    Payment,     // Money, and not 0: an amount of 0 pays nothing
    Figure,      // a number from 0 up, any places (a percentage, a grade point)
    Stamp,       // a stamp NepalDay reads
    Day,         // a Gregorian day as "yyyy-MM-dd" that the BS calendar places (shown in BS), or the empty text
};

struct Column {
    QString column;
    Kind kind;
};

// The typed columns of a local table that its store checks. Every table's
// updated_at is held to Kind::Stamp besides.
const QList<Column> &columns(const QString &table);

// The full marks of a mark's paper (exam, subject, class): a number, or null
// when the class has no such paper (the marks pages then read 100).
using PaperFullMarks = std::function<QVariant(const QVariant &examId, const QVariant &subjectId, const QVariant &gradeLevel)>;
// The highest mark given on a paper (exam, subject, class) as a number; null
// when none is.
using PaperHighestMark = PaperFullMarks;

// What a row is checked against besides itself; a lookup left empty is not checked.
struct Lookups {
    PaperFullMarks paperFullMarks;
    PaperHighestMark paperHighestMark;
};

// The first rule a row of the local table breaks, as "<column>: <why>"; none
// when it keeps them all. A column the row lacks, or holds NULL in, passes.
std::optional<QString> problem(const QString &table, const QVariantMap &row, const Lookups &lookups);
std::optional<QString> problem(const QString &table, const QVariantMap &row, const PaperFullMarks &paperFullMarks);

// A mark's value: a number (or its plain text), the blank text, or a grade
// letter (a text that does not start like a figure). None when it keeps the
// rules; a number is checked against `full` when it is known.
std::optional<QString> markProblem(const QVariant &mark, const std::optional<Decimal> &full);

// A day's text (Kind::Day) under the field's name: none when it is one, or empty.
std::optional<QString> dayProblem(const QString &field, const QVariant &value);
// The first and last days the program's Bikram Sambat calendar places.
QDate firstDay();
QDate lastDay();

// A column as its record's form names it ("Date of Birth" for a student's
// dob_bs), for what a clerk is told to mend; otherwise its words, each with
// a capital ("first_name": "First Name").
QString fieldName(const QString &table, const QString &column);

// The rule's wording, shared with the cloud project's file so that both
// answer alike: "<column>: " followed by one of these.
namespace Words {
inline constexpr const char *kLonger = "longer than %1 characters";
inline constexpr const char *kControl = "holds a control character";
inline constexpr const char *kFiner = "has more than two decimals";
inline constexpr const char *kAbove = "is more than";
inline constexpr const char *kMaxMoney = "99,99,99,999.99"; // InputRules::maxMoney() as its refusal shows it
inline constexpr const char *kBelowZero = "is below 0";
inline constexpr const char *kNoStamp = "is not a stamp";
inline constexpr const char *kNotANumber = "is not a number";
inline constexpr const char *kNotAMark = "is not a mark";
inline constexpr const char *kNotTextArray = "takes text, not a JSON array";
inline constexpr const char *kNotTextObject = "takes text, not a JSON object";
inline constexpr const char *kNotTextBoolean = "takes text, not a JSON boolean";
inline constexpr const char *kNoDay = "is not a day the calendar holds";
inline constexpr const char *kZeroPayment = "an amount of 0 is not a payment";
inline constexpr const char *kNotAbove = "is not above";
inline constexpr const char *kBelowGiven = "full marks are below a mark already given";
} // namespace Words

// The lookups' statements on a file of the program's schema, bound with a
// paper's exam, subject and class.
inline constexpr const char *kPaperFullMarksSql =
    "SELECT full_marks FROM exam_schedules WHERE exam_id = ? AND subject_id = ? AND grade_level = ? LIMIT 1";
inline constexpr const char *kPaperHighestMarkSql =
    "SELECT MAX(marks_obtained) FROM marks_entry WHERE exam_id = ? AND subject_id = ? AND grade_level = ? "
    "AND ifnull(is_deleted, 0) = 0 AND typeof(marks_obtained) IN ('integer', 'real')";
namespace Words {
inline constexpr const char *kFullAboveZero = "full marks must be above 0.";
inline constexpr const char *kPassWithinFull = "pass marks must be between 0 and the full marks";
inline constexpr const char *kAboveFull = "is more than the full marks";
inline constexpr const char *kPaper = "Paper";
} // namespace Words

} // namespace RowRules

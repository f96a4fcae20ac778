#pragma once

#include <functional>
#include <optional>

#include <QList>
#include <QString>
#include <QVariantMap>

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
    Stamp,       // a stamp NepalDay reads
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

// The first rule a row of the local table breaks, as "<column>: <why>"; none
// when it keeps them all. A column the row lacks, or holds NULL in, passes.
std::optional<QString> problem(const QString &table, const QVariantMap &row, const PaperFullMarks &paperFullMarks);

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
inline constexpr const char *kFullAboveZero = "full marks must be above 0.";
inline constexpr const char *kPassWithinFull = "pass marks must be between 0 and the full marks";
inline constexpr const char *kAboveFull = "is more than the full marks";
inline constexpr const char *kPaper = "Paper";
} // namespace Words

} // namespace RowRules

#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "features/academic/models/PromotionRow.h"

// The rules of a promotion round: the next grade of a class, which classes
// are the last, the batch a class moves into, the proposed rows and the
// default selection. Pure functions; any thread.
namespace PromotionRules {

enum class Mode { Exam, Management };

// The digits of a grade text read as one number ("11-Science" → 11); none
// without digits.
std::optional<qint64> gradeNumber(const QString &grade);
// Every occurrence of the grade's number raised by one ("Class 5" → "Class 6");
// a grade without digits is its own next grade.
QString nextGrade(const QString &grade);
// The grades holding digits whose number is the greatest among the given
// grades; every stream of that number is last, a grade without digits never.
QSet<QString> lastGrades(const QStringList &schoolGrades, const QStringList &sourceGrades);

// The first four digits in a row, plus one ("Batch 2080-81" → "2081"); none
// when the text has no four digits in a row.
std::optional<QString> nextBatch(const QString &batch);
// Batches are Bikram Sambat years: the year after the given one.
QString defaultTargetBatch(qint64 bsYear);

// Statuses a promotion lists but neither pre-selects nor overwrites.
bool keepsStatus(const QString &status);

// The proposed rows in the candidates' order.
QList<PromotionRow> buildRows(const QList<PromotionCandidate> &candidates, Mode mode, const QString &sourceGrade,
                              bool lastGrade, const QString &targetBatch);
// Ids ticked when the rows arrive.
QSet<QString> defaultSelection(const QList<PromotionRow> &rows);
// A row may be ticked: never an archived row, nor in Exam mode one that failed
// or has no data.
bool selectable(const PromotionRow &row, Mode mode);

} // namespace PromotionRules

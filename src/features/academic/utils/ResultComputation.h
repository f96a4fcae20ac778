#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "features/academic/data/PromotionSettingsRepository.h"
#include "features/academic/models/TabulationRow.h"

// A class's result from its marks: each subject graded on the class's scale,
// totals, the pass rule, the remark, then the sheet's order and the rank in
// each section. Pure functions of their inputs; safe on any thread.
namespace ResultComputation {

// A stored value as a number: a REAL or INTEGER column as it is, a text as
// typed ("45", "17.5"); none for an empty column or any other text.
std::optional<double> readNumber(const QVariant &value);
// The same as a whole number ("2", 2.0); none for 1.5 or text that is not one.
std::optional<int> readInteger(const QVariant &value);

// A grading_systems row as a band.
GradingBand bandFromRow(const QVariantMap &row);
QList<GradingBand> bandsFromRows(const QList<QVariantMap> &rows);
// A result_promotion_settings row as the rule the sheet applies: unreadable
// numbers count 0, a NULL template gives "Promoted" or "Failed", a switch is
// on only when stored as 1.
PassRule passRuleFromRow(const QVariantMap &row);

// The band of a subject's percentage: the band that holds it (highest
// minimum first); in a gap between bands, the band with the highest minimum
// below it; none below every band.
std::optional<GradingBand> subjectBand(const QList<GradingBand> &bands, double percentage);
// The same for the overall percentage.
std::optional<GradingBand> overallBand(const QList<GradingBand> &bands, double percentage);

// Fills a remark template: "[SCORE_SYMBOL]" becomes the symbol or goes;
// "[MAIN_FAILED]" and "[OPT_FAILED]" become the counts or stay as typed.
QString parseDynamicRemark(bool showFailCounts, bool showSymbol, int mainFails, int optionalFails,
                           const QString &symbol, const QString &templateText);

// One sheet's class, subjects, scale and rule, read once for all its
// students. grade is the class the marks were entered for; bands in any
// order; no rule means a pass with no failed main or extra subject.
class SheetRules {
public:
    SheetRules(const QString &grade, const QList<TabulationSubject> &subjects, const QList<GradingBand> &bands,
               const std::optional<PassRule> &rule);
    ~SheetRules();
    SheetRules(const SheetRules &) = delete;
    SheetRules &operator=(const SheetRules &) = delete;

    // One student's row.
    TabulationRow row(const TabulationStudent &student) const;
    // The same row's id, section, totals, percentage, symbol, fail counts
    // and result alone, without cells, texts or remark: for a page that
    // only needs the verdict.
    TabulationRow verdict(const TabulationStudent &student) const;

private:
    struct Data;
    std::unique_ptr<const Data> d;
};

// One student's row, as SheetRules::row.
TabulationRow computeRow(const TabulationStudent &student, const QString &grade,
                         const QList<TabulationSubject> &subjects, const QList<GradingBand> &bands,
                         const std::optional<PassRule> &rule);

// Orders rows by class, section, then roll number (a roll that is not a
// whole number counts 0), keeping the given order among equals.
void sortRows(QList<TabulationRow> &rows);
// Ranks the passing rows of each section by total, highest first; equal
// totals keep sheet order and get consecutive ranks. Failing rows get none.
void rankRows(QList<TabulationRow> &rows);

// Every student's row, sorted and ranked. Each student is let go once its
// row is made, so a list handed over with std::move frees its marks as it goes.
QList<TabulationRow> computeSheet(QList<TabulationStudent> students, const QString &grade,
                                  const QList<TabulationSubject> &subjects, const QList<GradingBand> &bands,
                                  const std::optional<PassRule> &rule);

} // namespace ResultComputation

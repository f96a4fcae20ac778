/*
 * Computes a class's result sheet from marks, grading bands and an optional pass rule. Database
 * rows are first read into bands and rules; SheetRules then prepares everything common to the
 * sheet once, and each student is run through it to get cells, totals, band and verdict. Sums and
 * comparisons use exact decimals, and doubles are produced only for the finished row.
 * computeSheet() ties the steps together: compute, sort, then rank, an order that matters because
 * ranking settles equal totals by position.
 */
#include "features/academic/utils/ResultComputation.h"

#include <algorithm>
#include <cmath>

#include <QMap>

#include "core/utils/Decimal.h"
#include "core/utils/MoneyText.h"

using namespace Qt::StringLiterals;

namespace ResultComputation {

namespace {

// These types are read by value; others, booleans included, are read through their text.
bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A blank text takes the fallback; any other is returned untrimmed.
QString textOr(const QString &text, const QString &fallback)
{
    return text.trimmed().isEmpty() ? fallback : text;
}

// Bands with the highest minimum first; equal minimums keep their order.
QList<GradingBand> byMinimum(QList<GradingBand> bands)
{
    // findBand() takes the first fit, so this order lets the higher band win a shared edge: 80
    // fits both 70-80 and 80-90 and gets the latter. A missing minimum sorts as 0.
    std::stable_sort(bands.begin(), bands.end(), [](const GradingBand &a, const GradingBand &b) {
        return a.minimum.value_or(0) > b.minimum.value_or(0);
    });
    return bands;
}

// A band's bounds as exact decimals, read once per sheet.
struct ExactBand {
    // Not owned: it points into the ordered list, which must neither change nor go away while this
    // is in use.
    const GradingBand *band = nullptr;
    Decimal minimum;
    std::optional<Decimal> maximum;
};

// A double with no decimal form counts as 0.
Decimal exact(double value)
{
    return Decimal::fromDouble(value).value_or(Decimal());
}

// ordered: highest minimum first; the list must outlive the result.
QList<ExactBand> exactBands(const QList<GradingBand> &ordered)
{
    QList<ExactBand> out;
    out.reserve(ordered.size());
    // The reference matters: its address is stored, and a loop copy would be gone after each turn.
    for (const GradingBand &band : ordered) {
        ExactBand e{&band, exact(band.minimum.value_or(0)), std::nullopt};
        if (band.maximum)
            e.maximum = exact(*band.maximum);
        out << e;
    }
    return out;
}

// A percentage kept as the exact fraction obtained × 100 / possible, so a
// student on a band's edge or on a pass mark is judged as a hand check does.
struct Percentage {
    Decimal obtained;
    Decimal possible;

    static Percentage of(const Decimal &obtained, const Decimal &possible)
    {
        // With nothing to divide by, the result is 0 of 1, so possible is always positive and
        // rounded() never divides by zero.
        return possible.sign() > 0 ? Percentage{obtained, possible} : Percentage{Decimal(), Decimal(1)};
    }
    // Below, equal to or above a percentage bound: -1, 0 or 1.
    int compare(const Decimal &bound) const
    {
        // Compares obtained × 100 with bound × possible, without dividing. 199.9 of 250 against 80
        // is 19990 against 20000, so it lies below, although 79.96 would show as 80.0 at one
        // decimal.
        return Decimal::compareProducts(obtained, Decimal(100), bound, possible);
    }
    Decimal rounded(int decimals) const { return Decimal::quotient(obtained * 100, possible, decimals); }
};

const GradingBand *findBand(const QList<ExactBand> &ordered, const Percentage &percentage, int missingMaximum)
{
    // A band must hold the percentage between both bounds, edges included. A band without a
    // maximum uses missingMaximum: with 100 it is open to the top, with 0 it fits here only up to
    // 0% and is otherwise reached through the second loop.
    for (const ExactBand &band : ordered) {
        if (percentage.compare(band.minimum) >= 0
            && percentage.compare(band.maximum.value_or(Decimal(missingMaximum))) <= 0)
            return band.band;
    }
    // A percentage that falls between two bands (89.5 with 80-89 and 90-100)
    // belongs to the band below it, as a teacher reading the scale would say.
    for (const ExactBand &band : ordered) {
        if (percentage.compare(band.minimum) >= 0)
            return band.band;
    }
    // Below every minimum, or no bands at all; the callers supply their own symbol.
    return nullptr;
}

// A stored mark or bound as the exact decimal that was typed.
std::optional<Decimal> readDecimal(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    // Numbers and texts both end as decimals; none tells the caller to use its own default.
    if (isNumeric(value))
        return Decimal::fromVariant(value);
    return MoneyText::parseDecimal(value.toString());
}

// A subject's numbers as the sheet reads them, worked out once per sheet.
struct SubjectFacts {
    Decimal full{100};
    Decimal pass{35};
    double credit = 0;
    bool optional = false;
};

QList<SubjectFacts> factsOf(const QList<TabulationSubject> &subjects)
{
    // Kept in the order of subjects, as compute() reads both lists by the same index.
    QList<SubjectFacts> facts;
    facts.reserve(subjects.size());
    // Unreadable full marks become 100 and pass marks 35. Only the exact type "Optional" is
    // optional; any other counts as a main subject.
    for (const TabulationSubject &subject : subjects)
        facts << SubjectFacts{readDecimal(subject.fullMarks).value_or(Decimal(100)),
                              readDecimal(subject.passMarks).value_or(Decimal(35)),
                              readNumber(subject.creditHours).value_or(0),
                              subject.subjectType == QLatin1String("Optional")};
    return facts;
}

qint64 rollNumber(const QString &roll)
{
    bool ok = false;
    const qint64 n = roll.trimmed().toLongLong(&ok);
    // A roll that is not a whole number, such as "-", counts as 0 and sorts ahead of 1.
    return ok ? n : 0;
}

QString fullName(const TabulationStudent &student)
{
    QStringList parts;
    for (const QString &part : {student.firstName, student.lastName}) {
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    }
    // Blank parts are dropped, so a single name carries no stray space.
    return parts.isEmpty() ? u"Unknown"_s : parts.join(u' ');
}

} // namespace

std::optional<double> readNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (isNumeric(value)) {
        const double d = value.toDouble();
        // Infinity and NaN become none, so they cannot spread into later comparisons.
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    return MoneyText::parse(value.toString());
}

std::optional<int> readInteger(const QVariant &value)
{
    const std::optional<double> d = readNumber(value);
    // 2.0 gives 2, while 2.5 gives none. The 1e9 limit keeps the cast within int.
    if (!d || std::trunc(*d) != *d || std::fabs(*d) > 1e9)
        return std::nullopt;
    return int(*d);
}

GradingBand bandFromRow(const QVariantMap &row)
{
    GradingBand band;
    band.symbol = row.value(u"grade_name"_s).toString();
    // Missing bounds stay unset instead of becoming 0, because what a missing maximum means
    // depends on the lookup.
    band.minimum = readNumber(row.value(u"min_percentage"_s));
    band.maximum = readNumber(row.value(u"max_percentage"_s));
    band.gradePoint = readNumber(row.value(u"gpa_point"_s)).value_or(0);
    return band;
}

QList<GradingBand> bandsFromRows(const QList<QVariantMap> &rows)
{
    QList<GradingBand> bands;
    bands.reserve(rows.size());
    for (const QVariantMap &row : rows)
        bands << bandFromRow(row);
    return bands;
}

PassRule passRuleFromRow(const QVariantMap &row)
{
    PassRule rule;
    rule.grade = row.value(u"target_grade"_s).toString();
    rule.minPercentage = readNumber(row.value(u"min_overall_percentage"_s)).value_or(0);
    // A missing limit is the strict one: no fails allowed.
    rule.maxMainFails = readInteger(row.value(u"max_main_fails_allowed"_s)).value_or(0);
    rule.maxOptionalFails = readInteger(row.value(u"max_optional_fails_allowed"_s)).value_or(0);
    const QVariant pass = row.value(u"pass_remark_default"_s);
    const QVariant fail = row.value(u"fail_remark_default"_s);
    // The default stands in for a null only; an empty text that was stored stays empty.
    rule.passRemark = pass.isNull() ? u"Promoted"_s : pass.toString();
    rule.failRemark = fail.isNull() ? u"Failed"_s : fail.toString();
    // Only a value of exactly 1 switches this on; missing or unreadable values leave it off.
    rule.showSymbol = readInteger(row.value(u"show_symbol"_s)) == 1;
    rule.showFailCounts = readInteger(row.value(u"show_fail_counts"_s)) == 1;
    return rule;
}

std::optional<GradingBand> subjectBand(const QList<GradingBand> &bands, double percentage)
{
    // Needs to be a named local, since the exact bands point into it; the band found is copied out
    // before it is destroyed.
    const QList<GradingBand> ordered = byMinimum(bands);
    const GradingBand *band = findBand(exactBands(ordered), Percentage::of(exact(percentage), Decimal(100)), 100);
    return band ? std::optional<GradingBand>(*band) : std::nullopt;
}

std::optional<GradingBand> overallBand(const QList<GradingBand> &bands, double percentage)
{
    const QList<GradingBand> ordered = byMinimum(bands);
    // The same search as subjectBand(), except that a missing maximum is read as 0 instead of 100,
    // as compute() does for the overall percentage.
    const GradingBand *band = findBand(exactBands(ordered), Percentage::of(exact(percentage), Decimal(100)), 0);
    return band ? std::optional<GradingBand>(*band) : std::nullopt;
}

QString parseDynamicRemark(bool showFailCounts, bool showSymbol, int mainFails, int optionalFails,
                           const QString &symbol, const QString &templateText)
{
    QString text = templateText;
    // With the symbol hidden its placeholder is removed, and the final trim drops a space left at
    // the end: "Promoted [SCORE_SYMBOL]" becomes "Promoted".
    text.replace(u"[SCORE_SYMBOL]"_s, showSymbol ? symbol : QString());
    if (showFailCounts) {
        text.replace(u"[MAIN_FAILED]"_s, QString::number(mainFails));
        text.replace(u"[OPT_FAILED]"_s, QString::number(optionalFails));
    }
    return text.trimmed();
}

struct SheetRules::Data {
    QString grade;
    QList<TabulationSubject> subjects;
    QList<SubjectFacts> facts;
    // Owns the bands that the next field points into, so it must not be altered once that field is
    // filled.
    QList<GradingBand> ordered;
    QList<ExactBand> bands; // points into ordered
    std::optional<PassRule> rule;
    // The texts of whole marks up to the highest full marks, made once and
    // shared by every cell that shows them.
    QStringList wholeMarks;

    QString display(const Decimal &marks) const;
    // The whole row, or (cells false) its figures and verdict alone.
    TabulationRow compute(const TabulationStudent &student, bool cells) const;
};

SheetRules::SheetRules(const QString &grade, const QList<TabulationSubject> &subjects,
                       const QList<GradingBand> &bands, const std::optional<PassRule> &rule)
{
    auto data = std::make_unique<Data>();
    data->grade = grade;
    data->subjects = subjects;
    data->facts = factsOf(subjects);
    data->ordered = byMinimum(bands);
    // Built from the stored list, not from the bands parameter, so the pointers stay valid as long
    // as this data does.
    data->bands = exactBands(data->ordered);
    data->rule = rule;
    Decimal highest(100);
    for (const SubjectFacts &fact : std::as_const(data->facts))
        highest = std::max(highest, fact.full);
    // The table covers 0 to the highest full marks, at least 100 and at most 1000. A paper of 75
    // still gives 101 texts; one of 5000 stops at 1000, and display() formats the rest when asked.
    const int top = int(std::min(highest, Decimal(1000)).rounded(0).toDouble());
    data->wholeMarks.reserve(top + 1);
    for (int n = 0; n <= top; ++n)
        data->wholeMarks << MoneyText::fixed(Decimal(n), 0);
    d = std::move(data);
}

QString SheetRules::Data::display(const Decimal &marks) const
{
    const Decimal whole = marks.rounded(0);
    // The table size is the first whole number without a text. Negative or larger marks are
    // formatted directly.
    if (whole.sign() >= 0 && whole < Decimal(int(wholeMarks.size())))
        return wholeMarks.at(qsizetype(whole.toDouble()));
    return MoneyText::fixed(marks, 0);
}

SheetRules::~SheetRules() = default;

TabulationRow SheetRules::row(const TabulationStudent &student) const
{
    return d->compute(student, true);
}

TabulationRow SheetRules::verdict(const TabulationStudent &student) const
{
    // Same totals, fail counts and result as row(), but name, roll, batch, grade, cells,
    // percentage text and remarks are left unset.
    return d->compute(student, false);
}

// Walks the subjects once, adding up marks and full marks and counting fails, then derives band
// and verdict from the sums. Code that affects the figures must stay ahead of the cells checks, or
// row() and verdict() would disagree.
TabulationRow SheetRules::Data::compute(const TabulationStudent &student, bool cells) const
{
    TabulationRow row;
    row.id = student.id;
    row.section = textOr(student.section, u"-"_s);
    if (cells) {
        row.name = fullName(student);
        row.roll = textOr(student.roll, u"-"_s);
        row.batch = textOr(student.batch, u"-"_s);
        row.grade = textOr(grade, u"-"_s);
    }

    Decimal obtained;
    Decimal possible;
    for (qsizetype s = 0; s < subjects.size(); ++s) {
        const TabulationSubject &subject = subjects.at(s);
        const SubjectFacts &fact = facts.at(s);
        const auto mark = student.marks.constFind(subject.id);
        const bool hasMark = mark != student.marks.cend();
        TabulationCell cell;
        // Letter subjects add nothing to the totals or the fail counts, so without cells there is
        // nothing to do for them.
        if (subject.isGradeEvaluated()) {
            if (!cells)
                continue;
            cell.kind = TabulationCell::Kind::Letter;
            cell.value = hasMark ? mark->value : QVariant(u"-"_s);
            cell.display = !hasMark ? u"-"_s
                : isNumeric(mark->value) ? MoneyText::shortest(mark->value.toDouble())
                                         : mark->value.toString();
            row.marks.insert(subject.id, std::move(cell));
            continue;
        }
        // The absent flag is not consulted: an empty cell counts 0 either way.
        const Decimal marks = hasMark ? readDecimal(mark->value).value_or(Decimal()) : Decimal();
        const Decimal &full = fact.full;
        // The pass mark itself passes: with 35 needed, 35 is fine and 34.5 fails. A missing or
        // unreadable mark counts as 0.
        if (marks < fact.pass)
            ++(fact.optional ? row.optionalFails : row.mainFails);
        // Full marks count even when the mark is missing: 80 of 100 plus an empty paper of 100
        // makes 40%.
        possible += full;
        obtained += marks;
        if (!cells)
            continue;

        const GradingBand *band = findBand(bands, Percentage::of(marks, full), 100);
        cell.kind = TabulationCell::Kind::Marks;
        cell.marks = marks.toDouble();
        cell.display = display(marks);
        if (hasMark && !mark->entryId.isEmpty())
            cell.entryId = mark->entryId;
        // Marks below every band show F with 0 points. This is separate from failed, which depends
        // on the pass mark alone.
        cell.symbol = band ? band->symbol : u"F"_s;
        cell.gradePoint = band ? band->gradePoint : 0;
        cell.credit = fact.credit;
        cell.failed = marks < fact.pass;
        row.marks.insert(subject.id, std::move(cell));
    }

    const Percentage percentage = Percentage::of(obtained, possible);
    // With no subject graded by marks the percentage is of nothing: no band fits it.
    const GradingBand *band = possible.isZero() ? nullptr : findBand(bands, percentage, 0);
    row.total = obtained.toDouble();
    row.possibleTotal = possible.toDouble();
    // Rounded for storing and showing only; the band and the verdict use the unrounded fraction.
    row.percentageValue = percentage.rounded(Decimal::kPlaces).toDouble();
    if (cells)
        row.percentage = MoneyText::fixed(percentage.rounded(1), 1);
    row.gradeSymbol = band ? band->symbol : u"N/A"_s;

    if (!rule) {
        // Without a rule a single main fail fails the student, and optional fails have no effect.
        row.result = row.mainFails == 0 ? u"Pass"_s : u"Fail"_s;
        if (cells)
            row.remarks = row.passed() ? u"Promoted"_s : u"Needs Improvement"_s;
    } else {
        // All three conditions must hold. With a minimum of 40 and one main fail allowed, a
        // student at 60% with two main fails still fails.
        const bool pass = percentage.compare(exact(rule->minPercentage)) >= 0 && row.mainFails <= rule->maxMainFails
            && row.optionalFails <= rule->maxOptionalFails;
        row.result = pass ? u"Pass"_s : u"Fail"_s;
        if (cells)
            row.remarks = parseDynamicRemark(rule->showFailCounts, rule->showSymbol, row.mainFails, row.optionalFails,
                                         row.gradeSymbol, pass ? rule->passRemark : rule->failRemark);
    }
    return row;
}

TabulationRow computeRow(const TabulationStudent &student, const QString &grade,
                         const QList<TabulationSubject> &subjects, const QList<GradingBand> &bands,
                         const std::optional<PassRule> &rule)
{
    // Prepares the whole sheet's rules for a single student; computeSheet() shares them among
    // many. The row has no rank yet.
    return SheetRules(grade, subjects, bands, rule).row(student);
}

void sortRows(QList<TabulationRow> &rows)
{
    // The roll numbers are read once, and the rows moved once, in the end.
    struct Key {
        qint64 roll;
        qsizetype at;
    };
    QList<Key> keys;
    keys.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.append({rollNumber(rows.at(i).roll), i});
    // Sorts light keys in place of whole rows. The comparison looks into rows through each key's
    // index, so rows must stay untouched until the sort ends.
    std::stable_sort(keys.begin(), keys.end(), [&rows](const Key &a, const Key &b) {
        const TabulationRow &x = rows.at(a.at);
        const TabulationRow &y = rows.at(b.at);
        // Grades and sections compare as text, so "10" comes before "9"; rolls compare as numbers,
        // so 2 comes before 10.
        if (const int c = x.grade.compare(y.grade))
            return c < 0;
        if (const int c = x.section.compare(y.section))
            return c < 0;
        return a.roll < b.roll;
    });
    QList<TabulationRow> sorted;
    sorted.reserve(rows.size());
    for (const Key &key : std::as_const(keys))
        sorted.append(std::move(rows[key.at]));
    rows = std::move(sorted);
}

void rankRows(QList<TabulationRow> &rows)
{
    QMap<QString, QList<qsizetype>> passingBySection;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Clears a rank from an earlier run, so rows that do not pass end without one.
        rows[i].rank.reset();
        if (rows.at(i).passed())
            passingBySection[rows.at(i).section].append(i);
    }
    for (QList<qsizetype> &group : passingBySection) {
        // Ranks run separately within each section, highest total first. Equal totals keep their
        // row order and still get different ranks: 450, 450 and 430 become 1, 2 and 3.
        std::stable_sort(group.begin(), group.end(),
                         [&rows](qsizetype a, qsizetype b) { return rows.at(a).total > rows.at(b).total; });
        for (qsizetype position = 0; position < group.size(); ++position)
            rows[group.at(position)].rank = int(position + 1);
    }
}

QList<TabulationRow> computeSheet(QList<TabulationStudent> students, const QString &grade,
                                  const QList<TabulationSubject> &subjects, const QList<GradingBand> &bands,
                                  const std::optional<PassRule> &rule)
{
    const SheetRules rules(grade, subjects, bands, rule);
    QList<TabulationRow> rows;
    rows.reserve(students.size());
    for (TabulationStudent &student : students) {
        rows << rules.row(student);
        // The list is this function's own copy; emptying each student after use lets its data go
        // while the rows grow.
        student = TabulationStudent();
    }
    // Sorting comes first, so that equal totals are ranked in sheet order.
    sortRows(rows);
    rankRows(rows);
    return rows;
}

} // namespace ResultComputation

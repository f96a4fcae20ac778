/*
 * Checks the arithmetic behind a tabulation sheet with figures worked out by hand. Small builders
 * make subjects, students, rules and bands in memory, then computeRow, computeSheet or SheetRules
 * turn them into TabulationRow values whose totals, percentage, symbols, fails, result, remark and
 * rank are compared. A theme that runs through the tests is that decisions use the exact figure
 * and rounding is for display, even where doubles cannot hold a decimal mark. Further tests cover
 * remark templates, rule and stored rows read back, and the headers and cells handed to the
 * export.
 */
#include <QTest>

#include "common/TestMain.h"
#include "features/academic/utils/ResultComputation.h"
#include "features/academic/utils/TabulationExportHelper.h"

using namespace Qt::StringLiterals;
using namespace ResultComputation;

namespace {
// The id doubles as the name, so header tests must set the name themselves. Passing {} for full
// and pass leaves both QVariants invalid, which is how a subject without scheduled marks is built
// here.
TabulationSubject subject(const QString &id, const QString &type = u"Main"_s, QVariant full = 100.0,
                          QVariant pass = 35.0, const QString &evaluation = u"Marks"_s)
{
    TabulationSubject s;
    s.id = id;
    s.name = id;
    s.subjectType = type;
    s.evaluationType = evaluation;
    s.creditHours = 4.0;
    s.fullMarks = full;
    s.passMarks = pass;
    return s;
}

// A subject left out of the list has no mark at all, which differs from one listed with an empty
// value. The id becomes the last name, so "s1" reads "Student s1" in the export.
TabulationStudent student(const QString &id, const QString &roll, const QList<std::pair<QString, QVariant>> &marks,
                          const QString &section = u"A"_s)
{
    TabulationStudent s;
    s.id = id;
    s.firstName = u"Student"_s;
    s.lastName = id;
    s.roll = roll;
    s.batch = u"2081"_s;
    s.section = section;
    // Each mark gets an entry id made from both ids, such as "m-s1-English", so a test can tell
    // which entry a computed cell came from.
    for (const auto &[subjectId, value] : marks)
        s.marks.insert(subjectId, TabulationMark{value, u"m-"_s + id + u'-' + subjectId});
    return s;
}

// The showSymbol and showFailCounts switches keep their defaults. workedExample relies on both
// being on, since it expects placeholders of each kind to be filled.
PassRule rule(double minimum, int mainFails, int optionalFails, const QString &pass = u"Promoted"_s,
              const QString &fail = u"Failed"_s)
{
    PassRule r;
    r.minPercentage = minimum;
    r.maxMainFails = mainFails;
    r.maxOptionalFails = optionalFails;
    r.passRemark = pass;
    r.failRemark = fail;
    return r;
}

// Leaves a gap between 89 and 90 and lists the lower band first, so that a lookup which trusts the
// maximum or the list order gives a wrong symbol.
QList<GradingBand> scale8090()
{
    return {GradingBand{u"A"_s, 80.0, 89.0, 3.6}, GradingBand{u"A+"_s, 90.0, 100.0, 4.0}};
}

// Ids in sheet order with their rank text.
QStringList ranks(const QList<TabulationRow> &rows)
{
    // Joining id and rank, as in "a2=2", lets one comparison check the order of the rows and their
    // ranks together.
    QStringList out;
    for (const TabulationRow &row : rows)
        out << row.id + u'=' + row.rankText();
    return out;
}
} // namespace

// Makes the optional rule usable as a column of test data. The macro specialises a Qt template, so
// it has to stand at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(std::optional<PassRule>)

class TabulationComputeTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs these slots by name: the one ending in _data fills a table first, and the slot
    // without the suffix then runs once for each row of it.
    void workedExample_data();
    void workedExample();
    void roundingAndThePassTest_data();
    void roundingAndThePassTest();
    void gradingBands_data();
    void gradingBands();
    void gradeEvaluatedSubjectsCountForNothing();
    void subjectFallbacksAndNames();
    void storedRowsRead();
    void sortAndRank();
    void decimalMarksOnTheLine_data();
    void decimalMarksOnTheLine();
    void equalDecimalTotalsKeepSheetOrder();
    void verdictMatchesTheRow_data();
    void verdictMatchesTheRow();
    void remarkTemplates_data();
    void remarkTemplates();
    void exportColumns();
};

// The rows change just the rule; the marks stay the same, at 48.8 % with one failed main subject
// and no failed optional one.
void TabulationComputeTest::workedExample_data()
{
    QTest::addColumn<std::optional<PassRule>>("passRule");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("rank");
    // Without a rule a single main fail is enough to fail the student, and the remark is then a
    // fixed text instead of a template.
    QTest::newRow("no rule: a failed main subject fails") << std::optional<PassRule>() << u"Fail"_s
                                                         << u"Needs Improvement"_s << u"N/A"_s;
    // 48.8 is at least 35, one main fail is within the one allowed, and no optional subject
    // failed, so the student passes. The symbol in the remark is the overall one, C, not that of a
    // subject.
    QTest::newRow("rule allowing one main and one optional fail")
        << std::optional<PassRule>(rule(35, 1, 1, u"Passed! Grade: [SCORE_SYMBOL]"_s)) << u"Pass"_s
        << u"Passed! Grade: C"_s << u"1"_s;
    // The fails are within the allowance, but 48.8 is below 50. The fail template is still filled
    // with the true count of main fails, 1.
    QTest::newRow("rule at 50 %: the percentage decides")
        << std::optional<PassRule>(rule(50, 1, 1, u"ok"_s, u"Failed in [MAIN_FAILED] subjects."_s)) << u"Fail"_s
        << u"Failed in 1 subjects."_s << u"N/A"_s;
}

void TabulationComputeTest::workedExample()
{
    QFETCH(std::optional<PassRule>, passRule);
    const QList<TabulationSubject> subjects{subject(u"English"_s), subject(u"Nepali"_s),
                                            subject(u"Computer"_s, u"Optional"_s, 50.0, 17.5)};
    // Each band's minimum decides: the overall 48.8 and Computer's 40 % fall in C, and Nepali's 30
    // in E.
    const QList<GradingBand> bands{{u"B"_s, 60.0, 79.99, 3.0}, {u"C"_s, 40.0, 59.99, 2.0}, {u"E"_s, 0.0, 39.99, 0.8}};
    const QList<TabulationRow> rows = computeSheet(
        {student(u"s1"_s, u"1"_s, {{u"English"_s, 72.0}, {u"Nepali"_s, 30.0}, {u"Computer"_s, 20.0}})}, u"5"_s,
        subjects, bands, passRule);
    // QCOMPARE leaves the test when it fails, so rows.first() below is not reached with an empty
    // list.
    QCOMPARE(rows.size(), 1);
    const TabulationRow &row = rows.first();
    // 72 + 30 + 20 = 122 out of 100 + 100 + 50 = 250. The failed Nepali mark still counts in the
    // total, and so does the optional subject.
    QCOMPARE(row.total, 122.0);
    QCOMPARE(row.possibleTotal, 250.0);
    QCOMPARE(row.percentage, u"48.8"_s);
    QCOMPARE(row.mainFails, 1);
    // Computer's 20 is above its own pass mark of 17.5. Measured against the 35 of the other
    // subjects it would have failed.
    QCOMPARE(row.optionalFails, 0);
    QCOMPARE(row.gradeSymbol, u"C"_s);
    QCOMPARE(row.marks.value(u"Nepali"_s).symbol, u"E"_s);
    QVERIFY(row.marks.value(u"Nepali"_s).failed);
    QCOMPARE(row.marks.value(u"Computer"_s).symbol, u"C"_s); // 20 of 50 is 40 %
    QCOMPARE(row.marks.value(u"English"_s).entryId, std::optional<QString>(u"m-s1-English"_s));
    // QTEST compares with the named column of the current data row, so these three checks are the
    // ones that differ between the rules.
    QTEST(row.result, "result");
    QTEST(row.remarks, "remark");
    QTEST(row.rankText(), "rank");
}

void TabulationComputeTest::roundingAndThePassTest_data()
{
    QTest::addColumn<double>("full");
    QTest::addColumn<double>("pass");
    QTest::addColumn<double>("marks");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("subjectFailed");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("result");
    // The pass test reads the unrounded figure, the sheet shows it rounded.
    QTest::newRow("34.96 against 35 fails, shown 35.0") << 2500.0 << 0.0 << 874.0 << 35.0 << u"874"_s << false
                                                       << u"35.0"_s << u"Fail"_s;
    // 181 of 400 is 45.25, which a double holds exactly. The expected 45.3 shows that a half goes
    // up; rounding to the even digit would give 45.2.
    QTest::newRow("181 of 400") << 400.0 << 0.0 << 181.0 << 0.0 << u"181"_s << false << u"45.3"_s << u"Pass"_s;
    // 35.05 has no exact double and the nearest one lies just below it, so rounding that value
    // plainly would show 35.0. The expected text follows the decimal figure.
    QTest::newRow("701 of 2000 is 35.05") << 2000.0 << 0.0 << 701.0 << 35.0 << u"701"_s << false << u"35.1"_s
                                          << u"Pass"_s;
    // Dividing 87 by 300 and then multiplying by 100 gives 28.999999999999996 in doubles, which
    // would miss the minimum of 29. The test holds the computation to the exact result.
    QTest::newRow("87 of 300 is 29 exactly") << 300.0 << 0.0 << 87.0 << 29.0 << u"87"_s << false << u"29.0"_s
                                             << u"Pass"_s;
    // Together with the next row this pins halves going up in a subject's cell: rounding to even
    // would show 44 here but still 46 there. The percentage keeps its decimal.
    QTest::newRow("44.5 shows 45") << 100.0 << 35.0 << 44.5 << 0.0 << u"45"_s << false << u"44.5"_s << u"Pass"_s;
    QTest::newRow("45.5 shows 46") << 100.0 << 35.0 << 45.5 << 0.0 << u"46"_s << false << u"45.5"_s << u"Pass"_s;
    // The pass mark is compared with the mark as entered, 34.5, and not with the 35 on show. The
    // rule allows no main fail, so the whole row fails too.
    QTest::newRow("34.5 of pass 35 shows 35 and fails") << 100.0 << 35.0 << 34.5 << 0.0 << u"35"_s << true
                                                        << u"34.5"_s << u"Fail"_s;
}

void TabulationComputeTest::roundingAndThePassTest()
{
    QFETCH(double, full);
    QFETCH(double, pass);
    QFETCH(double, marks);
    QFETCH(double, minimum);
    // With a minimum of 0 the rule can fail the student just through the subject; with a pass mark
    // of 0 just through the percentage. Each data row therefore tests one limit at a time.
    const TabulationRow row = computeRow(student(u"s"_s, u"1"_s, {{u"X"_s, marks}}), u"5"_s,
                                         {subject(u"X"_s, u"Main"_s, full, pass)}, {}, rule(minimum, 0, 0));
    QTEST(row.marks.value(u"X"_s).display, "display");
    QTEST(row.marks.value(u"X"_s).failed, "subjectFailed");
    QTEST(row.percentage, "percentage");
    QTEST(row.result, "result");
}

void TabulationComputeTest::gradingBands_data()
{
    QTest::addColumn<QList<GradingBand>>("bands");
    QTest::addColumn<double>("marks");
    QTest::addColumn<QString>("subjectSymbol");
    QTest::addColumn<double>("gradePoint");
    QTest::addColumn<QString>("overallSymbol");
    QTest::newRow("89 inside 80-89") << scale8090() << 89.0 << u"A"_s << 3.6 << u"A"_s;
    // 89.5 is above A's maximum of 89 and below A+'s minimum of 90. It takes A because 80 is the
    // highest minimum it reaches, so gaps in a scale leave no figure without a symbol.
    QTest::newRow("89.5 in the gap takes the band below") << scale8090() << 89.5 << u"A"_s << 3.6 << u"A"_s;
    QTest::newRow("90 is the upper band") << scale8090() << 90.0 << u"A+"_s << 4.0 << u"A+"_s;
    // The two fallbacks differ: a subject cell without a band gets F and grade point 0.0, while
    // the row's overall symbol becomes N/A.
    QTest::newRow("40 below every band") << scale8090() << 40.0 << u"F"_s << 0.0 << u"N/A"_s;
    QTest::newRow("no bands") << QList<GradingBand>() << 95.0 << u"F"_s << 0.0 << u"N/A"_s;
    // Bands come in any order; the highest minimum that holds the figure wins.
    QTest::newRow("overlapping bands, given low first")
        << QList<GradingBand>{{u"B"_s, 70.0, 90.0, 3.0}, {u"A"_s, 85.0, 100.0, 4.0}} << 87.0 << u"A"_s << 4.0
        << u"A"_s;
}

void TabulationComputeTest::gradingBands()
{
    QFETCH(QList<GradingBand>, bands);
    QFETCH(double, marks);
    // The one subject is out of 100, so the mark is also the overall percentage and both symbol
    // lookups work on the same figure.
    const TabulationRow row =
        computeRow(student(u"s"_s, u"1"_s, {{u"X"_s, marks}}), u"5"_s, {subject(u"X"_s)}, bands, std::nullopt);
    QTEST(row.marks.value(u"X"_s).symbol, "subjectSymbol");
    QTEST(row.marks.value(u"X"_s).gradePoint, "gradePoint");
    QTEST(row.gradeSymbol, "overallSymbol");
    QCOMPARE(row.result, u"Pass"_s); // the scale never decides pass or fail
}

void TabulationComputeTest::gradeEvaluatedSubjectsCountForNothing()
{
    // The invalid full and pass marks must not fall back to 100 and 35 here, because the
    // evaluation type is Grade.
    const auto graded = [](const QString &id) { return subject(id, u"Main"_s, {}, {}, u"Grade"_s); };
    const QList<TabulationSubject> subjects{graded(u"Art"_s), graded(u"Music"_s)};
    // Music gets no mark on purpose: a missing letter must not count as a fail the way a missing
    // number does.
    const TabulationRow row =
        computeRow(student(u"s"_s, u"1"_s, {{u"Art"_s, u"A+"_s}}), u"5"_s, subjects, scale8090(), std::nullopt);
    // No subject adds to the possible total, so the percentage has a divisor of zero and must
    // still come out as 0.0.
    QCOMPARE(row.possibleTotal, 0.0);
    QCOMPARE(row.total, 0.0);
    QCOMPARE(row.percentage, u"0.0"_s);
    // Without a rule the result rests on main fails alone, so 0.0 % with no fails is a pass.
    QCOMPARE(row.result, u"Pass"_s);
    QCOMPARE(row.mainFails, 0);
    QCOMPARE(row.marks.value(u"Art"_s).kind, TabulationCell::Kind::Letter);
    QCOMPARE(row.marks.value(u"Art"_s).display, u"A+"_s);
    QCOMPARE(row.marks.value(u"Music"_s).display, u"-"_s);
    // The student's Art mark does carry the id "m-s-Art", but a letter cell does not pass it on.
    QVERIFY(!row.marks.value(u"Art"_s).entryId);
}

void TabulationComputeTest::subjectFallbacksAndNames()
{
    // No schedule row: out of 100 with pass marks 35. A missing or empty
    // mark counts 0 and fails; an "Extra" subject fails as a main one.
    const QList<TabulationSubject> subjects{subject(u"Maths"_s, u"Main"_s, {}, {}), subject(u"Sport"_s, u"Extra"_s),
                                            subject(u"Drawing"_s, u"Optional"_s)};
    // Maths fails with 34 against the fallback pass mark of 35. Drawing is not listed, so it
    // supplies the one optional fail.
    TabulationStudent s = student(u"s"_s, {}, {{u"Maths"_s, 34.0}, {u"Sport"_s, u""_s}});
    s.lastName.clear();
    s.firstName = u"Asha"_s;
    s.batch.clear();
    s.section.clear();
    const TabulationRow row = computeRow(s, u"5"_s, subjects, {}, std::nullopt);
    // Maths has no full marks of its own and adds 100 by default, which with the other two makes
    // 300.
    QCOMPARE(row.possibleTotal, 300.0);
    QCOMPARE(row.mainFails, 2);
    QCOMPARE(row.optionalFails, 1);
    QCOMPARE(row.marks.value(u"Sport"_s).display, u"0"_s);
    QVERIFY(!row.marks.value(u"Drawing"_s).entryId);
    // The cleared last name must leave no trailing space behind the first name. The empty roll,
    // batch and section each show a dash.
    QCOMPARE(row.name, u"Asha"_s);
    QCOMPARE(row.roll, u"-"_s);
    QCOMPARE(row.batch, u"-"_s);
    QCOMPARE(row.section, u"-"_s);
    QCOMPARE(row.result, u"Fail"_s);

    // Failing only an optional subject passes without a rule.
    const TabulationRow optional = computeRow(student(u"o"_s, u"2"_s, {{u"Maths"_s, 80.0}, {u"Sport"_s, 50.0}}),
                                              u"5"_s, subjects, {}, std::nullopt);
    // Maths and Sport pass and Drawing has no mark, so the row has one optional fail and no main
    // fail.
    QCOMPARE(optional.result, u"Pass"_s);
    QCOMPARE(optional.remarks, u"Promoted"_s);

    // A rule row as stored: NULL templates and unreadable numbers.
    const PassRule read = passRuleFromRow({{u"min_overall_percentage"_s, u"abc"_s},
                                           {u"max_main_fails_allowed"_s, 1.5},
                                           {u"max_optional_fails_allowed"_s, 2LL},
                                           {u"pass_remark_default"_s, QVariant()},
                                           {u"fail_remark_default"_s, QVariant()},
                                           {u"show_symbol"_s, 1LL},
                                           {u"show_fail_counts"_s, QVariant()}});
    // Text that is no number reads as 0, and so does 1.5 as a count, since it is not whole; it is
    // neither cut to 1 nor rounded to 2.
    QCOMPARE(read.minPercentage, 0.0);
    QCOMPARE(read.maxMainFails, 0);
    QCOMPARE(read.maxOptionalFails, 2);
    // NULL templates fall back to the default remarks. A NULL switch reads as off, unlike the
    // default that a PassRule built in code starts with.
    QCOMPARE(read.passRemark, u"Promoted"_s);
    QCOMPARE(read.failRemark, u"Failed"_s);
    QVERIFY(read.showSymbol);
    QVERIFY(!read.showFailCounts);
}

void TabulationComputeTest::storedRowsRead()
{
    // Built by hand in the shape of a sheet read back from storage, where a cell has a bare value
    // and no display text or fail flag is set.
    TabulationRow row;
    row.stored = true;
    TabulationCell cell;
    cell.kind = TabulationCell::Kind::Stored;
    cell.value = 45.5;
    row.marks.insert(u"X"_s, cell);
    // The same cell object is changed and inserted again; the first entry keeps its 45.5, as the
    // checks below show.
    cell.value = 30.0;
    row.marks.insert(u"Y"_s, cell);
    // A stored cell shows one decimal, so 45.5 stays as it is, where a computed cell would show
    // 46. A subject without a cell gives a dash.
    QCOMPARE(TabulationExportHelper::cellText(row, u"X"_s), u"45.5"_s);
    QCOMPARE(TabulationExportHelper::cellText(row, u"Y"_s), u"30.0"_s);
    QCOMPARE(TabulationExportHelper::cellText(row, u"Z"_s), u"-"_s);
    QVERIFY(!TabulationExportHelper::cellFailed(row, subject(u"X"_s)));
    QVERIFY(TabulationExportHelper::cellFailed(row, subject(u"Y"_s)));
    // Whether a stored mark fails is worked out from the subject passed in: the same 30 fails
    // against 35 and passes against 25.
    QVERIFY(!TabulationExportHelper::cellFailed(row, subject(u"Y"_s, u"Main"_s, 100.0, 25.0)));
}

void TabulationComputeTest::sortAndRank()
{
    const QList<TabulationSubject> subjects{subject(u"X"_s)};
    // Given out of roll order; equal totals rank in roll order; the failing
    // top scorer of B has no rank and B's best passer is 1.
    const QList<TabulationRow> rows = computeSheet(
        {student(u"a10"_s, u"10"_s, {{u"X"_s, 70.0}}), student(u"a2"_s, u"2"_s, {{u"X"_s, 70.0}}),
         student(u"a3"_s, u"3"_s, {{u"X"_s, 90.0}}), student(u"b1"_s, u"1"_s, {{u"X"_s, 34.0}}, u"B"_s),
         student(u"b2"_s, u"2"_s, {{u"X"_s, 50.0}}, u"B"_s), student(u"ax"_s, u"7B"_s, {{u"X"_s, 40.0}})},
        u"5"_s, subjects, {}, std::nullopt);
    // Sections come in order, then rolls by number, so 10 follows 3, and "7B", not a plain number,
    // comes before them. Ranks restart in each section: in A, 90 is first, the two 70s take 2 and
    // 3 instead of sharing a place, and 40 is fourth.
    QCOMPARE(ranks(rows), (QStringList{u"ax=4"_s, u"a2=2"_s, u"a3=1"_s, u"a10=3"_s, u"b1=N/A"_s, u"b2=1"_s}));

    // With a rule the percentage alone can fail a student, who is then not ranked.
    const QList<TabulationRow> ruled =
        computeSheet({student(u"p"_s, u"1"_s, {{u"X"_s, 60.0}}), student(u"q"_s, u"2"_s, {{u"X"_s, 45.0}})}, u"5"_s,
                     subjects, {}, rule(50, 0, 0));
    // q's 45 is above the subject's pass mark of 35, so the rule's 50 is all that fails it.
    QCOMPARE(ranks(ruled), (QStringList{u"p=1"_s, u"q=N/A"_s}));
}

void TabulationComputeTest::decimalMarksOnTheLine_data()
{
    QTest::addColumn<QVariantList>("marks"); // three subjects of 100, or one of 40
    QTest::addColumn<double>("minimum");
    QTest::addColumn<QString>("percentage");
    QTest::addColumn<QString>("overall");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("result");
    const QVariantList forty{45.3, 36.4, 38.3}; // 119.99999999999999 in doubles
    // Taken as raw doubles, the sum would give slightly less than 40 % and so both miss the rule
    // and drop to band E.
    QTest::newRow("40 % by hand meets a 40 % rule and its band")
        << forty << 40.0 << u"40.0"_s << u"D"_s << u"D"_s << u"Pass"_s;
    // Marks typed as text, one with a leading space, must give the same figures as numbers.
    QTest::newRow("typed as text") << QVariantList{u"45.3"_s, u" 36.4"_s, u"38.3"_s} << 40.0 << u"40.0"_s << u"D"_s
                                   << u"D"_s << u"Pass"_s;
    QTest::newRow("33.3 % meets a 33.3 % rule") << QVariantList{33.3, 33.3, 33.3} << 33.3 << u"33.3"_s << u"E"_s
                                                << u"E"_s << u"Pass"_s;
    // 45.3 + 36.4 + 38.2 = 119.9, which is 39.97 % and is shown as 40.0. The tolerance for
    // decimals must not stretch to this: the overall band is E and the rule is missed, while the
    // first subject's 45.3 is D.
    QTest::newRow("a hair below the rule still fails")
        << QVariantList{45.3, 36.4, 38.2} << 40.0 << u"40.0"_s << u"E"_s << u"D"_s << u"Fail"_s;
    // 32.8 of 40 is 82 %, the lower edge of A.
    QTest::newRow("a subject on its band's edge") << QVariantList{32.8} << 0.0 << u"82.0"_s << u"A"_s << u"A"_s
                                                  << u"Pass"_s;
}

void TabulationComputeTest::decimalMarksOnTheLine()
{
    QFETCH(QVariantList, marks);
    QFETCH(double, minimum);
    const QList<GradingBand> bands{{u"A"_s, 82.0, 100.0, 3.6}, {u"D"_s, 40.0, 81.99, 1.6}, {u"E"_s, 0.0, 39.99, 0.8}};
    QList<TabulationSubject> subjects;
    QList<std::pair<QString, QVariant>> typed;
    for (qsizetype i = 0; i < marks.size(); ++i) {
        const QString id = u"S%1"_s.arg(i);
        // The pass mark of 0 keeps subjects from failing, so the result depends on the rule's
        // minimum alone.
        subjects << subject(id, u"Main"_s, marks.size() == 1 ? 40.0 : 100.0, 0.0);
        typed.append({id, marks.at(i)});
    }
    const TabulationRow row = computeRow(student(u"s"_s, u"1"_s, typed), u"5"_s, subjects, bands, rule(minimum, 0, 0));
    QTEST(row.percentage, "percentage");
    QTEST(row.gradeSymbol, "overall");
    QTEST(row.marks.value(u"S0"_s).symbol, "subject");
    QTEST(row.result, "result");
}

void TabulationComputeTest::equalDecimalTotalsKeepSheetOrder()
{
    const QList<TabulationSubject> subjects{subject(u"X"_s, u"Main"_s, 100.0, 0.0),
                                            subject(u"Y"_s, u"Main"_s, 100.0, 0.0),
                                            subject(u"Z"_s, u"Main"_s, 100.0, 0.0)};
    const auto marks = [](double x, double y, double z) {
        return QList<std::pair<QString, QVariant>>{{u"X"_s, x}, {u"Y"_s, y}, {u"Z"_s, z}};
    };
    // Each student totals 120 by hand, but r1's marks add up to 119.99999999999999 in doubles.
    // Ranked on the raw sum, r1 would come last instead of first.
    const QList<TabulationRow> rows = computeSheet({student(u"r1"_s, u"1"_s, marks(45.3, 36.4, 38.3)),
                                                    student(u"r2"_s, u"2"_s, marks(60, 60, 0)),
                                                    student(u"r3"_s, u"3"_s, marks(70.2, 29.8, 20))},
                                                   u"5"_s, subjects, {}, std::nullopt);
    QCOMPARE(ranks(rows), (QStringList{u"r1=1"_s, u"r2=2"_s, u"r3=3"_s}));
    // QCOMPARE treats nearly equal doubles as equal, so this loop cannot see that tiny difference;
    // the rank check above is the one that does.
    for (const TabulationRow &row : rows)
        QCOMPARE(row.total, 120.0);
}

void TabulationComputeTest::verdictMatchesTheRow_data()
{
    QTest::addColumn<std::optional<PassRule>>("passRule");
    QTest::newRow("no rule") << std::optional<PassRule>();
    // 48.2 is exactly the first student's percentage, where the smallest difference between the
    // two computations would flip the result.
    QTest::newRow("rule on the line") << std::optional<PassRule>(rule(48.2, 1, 1));
}

// The promotion page takes the verdict alone; it must agree with the sheet's
// row on totals, percentage, symbol, fails and result.
void TabulationComputeTest::verdictMatchesTheRow()
{
    QFETCH(std::optional<PassRule>, passRule);
    const QList<TabulationSubject> subjects{subject(u"E"_s), subject(u"N"_s),
                                            subject(u"C"_s, u"Optional"_s, 50.0, 17.5),
                                            subject(u"Art"_s, u"Main"_s, {}, {}, u"Grade"_s)};
    const QList<GradingBand> bands{GradingBand{u"A"_s, 80.0, 100.0, 3.6}, GradingBand{u"B"_s, 48.2, 79.99, 2.8},
                                   GradingBand{u"C"_s, 0.0, 48.19, 1.6}};
    const SheetRules rules(u"5"_s, subjects, bands, passRule);
    // The students cover a full set with a text mark, an empty mark, the same figures without the
    // Art letter, and no marks at all.
    const QList<TabulationStudent> students{
        student(u"half"_s, u"1"_s, {{u"E"_s, 45.5}, {u"N"_s, u"74.5"_s}, {u"C"_s, 0.5}, {u"Art"_s, u"A"_s}}),
        student(u"absent"_s, u"2"_s, {{u"E"_s, 90.0}, {u"N"_s, u""_s}}),
        student(u"tie"_s, u"3"_s, {{u"E"_s, 45.5}, {u"N"_s, 74.5}, {u"C"_s, 0.5}}),
        student(u"none"_s, u"4"_s, {})};
    for (const TabulationStudent &s : students) {
        const TabulationRow row = rules.row(s);
        const TabulationRow verdict = rules.verdict(s);
        QCOMPARE(verdict.id, row.id);
        QCOMPARE(verdict.total, row.total);
        QCOMPARE(verdict.possibleTotal, row.possibleTotal);
        // Compares the numeric percentage and not its text, as rounding to one decimal could hide
        // a difference.
        QCOMPARE(verdict.percentageValue, row.percentageValue);
        QCOMPARE(verdict.gradeSymbol, row.gradeSymbol);
        QCOMPARE(verdict.mainFails, row.mainFails);
        QCOMPARE(verdict.optionalFails, row.optionalFails);
        QCOMPARE(verdict.result, row.result);
    }
    // 120.5 of 250 is 48.2 %: on the band's and the rule's line.
    const TabulationRow half = rules.verdict(students.first());
    // 45.5 + 74.5 + 0.5 = 120.5, with Art adding nothing. The 0.5 in C is below 17.5 and gives one
    // optional fail, which passes both without a rule and under one that allows it.
    QCOMPARE(half.total, 120.5);
    QCOMPARE(half.gradeSymbol, u"B"_s);
    QCOMPARE(half.optionalFails, 1);
    QCOMPARE(half.result, u"Pass"_s);
    // The empty N mark is the one main fail. Art has no mark either, but it is graded by letter
    // and is not counted.
    QCOMPARE(rules.verdict(students.at(1)).mainFails, 1);
}

void TabulationComputeTest::remarkTemplates_data()
{
    QTest::addColumn<bool>("showFailCounts");
    QTest::addColumn<bool>("showSymbol");
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("symbol on") << true << true << u"Passed! Grade: [SCORE_SYMBOL]"_s << u"Passed! Grade: B+"_s;
    // Taking the placeholder out leaves a space after the colon, which the trim removes.
    QTest::newRow("symbol off is removed and trimmed") << true << false << u"Passed! Grade: [SCORE_SYMBOL]"_s
                                                       << u"Passed! Grade:"_s;
    QTest::newRow("fail counts on") << true << true << u"Failed in [MAIN_FAILED] subjects."_s
                                    << u"Failed in 2 subjects."_s;
    // The two switches work differently: a symbol that is off is removed, while fail counts that
    // are off leave their placeholders in the text.
    QTest::newRow("fail counts off stay as typed") << false << true << u"Failed in [MAIN_FAILED] / [OPT_FAILED]"_s
                                                   << u"Failed in [MAIN_FAILED] / [OPT_FAILED]"_s;
    // Every occurrence is replaced and just the outer spaces go; the one between the counts and
    // the symbols stays.
    QTest::newRow("every placeholder, twice") << true << true << u" [MAIN_FAILED]+[OPT_FAILED] [SCORE_SYMBOL][SCORE_SYMBOL] "_s
                                              << u"2+1 B+B+"_s;
}

void TabulationComputeTest::remarkTemplates()
{
    QFETCH(bool, showFailCounts);
    QFETCH(bool, showSymbol);
    QFETCH(QString, templateText);
    QTEST(parseDynamicRemark(showFailCounts, showSymbol, 2, 1, u"B+"_s, templateText), "expected");
}

void TabulationComputeTest::exportColumns()
{
    TabulationSubject maths = subject(u"m"_s);
    maths.name = u"Maths"_s;
    TabulationSubject drawing = subject(u"d"_s, u"Main"_s, {}, {}, u"Grade"_s);
    drawing.name = u"Drawing"_s;
    TabulationSubject science = subject(u"s"_s, u"Main"_s, {}, {});
    science.name = u"Science"_s;
    const QStringList headers = TabulationExportHelper::getHeaders({maths, drawing});
    // Five fixed columns come before the subjects and five after. A graded subject shows GR in
    // place of its full and pass marks.
    QCOMPARE(headers, (QStringList{u"Roll"_s, u"Name"_s, u"Batch"_s, u"Grade"_s, u"Sec"_s, u"Maths\n(100.0/35.0)"_s,
                                   u"Drawing\n(GR)"_s, u"Total"_s, u"%"_s, u"Sym"_s, u"Result"_s, u"Rank"_s}));
    // The fallback marks print as 100/35, without the decimals that the scheduled 100.0 and 35.0
    // show.
    QCOMPARE(TabulationExportHelper::subjectHeader(science), u"Science\n(100/35)"_s);

    const QList<TabulationRow> rows =
        computeSheet({student(u"s1"_s, u"1"_s, {{u"m"_s, 45.5}, {u"d"_s, u"B"_s}}), student(u"s2"_s, u"2"_s, {})},
                     u"5"_s, {maths, drawing}, {}, std::nullopt);
    // Pass the same subject list in the same order as to getHeaders, or the cells no longer stand
    // under their headers.
    const QList<QStringList> data = TabulationExportHelper::mapData(rows, {maths, drawing});
    // The Maths cell shows 45.5 rounded to 46, while the total keeps its decimal. Drawing adds
    // nothing to either figure.
    QCOMPARE(data.at(0), (QStringList{u"1"_s, u"Student s1"_s, u"2081"_s, u"5"_s, u"A"_s, u"46"_s, u"B"_s, u"45.5"_s,
                                      u"45.5%"_s, u"N/A"_s, u"Pass"_s, u"1"_s}));
    // mid(5) skips the five fixed columns. A student without marks gets 0 in a marks subject, a
    // dash in a graded one, and no rank.
    QCOMPARE(data.at(1).mid(5), (QStringList{u"0"_s, u"-"_s, u"0.0"_s, u"0.0%"_s, u"N/A"_s, u"Fail"_s, u"N/A"_s}));
}

// The class with Q_OBJECT is defined in this .cpp, so its .moc file has to be included here, after
// the class.
KOLVANE_TEST_MAIN(TabulationComputeTest)
#include "tst_tabulation_compute.moc"

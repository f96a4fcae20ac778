/*
 * Runs the controllers for grading scales, class subjects and pass rules against a fixture
 * database and checks both what they report and what reaches the tables. A test seeds rows through
 * its own GradeSettingsFixture, calls the controller, lets the event loop run until the work is
 * done, and then reads the rows back with SQL. Waiting matters because loads and saves finish
 * asynchronously: a check made too early would see the state from before the call. Errors are
 * provoked with failWrites, which makes chosen writes fail, so that the tests can show what a
 * half-finished save leaves behind.
 */
#include <QSignalSpy>
#include <QTest>

#include "GradeSettingsFixture.h"
#include "common/TestMain.h"
#include "core/utils/Clock.h"
#include "features/academic/controllers/GradeSubjectController.h"
#include "features/academic/controllers/GradingSystemController.h"
#include "features/academic/controllers/PromotionSettingsController.h"
#include "features/academic/utils/GradeSubjectExportHelper.h"

using namespace Qt::StringLiterals;

namespace {
// Keeps the event loop running while it waits, so results that are delivered through events can
// still arrive. A future that ended in an exception counts as finished too, so the caller has to
// look at the result or the exception itself.
template<class T>
void await(const QFuture<T> &future)
{
    QTRY_VERIFY(future.isFinished());
}

// Reduces rows to one column so that a whole result can be compared as a list, order included. A
// row without that key gives an empty string rather than being skipped, so the list stays as long
// as the rows.
QStringList column(const QList<QVariantMap> &rows, const QString &name)
{
    QStringList out;
    for (const QVariantMap &r : rows)
        out << r.value(name).toString();
    return out;
}

// Builds a fixed instant from milliseconds. The pass rule test relies on this unit, because the
// ids it expects are the same numbers written as text.
Clock::TimePoint atMs(qint64 ms)
{
    return Clock::TimePoint(std::chrono::milliseconds(ms));
}
} // namespace

// Qt Test runs the private slots as tests in the order they are declared. A slot whose name ends
// in _data only supplies the rows for its namesake, which then runs once per row.
class GradeSettingsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test and each data row, also when a check has failed. Without it the frozen
    // clock of passRuleSaves would stay in force for the tests that follow.
    void cleanup() { Clock::setOverride({}); }

    void rangeEntry_data();
    void rangeEntry();
    void failedRangeInsertShowsOnThePage();
    void bulkCopyReplacesEveryTarget();
    void bulkCopyFailureLeavesTargetsAsTheyWere();
    void bulkCopyFromEmptySourceChangesNothing();
    void groupsSortSearchAndTexts();

    void gradeSubjectListsAndFilters();
    void gradeSubjectPaging();
    void saveAllGradesWritesEveryLink();
    void removeDropsUnsavedChanges();
    void failedSaveWritesNothing();

    void passRuleRefusals_data();
    void passRuleRefusals();
    void passRuleSaves();
    void passRuleFormsAndSearch();
    void passRuleFailedSaveKeepsEarlierRow();
};

// Class "10" holds "A+" 90-100 and "B" 80-90; class "9" has none.
void GradeSettingsTest::rangeEntry_data()
{
    // The first five columns are text as a user would type it, and filter is the class the page
    // shows meanwhile. An empty refusal means the entry is taken; each row fills either refusal or
    // stored, not both.
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<QString>("gradePoint");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("stored"); // the new live range of the class, when taken

    const QString required = u"All fields are required and must be valid."_s;
    const QString order = u"Min % cannot be higher or equal to Max."_s;
    QTest::newRow("symbol trimmed, joined, upper-cased") << u" a + "_s << u"9"_s << u"90"_s << u"100"_s << u"4"_s << u"All"_s << QString() << u"A+ 90-100 4"_s;
    QTest::newRow("duplicate in class") << u"a+"_s << u"10"_s << u"95"_s << u"100"_s << u"4"_s << u"All"_s << u"Symbol 'A+' already exists for 10!"_s << QString();
    // The page is filtered to class 9, which has no ranges, so a duplicate check that looked only
    // at the filtered ranges would miss the stored A+ of class 10.
    QTest::newRow("duplicate, page filtered elsewhere") << u"A+"_s << u"10"_s << u"95"_s << u"100"_s << u"4"_s << u"9"_s << u"Symbol 'A+' already exists for 10!"_s << QString();
    // The bounds must differ: 90 to 90 is refused just like 95 to 90 in the next row.
    QTest::newRow("equal bounds") << u"C"_s << u"10"_s << u"90"_s << u"90"_s << u"2"_s << u"All"_s << order << QString();
    QTest::newRow("min above max") << u"C"_s << u"10"_s << u"95"_s << u"90"_s << u"2"_s << u"All"_s << order << QString();
    QTest::newRow("empty GPA") << u"C"_s << u"10"_s << u"50"_s << u"60"_s << u""_s << u"All"_s << required << QString();
    // Text that is no number falls under the same refusal as an empty field.
    QTest::newRow("two decimal points") << u"C"_s << u"10"_s << u"9..5"_s << u"60"_s << u"2"_s << u"All"_s << required << QString();
    QTest::newRow("blank symbol") << u"  "_s << u"10"_s << u"50"_s << u"60"_s << u"2"_s << u"All"_s << required << QString();
    QTest::newRow("no class to choose") << u"C"_s << u""_s << u"50"_s << u"60"_s << u"2"_s << u"All"_s << required << QString();
    // The order rule is the one limit that applies here: 100 is below 150, so the range is taken
    // although it passes 100 percent.
    QTest::newRow("max above 100, GP 9") << u"S"_s << u"10"_s << u"100"_s << u"150"_s << u"9"_s << u"All"_s << QString() << u"S 100-150 9"_s;
    // 85-95 cuts into both B 80-90 and A+ 90-100. Overlapping ranges within a class are accepted;
    // only a repeated symbol is refused.
    QTest::newRow("overlap taken") << u"B+"_s << u"10"_s << u"85"_s << u"95"_s << u"3.6"_s << u"All"_s << QString() << u"B+ 85-95 3.6"_s;
}

void GradeSettingsTest::rangeEntry()
{
    QFETCH(QString, symbol);
    QFETCH(QString, grade);
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(QString, gradePoint);
    QFETCH(QString, filter);
    QFETCH(QString, refusal);
    QFETCH(QString, stored);

    GradeSettingsFixture f;
    f.addClass(u"9"_s);
    f.addClass(u"10"_s);
    f.addRange(u"r1"_s, u"10"_s, u"A+"_s, 90, 100, 4);
    f.addRange(u"r2"_s, u"10"_s, u"B"_s, 80, 90, 3.2);
    GradingSystemController c(f.db.helper());
    c.load();
    // An idle controller alone does not prove that anything was loaded, so the wait also asks for
    // the two classes.
    QTRY_VERIFY(!c.isBusy() && c.classList().size() == 2);
    c.setClassFilter(filter);
    QTRY_VERIFY(!c.isBusy());
    // Read from the database rather than from the controller, so that the comparison does not
    // depend on the page's filter.
    const QStringList before = f.liveRanges(grade);

    const QFuture<QString> entry = c.enterRange(symbol, grade, minimum, maximum, gradePoint);
    await(entry);
    // The future carries the refusal text; an empty string stands for an accepted entry.
    QCOMPARE(entry.result(), refusal);
    if (stored.isEmpty()) {
        QCOMPARE(f.liveRanges(grade), before);
        return;
    }
    QStringList expected = before;
    expected << stored;
    // The new range has to take its place in text order to match liveRanges. With B+ added, the
    // list reads A+ 90-100 4, B 80-90 3.2, B+ 85-95 3.6.
    expected.sort();
    QCOMPARE(f.liveRanges(grade), expected);
    // The seeded rows count as synced, so the single unsynced row is the one just entered.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM grading_systems WHERE is_synced = 0"_s), 1);
    // The page reloads its filter: with "All", every class's ranges stay.
    QTRY_VERIFY(!c.isBusy());
    // Both classes lead to three ranges. For class 10 it is 2 before plus 1 new; for class 9 it is
    // 0 plus 1, plus the 2 of class 10 that "All" keeps on the page.
    QCOMPARE(c.ranges().size(), before.size() + 1 + (grade == u"9"_s ? 2 : 0));
}

void GradeSettingsTest::failedRangeInsertShowsOnThePage()
{
    GradeSettingsFixture f;
    f.addClass(u"10"_s);
    // The last argument is an SQL condition for the rows that fail. "1" is true for any row, so no
    // INSERT into this table gets through.
    f.failWrites(u"grading_systems"_s, u"INSERT"_s, u"1"_s);
    GradingSystemController c(f.db.helper());
    // The spy has to exist before the entry is made, since it records only signals sent after its
    // creation.
    QSignalSpy failures(&c, &GradingSystemController::failed);
    const QFuture<QString> entry = c.enterRange(u"A"_s, u"10"_s, u"80"_s, u"100"_s, u"4"_s);
    await(entry);
    // No refusal, so the dialog closes; the error goes to the page's bar.
    QCOMPARE(entry.result(), QString());
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.at(0).at(0).toString().contains(u"disk is full"_s));
    QVERIFY(!c.isBusy());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM grading_systems"_s), 0);
}

// Copies one class's scale to two others, one empty and one with more ranges than the source, and
// expects all three to end up alike.
void GradeSettingsTest::bulkCopyReplacesEveryTarget()
{
    GradeSettingsFixture f;
    for (const QString &g : {u"8"_s, u"9"_s, u"10"_s})
        f.addClass(g);
    f.addRange(u"s1"_s, u"10"_s, u"A"_s, 80, 100, 4);
    f.addRange(u"s2"_s, u"10"_s, u"B"_s, 60, 80, 3);
    f.addRange(u"s3"_s, u"10"_s, u"C"_s, 0, 60, 2);
    // The final true marks the range as deleted. X must not be copied, which is why it is absent
    // from the expected source list below.
    f.addRange(u"s4"_s, u"10"_s, u"X"_s, 0, 10, 0, true);
    // Class 8 starts with five ranges, O0 0-10 up to O4 40-50. That is more than the three being
    // copied, so overwriting row by row would leave two old ones behind.
    for (int i = 0; i < 5; ++i)
        f.addRange(u"old%1"_s.arg(i), u"8"_s, u"O%1"_s.arg(i), i * 10, i * 10 + 10, 1);
    GradingSystemController c(f.db.helper());
    c.load();
    QTRY_VERIFY(!c.isBusy() && c.classList().size() == 3);
    // A filter is set before copying so that the checks at the end can tell loaded ranges from
    // shown ones.
    c.setClassFilter(u"8"_s);
    QTRY_VERIFY(!c.isBusy());

    await(c.bulkCopyGradingScales(u"10"_s, {u"9"_s, u"8"_s}));
    const QStringList source{u"A 80-100 4"_s, u"B 60-80 3"_s, u"C 0-60 2"_s};
    QCOMPARE(f.liveRanges(u"9"_s), source);
    QCOMPARE(f.liveRanges(u"8"_s), source);
    QCOMPARE(f.liveRanges(u"10"_s), source);
    // Replaced ranges stay in the table, marked as deleted and not yet synced, so the deletion
    // itself can still be passed on.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM grading_systems WHERE id LIKE 'old%' AND is_deleted = 1 AND is_synced = 0"_s), 5);
    // Three source ranges for two targets make six new rows. The source rows have ids starting
    // with s, so a copy that merely moved or reused them would not be counted.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM grading_systems WHERE target_grade IN ('8', '9') AND is_deleted = 0 "
                     "AND is_synced = 0 AND id NOT LIKE 's%'"_s),
             6);
    // Reloaded for every class; the filter still shows only its own.
    QTRY_VERIFY(!c.isBusy());
    // Three classes with three ranges each give nine. ranges() therefore holds what is loaded,
    // while groups() applies the class filter and shows class 8 alone.
    QCOMPARE(c.ranges().size(), 9);
    QCOMPARE(c.classFilter(), u"8"_s);
    QCOMPARE(c.groups().size(), 1);
    QCOMPARE(c.groups().constFirst().ranges.size(), 3);
}

// Checks that a copy to several classes is one unit: when one target fails, the other keeps its
// old scale as well.
void GradeSettingsTest::bulkCopyFailureLeavesTargetsAsTheyWere()
{
    GradeSettingsFixture f;
    for (const QString &g : {u"8"_s, u"9"_s, u"10"_s})
        f.addClass(g);
    f.addRange(u"s1"_s, u"10"_s, u"A"_s, 80, 100, 4);
    f.addRange(u"s2"_s, u"10"_s, u"B"_s, 60, 80, 3);
    f.addRange(u"n1"_s, u"9"_s, u"N"_s, 0, 100, 1);
    f.addRange(u"e1"_s, u"8"_s, u"E"_s, 0, 100, 1);
    // Only inserts for class 8 fail. Class 9 comes first in the target list and could be written,
    // so its untouched range N shows that nothing was kept from the attempt.
    f.failWrites(u"grading_systems"_s, u"INSERT"_s, u"NEW.target_grade = '8'"_s);
    GradingSystemController c(f.db.helper());
    QSignalSpy failures(&c, &GradingSystemController::failed);
    c.load();
    QTRY_VERIFY(!c.isBusy() && c.classList().size() == 3);

    await(c.bulkCopyGradingScales(u"10"_s, {u"9"_s, u"8"_s}));
    QCOMPARE(failures.size(), 1);
    QVERIFY(failures.at(0).at(0).toString().contains(u"disk is full"_s));
    QVERIFY(!c.isBusy());
    QCOMPARE(f.liveRanges(u"9"_s), QStringList{u"N 0-100 1"_s});
    QCOMPARE(f.liveRanges(u"8"_s), QStringList{u"E 0-100 1"_s});
    // Marking the old ranges as deleted would have left them unsynced. Zero such rows means that
    // step was undone along with the inserts.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM grading_systems WHERE is_synced = 0"_s), 0);
}

// A source without live ranges must not wipe the target. Replacing means removing the old ranges
// first, so an empty copy would otherwise leave class 9 with no scale.
void GradeSettingsTest::bulkCopyFromEmptySourceChangesNothing()
{
    GradeSettingsFixture f;
    f.addClass(u"9"_s);
    f.addClass(u"10"_s);
    f.addRange(u"n1"_s, u"9"_s, u"N"_s, 0, 100, 1);
    // The source does have a row, but a deleted one, so the emptiness test has to go by live
    // ranges and not by rows.
    f.addRange(u"gone"_s, u"10"_s, u"G"_s, 0, 100, 1, true);
    GradingSystemController c(f.db.helper());
    QSignalSpy failures(&c, &GradingSystemController::failed);
    await(c.bulkCopyGradingScales(u"10"_s, {u"9"_s}));
    QVERIFY(!c.isBusy());
    // Having nothing to copy is no error: the call finishes quietly and reports no failure.
    QCOMPARE(failures.size(), 0);
    QCOMPARE(f.liveRanges(u"9"_s), QStringList{u"N 0-100 1"_s});
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM grading_systems WHERE is_synced = 0"_s), 0);
}

void GradeSettingsTest::groupsSortSearchAndTexts()
{
    GradeSettingsFixture f;
    f.addClass(u"10"_s);
    f.addClass(u"2"_s);
    f.addRange(u"a"_s, u"10"_s, u"B"_s, 80, 90, 3.6);
    f.addRange(u"b"_s, u"10"_s, u"A+"_s, 90, 100, 4);
    f.addRange(u"c"_s, u"10"_s, u"C"_s, 70, 80, 3.25);
    // Ranges of a class without a live link: not shown, and kept.
    f.addRange(u"d"_s, u"7"_s, u"A"_s, 0, 100, 4);
    // The only link of class 7 is deleted, so the class gets no group although its range is
    // loaded.
    f.addLink(u"old7"_s, u"7"_s, u"sub-10"_s, u"Main"_s, u"Marks"_s, true);
    GradingSystemController c(f.db.helper());
    c.load();
    // Four ranges are expected: three of class 10 and the one of class 7.
    QTRY_VERIFY(!c.isBusy() && c.ranges().size() == 4);

    // Writes each group as its class followed by its lower bounds, for example 10:90,80,70, so one
    // comparison covers group order, range order and empty groups.
    auto mins = [&c] {
        QStringList out;
        for (const auto &g : c.groups())
            out << g.grade + u':' + column(g.ranges, u"min_percentage"_s).join(u',');
        return out;
    };
    // The highest range comes first until the order is toggled. Classes sort as text, which puts
    // 10 before 2, and toggling turns the ranges around but not the classes.
    QCOMPARE(mins(), (QStringList{u"10:90,80,70"_s, u"2:"_s}));
    c.toggleAscending();
    QCOMPARE(mins(), (QStringList{u"10:70,80,90"_s, u"2:"_s}));
    c.setSearchText(u"a"_s);
    // The search ignores case, so "a" finds A+ while B and C drop out. A group stays even when it
    // has no range to show.
    QCOMPARE(mins(), (QStringList{u"10:90"_s, u"2:"_s}));
    QCOMPARE(f.liveRanges(u"7"_s), QStringList{u"A 0-100 4"_s});

    QCOMPARE(GradingSystemController::rangeText(90, 100), u"90.0% - 100.0%"_s);
    // One decimal is the least that is shown, and a second one is kept where the value has it:
    // 32.5 stays 32.5 and 44.99 is not rounded.
    QCOMPARE(GradingSystemController::rangeText(32.5, 44.99), u"32.5% - 44.99%"_s);
    QCOMPARE(GradingSystemController::gradePointText(4), u"4.00"_s);
    QCOMPARE(GradingSystemController::gradePointText(QVariant()), u"0.00"_s);
    // Search results follow the search and the class filter, not the class list.
    QCOMPARE(c.exportRows(false), (QList<QStringList>{{u"10"_s, u"A+"_s, u"90.0%"_s, u"100.0%"_s, u"4.00"_s},
                                                      {u"7"_s, u"A"_s, u"0.0%"_s, u"100.0%"_s, u"4.00"_s}}));
    // With true the search is left aside and the four loaded ranges come back; with false only the
    // two whose symbol contains an a do.
    QCOMPARE(c.exportRows(true).size(), 4);
}

void GradeSettingsTest::gradeSubjectListsAndFilters()
{
    GradeSettingsFixture f;
    f.addSubject(u"eng"_s, u"English"_s);
    f.addSubject(u"sci"_s, u"Science 1"_s, u"Practical"_s);
    f.addSubject(u"old"_s, u"Old Maths"_s, QVariant(), true);
    // The lower-case type and evaluation are deliberate: they show below where case matters and
    // where it does not.
    f.addLink(u"l1"_s, u"1"_s, u"eng"_s, u"main"_s, u"grade"_s);
    f.addLink(u"l2"_s, u"2"_s, u"eng"_s);
    f.addLink(u"l3"_s, u"10"_s, u"old"_s, u"Optional"_s, u"Marks"_s);
    f.addLink(u"l4"_s, u"11"_s, u"eng"_s, u"Extra"_s, u"Grade"_s);
    f.addLink(u"l5"_s, u"2"_s, u"sci"_s, u"Main"_s, u"Marks"_s);
    f.addLink(u"gone"_s, u"3"_s, u"eng"_s, u"Main"_s, u"Marks"_s, true);
    GradeSubjectController c(f.db.helper());
    await(c.fetchDistinctGrades());
    // Class 3 is missing because its only link is deleted. The order is by text, so 10 and 11 come
    // before 2.
    QCOMPARE(c.classList(), (QStringList{u"1"_s, u"10"_s, u"11"_s, u"2"_s}));

    c.fetchAssignedSubjects(u"All"_s);
    QTRY_VERIFY(!c.isBusy() && c.links().size() == 5);
    // The deleted library subject's link is still listed, with its name.
    const QVariantMap old = c.filteredLinks().at(2);
    QCOMPARE(old.value(u"subject_name"_s).toString(), u"Old Maths"_s);
    // The subject was stored without a category, which becomes an empty cell in the export and
    // does not shorten the row.
    QCOMPARE(GradeSubjectExportHelper::mapData({old}),
             (QList<QStringList>{{u"10"_s, u"Old Maths"_s, u""_s, u"Optional"_s, u"Marks"_s}}));

    // Drop-downs ignore case, filters do not.
    QCOMPARE(GradeSubjectController::typeChoice(u"main"_s), u"Main"_s);
    QCOMPARE(GradeSubjectController::evaluationChoice(u"grade"_s), u"Grade"_s);
    // A stored type that is not among the choices gives an empty choice instead of a default, so
    // it cannot pass for one of them.
    QCOMPARE(GradeSubjectController::typeChoice(u"Core"_s), QString());
    c.setTypeFilter(u"Main"_s);
    // l1 is stored as "main" and is left out, while l2 and l5 carry exactly "Main".
    QCOMPARE(column(c.filteredLinks(), u"id"_s), (QStringList{u"l2"_s, u"l5"_s}));
    c.setTypeFilter({});
    c.setEvaluationFilter(u"Grade"_s);
    QCOMPARE(column(c.filteredLinks(), u"id"_s), QStringList{u"l4"_s});
    c.setEvaluationFilter({});
    // "1" meets the classes 1, 10 and 11 and the subject "Science 1".
    c.setSearchText(u"1"_s);
    // Only l2 drops out: neither its class 2 nor its subject English contains a 1.
    QCOMPARE(column(c.filteredLinks(), u"id"_s), (QStringList{u"l1"_s, u"l3"_s, u"l4"_s, u"l5"_s}));
    c.setSearchText(u"SCIENCE"_s);
    QCOMPARE(column(c.filteredLinks(), u"id"_s), QStringList{u"l5"_s});

    c.fetchAssignedSubjects(u"2"_s);
    // This wait works only if the controller is busy by the time the fetch returns. Otherwise it
    // would pass at once and the next line would see the five earlier links.
    QTRY_VERIFY(!c.isBusy());
    // The search for SCIENCE is still set, yet l2 with English is returned: links() is the loaded
    // list, and only filteredLinks() applies the search.
    QCOMPARE(column(c.links(), u"id"_s), (QStringList{u"l2"_s, u"l5"_s}));
}

// Walks through 40 links to pin down the page bounds, including a short last page, an empty result
// and the setting that shows everything at once.
void GradeSettingsTest::gradeSubjectPaging()
{
    GradeSettingsFixture f;
    f.addSubject(u"s"_s, u"Subject"_s);
    f.addSubject(u"m"_s, u"Music"_s);
    // Ids are padded to two digits, l00 to l39, so text order and number order agree. The first
    // five links are Music, the other 35 Subject.
    for (int i = 0; i < 40; ++i)
        f.addLink(u"l%1"_s.arg(i, 2, 10, QChar(u'0')), u"5"_s, i < 5 ? u"m"_s : u"s"_s);
    GradeSubjectController c(f.db.helper());
    c.fetchAssignedSubjects(u"5"_s);
    QTRY_VERIFY(!c.isBusy() && c.links().size() == 40);
    QCOMPARE(c.pageLinks().size(), 15);
    c.nextPage();
    c.nextPage();
    QCOMPARE(c.pageIndex(), 2);
    // Page index 2 starts at 2 * 15 + 1 = 31. A full page would end at 45, so the last number is
    // cut to the 40 links there are.
    QCOMPARE(c.firstShown(), 31);
    QCOMPARE(c.lastShown(), 40);
    QVERIFY(!c.canGoNext());
    QVERIFY(c.canGoPrevious());
    c.setSearchText(u"music"_s);
    // A new search has to return to the first page. Five matches fit on one page, and index 2
    // would point past them.
    QCOMPARE(c.pageIndex(), 0);
    QCOMPARE(c.pageLinks().size(), 5);
    QCOMPARE(c.firstShown(), 1);
    QCOMPARE(c.lastShown(), 5);
    c.setSearchText(u"nothing"_s);
    // Without matches both numbers are 0, so a footer built from them does not claim an entry 1.
    QCOMPARE(c.firstShown(), 0);
    QCOMPARE(c.lastShown(), 0);
    c.setSearchText({});
    c.setRowsPerPage(GradeSubjectController::kAllRows);
    QCOMPARE(c.pageLinks().size(), 40);
    QCOMPARE(c.lastShown(), 40);
    QVERIFY(!c.canGoNext());
}

void GradeSettingsTest::saveAllGradesWritesEveryLink()
{
    GradeSettingsFixture f;
    f.addSubject(u"eng"_s, u"English"_s);
    f.addLink(u"a"_s, u"1"_s, u"eng"_s);
    f.addLink(u"b"_s, u"2"_s, u"eng"_s, u"Optional"_s, u"Grade"_s);
    f.addLink(u"c"_s, u"10"_s, u"eng"_s);
    GradeSubjectController c(f.db.helper());
    c.fetchAssignedSubjects(u"All"_s);
    QTRY_VERIFY(!c.isBusy() && c.links().size() == 3);
    // The setting changes only in the controller's list; it reaches the table with
    // saveConfiguration.
    c.updateSubjectSetting(u"c"_s, u"subject_type"_s, u"Extra"_s);
    c.updateSubjectSetting(u"c"_s, u"evaluation_type"_s, u"Grade"_s);
    // The filter hides "a"; it is written all the same.
    c.setSearchText(u"10"_s);
    await(c.saveConfiguration());
    // The seeded rows carry the fixture's stamp, so a later time shows a real write. Three rows
    // means that links nobody edited are written too.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM class_subjects WHERE is_synced = 0 AND updated_at > ?"_s,
                     {GradeSettingsFixture::stamp()}),
             3);
    const QList<QVariantMap> rows = f.db.query(u"SELECT subject_type || '/' || evaluation_type AS v FROM class_subjects ORDER BY id"_s);
    QCOMPARE(column(rows, u"v"_s), (QStringList{u"Main/Marks"_s, u"Optional/Grade"_s, u"Extra/Grade"_s}));
}

// Removing a link reloads the list from the database, and with that an edit on another link that
// was not saved is lost.
void GradeSettingsTest::removeDropsUnsavedChanges()
{
    GradeSettingsFixture f;
    f.addSubject(u"eng"_s, u"English"_s);
    f.addLink(u"a"_s, u"1"_s, u"eng"_s);
    f.addLink(u"b"_s, u"1"_s, u"eng"_s);
    GradeSubjectController c(f.db.helper());
    c.fetchAssignedSubjects(u"1"_s);
    QTRY_VERIFY(!c.isBusy() && c.links().size() == 2);
    c.updateSubjectSetting(u"a"_s, u"subject_type"_s, u"Optional"_s);
    c.removeSubject(u"b"_s);
    QTRY_VERIFY(!c.isBusy() && c.links().size() == 1);
    // The edit had set Optional; Main is the stored value coming back with the reload.
    QCOMPARE(c.links().constFirst().value(u"subject_type"_s).toString(), u"Main"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM class_subjects WHERE id = 'b' AND is_deleted = 1 AND is_synced = 0"_s), 1);
    // Here count() returns the flag itself. It is still 1, so removing b did not write a.
    QCOMPARE(f.count(u"SELECT is_synced FROM class_subjects WHERE id = 'a'"_s), 1);
}

void GradeSettingsTest::failedSaveWritesNothing()
{
    GradeSettingsFixture f;
    f.addSubject(u"eng"_s, u"English"_s);
    f.addLink(u"a"_s, u"1"_s, u"eng"_s);
    f.addLink(u"b"_s, u"1"_s, u"eng"_s);
    // The update of a is allowed and only b fails, so a save that wrote links one by one without a
    // transaction would leave a changed.
    f.failWrites(u"class_subjects"_s, u"UPDATE"_s, u"NEW.id = 'b'"_s);
    GradeSubjectController c(f.db.helper());
    c.fetchAssignedSubjects(u"1"_s);
    QTRY_VERIFY(!c.isBusy() && c.links().size() == 2);
    c.updateSubjectSetting(u"a"_s, u"subject_type"_s, u"Extra"_s);
    QFuture<void> save = c.saveConfiguration();
    await(save);
    // The future is already finished; waitForFinished is called because it rethrows the exception
    // stored in it.
    QVERIFY_THROWS_EXCEPTION(AppError, save.waitForFinished());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM class_subjects WHERE is_synced = 0 OR subject_type <> 'Main'"_s), 0);

    // A failed removal ends in the error, not in a spinner.
    QSignalSpy failures(&c, &GradeSubjectController::failed);
    // The rule that fails updates of b catches the removal as well, because a link is removed by
    // marking its row as deleted and not by an SQL DELETE.
    c.removeSubject(u"b"_s);
    QTRY_COMPARE(failures.size(), 1);
    QVERIFY(!c.isBusy());
}

void GradeSettingsTest::passRuleRefusals_data()
{
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("mainFails");
    QTest::addColumn<QString>("optionalFails");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("letters as Min %") << u"abc"_s << u"0"_s << u"1"_s << u"\"Min %\" must be a number."_s;
    QTest::newRow("empty Min %") << u""_s << u"0"_s << u"1"_s << u"\"Min %\" must be a number."_s;
    // What counts is the value, not the way it is written: 1.5 is refused here, while
    // passRuleSaves gets "2.0" accepted as 2.
    QTest::newRow("fraction as Opt Fails") << u"40"_s << u"0"_s << u"1.5"_s << u"\"Opt Fails\" must be a whole number."_s;
    QTest::newRow("letters as Main Fails") << u"40"_s << u"two"_s << u"1"_s << u"\"Main Fails\" must be a whole number."_s;
}

void GradeSettingsTest::passRuleRefusals()
{
    QFETCH(QString, minimum);
    QFETCH(QString, mainFails);
    QFETCH(QString, optionalFails);
    QFETCH(QString, refusal);
    GradeSettingsFixture f;
    f.addClass(u"10"_s);
    PromotionSettingsController c(f.db.helper());
    // A known rule, 45 percent with 1 main and 2 optional fails, is stored first so that a refused
    // form has something it could damage.
    await(c.savePromotionSettings(PassRule{u"10"_s, 45, 1, 2, u"P"_s, u"F"_s, true, true}));
    c.loadAllGradesData();
    QTRY_VERIFY(!c.isLoading() && c.grades().size() == 1);
    QSignalSpy refused(&c, &PromotionSettingsController::refused);
    QSignalSpy saved(&c, &PromotionSettingsController::saved);
    PassRuleForm form = c.form(u"10"_s);
    form.minPercentage = minimum;
    form.maxMainFails = mainFails;
    form.maxOptionalFails = optionalFails;
    c.setForm(u"10"_s, form);
    c.handleSave(u"10"_s);
    // The refusal is checked without waiting, so handleSave has to validate the form before it
    // returns.
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).at(0).toString(), refusal);
    // A save that was started by mistake would finish later. The short wait gives its signal time
    // to show up before the count is taken.
    QTest::qWait(20);
    QCOMPARE(saved.size(), 0);
    // The percentage column holds a real number, so 45 reads as 45.0 once joined to text, while
    // the two counts stay plain integers.
    QCOMPARE(f.db.query(u"SELECT min_overall_percentage || '/' || max_main_fails_allowed || '/' || "
                        "max_optional_fails_allowed AS v FROM result_promotion_settings"_s),
             (QList<QVariantMap>{{{u"v"_s, u"45.0/1/2"_s}}}));
}

void GradeSettingsTest::passRuleSaves()
{
    GradeSettingsFixture f;
    f.addClass(u"10"_s);
    f.addClass(u"9"_s);
    PromotionSettingsController c(f.db.helper());
    c.loadAllGradesData();
    QTRY_VERIFY(!c.isLoading() && c.grades().size() == 2);
    QSignalSpy saved(&c, &PromotionSettingsController::saved);

    // With the clock frozen, the ids of new rules are predictable, because they are made from the
    // time in milliseconds.
    Clock::setOverride([] { return atMs(1720000000000); });
    PassRuleForm form = c.form(u"10"_s);
    form.maxMainFails = u"2.0"_s;
    c.setForm(u"10"_s, form);
    c.handleSave(u"10"_s);
    QTRY_COMPARE(saved.size(), 1);
    // The same millisecond for another class must not replace the first rule.
    c.handleSave(u"9"_s);
    QTRY_COMPARE(saved.size(), 2);
    // Five seconds later the same class is saved again. If a second save made a new id, it would
    // now differ from the first.
    Clock::setOverride([] { return atMs(1720000005000); });
    // The earlier form is reused, so its main fails of "2.0" are saved once more and read back as
    // 2.
    form.minPercentage = u"40"_s;
    // Negative counts are whole numbers too and pass the check; -1 is stored as it is.
    form.maxOptionalFails = u"-1"_s;
    form.passRemark = u""_s;
    form.showSymbol = false;
    form.showFailCounts = false;
    c.setForm(u"10"_s, form);
    c.handleSave(u"10"_s);
    QTRY_COMPARE(saved.size(), 3);
    QCOMPARE(saved.at(2).at(0).toString(), u"10"_s);

    const QList<QVariantMap> rows = f.db.query(u"SELECT * FROM result_promotion_settings WHERE target_grade = '10'"_s);
    QCOMPARE(rows.size(), 1);
    const QVariantMap row = rows.constFirst();
    QCOMPARE(row.value(u"id"_s).toString(), u"1720000000000"_s); // the class's stored rule, updated in place
    QCOMPARE(row.value(u"min_overall_percentage"_s).toDouble(), 40.0);
    QCOMPARE(row.value(u"max_main_fails_allowed"_s).toInt(), 2);
    QCOMPARE(row.value(u"max_optional_fails_allowed"_s).toInt(), -1);
    // An emptied remark is stored as typed and not filled in again with a default text.
    QCOMPARE(row.value(u"pass_remark_default"_s), QVariant(u""_s));
    QCOMPARE(row.value(u"show_symbol"_s).toInt(), 0);
    QCOMPARE(row.value(u"show_fail_counts"_s).toInt(), 0);
    QCOMPARE(row.value(u"is_synced"_s).toInt(), 0);
    QCOMPARE(row.value(u"school_id"_s).toString(), RecordConventions::kSchoolKey);
    // Class 10 had already taken 1720000000000 in the same millisecond, so the rule for class 9
    // moved on to the next free number.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM result_promotion_settings WHERE target_grade = '9' AND id = '1720000000001'"_s), 1);

    auto fetched = c.fetchPromotionSettings(u"10"_s);
    await(fetched);
    QCOMPARE(fetched.result()->value(u"id"_s).toString(), u"1720000000000"_s);
    auto none = c.fetchPromotionSettings(u"8"_s);
    await(none);
    // A class without a rule gives an empty optional, not an error, so the caller has to test it
    // before reading a value.
    QVERIFY(!none.result().has_value());
}

void GradeSettingsTest::passRuleFormsAndSearch()
{
    GradeSettingsFixture f;
    for (const QString &g : {u"1"_s, u"10"_s, u"11-Science"_s, u"2"_s, u"LKG"_s})
        f.addClass(g);
    PromotionSettingsController c(f.db.helper());
    await(c.savePromotionSettings(PassRule{u"10"_s, 40, 1, 0, u"Well done"_s, u"Try again"_s, false, true}));
    c.loadAllGradesData();
    QTRY_VERIFY(!c.isLoading() && c.grades().size() == 5);
    const PassRuleForm saved = c.form(u"10"_s);
    // A stored percentage comes back as "40.0", whereas the default of a class without a rule
    // reads "35" further down.
    QCOMPARE(saved.minPercentage, u"40.0"_s);
    QCOMPARE(saved.maxMainFails, u"1"_s);
    QCOMPARE(saved.maxOptionalFails, u"0"_s);
    QCOMPARE(saved.passRemark, u"Well done"_s);
    QVERIFY(!saved.showSymbol);
    // Class 2 has no stored rule, so its form is filled from the defaults.
    const PassRuleForm fresh = c.form(u"2"_s);
    QCOMPARE(fresh.minPercentage, u"35"_s);
    QCOMPARE(fresh.maxOptionalFails, u"1"_s);
    QCOMPARE(fresh.failRemark, u"Failed in [MAIN_FAILED] subjects."_s);
    QVERIFY(fresh.showSymbol && fresh.showFailCounts);
    // No row is written for a class until its rule is saved.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM result_promotion_settings"_s), 1);

    c.setSearchText(u"1"_s);
    // The search matches anywhere in the class name, which brings up 1, 10 and 11-Science but not
    // 2.
    QCOMPARE(c.visibleGrades(), (QStringList{u"1"_s, u"10"_s, u"11-Science"_s}));
    c.setSearchText(u"lkg"_s);
    QCOMPARE(c.visibleGrades(), QStringList{u"LKG"_s});
}

void GradeSettingsTest::passRuleFailedSaveKeepsEarlierRow()
{
    GradeSettingsFixture f;
    f.addClass(u"10"_s);
    PromotionSettingsController c(f.db.helper());
    await(c.savePromotionSettings(PassRule{u"10"_s, 45, 1, 2, u"P"_s, u"F"_s, true, true}));
    // Set only after the first save, which needs to succeed. Class 10 already has a row and its
    // next save still fails on INSERT, so rules are written by an INSERT even when they replace
    // one.
    f.failWrites(u"result_promotion_settings"_s, u"INSERT"_s, u"1"_s);
    c.loadAllGradesData();
    QTRY_VERIFY(!c.isLoading() && c.grades().size() == 1);
    QSignalSpy failed(&c, &PromotionSettingsController::failed);
    QSignalSpy saved(&c, &PromotionSettingsController::saved);
    PassRuleForm form = c.form(u"10"_s);
    form.minPercentage = u"50"_s;
    c.setForm(u"10"_s, form);
    c.handleSave(u"10"_s);
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed.at(0).at(0).toString().contains(u"disk is full"_s));
    QCOMPARE(saved.size(), 0);
    // count() reads the percentage here. 45 shows that the failed write did not remove the row it
    // was meant to replace.
    QCOMPARE(f.count(u"SELECT min_overall_percentage FROM result_promotion_settings WHERE target_grade = '10'"_s), 45);
    // What was typed stays on the card, so it can be saved again.
    QCOMPARE(c.form(u"10"_s).minPercentage, u"50"_s);
}

// The moc output is included at the end because the Q_OBJECT class is defined in this source file
// and not in a header; without it the class would lack its meta-object code.
KOLVANE_TEST_MAIN(GradeSettingsTest)
#include "tst_grade_settings.moc"

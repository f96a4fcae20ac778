/*
 * Tests the promotion rules on their own and then whole promotion rounds through the controller.
 * The rule tests are tables of inputs and expected outputs that need no database. The round tests
 * seed a fixture, load a class in Exam or Management mode, change the selection or the targets,
 * run the round and compare the stored students with what they were before. Seeding has to come
 * before loading, because the controller's rows reflect the database at the time of the fetch.
 */
#include <QSignalSpy>
#include <QTest>

#include "common/TestMain.h"
#include "features/academic/controllers/PromotionController.h"
#include "features/academic/utils/PromotionRules.h"
#include "PromotionFixture.h"

using namespace Qt::StringLiterals;
using Mode = PromotionController::Mode;

namespace {
const QString kOneToTen = u"[\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\"]"_s;

// A QSet has no fixed order, so it is sorted before being compared with a list. The order is that
// of text, where "10" comes before "9", and expected lists must follow it.
QStringList sorted(const QSet<QString> &set)
{
    QStringList out(set.cbegin(), set.cend());
    out.sort();
    return out;
}

// Grade 5 of the "term" exam: two main subjects out of 100 (pass 35), an
// optional one out of 50 (pass 17.5) and a grade-evaluated one.
//   s1 72 / 40 / 10 and "A": 48.8 %, one optional fail
//   s2 no marks
//   s3 30 / 80 / 40:          60 %, one main fail
//   s4 90 / 30 / 5:           50 % exactly, one main and one optional fail
void seedClassFive(PromotionFixture &f)
{
    f.configure(kOneToTen);
    f.addSubject(u"eng"_s, u"English"_s, u"5"_s);
    f.addSubject(u"nep"_s, u"Nepali"_s, u"5"_s);
    f.addSubject(u"comp"_s, u"Computer"_s, u"5"_s, u"Marks"_s, u"Optional"_s);
    f.addSubject(u"art"_s, u"Art"_s, u"5"_s, u"Grade"_s);
    f.addRoutine(u"term"_s, u"eng"_s, u"5"_s, 100, 35);
    f.addRoutine(u"term"_s, u"nep"_s, u"5"_s, 100, 35);
    f.addRoutine(u"term"_s, u"comp"_s, u"5"_s, 50, 17.5);
    // Each value belongs to the subject at the same index in the list below, so a shorter list
    // leaves the last subjects without a mark. s3 and s4 have no art mark, and s2 gets no mark in
    // any subject.
    const QList<std::pair<QString, QList<QVariant>>> marks = {
        {u"s1"_s, {72, 40, 10, u"A"_s}}, {u"s2"_s, {}}, {u"s3"_s, {30, 80, 40}}, {u"s4"_s, {90, 30, 5}}};
    const QStringList subjects = {u"eng"_s, u"nep"_s, u"comp"_s, u"art"_s};
    int roll = 1;
    for (const auto &[student, values] : marks) {
        f.addStudent(student, u"Student"_s, u"Five"_s, u"5"_s, QString::number(roll++));
        // Mark ids join student and subject, such as "s1eng", which keeps them distinct across the
        // class.
        for (int i = 0; i < values.size(); ++i)
            f.addMark(student + subjects.at(i), student, subjects.at(i), u"term"_s, u"5"_s, values.at(i));
    }
}

QString results(const PromotionController &c)
{
    // Builds entries such as "s1:Pass:6" in the order of the controller's rows, so comparing the
    // text also checks the order of the list.
    QStringList out;
    for (const PromotionRow &r : c.rows())
        out << r.id + u':' + r.result + u':' + r.targetGrade;
    return out.join(u' ');
}
} // namespace

class TestPromotion : public QObject {
    Q_OBJECT
private slots:
    void nextGrade_data()
    {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("next");
        // The number is raised as a number and not digit by digit: 9 becomes 10 and the text grows
        // by one character.
        QTest::newRow("plain") << u"9"_s << u"10"_s;
        QTest::newRow("stream") << u"11-Science"_s << u"12-Science"_s;
        QTest::newRow("words") << u"Class 5"_s << u"Class 6"_s;
        QTest::newRow("no digits") << u"LKG"_s << u"LKG"_s;
        // Two separate runs of digits, 10 and 1, leave it open which one is the grade, so the name
        // comes back unchanged.
        QTest::newRow("split digits") << u"10-A1"_s << u"10-A1"_s;
    }
    void nextGrade()
    {
        QFETCH(QString, grade);
        QFETCH(QString, next);
        QCOMPARE(PromotionRules::nextGrade(grade), next);
    }

    void lastGrades_data()
    {
        QTest::addColumn<QStringList>("configured");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QStringList>("last");
        const QStringList oneToTen = {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s, u"7"_s, u"8"_s, u"9"_s, u"10"_s};
        // Grade 10 is last because it is configured, although the students' grades stop at 9.
        QTest::newRow("empty top class") << oneToTen << oneToTen.mid(0, 9) << QStringList{u"10"_s};
        // With nothing configured the students' grades decide. The highest number wins, not the
        // last entry or the text order, in which both "9" and "UKG" follow "10".
        QTest::newRow("kindergarten after ten as text")
            << QStringList{} << (QStringList{u"LKG"_s, u"UKG"_s} + oneToTen) << QStringList{u"10"_s};
        // Both streams share the number 12, so both count as last, while 11 does not.
        QTest::newRow("both streams")
            << QStringList{u"11-Science"_s, u"12-Management"_s, u"12-Science"_s}
            << QStringList{u"12-Science"_s, u"12-Management"_s} << QStringList{u"12-Management"_s, u"12-Science"_s};
        QTest::newRow("nothing configured") << QStringList{} << QStringList{u"3"_s, u"1"_s, u"2"_s} << QStringList{u"3"_s};
        // A student grade above the configured ones moves the end of the school: 11 replaces 10.
        QTest::newRow("students beyond the configured")
            << oneToTen << QStringList{u"10"_s, u"11"_s} << QStringList{u"11"_s};
        // Without a number in either list there is no last grade, and the set is empty.
        QTest::newRow("no digits anywhere") << QStringList{u"Nursery"_s} << QStringList{u"LKG"_s} << QStringList{};
    }
    void lastGrades()
    {
        QFETCH(QStringList, configured);
        QFETCH(QStringList, sources);
        QFETCH(QStringList, last);
        QCOMPARE(sorted(PromotionRules::lastGrades(configured, sources)), last);
    }

    void nextBatch_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("next"); // empty: none
        QTest::newRow("year") << u"2081"_s << u"2082"_s;
        // The year is taken from 2080, not from the 81 behind it, and raised by one to 2081.
        QTest::newRow("first four digits") << u"Batch 2080-81"_s << u"2081"_s;
        QTest::newRow("no year") << u"Batch 80-81"_s << QString();
    }
    void nextBatch()
    {
        QFETCH(QString, batch);
        QFETCH(QString, next);
        // A batch without a year gives no value, which value_or turns into the empty string the
        // table uses for "none".
        QCOMPARE(PromotionRules::nextBatch(batch).value_or(QString()), next);
    }

    // The default batch follows the BS year of the clock, and a chosen batch
    // without a year leaves it.
    void targetBatchFollowsTheCalendar()
    {
        PromotionFixture f;
        PromotionController c(f.db.helper());
        // The fixture's clock stands in BS 2081, and the default target is the year after it.
        QCOMPARE(c.targetBatch(), u"2082"_s);
        c.setCurrentBatch(u"Batch 80-81"_s);
        QCOMPARE(c.targetBatch(), u"2082"_s);
        c.setCurrentBatch(u"Batch 2085-86"_s);
        // A batch with a year takes precedence over the clock: 2085 gives 2086.
        QCOMPARE(c.targetBatch(), u"2086"_s);
    }

    void examResults_data()
    {
        QTest::addColumn<double>("minimum"); // negative: no rule
        QTest::addColumn<int>("mainFails");
        QTest::addColumn<int>("optionalFails");
        QTest::addColumn<QString>("expected");
        // A graded subject never fails and optional fails do not count
        // without a rule; a student without marks has no data.
        QTest::newRow("no rule") << -1.0 << 0 << 0
                                 << u"s1:Pass:6 s2:No Data:5 s3:Fail:5 s4:Fail:5"_s;
        // s1 has 48.8 %, above 35, and its one optional fail is within the limit. s3 and s4 each
        // have a main fail where none is allowed.
        QTest::newRow("one optional fail allowed") << 35.0 << 0 << 1
                                                   << u"s1:Pass:6 s2:No Data:5 s3:Fail:5 s4:Fail:5"_s;
        QTest::newRow("no optional fail allowed") << 35.0 << 0 << 0
                                                  << u"s1:Fail:5 s2:No Data:5 s3:Fail:5 s4:Fail:5"_s;
        // Both limits are inclusive: s4 has exactly 50 % with one main and one optional fail and
        // passes, while s1 with 48.8 % falls short of the minimum.
        QTest::newRow("limits met exactly") << 50.0 << 1 << 1
                                            << u"s1:Fail:5 s2:No Data:5 s3:Pass:6 s4:Pass:6"_s;
        // Just s4 changes against the case before, since its 50 % is now below 50.1 while s3 has
        // 60 %.
        QTest::newRow("minimum just missed") << 50.1 << 1 << 1
                                             << u"s1:Fail:5 s2:No Data:5 s3:Pass:6 s4:Fail:5"_s;
    }
    void examResults()
    {
        QFETCH(double, minimum);
        QFETCH(int, mainFails);
        QFETCH(int, optionalFails);
        QFETCH(QString, expected);
        PromotionFixture f;
        seedClassFive(f);
        // The -1 of the first case stores no rule at all, which differs from a rule with a minimum
        // of 0.
        if (minimum >= 0)
            f.addRule(u"5"_s, minimum, mainFails, optionalFails);
        PromotionController c(f.db.helper());
        PromotionFixture::load(c, Mode::Exam, u"5"_s, u"term"_s);
        QCOMPARE(results(c), expected);

        // Only passes start ticked; a failing or empty row cannot be ticked.
        QStringList passing;
        // The expected ticks are derived from the rows on show, so this check holds for each case
        // of the table.
        for (const PromotionRow &r : c.rows()) {
            if (r.result == u"Pass"_s)
                passing << r.id;
        }
        passing.sort();
        QCOMPARE(sorted(c.selectedIds()), passing);
        // s2 has no data, so the toggle has to leave it out of the selection.
        c.toggleStudentSelection(u"s2"_s);
        QVERIFY(!c.selectedIds().contains(u"s2"_s));

        const PromotionRow *s1 = PromotionFixture::row(c, u"s1"_s);
        // 72 + 40 + 10 = 122 out of 100 + 100 + 50 = 250. The "A" in art adds to neither sum.
        QCOMPARE(s1->totalObtained, 122.0);
        QCOMPARE(s1->totalFull, 250.0);
        // The one fail is the optional subject, 10 against a pass mark of 17.5. It is counted here
        // even in the cases where s1 passes.
        QCOMPARE(s1->failedCount, 1);
    }

    // Once a class is locked its stored result decides, even after its rule
    // changed; students without a stored row still get the computation.
    void lockedClassKeepsItsResult()
    {
        PromotionFixture f;
        seedClassFive(f);
        f.addRule(u"5"_s, 35, 0, 1);
        // The stored results are the reverse of what the rule above gives: by computation s1 would
        // pass and s3 would fail. The two students without a stored row, s2 and s4, show the
        // computed result in the same list.
        f.db.exec(u"INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, batch, "
                  "result_status) VALUES ('term_s3', ?, 'term', 's3', '5', 'A', '2081', 'Pass'), "
                  "('term_s1', ?, 'term', 's1', '5', 'A', '2081', 'Fail')"_s,
                  {RecordConventions::kSchoolKey, RecordConventions::kSchoolKey});
        PromotionController c(f.db.helper());
        PromotionFixture::load(c, Mode::Exam, u"5"_s, u"term"_s);
        QCOMPARE(results(c), u"s1:Fail:5 s2:No Data:5 s3:Pass:6 s4:Fail:5"_s);
    }

    // The last class in Management mode: archived rows are never ticked,
    // leavers are listed unticked and keep their status when ticked, and a
    // tap turns a graduate into a repeater without leaving the selection.
    void managementRoundInTheLastClass()
    {
        PromotionFixture f;
        f.configure(kOneToTen);
        // The surname is null here, and the name check further down expects "Asha" with no
        // trailing space.
        f.addStudent(u"a"_s, u"Asha"_s, QVariant(), u"10"_s, 1);
        f.addStudent(u"b"_s, u"Bikash"_s, u"Rai"_s, u"10"_s, 2, u"A"_s, u"2080"_s);
        f.addStudent(u"c"_s, u"Chandra"_s, u"KC"_s, u"10"_s, 3);
        f.addStudent(u"g"_s, u"Gita"_s, u"KC"_s, u"10"_s, 4);
        // Dipak is in class 9 and so outside the loaded class. He is there to show at the end that
        // the round leaves other classes alone.
        f.addStudent(u"d"_s, u"Dipak"_s, u"Shah"_s, u"9"_s, 1);
        f.setStatus(u"b"_s, u"passed_out"_s);
        f.setStatus(u"c"_s, u"left"_s);
        PromotionController c(f.db.helper());
        PromotionFixture::load(c, Mode::Management, u"10"_s);
        QVERIFY(c.isLastGrade());
        // In the last class the target grade stays 10, since there is no higher class to move to.
        QCOMPARE(results(c), u"a:Pass Out:10 b:Pass Out:10 c:Pass Out:10 g:Pass Out:10"_s);
        QCOMPARE(PromotionFixture::row(c, u"a"_s)->studentName, u"Asha"_s);
        QCOMPARE(sorted(c.selectedIds()), (QStringList{u"a"_s, u"g"_s}));

        // The toggle has no effect on b, who is already archived, but it does tick c, who left.
        c.toggleStudentSelection(u"b"_s);
        c.toggleStudentSelection(u"c"_s);
        QCOMPARE(sorted(c.selectedIds()), (QStringList{u"a"_s, u"c"_s, u"g"_s}));

        c.toggleGraduation(u"a"_s);
        const PromotionRow *a = PromotionFixture::row(c, u"a"_s);
        QCOMPARE(a->result, u"Fail"_s);
        QCOMPARE(a->targetStatus, u"active"_s);
        // Two taps cancel out, so Gita is a graduate again.
        c.toggleGraduation(u"g"_s);
        c.toggleGraduation(u"g"_s);
        QCOMPARE(PromotionFixture::row(c, u"g"_s)->targetStatus, u"passed_out"_s);
        QVERIFY(c.selectedIds().contains(u"a"_s));

        // A batch of nothing but spaces is ignored, and the rows keep the default 2082.
        c.applyGlobalTargetBatch(u"  "_s);
        QCOMPARE(a->targetBatch, u"2082"_s);
        c.applyGlobalTargetBatch(u"2090"_s);
        QCOMPARE(a->targetBatch, u"2090"_s);
        // The batch for all skips the archived row, which keeps its own target.
        QCOMPARE(PromotionFixture::row(c, u"b"_s)->targetBatch, u"2082"_s);

        auto done = c.executePromotionBatch();
        // QTRY_VERIFY processes events while it waits. Calling result() at once would block this
        // thread until the future is finished.
        QTRY_VERIFY(done.isFinished());
        QVERIFY(done.result());
        // a repeats as active, c moves to the new batch but stays "left", g graduates. b keeps its
        // old batch 2080, and d is untouched.
        QCOMPARE(f.placement({u"a"_s, u"b"_s, u"c"_s, u"g"_s, u"d"_s}),
                 (QStringList{u"a:10:2090:active"_s, u"b:10:2080:passed_out"_s, u"c:10:2090:left"_s,
                              u"g:10:2090:passed_out"_s, u"d:9:2081:active"_s}));
        // The three written rows are a, c and g. Each carries the date of the fixture's clock and
        // is marked as not yet synced.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM students WHERE is_synced = 0 AND updated_at LIKE '2024-08-01%'"_s), 3);
    }

    // One update that fails leaves every student as it was, says why, and
    // keeps the rows and the selection; an empty selection writes nothing.
    void failedWriteChangesNoStudent()
    {
        PromotionFixture f;
        f.configure(kOneToTen);
        f.addStudent(u"d"_s, u"Dipak"_s, u"Shah"_s, u"9"_s, 1);
        f.addStudent(u"e"_s, u"Elina"_s, u"Shah"_s, u"9"_s, 2);
        // The trigger rejects the update of e alone, so finding d unchanged afterwards shows that
        // the updates of a round stand or fall together.
        f.db.exec(u"CREATE TRIGGER injected_failure BEFORE UPDATE ON students WHEN NEW.id = 'e' "
                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"_s);
        PromotionController c(f.db.helper());
        PromotionFixture::load(c, Mode::Management, u"9"_s);
        // Outside the last class Management mode has no result to show, hence the "-", and the
        // students move from 9 to 10.
        QCOMPARE(results(c), u"d:-:10 e:-:10"_s);
        // Attached after loading, so the spy counts failures of the rounds and nothing earlier.
        QSignalSpy failed(&c, &PromotionController::failed);

        auto done = c.executePromotionBatch();
        QTRY_VERIFY(done.isFinished());
        QVERIFY(!done.result());
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(u"database or disk is full"_s));
        QCOMPARE(f.placement({u"d"_s, u"e"_s}), (QStringList{u"d:9:2081:active"_s, u"e:9:2081:active"_s}));
        QCOMPARE(c.rows().size(), 2);
        QCOMPARE(c.selectedIds().size(), 2);
        QVERIFY(!c.isProcessing());

        // Both students are still ticked after the failure, so these toggles empty the selection.
        c.toggleStudentSelection(u"d"_s);
        c.toggleStudentSelection(u"e"_s);
        auto nothing = c.executePromotionBatch();
        QTRY_VERIFY(nothing.isFinished());
        QVERIFY(!nothing.result());
        // The empty round ends with false but emits no further failure, so the count stays at 1.
        QCOMPARE(failed.size(), 1);
        // The stamp is the fixture's own time for seeded rows. A student with another updated_at
        // would have been written by one of the two rounds.
        QCOMPARE(f.count(u"SELECT COUNT(*) FROM students WHERE updated_at <> ?"_s, {PromotionFixture::stamp()}), 0);
    }

    // A cleared target batch is refused before anything is written, and a
    // student removed since the list was loaded stops the whole round.
    void incompleteOrStaleRoundWritesNothing()
    {
        PromotionFixture f;
        f.configure(kOneToTen);
        f.addStudent(u"d"_s, u"Dipak"_s, u"Shah"_s, u"9"_s, 1);
        f.addStudent(u"e"_s, u"Elina"_s, u"Shah"_s, u"9"_s, 2);
        PromotionController c(f.db.helper());
        PromotionFixture::load(c, Mode::Management, u"9"_s);
        QSignalSpy failed(&c, &PromotionController::failed);
        // A single space counts as a cleared batch. The message has to name the student whose row
        // is incomplete.
        c.setRowTarget(u"e"_s, PromotionController::Target::Batch, u" "_s);
        auto refused = c.executePromotionBatch();
        QTRY_VERIFY(refused.isFinished());
        QVERIFY(!refused.result());
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.at(0).at(0).toString().contains(u"Elina"_s));

        // Restoring a valid batch leaves the deleted student as the one remaining reason for the
        // next round to stop.
        c.setRowTarget(u"e"_s, PromotionController::Target::Batch, u"2082"_s);
        f.db.exec(u"DELETE FROM students WHERE id = 'e'"_s);
        auto done = c.executePromotionBatch();
        QTRY_VERIFY(done.isFinished());
        QVERIFY(!done.result());
        // The spy counts on from the refused round, so the second failure brings it to 2.
        QCOMPARE(failed.size(), 2);
        QCOMPARE(f.placement({u"d"_s}), QStringList{u"d:9:2081:active"_s});
    }
};

KOLVANE_TEST_MAIN(TestPromotion)
#include "tst_promotion.moc"

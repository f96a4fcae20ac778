/*
 * Tests the result sheet of a class on its way from marks in the database to locked results. A
 * fixture seeds exams, subjects, students and marks, the controller generates a sheet from them,
 * and a lock writes the final results and freezes subject facts into the marks. Generating comes
 * before locking, and after a lock it returns the stored sheet. Other cases cover failing reads
 * and writes, and classes refused for want of a grading scale. Each test builds its own fixture,
 * so the tests share no data.
 */
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include "TabulationFixture.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "features/academic/controllers/TabulationController.h"
#include "features/academic/data/GradingSystemRepository.h"
#include "features/academic/data/TabulationRepository.h"

using namespace Qt::StringLiterals;

namespace {
// Flattens each row to text such as "Asha Rai|A|57.7|Fail|N/A", so one list comparison checks the
// values and the row order together.
QStringList rowSummary(const QList<TabulationRow> &rows)
{
    QStringList out;
    for (const TabulationRow &row : rows)
        out << u"%1|%2|%3|%4|%5"_s.arg(row.name, row.section, row.percentage, row.result, row.rankText());
    return out;
}

// Class 5 of "exam-1": English and Nepali (main, 100/35), Computer (optional,
// 50/17.5), Drawing (graded), Sport (main, no schedule row: 100/35).
void seedClass(TabulationFixture &f)
{
    // The possible total of this class is 100 + 100 + 50 + 100 = 350. Drawing is graded by letter
    // and adds nothing to it.
    f.addExam(u"exam-1"_s, u"First Terminal"_s);
    f.addSubject(u"exam-1"_s, u"5"_s, u"eng"_s, u"English"_s);
    f.addSubject(u"exam-1"_s, u"5"_s, u"nep"_s, u"Nepali"_s);
    f.addSubject(u"exam-1"_s, u"5"_s, u"com"_s, u"Computer"_s, u"Optional"_s, u"Marks"_s, 50.0, 17.5);
    f.addSubject(u"exam-1"_s, u"5"_s, u"drw"_s, u"Drawing"_s, u"Main"_s, u"Grade"_s);
    // The null limits leave Sport without a schedule row. The sheet still counts it as 100/35,
    // while the lock test expects its frozen limits to be NULL.
    f.addSubject(u"exam-1"_s, u"5"_s, u"spt"_s, u"Sport"_s, u"Main"_s, u"Marks"_s, QVariant(), QVariant());
}

// The marks come in the order English, Nepali, Computer, Sport. The drawing letter is stored as a
// mark too but never enters a total.
void addMarks(TabulationFixture &f, const QString &student, double eng, double nep, double com, double spt,
              const QString &drawing = u"A"_s)
{
    f.addMark(u"exam-1"_s, u"5"_s, student, u"eng"_s, eng);
    f.addMark(u"exam-1"_s, u"5"_s, student, u"nep"_s, nep);
    f.addMark(u"exam-1"_s, u"5"_s, student, u"com"_s, com);
    f.addMark(u"exam-1"_s, u"5"_s, student, u"spt"_s, spt);
    f.addMark(u"exam-1"_s, u"5"_s, student, u"drw"_s, drawing);
}

// One range covering every percentage, where a test is not about grading.
void addPlainScale(TabulationFixture &f, const QString &grade = u"5"_s)
{
    // A class with subjects graded by marks is refused without a scale, so even tests that ignore
    // grades need this range.
    f.addRange(grade, u"P"_s, 0, 100, 1.0);
}

// n students in sections A and B (alternating), all passing, none of them
// with a batch when noBatch.
void seedStudents(TabulationFixture &f, int n)
{
    // Odd numbers go to section A and even ones to B. The id is padded to two digits, so st-02
    // sorts before st-10 as text.
    for (int i = 1; i <= n; ++i) {
        const QString id = u"st-%1"_s.arg(i, 2, 10, QChar(u'0'));
        // Student 1 alone gets a null batch, whatever n is; the lock test relies on it to see how
        // a missing batch is stored.
        f.addStudent(id, u"Student"_s, QString::number(i), u"5"_s, i % 2 ? u"A"_s : u"B"_s, QString::number(i),
                     i == 1 ? QVariant() : QVariant(u"2083"_s));
        // Only English differs between students, so the total is 180 + i and no two tie: student 1
        // has 181, student 30 has 210. The lowest English mark is 41, above the pass mark of 35.
        addMarks(f, id, 40 + i, 50, 30, 60);
    }
}
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name.
class TabulationTest : public QObject {
    Q_OBJECT
private slots:
    void selectorLists();
    void liveSheetFromTheDatabase();
    void oneSectionAndOneRunAtATime();
    void failedRunEmptiesTheSheet();
    void lockStoresTheSheet();
    void lockRefusedOrFailed();
    void examLockedFromOutside();
    void classWithoutScaleIsRefused_data();
    void classWithoutScaleIsRefused();
    void scaleRemovedBeforeTheLockIsRefused();
    void classGradedOnlyByLetter_data();
    void classGradedOnlyByLetter();
};

void TabulationTest::selectorLists()
{
    TabulationFixture f;
    f.addExam(u"e-old"_s, u"Final 2082"_s, u"SESSION-2082"_s, 0, u"2025-03-01"_s);
    f.addExam(u"e-new"_s, u"Final 2083"_s, u"SESSION-2083"_s, 0, u"2026-03-01"_s);
    f.addExam(u"e-first"_s, u"First 2083"_s, u"SESSION-2083"_s, 0, u"2025-09-01"_s);
    f.addStudent(u"s1"_s, u"Asha"_s, u"Rai"_s, u"10"_s, u"B"_s, u"1"_s);
    f.addStudent(u"s2"_s, u"Bina"_s, u"Rai"_s, u"2"_s, u"A"_s, u"1"_s);
    TabulationController controller(f.db.helper());
    // The spy is connected before the load starts, so the first signal cannot be missed.
    QSignalSpy changed(&controller, &TabulationController::changed);
    controller.loadInitial();
    // The lists arrive asynchronously, so this keeps the event loop turning until the controller
    // reports a change.
    QTRY_VERIFY(changed.count() > 0);
    QCOMPARE(controller.years(), (QStringList{u"SESSION-2083"_s, u"SESSION-2082"_s}));
    // The expected order is that of text, where "10" comes before "2", not that of numbers.
    QCOMPARE(controller.grades(), (QStringList{u"10"_s, u"2"_s}));
    QCOMPARE(controller.sections(), (QStringList{u"A"_s, u"B"_s}));
    QStringList names;
    for (const QVariantMap &exam : controller.examsOfYear(u"SESSION-2083"_s))
        names << exam.value(u"name"_s).toString();
    QCOMPARE(names, (QStringList{u"Final 2083"_s, u"First 2083"_s}));
    // With no year chosen the list is empty rather than holding the exams of every year.
    QVERIFY(controller.examsOfYear({}).isEmpty());
}

void TabulationTest::liveSheetFromTheDatabase()
{
    TabulationFixture f;
    seedClass(f);
    f.addRange(u"5"_s, u"A"_s, 80, 100, 3.6);
    // Nothing covers the percentages below 40, so a student who lands there has no grade symbol
    // and shows N/A.
    f.addRange(u"5"_s, u"C"_s, 40, 79.99, 2.0);
    // The students are added out of order on purpose: the sheet must come out by section and then
    // roll number, as A1, A3, B2.
    f.addStudent(u"s-b2"_s, u"Bikash"_s, u"Thapa"_s, u"5"_s, u"B"_s, u"2"_s);
    // The null surname must leave the plain name "Chandra", with no trailing space.
    f.addStudent(u"s-a3"_s, u"Chandra"_s, QVariant(), u"5"_s, u"A"_s, u"3"_s);
    f.addStudent(u"s-a1"_s, u"Asha"_s, u"Rai"_s, u"5"_s, u"A"_s, u"1"_s);
    f.addStudent(u"s-none"_s, u"Dipa"_s, u"KC"_s, u"5"_s, u"A"_s, u"4"_s); // no marks: not on the sheet
    // Nepali at 30 is under its pass mark of 35, so Asha fails although her overall 57.7 percent
    // is well above it.
    addMarks(f, u"s-a1"_s, 72, 30, 20, 80);
    addMarks(f, u"s-a3"_s, 90, 90, 45, 90, u"B"_s);
    addMarks(f, u"s-b2"_s, 50, 50, 25, 50);
    // A removed mark counts for nothing.
    f.db.exec(u"UPDATE marks_entry SET is_deleted = 1 WHERE id = ?"_s, {TabulationFixture::markId(u"s-b2"_s, u"spt"_s)});

    TabulationController controller(f.db.helper());
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s));
    const TabulationSheet &sheet = controller.sheet();
    QVERIFY(!sheet.stored);
    QVERIFY(!controller.isLocked());
    QCOMPARE(sheet.subjects.size(), 5);
    // Asha has 72 + 30 + 20 + 80 = 202 of 350, which is 57.7 percent. Bikash loses his Sport mark
    // and keeps 50 + 50 + 25 = 125, or 35.7. Failing rows get no rank, so Chandra is first in
    // section A.
    QCOMPARE(rowSummary(sheet.rows), (QStringList{u"Asha Rai|A|57.7|Fail|N/A"_s, u"Chandra|A|90.0|Pass|1"_s,
                                                  u"Bikash Thapa|B|35.7|Fail|N/A"_s}));
    const TabulationRow &asha = sheet.rows.first();
    QCOMPARE(asha.total, 202.0);
    QCOMPARE(asha.possibleTotal, 350.0);
    QCOMPARE(asha.marks.value(u"drw"_s).display, u"A"_s);
    // The cell keeps the id of its mark row, which a lock needs to find the row it freezes facts
    // into.
    QCOMPARE(asha.marks.value(u"eng"_s).entryId, std::optional<QString>(TabulationFixture::markId(u"s-a1"_s, u"eng"_s)));
    // The symbol follows the percentage, not the raw mark: 20 of 50 is 40 percent, the bottom of
    // the C band.
    QCOMPARE(asha.marks.value(u"com"_s).symbol, u"C"_s);
    QCOMPARE(asha.gradeSymbol, u"C"_s);
    QCOMPARE(asha.batch, u"2083"_s);
    // The removed Sport mark appears as 0, and its 100 still counts in the possible total.
    QCOMPARE(sheet.rows.at(2).marks.value(u"spt"_s).display, u"0"_s);

    // The class's pass rule: one main fail allowed, remark from the template.
    f.addRule(u"5"_s, 35, 1, 1);
    // The new run replaces the sheet that asha refers to, so the checks below fetch the row again.
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s));
    QCOMPARE(controller.sheet().rows.first().result, u"Pass"_s);
    QCOMPARE(controller.sheet().rows.first().remarks, u"Passed! Grade: C"_s);
    // Bikash now passes too, with one main fail and 35.7 percent against the 35 required, but no
    // band covers 35.7, so his remark has no grade.
    QCOMPARE(controller.sheet().rows.last().remarks, u"Passed! Grade: N/A"_s);
    // Asha has a rank now that she passes, and comes second in section A behind Chandra with 90.0.
    QCOMPARE(controller.sheet().rows.first().rankText(), u"2"_s);
}

void TabulationTest::oneSectionAndOneRunAtATime()
{
    TabulationFixture f;
    seedClass(f);
    addPlainScale(f);
    seedStudents(f, 6);
    TabulationController controller(f.db.helper());
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s, u"B"_s));
    // Of the six students, numbers 2, 4 and 6 are in section B.
    QCOMPARE(controller.sheet().rows.size(), 3);
    QCOMPARE(controller.sheet().section, u"B"_s);
    // The lock covers the whole class: a one-section sheet cannot be locked.
    QVERIFY(!controller.canLock());
    // A true result here says only that the attempt came to an end. That nothing was locked shows
    // in the empty results table.
    QVERIFY(TabulationFixture::lock(controller));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final"_s), 0);

    // A second Generate while one runs is refused, so a late run can never
    // replace the sheet the user asked for last.
    controller.setSelection(u"exam-1"_s, u"5"_s, u"All"_s);
    QSignalSpy changed(&controller, &TabulationController::changed);
    // The serial tells how many times the sheet was replaced, which the row count alone could not
    // show.
    const quint64 before = controller.sheetSerial();
    // The worker is held busy, so the first run is surely still under way
    // (a run that completes at once may end before its call returns).
    QSemaphore gate;
    // The semaphore starts at zero, so this job blocks the worker until the release below, and the
    // first run has to wait behind it.
    QFuture<void> busy = f.db.helper().run([&gate](SqlConnection &) { gate.acquire(); });
    QFuture<void> first = controller.fetchTabulationData();
    // The selection changes while the first run is waiting. That run must keep the choice it
    // started with, which is why the final sheet is for All and not A.
    controller.setSelection(u"exam-1"_s, u"5"_s, u"A"_s);
    QFuture<void> second = controller.fetchTabulationData();
    // The worker is still blocked, so a future that is already finished can only come from a
    // refused call.
    QVERIFY(second.isFinished());
    gate.release();
    // Waits for the loading flag as well as the future, since the sheet is checked only once the
    // controller has settled.
    QTRY_VERIFY(first.isFinished() && !controller.isLoading());
    // A rise of exactly one shows that the refused call did not queue a later run.
    QCOMPARE(controller.sheetSerial(), before + 1);
    QCOMPARE(controller.sheet().rows.size(), 6);
    QCOMPARE(controller.sheet().section, u"All"_s);
    QVERIFY(controller.canLock());
}

void TabulationTest::failedRunEmptiesTheSheet()
{
    TabulationFixture f;
    seedClass(f);
    addPlainScale(f);
    seedStudents(f, 2);
    TabulationController controller(f.db.helper());
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s));
    QCOMPARE(controller.sheet().rows.size(), 2);
    QSignalSpy failed(&controller, &TabulationController::failed);
    // Renaming the table makes the next read of the scale fail with a real database error that
    // names the table.
    f.db.exec(u"ALTER TABLE grading_systems RENAME TO grading_systems_gone"_s);
    // The helper returns true for a failed run as well, so the outcome has to be read from the
    // failed signal and the sheet.
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s));
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.first().first().toString().contains(u"grading_systems"_s));
    // The two rows of the earlier run must go, or an old sheet would stand under a failed request.
    QVERIFY(controller.sheet().rows.isEmpty());
    QVERIFY(!controller.isLoading());
}

void TabulationTest::lockStoresTheSheet()
{
    TabulationFixture f;
    seedClass(f);
    seedStudents(f, 30);
    // The bands split at 50, so student 1 gets B overall with 51.7 percent but C in English with
    // 41, which tells the two grades apart.
    f.addRange(u"5"_s, u"B"_s, 50, 100, 3.0);
    f.addRange(u"5"_s, u"C"_s, 0, 49.99, 2.0);
    f.addRule(u"5"_s, 35, 0, 0);
    // Class 6: 874 of 2500 is 34.96 %, shown and stored as 35.0, and a fail.
    f.addExam(u"exam-2"_s, u"Board"_s);
    // With a pass mark of 0 this subject cannot be failed, so only the overall 35 percent of the
    // rule can fail the student.
    f.addSubject(u"exam-2"_s, u"6"_s, u"big"_s, u"Project"_s, u"Main"_s, u"Marks"_s, 2500.0, 0.0);
    f.addStudent(u"s-x"_s, u"Xena"_s, u"Rai"_s, u"6"_s, u"A"_s, u"1"_s);
    f.addMark(u"exam-2"_s, u"6"_s, u"s-x"_s, u"big"_s, 874.0);
    f.addRule(u"6"_s, 35, 0, 0);
    addPlainScale(f, u"6"_s);

    TabulationController controller(f.db.helper());
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s));
    QCOMPARE(controller.sheet().rows.size(), 30);
    QVERIFY(controller.canLock());
    QSignalSpy finished(&controller, &TabulationController::lockFinished);
    QVERIFY(TabulationFixture::lock(controller));
    QCOMPARE(finished.count(), 1);
    // The first argument of lockFinished tells whether the lock succeeded.
    QCOMPARE(finished.first().first().toBool(), true);
    QVERIFY(controller.isLocked());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final WHERE exam_id = 'exam-1'"_s), 30);

    // Writing the same sheet again replaces the rows: still 30.
    const TabulationSheet sheet = controller.sheet();
    // The sheet is captured by value because the job runs on the database worker. Calling
    // writeLock directly bypasses the controller, which no longer offers a lock for this exam.
    f.db.run([sheet](SqlConnection &c) { TabulationController::writeLock(c, sheet); });
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final WHERE exam_id = 'exam-1'"_s), 30);

    const QVariantMap first = f.db.query(u"SELECT * FROM exam_results_final WHERE student_id = 'st-01'"_s).first();
    // The id is made from the exam and the student, so writing the sheet twice gives the same id
    // for the same result.
    QCOMPARE(first.value(u"id"_s).toString(), u"exam-1_st-01"_s);
    QCOMPARE(first.value(u"school_id"_s).toString(), RecordConventions::kSchoolKey);
    // Student 1 has no batch, and the stored row holds a dash in its place instead of NULL.
    QCOMPARE(first.value(u"batch"_s).toString(), u"-"_s);
    QCOMPARE(first.value(u"section"_s).toString(), u"A"_s);
    QCOMPARE(first.value(u"total_obtained"_s).toDouble(), 181.0);
    QCOMPARE(first.value(u"total_possible"_s).toDouble(), 350.0);
    // 181 of 350 is 51.714 percent, stored with one decimal.
    QCOMPARE(first.value(u"percentage"_s).toDouble(), 51.7);
    QCOMPARE(first.value(u"grade_symbol"_s).toString(), u"B"_s);
    QCOMPARE(first.value(u"result_status"_s).toString(), u"Pass"_s);
    QCOMPARE(first.value(u"final_remarks"_s).toString(), u"Passed! Grade: B"_s);
    QVERIFY(first.value(u"main_fails_count"_s).isNull());
    QVERIFY(first.value(u"opt_fails_count"_s).isNull());
    QCOMPARE(first.value(u"is_synced"_s).toInt(), 0);
    // Highest total of section B (student 30) ranks 1.
    QCOMPARE(f.db.scalar(u"SELECT rank_in_section FROM exam_results_final WHERE student_id = 'st-30'"_s).toInt(), 1);

    // Snapshots: the subject facts frozen into each computed mark; none
    // for a graded subject; empty marks limits without a schedule row.
    const QVariantMap eng = f.db.query(u"SELECT * FROM marks_entry WHERE id = ?"_s,
                                       {TabulationFixture::markId(u"st-01"_s, u"eng"_s)}).first();
    QCOMPARE(eng.value(u"snapshot_subject_name"_s).toString(), u"English"_s);
    QCOMPARE(eng.value(u"snapshot_subject_type"_s).toString(), u"Main"_s);
    QCOMPARE(eng.value(u"snapshot_fm"_s).toDouble(), 100.0);
    QCOMPARE(eng.value(u"snapshot_pm"_s).toDouble(), 35.0);
    // English at 41 of 100 falls in the C band, so the mark freezes grade point 2.0 while the
    // overall grade of the same student is B.
    QCOMPARE(eng.value(u"snapshot_gp"_s).toDouble(), 2.0);
    QCOMPARE(eng.value(u"snapshot_grade"_s).toString(), u"C"_s);
    QCOMPARE(eng.value(u"snapshot_credit"_s).toDouble(), 4.0);
    const QVariantMap sport = f.db.query(u"SELECT * FROM marks_entry WHERE id = ?"_s,
                                         {TabulationFixture::markId(u"st-01"_s, u"spt"_s)}).first();
    QVERIFY(sport.value(u"snapshot_fm"_s).isNull());
    QVERIFY(sport.value(u"snapshot_pm"_s).isNull());
    // A grade is frozen even without stored limits: 60 counts against the default 100 and falls in
    // the B band.
    QCOMPARE(sport.value(u"snapshot_grade"_s).toString(), u"B"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM marks_entry WHERE subject_id = 'drw' AND snapshot_grade IS NOT NULL"_s), 0);
    // The frozen facts go to the cloud with the next sync.
    QCOMPARE(eng.value(u"is_synced"_s).toInt(), 0);
    // The letter marks are not touched by the lock, so all 30 stay marked as synced and are not
    // sent again.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM marks_entry WHERE subject_id = 'drw' AND is_synced = 1"_s), 30);

    // Generating again shows the stored sheet, every section of it, in sheet order.
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s, u"A"_s));
    QVERIFY(controller.sheet().stored);
    QVERIFY(controller.isLocked());
    QVERIFY(!controller.canLock());
    QCOMPARE(controller.sheet().rows.size(), 30);
    const TabulationRow &stored = controller.sheet().rows.first();
    QCOMPARE(stored.id, u"st-01"_s);
    QCOMPARE(stored.percentage, u"51.7"_s);
    QCOMPARE(stored.marks.value(u"eng"_s).value.toDouble(), 41.0);
    // Section A fills rows 0 to 14 with its 15 students, so row 15 is the first of section B.
    QCOMPARE(controller.sheet().rows.at(15).section, u"B"_s);

    // The unrounded 34.96 fails and is stored as 35.0; a failing rank is NULL.
    QVERIFY(TabulationFixture::generate(controller, u"exam-2"_s, u"6"_s));
    QCOMPARE(controller.sheet().rows.first().percentage, u"35.0"_s);
    QVERIFY(TabulationFixture::lock(controller));
    const QVariantMap xena = f.db.query(u"SELECT * FROM exam_results_final WHERE exam_id = 'exam-2'"_s).first();
    QCOMPARE(xena.value(u"percentage"_s).toDouble(), 35.0);
    QCOMPARE(xena.value(u"result_status"_s).toString(), u"Fail"_s);
    QVERIFY(xena.value(u"rank_in_section"_s).isNull());
    // The count is 0 because no subject was failed; the fail comes from the overall percentage
    // alone.
    QCOMPARE(xena.value(u"final_remarks"_s).toString(), u"Failed in 0 subjects."_s);
}

void TabulationTest::lockRefusedOrFailed()
{
    TabulationFixture f;
    seedClass(f);
    addPlainScale(f);
    seedStudents(f, 4);
    // Reads still work, so the sheet can be generated and only the write of the lock fails.
    f.failWrites(u"exam_results_final"_s, u"INSERT"_s);
    TabulationController controller(f.db.helper());
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s));
    QSignalSpy failed(&controller, &TabulationController::failed);
    QSignalSpy finished(&controller, &TabulationController::lockFinished);
    QVERIFY(TabulationFixture::lock(controller));
    QCOMPARE(finished.count(), 1);
    // A failed write is reported twice, by lockFinished with false and by failed with the database
    // message.
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(failed.count(), 1);
    QVERIFY(failed.first().first().toString().contains(u"database or disk is full"_s));
    QVERIFY(!controller.isLocked());
    // The sheet survives the failed write, so the user can try the lock again without generating
    // it anew.
    QVERIFY(controller.canLock());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final"_s), 0);
}

void TabulationTest::examLockedFromOutside()
{
    // An exam that arrived locked has no results to show: the sheet is
    // computed live, shown as locked, and cannot be locked here.
    TabulationFixture f;
    seedClass(f);
    addPlainScale(f);
    seedStudents(f, 2);
    // Sets only the flag of the exam and leaves exam_results_final empty, so there is no stored
    // sheet to load.
    f.db.exec(u"UPDATE exams SET is_locked = 1"_s);
    TabulationController controller(f.db.helper());
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s));
    QVERIFY(controller.isLocked());
    QVERIFY(!controller.sheet().stored);
    QCOMPARE(controller.sheet().rows.size(), 2);
    QVERIFY(!controller.canLock());
}

void TabulationTest::classWithoutScaleIsRefused_data()
{
    // What the class's grading rows look like when Generate is pressed.
    QTest::addColumn<QString>("ranges");
    QTest::newRow("no rows at all") << u"none"_s;
    // A scale belongs to one class, so the range of class 8 must not be used for class 7.
    QTest::newRow("only another class's scale") << u"other"_s;
    QTest::newRow("its scale deleted") << u"deleted"_s;
}

void TabulationTest::classWithoutScaleIsRefused()
{
    // A mark of 50 of 100 would print GP 0.00 and F beside "Promoted".
    QFETCH(QString, ranges);
    TabulationFixture f;
    f.addExam(u"exam-1"_s, u"First Terminal"_s);
    f.addSubject(u"exam-1"_s, u"7"_s, u"eng"_s, u"English"_s);
    f.addStudent(u"s1"_s, u"Asha"_s, u"Rai"_s, u"7"_s, u"A"_s, u"1"_s);
    f.addMark(u"exam-1"_s, u"7"_s, u"s1"_s, u"eng"_s, 50.0);
    if (ranges == u"other")
        f.addRange(u"8"_s, u"B"_s, 40, 100, 2.8);
    if (ranges == u"deleted") {
        f.addRange(u"7"_s, u"A"_s, 40, 100, 3.6);
        // The row stays in the table with its deleted flag set, so a check that merely counts rows
        // would wrongly find a scale.
        f.db.exec(u"UPDATE grading_systems SET is_deleted = 1"_s);
    }
    const QString reason = u"Class 7 has no grading scale, so its results cannot be generated or locked. "
                           "Set it in Grade Settings, on the GRADING SCALE tab."_s;

    TabulationController controller(f.db.helper());
    QSignalSpy failed(&controller, &TabulationController::failed);
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"7"_s));
    // A refusal is kept apart from an error: its text is read from refusal(), and the failed
    // signal stays silent.
    QCOMPARE(controller.refusal(), reason);
    QVERIFY(controller.sheet().rows.isEmpty());
    QVERIFY(!controller.canLock());
    QCOMPARE(failed.count(), 0);

    // The store refuses a sheet of the class however it was made, and freezes nothing.
    TabulationSheet sheet;
    // This sheet is built by hand, so it never met the check in the controller and tests the ones
    // behind it.
    sheet.examId = u"exam-1"_s;
    sheet.grade = u"7"_s;
    sheet.section = u"All"_s;
    TabulationRow row;
    row.id = u"s1"_s;
    row.grade = u"7"_s;
    row.result = u"Pass"_s;
    TabulationCell cell;
    cell.kind = TabulationCell::Kind::Marks;
    // The id is that of a real mark, so a snapshot written in spite of the refusal would reach the
    // table and be counted below.
    cell.entryId = TabulationFixture::markId(u"s1"_s, u"eng"_s);
    cell.symbol = u"F"_s;
    row.marks.insert(u"eng"_s, cell);
    sheet.rows << row;
    const auto [byLock, byStore] = f.db.run([sheet](SqlConnection &c) {
        // Runs a write and returns the message of the AppError it throws. A write that goes
        // through returns an empty string, which then fails the comparison with the reason.
        const auto refusal = [](auto &&write) {
            try {
                write();
            } catch (const AppError &e) {
                return e.message();
            }
            return QString();
        };
        // The two writes are caught separately, so a refusal by writeLock does not keep
        // saveFinalResults from being tried.
        return std::pair{refusal([&] { TabulationController::writeLock(c, sheet); }),
                         refusal([&] {
                             TabulationRepository(c, RecordConventions::kSchoolKey).saveFinalResults(sheet.examId, sheet.rows);
                         })};
    });
    QCOMPARE(byLock, reason);
    QCOMPARE(byStore, reason);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final"_s), 0);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM marks_entry WHERE snapshot_grade IS NOT NULL"_s), 0);

    // With a scale set, the same mark is graded by it and the results lock.
    f.addRange(u"7"_s, u"B"_s, 50, 59.99, 2.8);
    // In the deleted case the old range A also covers 50, so getting B below shows that deleted
    // ranges are ignored when grading.
    f.addRange(u"7"_s, u"C"_s, 40, 49.99, 2.0);
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"7"_s));
    // The refusal of the earlier run must be cleared by a run that succeeds.
    QVERIFY(controller.refusal().isEmpty());
    QCOMPARE(controller.sheet().rows.size(), 1);
    const TabulationRow &graded = controller.sheet().rows.first();
    QCOMPARE(graded.marks.value(u"eng"_s).symbol, u"B"_s);
    QCOMPARE(graded.marks.value(u"eng"_s).gradePoint, 2.8);
    QCOMPARE(graded.gradeSymbol, u"B"_s);
    QVERIFY(TabulationFixture::lock(controller));
    QVERIFY(controller.isLocked());
    QCOMPARE(f.db.scalar(u"SELECT grade_symbol FROM exam_results_final"_s).toString(), u"B"_s);
    // The fixture holds a single mark, so the query needs no condition to find it.
    QCOMPARE(f.db.scalar(u"SELECT snapshot_gp FROM marks_entry"_s).toDouble(), 2.8);
}

void TabulationTest::scaleRemovedBeforeTheLockIsRefused()
{
    TabulationFixture f;
    seedClass(f);
    addPlainScale(f);
    seedStudents(f, 2);
    TabulationController controller(f.db.helper());
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"5"_s));
    QVERIFY(controller.canLock());
    // The scale goes after the sheet was made, so the sheet still looks fit to lock. The lock must
    // check the database again and not rely on what the sheet was graded with.
    f.db.exec(u"UPDATE grading_systems SET is_deleted = 1"_s);
    QSignalSpy failed(&controller, &TabulationController::failed);
    QSignalSpy finished(&controller, &TabulationController::lockFinished);
    QVERIFY(TabulationFixture::lock(controller));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(failed.count(), 1);
    QVERIFY2(failed.first().first().toString().contains(u"Class 5 has no grading scale"_s),
             qPrintable(failed.first().first().toString()));
    QVERIFY(!controller.isLocked());
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_results_final"_s), 0);
    // The refusal has to come before the first write, so neither results nor frozen grades may be
    // left behind.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM marks_entry WHERE snapshot_grade IS NOT NULL"_s), 0);
}

void TabulationTest::classGradedOnlyByLetter_data()
{
    QTest::addColumn<bool>("withScale");
    QTest::newRow("no scale") << false;
    // A band from 0 would otherwise be given to a percentage of nothing.
    QTest::newRow("scale from 0") << true;
}

void TabulationTest::classGradedOnlyByLetter()
{
    QFETCH(bool, withScale);
    TabulationFixture f;
    f.addExam(u"exam-1"_s, u"First Terminal"_s);
    f.addSubject(u"exam-1"_s, u"1"_s, u"drw"_s, u"Drawing"_s, u"Main"_s, u"Grade"_s);
    // Speaking has no schedule row and the student gets no mark for it, yet the result expected
    // below is still a pass.
    f.addSubject(u"exam-1"_s, u"1"_s, u"spk"_s, u"Speaking"_s, u"Main"_s, u"Grade"_s, QVariant(), QVariant());
    f.addStudent(u"s1"_s, u"Asha"_s, u"Rai"_s, u"1"_s, u"A"_s, u"1"_s);
    f.addMark(u"exam-1"_s, u"1"_s, u"s1"_s, u"drw"_s, u"A+"_s);
    if (withScale) {
        f.addRange(u"1"_s, u"A"_s, 80, 100, 3.6);
        // This band starts at 0 and would match the 0.0 percent of a class without marks, which
        // must show N/A and not NG.
        f.addRange(u"1"_s, u"NG"_s, 0, 34.99, 0.0);
    }
    // No subject of the class is graded by marks, so it is not reported as lacking a scale, with
    // or without one.
    QCOMPARE(f.db.run([](SqlConnection &c) { return GradingSystemRepository(c).classesWithoutScale({u"1"_s}); }),
             QStringList());

    TabulationController controller(f.db.helper());
    QVERIFY(TabulationFixture::generate(controller, u"exam-1"_s, u"1"_s));
    QCOMPARE(controller.refusal(), QString());
    QCOMPARE(controller.sheet().rows.size(), 1);
    const TabulationRow &row = controller.sheet().rows.first();
    // The possible total is zero here, and the percentage must read 0.0 and not the result of a
    // division by zero.
    QCOMPARE(row.percentage, u"0.0"_s);
    QCOMPARE(row.gradeSymbol, u"N/A"_s);
    QCOMPARE(row.result, u"Pass"_s);
    QCOMPARE(row.marks.value(u"drw"_s).display, u"A+"_s);
    QVERIFY(TabulationFixture::lock(controller));
    QVERIFY(controller.isLocked());
    QCOMPARE(f.db.scalar(u"SELECT grade_symbol FROM exam_results_final"_s).toString(), u"N/A"_s);

    // One subject graded by marks makes the scale needed again.
    if (!withScale) {
        // Maths is added without naming a kind and so is graded by marks, which is enough for the
        // class to be listed as lacking a scale.
        f.addSubject(u"exam-1"_s, u"1"_s, u"mth"_s, u"Maths"_s);
        QCOMPARE(f.db.run([](SqlConnection &c) { return GradingSystemRepository(c).classesWithoutScale({u"1"_s}); }),
                 QStringList{u"1"_s});
    }
}

// The test class is declared in a .cpp file, so the moc code for it has to be included after the
// class for the build to link.
KOLVANE_TEST_MAIN(TabulationTest)
#include "tst_tabulation.moc"

/*
 * Checks how exams, their schedule rows, subjects and class links are stored and read back, along
 * with the rules for marks texts, page sizes and export rows. A database test builds its own
 * ExamFixture, runs repository calls on the connection that db.run hands it, and then reads the
 * tables with plain SQL, so a wrong write cannot hide behind a repository's own read. The usual
 * path is seed(), create(), then onlyExamId() to learn the generated id, in that order. No rows
 * are shared between tests; the clock override is global, and cleanup() resets it. Pairs of a
 * _data slot and a test slot run the test once per row.
 */
#include <functional>

#include <QTest>

#include "ExamFixture.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"
#include "core/utils/MoneyText.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/data/ExamScheduleRepository.h"
#include "features/exams/data/SubjectRepository.h"
#include "features/exams/models/ExamSlot.h"
#include "features/exams/utils/MarksInput.h"
#include "features/exams/utils/SubjectExport.h"
#include "features/exams/utils/SubjectLibraryRules.h"

using namespace Qt::StringLiterals;

namespace {
// The repositories here are built with this key and the raw inserts store it, so both sides work
// on the same school's rows.
const QString kSchool = RecordConventions::kSchoolKey;

// Freezes the clock at t, so that a test can foretell the updated_at stamps the repositories
// write. It stays frozen until cleanup() runs.
void setNow(const QDateTime &t)
{
    // The lambda holds its own copy of t, because it is called long after setNow has returned.
    // Clock counts in a chrono time point, hence the step through milliseconds since the epoch.
    Clock::setOverride([t] { return Clock::TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch())); });
}

// "grade|subject|full|pass" of every schedule row of the exam, sorted.
QStringList marksOf(ExamFixture &f, const QString &examId)
{
    // The query filters on the exam alone, so removed rows and holiday rows show up here as well.
    // A test that expects a row to be left out must not rely on is_deleted hiding it.
    QStringList out;
    for (const QVariantMap &r : f.db.query(u"SELECT * FROM exam_schedules WHERE exam_id = ?"_s, {examId}))
        out << u"%1|%2|%3|%4"_s.arg(r.value(u"grade_level"_s).toString(), r.value(u"subject_id"_s).toString(),
                                    MoneyText::shortest(r.value(u"full_marks"_s).toDouble()),
                                    MoneyText::shortest(r.value(u"pass_marks"_s).toDouble()));
    // This is a text sort: "10|math" comes before "5|math", because '1' is less than '5'. Expected
    // lists have to be in the same order.
    out.sort();
    return out;
}

// What a write in one transaction was refused with; empty when it went through.
QString refusalOf(ExamFixture &f, const std::function<void(SqlConnection &)> &write)
{
    // A write that throws leaves the block before commit(), so the transaction ends uncommitted,
    // and the callers then check that the stored rows are unchanged. Only AppError becomes a
    // message; another kind of exception passes through and fails the test.
    return f.db.run([write](SqlConnection &c) {
        try {
            SqlTransaction tx(c);
            write(c);
            tx.commit();
        } catch (const AppError &e) {
            return e.message();
        }
        // Callers compare with an empty string where a write must succeed. Both returns have to be
        // QString, since the lambda's return type is deduced from them.
        return QString();
    });
}

// The exam's id is made inside createExamInstance, which returns only success, so it is read back
// here. There is no WHERE and no order: call it only while the exams table holds a single row.
QString onlyExamId(ExamFixture &f)
{
    return f.db.scalar(u"SELECT id FROM exams"_s).toString();
}

// Creates "First Terminal" with an end date of 2024-07-10 and default marks of 100 and 35. The
// maps hold typed texts under keys "grade-subject", such as "10-math". Returns false when the exam
// was not stored.
bool create(ExamFixture &f, const ExamRepository::MarksTexts &full, const ExamRepository::MarksTexts &pass,
            const QString &type = u"term"_s, const QString &start = u"2024-07-01T00:00:00.000"_s)
{
    // In the call below the end date comes before the name and the start after it. Both dates are
    // strings, so the compiler would not notice a swap.
    return f.db.run([=](SqlConnection &c) {
        return ExamRepository(c, kSchool).createExamInstance(full, pass, u"2024-07-10T00:00:00.000"_s, u"First Terminal"_s,
                                                             start, 100.0, 35.0, type);
    });
}
} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot named like
// another with _data added is not a test itself: it fills the table whose rows the other one
// fetches.
class ExamsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test, and after every row of a table-driven one, even when it failed.
    // Without it, a time set by setNow would reach the tests that follow.
    void cleanup() { Clock::setOverride({}); }

    void createExamMarks_data();
    void createExamMarks();
    void createWithoutLinksOrWithUnknownCategory();
    void sessionFollowsTheBsYearOfTheStart();
    void editingKeepsMarksTheEditorDoesNotHold();
    void failedUpdateStoresNothing();

    void scheduleWriteKeepsTheFirstId();
    void marksSaveKeepsDaysAndStampsClearedRows();
    void routineReads();
    void deleteExamStampsEverythingOnce();
    void examsAndCategories();
    void admitCardsInRollOrder();

    void slotFromMap_data();
    void slotFromMap();
    void slotFromMapRefusesWrongKinds();
    void slotCopyWith();

    void marksChecks_data();
    void marksChecks();
    void storedMarksFollowOneRule_data();
    void storedMarksFollowOneRule();
    void papersStayAboveGivenMarks();

    void subjectSearchAndLinks();
    void libraryRules();
    void exportRows();
};

void ExamsTest::createExamMarks_data()
{
    // The QFETCH calls look columns up by these names, and the types must match. MarksTexts needs
    // to be known to Qt's meta-type system to serve as a column.
    QTest::addColumn<ExamRepository::MarksTexts>("full");
    QTest::addColumn<ExamRepository::MarksTexts>("pass");
    QTest::addColumn<QStringList>("expected");
    // The three expected lines are the three class links that seed() makes: 10/math, 10/sci and
    // 5/math. The test itself adds the line for the link it makes on top.
    QTest::newRow("empty maps take the defaults")
        << ExamRepository::MarksTexts{} << ExamRepository::MarksTexts{}
        << QStringList{u"10|math|100.0|35.0"_s, u"10|sci|100.0|35.0"_s, u"5|math|100.0|35.0"_s};
    // Covers each way a text can be read: "50" is taken, " 75.5 " is trimmed to 75.5, and "abc",
    // "" and a missing key fall back to the default. So 10/sci ends at 100 and 35, and 5/math at
    // 75.5 with a pass mark of 35.
    QTest::newRow("typed numbers, others default")
        << ExamRepository::MarksTexts{{u"10-math"_s, u"50"_s}, {u"10-sci"_s, u"abc"_s}, {u"5-math"_s, u" 75.5 "_s}}
        << ExamRepository::MarksTexts{{u"10-math"_s, u"20"_s}, {u"10-sci"_s, u""_s}}
        << QStringList{u"10|math|50.0|20.0"_s, u"10|sci|100.0|35.0"_s, u"5|math|75.5|35.0"_s};
}

void ExamsTest::createExamMarks()
{
    QFETCH(ExamRepository::MarksTexts, full);
    QFETCH(ExamRepository::MarksTexts, pass);
    QFETCH(QStringList, expected);
    ExamFixture f;
    f.seed();
    // A link of a subject removed from the library still gets its marks row.
    f.addLink(u"l5n"_s, u"5"_s, u"nep"_s);
    // The last argument is true here, and no "5|sci" line is expected for this link. Of the five
    // links, four give a row.
    f.addLink(u"gone"_s, u"5"_s, u"sci"_s, u"Main"_s, 4.0, u"Marks"_s, true);
    // Appended after the fetched lines and sorted again, because marksOf returns sorted lines and
    // QCOMPARE on lists looks at the order too.
    expected << u"5|nep|100.0|35.0"_s;
    expected.sort();
    QVERIFY(create(f, full, pass));
    const QString examId = onlyExamId(f);
    QStringList got = marksOf(f, examId);
    // The removed subject's line takes the defaults whatever the maps hold.
    QCOMPARE(got, expected);
    const QVariantMap exam = f.db.query(u"SELECT * FROM exams"_s).first();
    QCOMPARE(exam.value(u"status"_s).toInt(), 1);
    QCOMPARE(exam.value(u"name"_s).toString(), u"First Terminal"_s);
    // A new exam's papers start undated, live and waiting for the sync. The four rows are the
    // three seeded links plus 5/nep.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE exam_date IS NULL AND is_synced = 0 AND is_deleted = 0"_s),
             4);
}

void ExamsTest::createWithoutLinksOrWithUnknownCategory()
{
    ExamFixture f;
    f.addCategory(u"term"_s, u"Terminal"_s);
    // A library without class links is no error: the exam is stored and simply has no papers yet.
    QVERIFY(create(f, {}, {}));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exams"_s), 1);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules"_s), 0);

    ExamFixture g;
    g.seed();
    // The seeded links would give three papers, so two zero counts show that neither the exam nor
    // its papers were kept.
    QVERIFY(!create(g, {}, {}, u"no-such-category"_s));
    QCOMPARE(g.count(u"SELECT COUNT(*) FROM exams"_s), 0);
    QCOMPARE(g.count(u"SELECT COUNT(*) FROM exam_schedules"_s), 0);
    // The failure rolled back and left no transaction open behind it.
    QVERIFY(create(g, {}, {}));
    // Three rows, one per seeded link. A leftover from the refused attempt would raise the count.
    QCOMPARE(g.count(u"SELECT COUNT(*) FROM exam_schedules"_s), 3);
}

void ExamsTest::sessionFollowsTheBsYearOfTheStart()
{
    // The Bikram Sambat year begins in mid April. From then on it is the Gregorian year plus 57,
    // so May 2025 gives 2082; before that it is plus 56, so early April 2025 gives 2081.
    QCOMPARE(ExamRepository::sessionFor(u"2025-05-01T00:00:00.000"_s), u"SESSION-2082"_s);
    // Still Chaitra 2081 in early April.
    QCOMPARE(ExamRepository::sessionFor(u"2025-04-01T00:00:00.000"_s), u"SESSION-2081"_s);
    ExamFixture f;
    f.seed();
    QVERIFY(create(f, {}, {}, u"term"_s, u"2025-05-01T00:00:00.000"_s));
    QCOMPARE(f.db.scalar(u"SELECT session_id FROM exams"_s).toString(), u"SESSION-2082"_s);
    // A start that cannot be read as a date has no session, so create reports failure. The count
    // below stays at the one exam stored before.
    QVERIFY(!create(f, {}, {}, u"term"_s, u"not a date"_s));
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exams"_s), 1);
}

void ExamsTest::editingKeepsMarksTheEditorDoesNotHold()
{
    ExamFixture f;
    f.seed();
    // Only 10/math gets typed marks; 10/sci and 5/math are stored with 100 and 35.
    QVERIFY(create(f, {{u"10-math"_s, u"75"_s}}, {{u"10-math"_s, u"30"_s}}));
    const QString examId = onlyExamId(f);
    // A holiday is a schedule row too, with a made-up subject id, is_no_exam set and marks of 0.
    // The wizard's maps have no key for it.
    f.db.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
              "is_no_exam, full_marks, pass_marks) VALUES ('hol', ?, ?, 'HOLIDAY_1a2b3c4d', '10', '2024-07-03', 'N/A', 1, 0, 0)"_s,
              {kSchool, examId});
    // Gives the science paper a place in the routine. The edit below carries marks and exam fields
    // only, so this day and session must come through untouched.
    f.db.exec(u"UPDATE exam_schedules SET exam_date = '2024-07-02', start_time = '09:00 AM', session_index = 1 "
              "WHERE subject_id = 'sci'"_s);
    // A link made after the exam gets no row.
    f.addLink(u"late"_s, u"5"_s, u"sci"_s);

    // The "5-sci" text has no paper to go to, as its link is younger than the exam. Neither
    // "5-math" nor the holiday is in the maps.
    const bool ok = f.db.run([examId](SqlConnection &c) {
        return ExamRepository(c, kSchool)
            .updateExamInstance({{u"10-math"_s, u"75"_s}, {u"10-sci"_s, u"60"_s}, {u"5-sci"_s, u"90"_s}},
                                {{u"10-math"_s, u"30"_s}, {u"10-sci"_s, u"24"_s}}, u"2024-08-10T00:00:00.000"_s, examId,
                                u"Renamed"_s, 100.0, 35.0, u"2024-08-01T00:00:00.000"_s, u"term"_s);
    });
    QVERIFY(ok);
    // The holiday still has 0 and 0, so a paper without a text keeps its stored marks and is not
    // reset to the defaults of 100 and 35. The 90 typed for 5/sci made no row.
    QCOMPARE(marksOf(f, examId), (QStringList{u"10|HOLIDAY_1a2b3c4d|0.0|0.0"_s, u"10|math|75.0|30.0"_s,
                                              u"10|sci|60.0|24.0"_s, u"5|math|100.0|35.0"_s}));
    const QVariantMap sci = f.db.query(u"SELECT * FROM exam_schedules WHERE subject_id = 'sci'"_s).first();
    QCOMPARE(sci.value(u"exam_date"_s).toString(), u"2024-07-02"_s);
    QCOMPARE(sci.value(u"session_index"_s).toInt(), 1);
    const QVariantMap exam = f.db.query(u"SELECT * FROM exams"_s).first();
    QCOMPARE(exam.value(u"name"_s).toString(), u"Renamed"_s);
    QCOMPARE(exam.value(u"start_date"_s).toString(), u"2024-08-01T00:00:00.000"_s);
    // July and August 2024 both lie in BS 2081 (2024 + 57), so moving the start leaves the session
    // the same.
    QCOMPARE(exam.value(u"session_id"_s).toString(), u"SESSION-2081"_s);
}

void ExamsTest::failedUpdateStoresNothing()
{
    ExamFixture f;
    f.seed();
    QVERIFY(create(f, {}, {}));
    const QString examId = onlyExamId(f);
    // An unknown category fails the exam's update after nothing else ran; a
    // trigger fails a marks row after the exam row changed.
    f.db.exec(u"CREATE TRIGGER no_sci BEFORE UPDATE ON exam_schedules WHEN NEW.subject_id = 'sci' "
              "BEGIN SELECT RAISE(ABORT, 'locked'); END"_s);
    // Both papers get 80, but the trigger aborts the update of the science row. The failure comes
    // back as false, not as an exception.
    const bool ok = f.db.run([examId](SqlConnection &c) {
        return ExamRepository(c, kSchool).updateExamInstance({{u"10-math"_s, u"80"_s}, {u"10-sci"_s, u"80"_s}}, {},
                                                             u"2024-08-10T00:00:00.000"_s, examId, u"Renamed"_s, 100, 35,
                                                             u"2024-08-01T00:00:00.000"_s, u"term"_s);
    });
    QVERIFY(!ok);
    // The old name and the absence of any 80 show that the exam row and the mathematics row were
    // undone together with the failed one.
    QCOMPARE(f.db.scalar(u"SELECT name FROM exams"_s).toString(), u"First Terminal"_s);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE full_marks = 80"_s), 0);
}

void ExamsTest::scheduleWriteKeepsTheFirstId()
{
    ExamFixture f;
    f.seed();
    f.addExam(u"e1"_s, u"term"_s, u"T1"_s, u"2024-07-01T00:00:00.000"_s);
    f.db.run([](SqlConnection &c) {
        ExamScheduleRepository repository(c, kSchool);
        repository.saveBulkSchedule(u"e1"_s, {{{u"id"_s, u"first"_s}, {u"subject_id"_s, u"math"_s}, {u"grade_level"_s, u"10"_s},
                                               {u"full_marks"_s, 100.0}, {u"pass_marks"_s, 35.0}}});
        // Same exam, grade and subject as the row saved above, but with another id. Those three
        // decide which paper is meant: the second save updates the first row, taking the new marks
        // of 80 and dropping the id "second". Records that point at the first id stay valid.
        repository.saveBulkSchedule(u"e1"_s, {{{u"id"_s, u"second"_s}, {u"subject_id"_s, u"math"_s}, {u"grade_level"_s, u"10"_s},
                                               {u"full_marks"_s, 80.0}, {u"pass_marks"_s, 32.0}}});
    });
    const QList<QVariantMap> rows = f.db.query(u"SELECT * FROM exam_schedules"_s);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(u"id"_s).toString(), u"first"_s);
    QCOMPARE(rows.first().value(u"full_marks"_s).toDouble(), 80.0);
}

void ExamsTest::marksSaveKeepsDaysAndStampsClearedRows()
{
    ExamFixture f;
    f.seed();
    QVERIFY(create(f, {}, {}));
    const QString examId = onlyExamId(f);
    // All rows get a day and count as synced beforehand, so that a cleared day or a reset sync
    // flag can be seen afterwards.
    f.db.exec(u"UPDATE exam_schedules SET exam_date = '2024-07-02', start_time = '09:00 AM', is_synced = 1"_s);
    // A removed row of the exam is not among the live rows the dialog saves.
    f.db.exec(u"UPDATE exam_schedules SET is_deleted = 1 WHERE grade_level = '5'"_s);
    // Set after the exam was created, so only rows written by the save below can carry this stamp.
    setNow(QDateTime(QDate(2024, 7, 5), QTime(9, 0)));
    const QList<QVariantMap> before = f.db.query(u"SELECT * FROM exam_schedules ORDER BY id"_s);
    f.db.run([examId](SqlConnection &c) {
        ExamScheduleRepository repository(c, kSchool);
        // Returns the live rows only, here the two of class 10. The removed class 5 row is
        // therefore missing from the list that is saved.
        QList<QVariantMap> rows = repository.getActualRoutine(examId);
        for (QVariantMap &r : rows)
            r[u"full_marks"_s] = 60.0;
        // The list is taken as the whole routine: a stored row of the exam that is not in it loses
        // its day. A caller that passes only some of the papers clears the others.
        repository.saveFullRoutine(examId, rows);
    });
    // Both reads are ordered by id, so that position i is the same row before and after. The equal
    // sizes rule out added or deleted rows.
    const QList<QVariantMap> after = f.db.query(u"SELECT * FROM exam_schedules ORDER BY id"_s);
    QCOMPARE(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        const QVariantMap &r = after.at(i);
        QCOMPARE(r.value(u"id"_s), before.at(i).value(u"id"_s));
        const bool live = r.value(u"grade_level"_s).toString() == u"10"_s;
        // The date is null exactly for the row left out of the list. That row keeps its full marks
        // of 100, while the two saved rows carry 60: clearing takes the day, not the marks.
        QCOMPARE(r.value(u"exam_date"_s).isNull(), !live);
        QCOMPARE(r.value(u"full_marks"_s).toDouble(), live ? 60.0 : 100.0);
        // The cleared row goes to the sync as well.
        QCOMPARE(r.value(u"is_synced"_s).toInt(), 0);
        QVERIFY(r.value(u"updated_at"_s).toString().startsWith(u"2024-07-05T09:00"_s));
    }
}

void ExamsTest::routineReads()
{
    ExamFixture f;
    f.seed();
    QVERIFY(create(f, {}, {}));
    const QString examId = onlyExamId(f);
    // Together with the holiday below this gives four different cases: 10/math has no date, the
    // holiday is on 1 July, and 10/sci and 5/math share 2 July at different times.
    f.db.exec(u"UPDATE exam_schedules SET exam_date = '2024-07-02', start_time = '09:00 AM' WHERE subject_id = 'sci'"_s);
    f.db.exec(u"UPDATE exam_schedules SET exam_date = '2024-07-02', start_time = '01:00 PM' WHERE grade_level = '5'"_s);
    f.db.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
              "is_no_exam, full_marks, pass_marks) VALUES ('hol', ?, ?, 'HOLIDAY_1a2b3c4d', '10', '2024-07-01', 'N/A', 1, 0, 0)"_s,
              {kSchool, examId});
    // The three results are returned by value in one tuple, so they can be used after the
    // connection's work is done.
    const auto [all, ten, papers] = f.db.run([examId](SqlConnection &c) {
        ExamRepository r(c, kSchool);
        return std::tuple{r.getRoutineSlots(examId), r.getRoutineSlots(examId, u"10"_s), r.getScheduleForExam(examId)};
    });
    QStringList order;
    for (const QVariantMap &r : all)
        order << r.value(u"grade_level"_s).toString() + u'/' + r.value(u"subject_name"_s).toString();
    // Undated first; "01:00 PM" sorts before "09:00 AM" as text.
    QCOMPARE(order, (QStringList{u"10/Mathematics"_s, u"10/"_s, u"5/Mathematics"_s, u"10/Science"_s}));
    // Class 10 has mathematics, science and the holiday; the class 5 paper is filtered out.
    QCOMPARE(ten.size(), 3);
    for (const QVariantMap &r : ten)
        QCOMPARE(r.value(u"grade_level"_s).toString(), u"10"_s);
    // Unlike the routine slots, this read leaves out the holiday but keeps undated papers:
    // 10/math, 10/sci and 5/math.
    QCOMPARE(papers.size(), 3);
    for (const QVariantMap &r : papers)
        QVERIFY(!r.value(u"subject_id"_s).toString().startsWith(u"HOLIDAY"_s));
    // Index 1 is the holiday, as the order checked above shows. It has no subject in the library
    // to take a name from, so the slot falls back to "ID: " and the id, and its stored marks of 0
    // are not replaced by 100.
    const ExamSlot holiday = ExamSlot::fromMap(all.at(1));
    QCOMPARE(holiday.subjectName, u"ID: HOLIDAY_1a2b3c4d"_s);
    QVERIFY(holiday.isHoliday);
    QCOMPARE(holiday.fullMarks, 0.0);
}

void ExamsTest::deleteExamStampsEverythingOnce()
{
    ExamFixture f;
    f.seed();
    QVERIFY(create(f, {}, {}));
    const QString examId = onlyExamId(f);
    // One paper was already removed and synced, with an old stamp. Deleting the exam has to stamp
    // this one again as well, not only the live rows.
    f.db.exec(u"UPDATE exam_schedules SET is_deleted = 1, is_synced = 1, updated_at = '2020-01-01' WHERE grade_level = '5'"_s);
    setNow(QDateTime(QDate(2024, 9, 1), QTime(8, 30)));
    f.db.run([examId](SqlConnection &c) { ExamRepository(c, kSchool).deleteExam(examId); });
    // The exam's own stamp is used as the measure: the papers must carry exactly the same text, so
    // one timestamp serves the whole delete.
    const QString stamp = f.db.scalar(u"SELECT updated_at FROM exams"_s).toString();
    QVERIFY(stamp.startsWith(u"2024-09-01T08:30"_s));
    // Rows are marked as deleted, never dropped, so that the sync can still pass the removal on.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules"_s), 3);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE is_deleted = 1 AND is_synced = 0 AND updated_at = ?"_s, {stamp}),
             3);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exams WHERE is_deleted = 1 AND is_synced = 0"_s), 1);
    QVERIFY(f.db.run([examId](SqlConnection &c) { return ExamRepository(c, kSchool).getExams(); }).isEmpty());
    // A deleted exam is still found by id.
    QVERIFY(f.db.run([examId](SqlConnection &c) { return ExamRepository(c, kSchool).getExamById(examId); }).has_value());
}

void ExamsTest::examsAndCategories()
{
    ExamFixture f;
    f.seed();
    f.addCategory(u"unit"_s, u"Unit Test"_s);
    f.addExam(u"old"_s, u"term"_s, u"Old"_s, u"2024-01-01T00:00:00.000"_s);
    f.addExam(u"new"_s, u"unit"_s, u"New"_s, u"2024-06-01T00:00:00.000"_s);
    // Puts the two exams into different sessions, so that the filter and the session list have
    // something to tell apart.
    f.db.exec(u"UPDATE exams SET session_id = 'SESSION-2080' WHERE id = 'old'"_s);
    f.db.run([](SqlConnection &c) {
        ExamRepository r(c, kSchool);
        // An empty weightage text counts as 1, as "Board=1" below shows. MarksInput::weightage
        // returns an optional; the star is allowed here because both texts give a value.
        r.createExamType(u"Board"_s, *MarksInput::weightage(u""_s));
        r.createExamType(u"Weekly"_s, *MarksInput::weightage(u"20"_s));
        r.renameExamType(u"term"_s, u"Terminal Exam"_s);
    });
    const auto [exams, session, empty, types, sessions] = f.db.run([](SqlConnection &c) {
        ExamRepository r(c, kSchool);
        return std::tuple{r.getExams(), r.getExams(u"SESSION-2080"_s), r.getExams(u""_s), r.getExamTypes(),
                          r.getUniqueSessions()};
    });
    // Exams come newest start first, so June stands before January. The type's name is joined in
    // from its category.
    QCOMPARE(exams.first().value(u"id"_s).toString(), u"new"_s);
    QCOMPARE(exams.first().value(u"type_name"_s).toString(), u"Unit Test"_s);
    QCOMPARE(session.size(), 1);
    // An empty session means no filter: both exams come back, not the ones with an empty session.
    QCOMPARE(empty.size(), 2);
    QStringList names;
    for (const QVariantMap &t : types)
        names << t.value(u"name"_s).toString() + u'=' + QString::number(t.value(u"weightage"_s).toDouble());
    // Sorted by name. The rename keeps the weightage of 10, and the renamed row is flagged for the
    // sync again, as the last check shows.
    QCOMPARE(names, (QStringList{u"Board=1"_s, u"Terminal Exam=10"_s, u"Unit Test=10"_s, u"Weekly=20"_s}));
    QCOMPARE(sessions, (QStringList{u"SESSION-2081"_s, u"SESSION-2080"_s}));
    QCOMPARE(f.db.scalar(u"SELECT is_synced FROM exam_types WHERE id = 'term'"_s).toInt(), 0);
}

// A class of more than ten: its cards come out 1, 2, … 10, 11, not 1, 10, 11, 2.
void ExamsTest::admitCardsInRollOrder()
{
    ExamFixture f;
    // Inserted out of order, with rolls of one, two and three digits. A text sort would give 1,
    // 10, 100, 101, 11, 12, 2, so a read that compares rolls as text fails the check below.
    const QStringList rolls{u"10"_s, u"2"_s, u"101"_s, u"1"_s, u"11"_s, u"3"_s, u"100"_s, u"9"_s, u"12"_s, u"4"_s, u"20"_s, u"5"_s};
    for (const QString &roll : rolls)
        f.db.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, updated_at) "
                  "VALUES (?, ?, 'N', 'S', '8', 'A', ?, 'active', ?)"_s,
                  {u"r"_s + roll, kSchool, roll, RecordConventions::nowTimestamp()});
    const QList<SqlRow> cards = f.db.run([](SqlConnection &c) {
        return ExamRepository(c, kSchool).getFilteredStudents(u"8"_s, QString(), u"A"_s);
    });
    QStringList order;
    for (const SqlRow &row : cards)
        order << row.value(u"roll_no"_s).toString();
    QCOMPARE(order, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"9"_s, u"10"_s, u"11"_s, u"12"_s, u"20"_s,
                                 u"100"_s, u"101"_s}));
}

void ExamsTest::slotFromMap_data()
{
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<double>("full");
    QTest::addColumn<double>("pass");
    QTest::addColumn<bool>("holiday");
    // The pass mark is an int on purpose: a whole number from the database may arrive as an
    // integer and must still be read as 32.0.
    QTest::newRow("named") << QVariantMap{{u"subject_name"_s, u"Science"_s}, {u"grade_level"_s, u"10"_s},
                                          {u"full_marks"_s, 80.0}, {u"pass_marks"_s, 32}}
                           << u"Science"_s << u"10"_s << 80.0 << 32.0 << false;
    // Null marks mean "not set" and become 100 and 35. Without a subject name the id is shown, and
    // a missing grade gives an empty string.
    QTest::newRow("by id, null marks") << QVariantMap{{u"subject_id"_s, u"math"_s}, {u"full_marks"_s, QVariant()},
                                                      {u"pass_marks"_s, QVariant()}, {u"is_no_exam"_s, 0}}
                                       << u"ID: math"_s << u""_s << 100.0 << 35.0 << false;
    // A stored 0 is a value and stays 0; only null or a missing key takes the default. With
    // neither name nor id the slot is called "Unnamed".
    QTest::newRow("nothing, stored zero kept")
        << QVariantMap{{u"full_marks"_s, 0.0}, {u"pass_marks"_s, 0}, {u"is_no_exam"_s, 1}} << u"Unnamed"_s << u""_s << 0.0
        << 0.0 << true;
}

void ExamsTest::slotFromMap()
{
    QFETCH(QVariantMap, row);
    const ExamSlot slot = ExamSlot::fromMap(row);
    QTEST(slot.subjectName, "name");
    QTEST(slot.gradeLevel, "grade");
    QTEST(slot.fullMarks, "full");
    QTEST(slot.passMarks, "pass");
    QTEST(slot.isHoliday, "holiday");
    // None of the rows sets this, so a slot read from a map starts out as not manual.
    QVERIFY(!slot.isManual);
}

void ExamsTest::slotFromMapRefusesWrongKinds()
{
    // A value of the wrong kind is refused, not converted: a number as the name, or a word as the
    // session index.
    QVERIFY_THROWS_EXCEPTION(AppError, ExamSlot::fromMap({{u"subject_name"_s, 5}}));
    QVERIFY_THROWS_EXCEPTION(AppError, ExamSlot::fromMap({{u"session_index"_s, u"two"_s}}));
    // Even text that looks like a number is refused for marks. Typed texts have to go through
    // MarksInput or the repository's maps first.
    QVERIFY_THROWS_EXCEPTION(AppError, ExamSlot::fromMap({{u"full_marks"_s, u"100"_s}}));
    // The id is the exception: a number is accepted and kept as text.
    QCOMPARE(*ExamSlot::fromMap({{u"id"_s, 42}}).id, u"42"_s);
}

void ExamsTest::slotCopyWith()
{
    const ExamSlot slot = ExamSlot::fromMap({{u"id"_s, u"a"_s}, {u"subject_id"_s, u"math"_s}, {u"subject_name"_s, u"Maths"_s},
                                             {u"grade_level"_s, u"10"_s}, {u"exam_date"_s, u"2024-07-02"_s}});
    ExamSlot::Changes changes;
    changes.examDate = std::nullopt;
    // examDate is an optional inside an optional. An empty outer one, as in the line above, means
    // "leave the date alone"; emplace fills the outer one with an empty inner one, which means
    // "remove the date". Plain assignment of nullopt would not clear anything.
    changes.examDate.emplace(std::nullopt);
    changes.sessionIndex = 2;
    changes.isManual = true;
    const ExamSlot copy = slot.copyWith(changes);
    // The slot started with 2024-07-02, so an empty date here proves that it was removed. Fields
    // not named in the changes, such as id and name, are copied over.
    QVERIFY(!copy.examDate.has_value());
    QCOMPARE(copy.sessionIndex, 2);
    QVERIFY(copy.isManual);
    QCOMPARE(*copy.id, u"a"_s);
    QCOMPARE(copy.subjectName, u"Maths"_s);
    QCOMPARE(copy.gradeLevel, u"10"_s);
}

void ExamsTest::marksChecks_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("problem");
    QTest::newRow("fine") << u"100"_s << u"35"_s << QString();
    // The upper bound is inclusive: a pass mark equal to the full marks is allowed.
    QTest::newRow("pass equals full") << u"50"_s << u"50"_s << QString();
    QTest::newRow("full empty") << u""_s << u"35"_s << u"Class 10, Science: full marks must be a number, for example 100."_s;
    QTest::newRow("pass letters") << u"100"_s << u"abc"_s << u"Class 10, Science: pass marks must be a number, for example 35."_s;
    // Here the pass mark of 0 would fit its range of 0 to 0, so it is the full marks that are
    // refused.
    QTest::newRow("full zero") << u"0"_s << u"0"_s << u"Class 10, Science: full marks must be above 0."_s;
    QTest::newRow("pass above full") << u"100"_s << u"120"_s
                                     << u"Class 10, Science: pass marks must be between 0 and the full marks (100.0)."_s;
}

void ExamsTest::marksChecks()
{
    QFETCH(QString, full);
    QFETCH(QString, pass);
    QFETCH(QString, problem);
    // Lines set the order of the check and the wording of the message; the key finds the texts in
    // the two maps.
    const QList<MarksInput::Line> lines{{u"10-math"_s, u"Class 10, Mathematics"_s}, {u"10-sci"_s, u"Class 10, Science"_s},
                                        {u"10-hol"_s, u"Class 10, Holiday"_s}};
    // The first line is fine; the holiday line is not in the editor at all.
    const auto got = MarksInput::firstProblem(lines, {{u"10-math"_s, u"100"_s}, {u"10-sci"_s, full}},
                                              {{u"10-math"_s, u"40"_s}, {u"10-sci"_s, pass}});
    // A line with no entry in the maps is skipped, while an entry with empty text is a problem, as
    // the "full empty" row shows. No problem at all comes back as an empty optional, compared here
    // as an empty string.
    QCOMPARE(got.value_or(QString()), problem);
}

void ExamsTest::storedMarksFollowOneRule_data()
{
    // QVariant columns let a row hold text where a number belongs, as a routine map can.
    QTest::addColumn<QVariant>("full");
    QTest::addColumn<QVariant>("pass");
    QTest::addColumn<QString>("problem");
    QTest::newRow("pass above full") << QVariant(50.0) << QVariant(60.0)
                                     << u"Class 10, Science: pass marks must be between 0 and the full marks (50.0)."_s;
    QTest::newRow("both 0") << QVariant(0.0) << QVariant(0.0) << u"Class 10, Science: full marks must be above 0."_s;
    QTest::newRow("full 0") << QVariant(0.0) << QVariant(35.0) << u"Class 10, Science: full marks must be above 0."_s;
    // More than two decimals are refused, not rounded. The message names the one field at fault,
    // where the rules on the pair name only the paper.
    QTest::newRow("full three decimals") << QVariant(5000.005) << QVariant(35.0)
                                         << u"Class 10, Science, full marks: 5000.005 has more than two decimals"_s;
    QTest::newRow("pass three decimals") << QVariant(100.0) << QVariant(35.125)
                                         << u"Class 10, Science, pass marks: 35.125 has more than two decimals"_s;
    // A negative value is refused on its own account, before the pair is compared: the message is
    // "-5 is below 0" and not the one about the range up to the full marks.
    QTest::newRow("pass below 0") << QVariant(100.0) << QVariant(-5.0)
                                  << u"Class 10, Science, pass marks: -5 is below 0"_s;
    QTest::newRow("text that is no number") << QVariant(u"hundred"_s) << QVariant(35.0)
                                            << u"Class 10, Science, full marks: \"hundred\" is not a number"_s;
}

void ExamsTest::storedMarksFollowOneRule()
{
    // Every path that stores a paper's marks refuses the same pairs with the
    // same message, and leaves what was stored as it was.
    QFETCH(QVariant, full);
    QFETCH(QVariant, pass);
    QFETCH(QString, problem);
    ExamFixture f;
    f.seed();
    QVERIFY(create(f, {}, {}));
    const QString examId = onlyExamId(f);
    // Taken before the attempts and compared after all of them, so a trace left by any single path
    // is caught.
    const QStringList stored = marksOf(f, examId);
    const QString fullText = full.toString();
    const QString passText = pass.toString();

    const auto refusal = [&f](const std::function<void(SqlConnection &)> &write) { return refusalOf(f, write); };
    // The mathematics line is valid and comes first, with a date. If a save kept what it wrote
    // before reaching the bad science line, that date would be found by the last check.
    const QList<QVariantMap> routine{
        {{u"subject_id"_s, u"math"_s}, {u"grade_level"_s, u"10"_s}, {u"exam_date"_s, u"2024-07-02"_s},
         {u"full_marks"_s, 100.0}, {u"pass_marks"_s, 35.0}},
        {{u"subject_id"_s, u"sci"_s}, {u"grade_level"_s, u"10"_s}, {u"exam_date"_s, u"2024-07-03"_s},
         {u"full_marks"_s, full}, {u"pass_marks"_s, pass}}};
    // The exam wizard: a new exam, then the edit of this one ("-" and letters
    // its own check refuses first; its store reads them as the default).
    const bool typable = !fullText.contains(u'h') && !passText.startsWith(u'-');
    // The condition covers just the one QCOMPARE that follows. The rows with -5 and "hundred" skip
    // it and are still tried on the two routine saves.
    if (typable)
    QCOMPARE(refusal([&](SqlConnection &c) {
                 ExamRepository(c, kSchool).createExamInstance({{u"10-sci"_s, fullText}}, {{u"10-sci"_s, passText}},
                                                               u"2024-07-10T00:00:00.000"_s, u"Second Terminal"_s,
                                                               u"2024-07-01T00:00:00.000"_s, 100.0, 35.0, u"term"_s);
             }),
             problem);
    if (typable)
    QCOMPARE(refusal([&](SqlConnection &c) {
                 ExamRepository(c, kSchool).updateExamInstance({{u"10-sci"_s, fullText}}, {{u"10-sci"_s, passText}},
                                                               u"2024-07-10T00:00:00.000"_s, examId, u"Renamed"_s, 100.0,
                                                               35.0, u"2024-07-01T00:00:00.000"_s, u"term"_s);
             }),
             problem);
    // The routine designer's save, and the exam list's marks dialog.
    QCOMPARE(refusal([&](SqlConnection &c) { ExamRepository(c, kSchool).saveFullRoutine(examId, routine); }), problem);
    // Both repositories have a saveFullRoutine of their own. They are checked with the same list
    // so that their messages cannot drift apart.
    QCOMPARE(refusal([&](SqlConnection &c) { ExamScheduleRepository(c, kSchool).saveFullRoutine(examId, routine); }),
             problem);
    // The wizard's own check reads the typed texts by the same rule (a "-"
    // or letters it refuses as no number before the rule).
    if (typable)
        QCOMPARE(MarksInput::firstProblem({{u"10-sci"_s, u"Class 10, Science"_s}}, {{u"10-sci"_s, fullText}},
                                          {{u"10-sci"_s, passText}})
                     .value_or(QString()),
                 problem);

    // A second exam would mean that the refused create was kept, and the name "Renamed" that the
    // refused edit was.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exams"_s), 1);
    QCOMPARE(f.db.scalar(u"SELECT name FROM exams"_s).toString(), u"First Terminal"_s);
    QCOMPARE(marksOf(f, examId), stored);
    // create() leaves all papers undated, so a single date would come from a routine that was
    // partly stored.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE exam_date IS NOT NULL"_s), 0);
}

void ExamsTest::papersStayAboveGivenMarks()
{
    // A paper lowered below a mark already given would refuse that mark at
    // the lock: every path that stores the paper refuses it, naming both.
    ExamFixture f;
    f.seed();
    QVERIFY(create(f, {}, {}));
    const QString examId = onlyExamId(f);
    // A mark of 70 for class 10 science in this exam. From now on the full marks of that paper
    // cannot go below 70.
    f.db.exec(u"INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, marks_obtained, updated_at) "
              "VALUES ('mk', ?, 'st', 'sci', ?, '10', 70, '2024-07-01T10:00:00.000')"_s,
              {kSchool, examId});
    const QStringList stored = marksOf(f, examId);
    const auto refusal = [&f](const std::function<void(SqlConnection &)> &write) { return refusalOf(f, write); };
    // A routine of the science paper alone, with only the full marks varying. The pass mark of 24
    // fits each value used, so a refusal can only come from the given mark.
    const auto routine = [](double full) {
        return QList<QVariantMap>{{{u"subject_id"_s, u"sci"_s}, {u"grade_level"_s, u"10"_s}, {u"exam_date"_s, u"2024-07-03"_s},
                                   {u"full_marks"_s, full}, {u"pass_marks"_s, 24.0}}};
    };
    // 60 with a pass mark of 24 is a valid pair in itself; it is refused because 70 was already
    // given. The message shows the given mark first, then the new full marks.
    const QString below = u"Class 10, Science: full marks are below a mark already given (70 > 60)."_s;
    QCOMPARE(refusal([&](SqlConnection &c) {
                 ExamRepository(c, kSchool).updateExamInstance({{u"10-sci"_s, u"60"_s}}, {{u"10-sci"_s, u"24"_s}},
                                                               u"2024-07-10T00:00:00.000"_s, examId, u"Renamed"_s, 100.0, 35.0,
                                                               u"2024-07-01T00:00:00.000"_s, u"term"_s);
             }),
             below);
    QCOMPARE(refusal([&](SqlConnection &c) { ExamRepository(c, kSchool).saveFullRoutine(examId, routine(60)); }), below);
    QCOMPARE(refusal([&](SqlConnection &c) { ExamScheduleRepository(c, kSchool).saveFullRoutine(examId, routine(60)); }), below);
    // Compared before the saves that are meant to succeed, since those change the science row.
    QCOMPARE(marksOf(f, examId), stored);
    // Down to the mark itself is fine; a deleted mark holds nothing back.
    QCOMPARE(refusal([&](SqlConnection &c) { ExamRepository(c, kSchool).saveFullRoutine(examId, routine(70)); }), QString());
    // With the mark flagged as deleted, the same 60 that was refused above goes through.
    f.db.exec(u"UPDATE marks_entry SET is_deleted = 1"_s);
    QCOMPARE(refusal([&](SqlConnection &c) { ExamRepository(c, kSchool).saveFullRoutine(examId, routine(60)); }), QString());
}

void ExamsTest::subjectSearchAndLinks()
{
    ExamFixture f;
    f.seed();
    f.addSubject(u"mat2"_s, u"Algebra"_s, u"MAT-2"_s);
    // A subject without a code, so that searching and listing also meet a null there.
    f.addSubject(u"art"_s, u"Art"_s, QVariant(), QVariant());
    const auto [found, all] = f.db.run([](SqlConnection &c) {
        SubjectRepository r(c, kSchool);
        return std::pair{r.getGlobalSubjects(u"mat"_s), r.getGlobalSubjects()};
    });
    QStringList names;
    for (const QVariantMap &s : found)
        names << s.value(u"name"_s).toString();
    // The search ignores case and looks at codes as well as names: "Algebra" is found through its
    // code MAT-2. The result is sorted by name.
    QCOMPARE(names, (QStringList{u"Algebra"_s, u"Mathematics"_s}));
    QCOMPARE(all.size(), 4);

    f.db.run([](SqlConnection &c) {
        SubjectRepository r(c, kSchool);
        // Only the class and the subject are given. The link's type, evaluation, credit hours and
        // school are left out, and the checks below show what is filled in.
        r.linkSubjectToClass({{u"id"_s, u"new"_s}, {u"grade_level"_s, u"7"_s}, {u"subject_id"_s, u"art"_s},
                              {u"updated_at"_s, u"2024-07-01T00:00:00.000"_s}, {u"is_synced"_s, 0}});
        // Removes the subject only, while the next call removes a link only. The two reads below
        // tell these cases apart.
        r.deleteSubject(u"sci"_s);
        r.deleteClassSubjectLink(u"10"_s, u"math"_s);
        r.updateClassSubjectOverride(u"l5m"_s, {{u"credit_hours"_s, 7.5}, {u"subject_type"_s, u"Optional"_s}});
    });
    const QVariantMap link = f.db.query(u"SELECT * FROM class_subjects WHERE id = 'new'"_s).first();
    // The filled-in values are "Main", "Marks" and 4.0 credit hours, and the school is the one the
    // repository was built with.
    QCOMPARE(link.value(u"subject_type"_s).toString(), u"Main"_s);
    QCOMPARE(link.value(u"evaluation_type"_s).toString(), u"Marks"_s);
    QCOMPARE(link.value(u"credit_hours"_s).toDouble(), 4.0);
    QCOMPARE(link.value(u"school_id"_s).toString(), kSchool);
    const auto [links, joined] = f.db.run([](SqlConnection &c) {
        SubjectRepository r(c, kSchool);
        return std::pair{r.getAllClassSubjectLinks(), r.getAllClassSubjects()};
    });
    // The removed subject's link stays live, but the joined read hides it.
    QCOMPARE(links.size(), 3);
    QStringList rows;
    for (const QVariantMap &r : joined)
        rows << r.value(u"grade_level"_s).toString() + u'/' + r.value(u"subject_name"_s).toString();
    QCOMPARE(rows, (QStringList{u"5/Mathematics"_s, u"7/Art"_s}));
    // Removing a link or a subject and overriding a link all reset is_synced, so that the sync
    // picks the change up.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM class_subjects WHERE id = 'l10m' AND is_deleted = 1 AND is_synced = 0"_s), 1);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM class_subjects WHERE id = 'l5m' AND credit_hours = 7.5 AND subject_type = 'Optional' AND is_synced = 0"_s),
             1);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM subjects WHERE id = 'sci' AND is_deleted = 1 AND is_synced = 0"_s), 1);
}

void ExamsTest::libraryRules()
{
    // Letters are raised to capitals and the hyphen stays, while the space and "!" are dropped.
    // The accented letter in the next case is dropped too, not turned into a plain E.
    QCOMPARE(SubjectLibraryRules::cleanCode(u"ma th-1!"_s), u"MATH-1"_s);
    QCOMPARE(SubjectLibraryRules::cleanCode(u"math-101é"_s), u"MATH-101"_s);
    // The fixed choices are 15, 30 and 50. Another count is put in at its sorted place, so 7 goes
    // first and 20 second; 0 is not offered, and 30 is not listed twice.
    QCOMPARE(SubjectLibraryRules::pageSizeChoices(7), (QList<int>{7, 15, 30, 50}));
    // A count of 7 under a chosen size of 15 gives 7, while a count of 20 leaves the 15 as it is.
    QCOMPARE(SubjectLibraryRules::pageSize(7, 15), 7);
    QCOMPARE(SubjectLibraryRules::pageSizeChoices(20), (QList<int>{15, 20, 30, 50}));
    QCOMPARE(SubjectLibraryRules::pageSize(20, 15), 15);
    QCOMPARE(SubjectLibraryRules::pageSizeChoices(0), (QList<int>{15, 30, 50}));
    QCOMPARE(SubjectLibraryRules::pageSizeChoices(30), (QList<int>{15, 30, 50}));
}

void ExamsTest::exportRows()
{
    QCOMPARE(SubjectExport::libraryRows({{{u"code"_s, QVariant()}, {u"name"_s, u"Art"_s}, {u"credit_hours"_s, QVariant()}},
                                         {{u"code"_s, u"SCI"_s}, {u"name"_s, QVariant()}, {u"credit_hours"_s, 4.5}},
                                         {{u"code"_s, u"M"_s}, {u"name"_s, u"Maths"_s}, {u"credit_hours"_s, 4}}}),
             (QList<QStringList>{{u"-"_s, u"Art"_s, u"4.0"_s}, {u"SCI"_s, u"Unnamed"_s, u"4.5"_s}, {u"M"_s, u"Maths"_s, u"4.0"_s}}));
    // The classes come in the order given, and the callback supplies the subjects of each. A class
    // without subjects still gets its row, with a count of 0.
    const auto rows = SubjectExport::classRows({u"10"_s, u"5"_s}, [](const QString &c) {
        return c == u"10"_s ? QList<QVariantMap>{{{u"name"_s, u"Maths"_s}, {u"code"_s, u"M"_s}},
                                                 {{u"name"_s, u"Unknown"_s}, {u"code"_s, u"?"_s}}}
                            : QList<QVariantMap>{};
    });
    QCOMPARE(rows, (QList<QStringList>{{u"10"_s, u"2"_s, u"Maths (M), Unknown (?)"_s}, {u"5"_s, u"0"_s, u"No subjects"_s}}));
}

// The moc file is included below because the Q_OBJECT class is declared in this .cpp and not in a
// header; without it the class's meta-object code would be missing at link time.
KOLVANE_TEST_MAIN(ExamsTest)
#include "tst_exams.moc"

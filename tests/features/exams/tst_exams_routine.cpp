/*
 * Exercises the exam routine from editing to print. The first tests fill a temporary database
 * through RoutineFixture, ask it for a loaded designer controller, edit that controller's matrix
 * of cells and compare either the cells or the saved rows. A cell is addressed by class and ISO
 * day, so the same key serves to drop a subject, read it back and look it up after a reload. The
 * later tests need no database: they pass hand-made rows to the export and admit card helpers and
 * check tables, file bytes, card sizes and the text read back from PDFs. Fixture data has to be in
 * place before the designer is requested, since the controller works on what it loaded.
 */
#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "RoutineFixture.h"
#include "common/PdfText.h"
#include "common/TestMain.h"
#include "core/utils/Clock.h"
#include "core/utils/XlsxReader.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/utils/AdmitCardHelper.h"
#include "features/exams/utils/ExamExportHelper.h"
#include "features/exams/utils/RoutineExportFiles.h"
#include "features/exams/utils/RoutineRules.h"

using namespace Qt::StringLiterals;

namespace {
// The day constants are ISO text because the same strings build cell keys and are compared with
// the stored exam_date. They are consecutive, which lets the spread tests speak of day 1 and day
// 2.
const QString kDay1 = u"2024-05-01"_s;
const QString kDay2 = u"2024-05-02"_s;
const QString kDay3 = u"2024-05-03"_s;

// Builds a slot as a drop hands it over: subject and name only. Session index, start time and
// marks are left for the controller to fill in, and the class "temp" has to give way to the class
// passed with the drop. Without a name the id doubles as the name, which is why some messages
// below read "sci" and not "Science".
ExamSlot dragged(const QString &id, const QString &name = {})
{
    ExamSlot s;
    s.subjectId = id;
    s.subjectName = name.isEmpty() ? id : name;
    s.gradeLevel = u"temp"_s;
    return s;
}

// Goes through the same cellKey rule as the controller, so the tests do not depend on how a key is
// spelled.
QString key(const QString &grade, const QString &day) { return RoutineRules::cellKey(grade, day); }

// "subject@index time full/pass" of each slot of a cell.
QStringList describe(const QList<ExamSlot> &cell)
{
    // Flattening a cell to text lets one comparison cover order, index, time and marks together. A
    // missing id shows as "?" and a missing time as "-". The holiday and manual flags are not part
    // of the text and need checks of their own.
    QStringList out;
    for (const ExamSlot &s : cell)
        out << u"%1@%2 %3 %4/%5"_s.arg(s.subjectId.value_or(u"?"_s)).arg(s.sessionIndex).arg(s.startTime.value_or(u"-"_s))
                   .arg(s.fullMarks).arg(s.passMarks);
    return out;
}

// Papers (not holidays) per exam day of a class.
QList<int> perDay(const ExamScheduleController &c, const QString &grade)
{
    // Walks the controller's days and not the matrix keys, so a day without a cell still gives a 0
    // and the list has one entry per exam day. A day holding only a holiday also counts 0.
    QList<int> out;
    for (const QDate &d : c.days()) {
        int n = 0;
        for (const ExamSlot &s : c.matrix().value(key(grade, d.toString(Qt::ISODate))))
            n += s.isHoliday ? 0 : 1;
        out << n;
    }
    return out;
}

// Freezes the clock at t, which the lambda holds by value, so file name stamps and printed dates
// can be compared exactly. The override stays in force until cleanup() resets it.
void setNow(const QDateTime &t)
{
    Clock::setOverride([t] { return Clock::TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch())); });
}

// Makes a row in the shape the export and admit card helpers read. The marks are variants so a
// test can pass fractions; left out, they are 100 and 35.
QVariantMap scheduleRow(const QString &grade, const QString &day, const QString &time, const QString &subject,
                        const QVariant &full = 100.0, const QVariant &pass = 35.0)
{
    return {{u"grade_level"_s, grade}, {u"exam_date"_s, day}, {u"start_time"_s, time},
            {u"subject_name"_s, subject}, {u"full_marks"_s, full}, {u"pass_marks"_s, pass}};
}

// Last name, class, section, roll and photo are variants so that a test can pass a null, as a
// database row could hold.
SqlRow student(const QString &first, const QVariant &last, const QVariant &grade, const QVariant &section,
               const QVariant &roll = u"1"_s, const QVariant &photo = {})
{
    return SqlRow(QVariantMap{{u"first_name"_s, first}, {u"last_name"_s, last}, {u"grade"_s, grade},
                              {u"section"_s, section}, {u"roll_no"_s, roll}, {u"photo_path"_s, photo}});
}
} // namespace

class ExamsRoutineTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, also when a failed check made it return early,
    // so a frozen clock cannot leak into the next test.
    void cleanup() { Clock::setOverride({}); }

    void cellEdits();
    void timesAndMarksReachTheRightCells();
    void autoFillSpread_data();
    void autoFillSpread();
    void autoFillKeepsManualSlotsAndExclusions();
    void autoFillTakesOnlyTheClassOwnLinks();
    void saveAndLoadRoundTrip();
    void saveKeepsMarksAndIds();
    void saveRefusesDuplicatesAndFailures();
    void loadEdgeCases();

    void gradeOrderAndDayHeader();
    void masterAndDetailedTables();
    void marksText_data();
    void marksText();
    void routineFiles();

    void admitCardSizes_data();
    void admitCardSizes();
    void admitCardContent();
    void accentColour_data();
    void accentColour();
    void admitCardPdf();
    void stripCardHoldsEveryPaperAndSignature();
};

// Covers adding, removing and reindexing within a cell, then holidays, then the report of a
// subject placed on two days.
void ExamsRoutineTest::cellEdits()
{
    RoutineFixture f;
    f.seedRoutine();
    auto c = f.designer();
    QCOMPARE(c->days().size(), 5);

    // Mathematics is dropped twice and the second drop is ignored; had it counted, sci would stand
    // at index 2. The three session times go to indexes 0 to 2, and the fourth paper, hist, has no
    // session left and reads TBD.
    const QString a = key(u"10"_s, kDay1);
    c->addSubjectToSlot(a, dragged(u"math"_s, u"Mathematics"_s), u"10"_s);
    c->addSubjectToSlot(a, dragged(u"math"_s, u"Mathematics"_s), u"10"_s);
    c->addSubjectToSlot(a, dragged(u"sci"_s), u"10"_s);
    c->addSubjectToSlot(a, dragged(u"eng"_s), u"10"_s);
    c->addSubjectToSlot(a, dragged(u"hist"_s), u"10"_s);
    QCOMPARE(describe(c->matrix().value(a)), (QStringList{u"math@0 09:00 AM 100/35"_s, u"sci@1 01:00 PM 100/35"_s,
                                                          u"eng@2 03:00 PM 100/35"_s, u"hist@3 TBD 100/35"_s}));
    // A drop by hand marks the slot manual, which is what later protects it from the automatic
    // fill.
    QVERIFY(c->matrix().value(a).first().isManual);
    QCOMPARE(c->matrix().value(a).first().examDate, std::optional<QString>(kDay1));

    // Removing the first of three closes the gap: sci moves from index 1 to 0 and takes over the
    // 09:00 AM session, and eng moves from 2 to 1.
    const QString b = key(u"10"_s, kDay2);
    for (const QString &s : {u"math"_s, u"sci"_s, u"eng"_s})
        c->addSubjectToSlot(b, dragged(s), u"10"_s);
    c->removeSubjectFromSlot(b, u"math"_s);
    QCOMPARE(describe(c->matrix().value(b)), (QStringList{u"sci@0 09:00 AM 100/35"_s, u"eng@1 01:00 PM 100/35"_s}));

    // A second holiday, by the holiday card or directly, is ignored.
    const QString h = key(u"5"_s, kDay3);
    c->addSubjectToSlot(h, dragged(u"HOLIDAY"_s, u"Public Holiday"_s), u"5"_s);
    c->addHolidayToSlot(h, u"5"_s);
    const QList<ExamSlot> holiday = c->matrix().value(h);
    QCOMPARE(holiday.size(), 1);
    QVERIFY(holiday.first().isHoliday);
    QCOMPARE(holiday.first().subjectName, u"Holiday"_s);
    // A holiday gets an id of its own, made of the 8 characters of "HOLIDAY_" and 8 more, hence
    // the size of 16.
    QVERIFY(holiday.first().subjectId->startsWith(u"HOLIDAY_"_s));
    QCOMPARE(holiday.first().subjectId->size(), 16);
    // A holiday carries no marks and, unlike a dropped subject, is not flagged manual when it is
    // placed.
    QCOMPARE(holiday.first().fullMarks, 0.0);
    QVERIFY(!holiday.first().isManual);

    // Two days of one class are marked, and the save refuses them.
    c->addSubjectToSlot(key(u"10"_s, kDay3), dragged(u"math"_s, u"Mathematics"_s), u"10"_s);
    // Mathematics was taken off day 2 above, so it counts days 1 and 3, while sci and eng count
    // days 1 and 2. hist sits on one day and is not reported.
    QCOMPARE(ExamScheduleController::duplicates(c->matrix()),
             (QStringList{u"Class 10: Mathematics on 2 days"_s, u"Class 10: sci on 2 days"_s, u"Class 10: eng on 2 days"_s}));
}

void ExamsRoutineTest::timesAndMarksReachTheRightCells()
{
    RoutineFixture f;
    f.seedRoutine();
    auto c = f.designer();
    const QString ten = key(u"10"_s, kDay2), five = key(u"5"_s, kDay2);
    // Both cells get two slots, so index 1 is a paper in class 10 but a holiday in class 5.
    c->addSubjectToSlot(ten, dragged(u"math"_s), u"10"_s);
    c->addSubjectToSlot(ten, dragged(u"sci"_s), u"10"_s);
    c->addSubjectToSlot(five, dragged(u"math"_s), u"5"_s);
    c->addHolidayToSlot(five, u"5"_s);
    c->setFilter(u"10"_s); // the time reaches every class whatever the filter
    c->pickTime(1, QTime(10, 30));
    QCOMPARE(c->sessionTimes().at(1), u"10:30 AM"_s);
    QCOMPARE(c->matrix().value(ten).at(1).startTime, std::optional<QString>(u"10:30 AM"_s));
    // The slot at index 1 of class 5 is the holiday, and it keeps its 01:00 PM. Index 0 of class
    // 10 is untouched as well, since the picked time belongs to session 1.
    QCOMPARE(c->matrix().value(five).at(1).startTime, std::optional<QString>(u"01:00 PM"_s));
    QCOMPARE(c->matrix().value(ten).at(0).startTime, std::optional<QString>(u"09:00 AM"_s));

    // Marks for class "5" leave "5-A" and "5_A", whose keys begin alike.
    for (const QString &g : {u"5"_s, u"5-A"_s, u"5_A"_s})
        c->addSubjectToSlot(key(g, kDay1), dragged(u"math"_s), g);
    // In contrast to the picked time, global marks follow the filter: with class 5 chosen, class
    // 10 keeps its 100.
    c->setFilter(u"5"_s);
    c->applyGlobalMarks(50, 20);
    QCOMPARE(c->matrix().value(key(u"5"_s, kDay1)).first().fullMarks, 50.0);
    QCOMPARE(c->matrix().value(five).at(1).passMarks, 20.0); // holidays included
    QCOMPARE(c->matrix().value(key(u"5-A"_s, kDay1)).first().fullMarks, 100.0);
    QCOMPARE(c->matrix().value(key(u"5_A"_s, kDay1)).first().fullMarks, 100.0);
    QCOMPARE(c->matrix().value(ten).first().fullMarks, 100.0);
}

void ExamsRoutineTest::autoFillSpread_data()
{
    QTest::addColumn<int>("candidates");
    QTest::addColumn<bool>("holidayOnDay2");
    QTest::addColumn<QList<int>>("expected");
    // The expected list is the quotient per day with the remainder given to the earliest days: 7
    // over 5 is 1 each and 2 left over, so 2, 2, 1, 1, 1. Likewise 12 over 5 is 2 each with 2 left
    // over.
    QTest::newRow("7 over 5") << 7 << false << QList<int>{2, 2, 1, 1, 1};
    QTest::newRow("12 over 5") << 12 << false << QList<int>{3, 3, 2, 2, 2};
    QTest::newRow("3 over 5") << 3 << false << QList<int>{1, 1, 1, 0, 0};
    // The holiday takes day 2 out of the spread, leaving 7 papers for 4 days: 2, 2, 2 and 1, with
    // a 0 where the holiday stands.
    QTest::newRow("holiday on day 2") << 7 << true << QList<int>{2, 0, 2, 2, 1};
}

void ExamsRoutineTest::autoFillSpread()
{
    QFETCH(int, candidates);
    QFETCH(bool, holidayOnDay2);
    QFETCH(QList<int>, expected);
    // The class exists through its student, its candidates through the links, and the days through
    // the exam's range. All three are needed before the fill has anything to place.
    RoutineFixture f;
    f.addCategory(u"term"_s, u"Terminal"_s);
    f.addStudent(u"st7"_s, u"7"_s);
    f.addRangeExam(f.examId, u"2024-05-01T00:00:00.000"_s, u"2024-05-05T00:00:00.000"_s);
    for (int i = 0; i < candidates; ++i) {
        f.addSubject(u"s%1"_s.arg(i), u"Subject %1"_s.arg(i));
        f.addLink(u"l%1"_s.arg(i), u"7"_s, u"s%1"_s.arg(i));
    }
    // The holiday is written straight to the table before the designer loads, so the fill meets it
    // as a stored row and not as a fresh edit.
    if (holidayOnDay2)
        f.db.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, exam_date, start_time, "
                  "is_no_exam, full_marks, pass_marks) VALUES ('h', ?, 'exam1', 'HOLIDAY_1234abcd', '7', ?, '09:00 AM', 1, 0, 0)"_s,
                  {RecordConventions::kSchoolKey, kDay2});
    auto c = f.designer();
    // The marks boxes are set as text, and the fill must turn them into the numbers 80 and 32 on
    // the slots it places.
    c->setMarksTexts(u"80"_s, u"32"_s);
    c->autoGenerateRoutine();
    QCOMPARE(perDay(*c, u"7"_s), expected);
    const ExamSlot first = c->matrix().value(key(u"7"_s, kDay1)).first();
    QCOMPARE(first.subjectId, std::optional<QString>(u"s0"_s));
    QCOMPARE(first.fullMarks, 80.0);
    QCOMPARE(first.passMarks, 32.0);
    // Slots placed by the fill stay unflagged, so that a rerun can tell them from those placed by
    // hand.
    QVERIFY(!first.isManual);
}

void ExamsRoutineTest::autoFillKeepsManualSlotsAndExclusions()
{
    RoutineFixture f;
    f.addCategory(u"term"_s, u"Terminal"_s);
    f.addStudent(u"st7"_s, u"7"_s);
    f.addStudent(u"st8"_s, u"8"_s);
    f.addRangeExam(f.examId, u"2024-05-01T00:00:00.000"_s, u"2024-05-05T00:00:00.000"_s);
    for (int i = 0; i < 7; ++i) {
        f.addSubject(u"s%1"_s.arg(i), u"Subject %1"_s.arg(i));
        f.addLink(u"l%1"_s.arg(i), u"7"_s, u"s%1"_s.arg(i));
    }
    // Class 8 shares subject s0 with class 7, so placing s0 by hand in one class must not use it
    // up for the other.
    f.addLink(u"l8"_s, u"8"_s, u"s0"_s);
    auto c = f.designer();
    // s0 is fixed on day 2 before the fill, which leaves s1 to s6 to place. Those six are spread
    // as 2, 1, 1, 1, 1: s1 and s2 on day 1, then s3 on day 2. The manual paper comes on top of the
    // spread, so day 2 ends with two papers, and s0 keeps index 0.
    c->addSubjectToSlot(key(u"7"_s, kDay2), dragged(u"s0"_s), u"7"_s);
    c->autoGenerateRoutine();
    QCOMPARE(describe(c->matrix().value(key(u"7"_s, kDay2))),
             (QStringList{u"s0@0 09:00 AM 100/35"_s, u"s3@1 01:00 PM 100/35"_s}));
    QCOMPARE(perDay(*c, u"7"_s), (QList<int>{2, 2, 1, 1, 1}));
    QCOMPARE(perDay(*c, u"8"_s), (QList<int>{1, 0, 0, 0, 0}));

    // A rerun on class 7 only replaces what the last run placed there.
    c->toggleExclusion(u"s6"_s);
    // The filter limits the rerun to class 7. With s6 excluded, five subjects spread as one a day,
    // and the manual s0 again adds one to day 2, giving 1, 2, 1, 1, 1.
    c->setFilter(u"7"_s);
    c->autoGenerateRoutine();
    QCOMPARE(perDay(*c, u"7"_s), (QList<int>{1, 2, 1, 1, 1}));
    QCOMPARE(perDay(*c, u"8"_s), (QList<int>{1, 0, 0, 0, 0}));
    // Gathers the ids over all days to show that each remaining subject is placed exactly once: a
    // leftover from the first run would appear twice here, and the excluded s6 would show up.
    QStringList placed;
    for (const QDate &d : c->days())
        for (const ExamSlot &s : c->matrix().value(key(u"7"_s, d.toString(Qt::ISODate))))
            placed << *s.subjectId;
    placed.sort();
    QCOMPARE(placed, (QStringList{u"s0"_s, u"s1"_s, u"s2"_s, u"s3"_s, u"s4"_s, u"s5"_s}));
    // The flag has to survive both runs, or the next one would treat s0 as its own and move it.
    QVERIFY(c->matrix().value(key(u"7"_s, kDay2)).first().isManual);
}

void ExamsRoutineTest::autoFillTakesOnlyTheClassOwnLinks()
{
    RoutineFixture f;
    f.addCategory(u"term"_s, u"Terminal"_s);
    f.addRangeExam(f.examId, u"2024-05-01T00:00:00.000"_s, u"2024-05-02T00:00:00.000"_s);
    // The two class 11 streams share a number but not their subjects, so links must match on the
    // whole class name. LKG has a student but no link, and must stay empty instead of borrowing
    // the Rhymes of UKG.
    f.addStudent(u"a"_s, u"11-Science"_s);
    f.addStudent(u"b"_s, u"11-Management"_s);
    f.addStudent(u"c"_s, u"LKG"_s);
    f.addSubject(u"phy"_s, u"Physics"_s);
    f.addSubject(u"acc"_s, u"Accounts"_s);
    f.addSubject(u"rhy"_s, u"Rhymes"_s);
    f.addLink(u"l1"_s, u"11-Science"_s, u"phy"_s);
    f.addLink(u"l2"_s, u"11-Management"_s, u"acc"_s);
    f.addLink(u"l3"_s, u"UKG"_s, u"rhy"_s);
    auto c = f.designer();
    c->autoGenerateRoutine();
    QCOMPARE(describe(c->matrix().value(key(u"11-Science"_s, kDay1))), QStringList{u"phy@0 09:00 AM 100/35"_s});
    QCOMPARE(describe(c->matrix().value(key(u"11-Management"_s, kDay1))), QStringList{u"acc@0 09:00 AM 100/35"_s});
    QCOMPARE(perDay(*c, u"LKG"_s), (QList<int>{0, 0}));
}

void ExamsRoutineTest::saveAndLoadRoundTrip()
{
    RoutineFixture f;
    f.seedRoutine();
    auto c = f.designer();
    const QString a = key(u"10"_s, kDay1);
    // Science goes in before Mathematics, against the alphabet, so a reload that sorted by name or
    // id would swap their indexes and fail.
    c->addSubjectToSlot(a, dragged(u"sci"_s, u"Science"_s), u"10"_s);
    c->addSubjectToSlot(a, dragged(u"math"_s, u"Mathematics"_s), u"10"_s);
    c->addSubjectToSlot(key(u"5"_s, kDay2), dragged(u"math"_s, u"Mathematics"_s), u"5"_s);
    c->addHolidayToSlot(key(u"5"_s, kDay3), u"5"_s);
    // The new time and marks are set after the drops, so the save has to store edited slots and
    // not just the defaults they began with.
    c->pickTime(1, QTime(14, 5));
    c->applyGlobalMarks(75, 30);
    const auto [ok, message] = RoutineFixture::save(*c);
    QVERIFY2(ok, qPrintable(message));
    QCOMPARE(message, u"✅ Routine saved successfully!"_s);

    auto again = f.designer();
    // Compares cell by cell with the controller that was saved. The literal check after the loop
    // is still needed, because the loop alone would accept a wrong value present on both sides.
    for (const QString &k : c->matrix().keys())
        QCOMPARE(describe(again->matrix().value(k)), describe(c->matrix().value(k)));
    QCOMPARE(describe(again->matrix().value(a)), (QStringList{u"sci@0 09:00 AM 75/30"_s, u"math@1 02:05 PM 75/30"_s}));
    // Whatever comes from the database loads as manual, even the holiday that was not manual when
    // placed. A later automatic fill therefore keeps a saved routine.
    for (const QString &k : again->matrix().keys())
        for (const ExamSlot &s : again->matrix().value(k))
            QVERIFY(s.isManual);
    const ExamSlot holiday = again->matrix().value(key(u"5"_s, kDay3)).first();
    QVERIFY(holiday.isHoliday);
    // The title "Holiday" does not come back from a reload; the name is then built from the stored
    // id.
    QCOMPARE(holiday.subjectName, u"ID: "_s + *holiday.subjectId);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE is_no_exam = 1 AND is_synced = 0"_s), 1);
}

void ExamsRoutineTest::saveKeepsMarksAndIds()
{
    RoutineFixture f;
    f.seed();
    // Creates the exam through the repository, so its marks rows exist before any routine does.
    // Class 10 math has marks of its own, 75 and 30, and the other subjects fall back to 100 and
    // 35.
    const QString created = f.db.run([](SqlConnection &conn) {
        ExamRepository r(conn, RecordConventions::kSchoolKey);
        r.createExamInstance({{u"10-math"_s, u"75"_s}}, {{u"10-math"_s, u"30"_s}}, u"2024-05-03T00:00:00.000"_s,
                             u"Mid Term"_s, u"2024-05-01T00:00:00.000"_s, 100, 35, u"term"_s);
        // The query has no WHERE, so the new exam must be the one it finds first.
        return conn.scalar(u"SELECT id FROM exams"_s).toString();
    });
    // The id is noted before the save, to show later that placing a paper updates the existing row
    // and does not replace it with a new one.
    const QString mathId = f.db.scalar(u"SELECT id FROM exam_schedules WHERE subject_id = 'math' AND grade_level = '10'"_s).toString();
    auto c = f.designer(created);
    c->addSubjectToSlot(key(u"10"_s, kDay1), dragged(u"math"_s), u"10"_s);
    // The dropped slot takes its marks from the exam's stored row, 75/30, and not from the general
    // 100/35.
    QCOMPARE(describe(c->matrix().value(key(u"10"_s, kDay1))), QStringList{u"math@0 09:00 AM 75/30"_s});
    c->addHolidayToSlot(key(u"5"_s, kDay2), u"5"_s);
    QVERIFY(RoutineFixture::save(*c).first);

    // Reads the row afresh at each call, so the same lookup serves after both saves. value(0)
    // gives a default row when nothing matches, so a lost row fails the marks comparison instead
    // of crashing.
    auto row = [&](const QString &subject, const QString &grade) {
        return f.db.query(u"SELECT * FROM exam_schedules WHERE subject_id = ? AND grade_level = ?"_s, {subject, grade}).value(0);
    };
    QCOMPARE(row(u"math"_s, u"10"_s).value(u"id"_s).toString(), mathId);
    QCOMPARE(row(u"math"_s, u"10"_s).value(u"full_marks"_s).toDouble(), 75.0);
    QCOMPARE(row(u"math"_s, u"10"_s).value(u"exam_date"_s).toString(), kDay1);
    // Unplaced subjects keep their marks rows.
    QCOMPARE(row(u"sci"_s, u"10"_s).value(u"full_marks"_s).toDouble(), 100.0);
    QVERIFY(row(u"sci"_s, u"10"_s).value(u"exam_date"_s).isNull());
    // Three marks rows from the exam's creation and one row for the holiday.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE is_deleted = 0"_s), 4);

    // Taken off the routine: marks stay, the day goes; the holiday is removed.
    c->removeSubjectFromSlot(key(u"10"_s, kDay1), u"math"_s);
    // The holiday's id is generated when it is placed, so it has to be read from the cell before
    // it can be removed.
    c->removeSubjectFromSlot(key(u"5"_s, kDay2), *c->matrix().value(key(u"5"_s, kDay2)).first().subjectId);
    QVERIFY(RoutineFixture::save(*c).first);
    QCOMPARE(row(u"math"_s, u"10"_s).value(u"full_marks"_s).toDouble(), 75.0);
    QCOMPARE(row(u"math"_s, u"10"_s).value(u"pass_marks"_s).toDouble(), 30.0);
    QVERIFY(row(u"math"_s, u"10"_s).value(u"exam_date"_s).isNull());
    // A removed holiday stays in the table marked as deleted, whereas the math row remains live
    // without a date. That takes the live count from 4 back to 3.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE is_no_exam = 1 AND is_deleted = 1"_s), 1);
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM exam_schedules WHERE is_deleted = 0"_s), 3);
}

void ExamsRoutineTest::saveRefusesDuplicatesAndFailures()
{
    RoutineFixture f;
    f.seedRoutine();
    auto c = f.designer();
    c->addSubjectToSlot(key(u"10"_s, kDay1), dragged(u"math"_s, u"Mathematics"_s), u"10"_s);
    QVERIFY(RoutineFixture::save(*c).first);
    // Snapshot of the whole table in a fixed order, so both refused saves can be compared with it
    // column by column.
    const auto before = f.db.query(u"SELECT * FROM exam_schedules ORDER BY id"_s);

    c->addSubjectToSlot(key(u"10"_s, kDay2), dragged(u"math"_s, u"Mathematics"_s), u"10"_s);
    auto [ok, message] = RoutineFixture::save(*c);
    QVERIFY(!ok);
    QVERIFY2(message.contains(u"Class 10: Mathematics"_s), qPrintable(message));
    QCOMPARE(f.db.query(u"SELECT * FROM exam_schedules ORDER BY id"_s), before);

    // Clears the duplicate so the next save gets past that check and reaches the database. Adding
    // sci makes it insert a row, which is what the trigger below aborts.
    c->removeSubjectFromSlot(key(u"10"_s, kDay1), u"math"_s);
    c->addSubjectToSlot(key(u"10"_s, kDay3), dragged(u"sci"_s), u"10"_s);
    f.db.exec(u"CREATE TRIGGER full_disk BEFORE INSERT ON exam_schedules BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    std::tie(ok, message) = RoutineFixture::save(*c);
    QVERIFY(!ok);
    QVERIFY2(message.contains(u"disk is full"_s), qPrintable(message));
    // Math was also moved from day 1 to day 2, so an unchanged table shows that a failure on one
    // row leaves the other change unsaved too.
    QCOMPARE(f.db.query(u"SELECT * FROM exam_schedules ORDER BY id"_s), before);
    // The saving flag has to drop after a failure, not just after a success, or the controller
    // would look busy for good.
    QVERIFY(!c->isSaving());
}

void ExamsRoutineTest::loadEdgeCases()
{
    RoutineFixture f;
    f.seed();
    // The underscore in "10_A" tests that class and day come apart correctly after passing through
    // a cell key: the saved row must read "10_A" and the plain date.
    f.addStudent(u"stA"_s, u"10_A"_s);
    f.addRangeExam(u"one"_s, u"2024-05-02T00:00:00.000"_s, u"2024-05-02T00:00:00.000"_s);
    auto c = f.designer(u"one"_s);
    // Start and end are the same day and both count, so the range gives one day and not none.
    QCOMPARE(c->days(), QList<QDate>{QDate(2024, 5, 2)});
    QVERIFY(c->grades().contains(u"10_A"_s));
    c->addSubjectToSlot(key(u"10_A"_s, kDay2), dragged(u"math"_s), u"10_A"_s);
    QVERIFY(RoutineFixture::save(*c).first);
    const QVariantMap row = f.db.query(u"SELECT * FROM exam_schedules WHERE exam_id = 'one'"_s).value(0);
    QCOMPARE(row.value(u"grade_level"_s).toString(), u"10_A"_s);
    QCOMPARE(row.value(u"exam_date"_s).toString(), kDay2);
    auto again = f.designer(u"one"_s);
    QCOMPARE(again->matrix().value(key(u"10_A"_s, kDay2)).size(), 1);

    // A missing exam, or one whose dates cannot be read, leaves none open.
    f.addRangeExam(u"bad"_s, u"soon"_s, u"2024-05-02T00:00:00.000"_s);
    for (const QString &id : {u"missing"_s, u"bad"_s}) {
        // The spy is attached before the load starts so the signal cannot be missed, and
        // QTRY_COMPARE keeps the event loop running until it arrives.
        QSignalSpy failed(c.get(), &ExamScheduleController::failed);
        c->loadRoutineForExam(id);
        QTRY_COMPARE(failed.count(), 1);
        // The controller still had exam "one" open, so a failed load must clear the selection.
        // Otherwise the save that follows could write the old matrix.
        QVERIFY(!c->selectedExamId());
        QSignalSpy finished(c.get(), &ExamScheduleController::saveFinished);
        c->saveRoutine();
        QCOMPARE(finished.count(), 0);
    }
}

void ExamsRoutineTest::gradeOrderAndDayHeader()
{
    // Pre-primary classes come first in their own order, then numbers by value, so "2" precedes
    // "10" although text order would reverse them.
    QCOMPARE(RoutineRules::sortedGrades({u"10"_s, u"2"_s, u"LKG"_s, u"NURSERY"_s, u"KIDS"_s, u"1"_s}),
             (QStringList{u"KIDS"_s, u"NURSERY"_s, u"LKG"_s, u"1"_s, u"2"_s, u"10"_s}));
    // "Nur" ranks like NURSERY, and two streams of the same number are ordered by name.
    QCOMPARE(RoutineRules::sortedGrades({u"11-Science"_s, u"UKG"_s, u"Nur"_s, u"11-Management"_s, u"9"_s}),
             (QStringList{u"Nur"_s, u"UKG"_s, u"9"_s, u"11-Management"_s, u"11-Science"_s}));
    // 2 May 2024 is 20 Baisakh 2081 in the Bikram Sambat calendar. This header writes BAISAKH
    // where the export tables write Baishakh, and both spellings are checked.
    QCOMPARE(RoutineRules::dateHeader(QDate(2024, 5, 2)), u"THURSDAY, 20 BAISAKH"_s);
    QCOMPARE(RoutineRules::timeText(QTime(13, 5)), u"01:05 PM"_s);
}

void ExamsRoutineTest::masterAndDetailedTables()
{
    // The rows are out of order on purpose. One date carries a time part and must still fall on 2
    // May, one row has only class and day and must take the defaults, and the last lies outside
    // the days given to the master table.
    const QList<QVariantMap> rows{
        scheduleRow(u"10"_s, u"2024-05-02"_s, u"09:00 AM"_s, u"Science"_s),
        scheduleRow(u"2"_s, u"2024-05-02 00:00"_s, u"01:00 PM"_s, u"English"_s),
        scheduleRow(u"2"_s, u"2024-05-02"_s, u"09:00 AM"_s, u"Maths"_s, 75.0, 32.5),
        QVariantMap{{u"grade_level"_s, u"1"_s}, {u"exam_date"_s, u"2024-05-03"_s}},
        scheduleRow(u"10"_s, u"2024-05-01"_s, u"09:00 AM"_s, u"Nepali"_s),
    };
    const auto master = ExamExportHelper::prepareMasterRoutine(rows, {QDate(2024, 5, 2), QDate(2024, 5, 3)});
    QCOMPARE(master.headers, (QStringList{u"Class"_s, u"20 Baishakh (Thu)"_s, u"21 Baishakh (Fri)"_s}));
    QCOMPARE(master.rows.size(), 3);
    QCOMPARE(master.rows.at(0), (QStringList{u"Class 1"_s, u"-"_s, u"N/A\n--:--\n(100/35)"_s}));
    // Papers sharing a cell are parted by a blank line and keep the order of the input: English at
    // 01:00 PM stands before Maths at 09:00 AM.
    QCOMPARE(master.rows.at(1),
             (QStringList{u"Class 2"_s, u"English\n01:00 PM\n(100/35)\n\nMaths\n09:00 AM\n(75/32.5)"_s, u"-"_s}));
    QCOMPARE(master.rows.at(2), (QStringList{u"Class 10"_s, u"Science\n09:00 AM\n(100/35)"_s, u"-"_s}));

    const auto detailed = ExamExportHelper::prepareDetailedClassRoutine(rows);
    QCOMPARE(detailed.headers, (QStringList{u"Class"_s, u"Date"_s, u"Time"_s, u"Subject"_s, u"FM"_s, u"PM"_s}));
    // The first column shows the layout: before each class after the first come a blank row and a
    // repeated heading. first() needs a non-empty list, so the blank row must hold an empty cell.
    QStringList firsts;
    for (const QStringList &r : detailed.rows)
        firsts << r.first();
    QCOMPARE(firsts, (QStringList{u"Class 1"_s, {}, u"Class"_s, u"Class 2"_s, u"Class 2"_s, {}, u"Class"_s, u"Class 10"_s,
                                  u"Class 10"_s}));
    QCOMPARE(detailed.rows.at(0), (QStringList{u"Class 1"_s, u"21 Baishakh (Fri)"_s, u"--:--"_s, u"N/A"_s, u"100"_s, u"35"_s}));
    QCOMPARE(detailed.rows.at(7).at(3), u"Nepali"_s); // 1 May before 2 May
}

void ExamsRoutineTest::marksText_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << QVariant(75.0) << u"75"_s;
    QTest::newRow("half") << QVariant(32.5) << u"32.5"_s;
    // Guards against cutting ".0" anywhere in the text, which would turn 100.05 into 1005.
    QTest::newRow(".0 inside") << QVariant(100.05) << u"100.05"_s;
    // A missing value takes the fallback passed by the caller, here 100.
    QTest::newRow("missing") << QVariant() << u"100"_s;
}

void ExamsRoutineTest::marksText()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(ExamExportHelper::marksText(value, 100), text);
}

void ExamsRoutineTest::routineFiles()
{
    // The fixed time appears in the file names as 20240502_1430 and in the PDF as its Nepali date.
    setNow(QDateTime(QDate(2024, 5, 2), QTime(14, 30)));
    QCOMPARE(RoutineExportFiles::suggestedFileName(u"First Term_Master"_s, u"pdf"_s), u"First Term_Master_20240502_1430.pdf"_s);
    // Slash, colon and question mark each become an underscore, while the space stays. The "?"
    // stood before an underscore, hence the double one.
    QCOMPARE(RoutineExportFiles::suggestedFileName(u"Mid/Term: 1?_Detailed"_s, u"xlsx"_s), u"Mid_Term_ 1__Detailed_20240502_1430.xlsx"_s);

    const auto detailed = ExamExportHelper::prepareDetailedClassRoutine(
        {scheduleRow(u"1"_s, kDay1, u"09:00 AM"_s, u"Maths"_s), scheduleRow(u"2"_s, kDay2, u"09:00 AM"_s, u"Science"_s)});
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(u"r.xlsx"_s);
    QFile out(xlsx);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(RoutineExportFiles::xlsxBytes(detailed.headers, detailed.rows));
    out.close();
    const XlsxReader::Sheet sheet = XlsxReader::readFirstSheet(xlsx);
    // The two classes give four rows: class 1, blank, heading, class 2. With the header on top
    // that makes five, so the blank row must survive writing and reading, and index 4 is the
    // Science row.
    QCOMPARE(sheet.rows.size(), 1 + detailed.rows.size());
    QCOMPARE(sheet.rows.at(4).value(3).toString(), u"Science"_s);
    QProcess unzip;
    // Cell borders are kept in the workbook's style sheet, so the raw XML is unpacked to look for
    // them. The check accepts a thin border element with or without children, and it needs the
    // unzip program.
    unzip.start(u"unzip"_s, {u"-p"_s, xlsx, u"xl/styles.xml"_s});
    QVERIFY(unzip.waitForFinished());
    const QString styles = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY2(styles.contains(u"<left style=\"thin\">"_s) || styles.contains(u"<left style=\"thin\"/>"_s), qPrintable(styles));

    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    const QString pdf = dir.filePath(u"r.pdf"_s);
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::WriteOnly));
    pdfFile.write(RoutineExportFiles::pdfBytes(u"First Term_Detailed"_s, detailed.headers, detailed.rows));
    pdfFile.close();
    const QString text = PdfText::fileText(pdf);
    // Spaces and line breaks are removed so that wrapping and letter spacing in the PDF do not
    // affect the match.
    const QString packed = QString(text).remove(u' ').remove(u'\n');
    for (const QString &expected : {u"FIRSTTERMDETAILED"_s, u"OFFICIALEXAMINATIONSCHEDULE"_s, u"Generatedon:Baishakh20,2081BS"_s,
                                    u"Class2"_s, u"Science"_s})
        QVERIFY2(packed.contains(expected), qPrintable(text));

    // A master cell keeps its papers, times and marks on lines of their own.
    const auto master = ExamExportHelper::prepareMasterRoutine(
        {scheduleRow(u"2"_s, kDay2, u"01:00 PM"_s, u"English"_s), scheduleRow(u"2"_s, kDay2, u"09:00 AM"_s, u"Maths"_s)},
        {QDate(2024, 5, 2)});
    // Opening for writing truncates, so the second PDF fully replaces the first under the same
    // path.
    QFile masterFile(pdf);
    QVERIFY(masterFile.open(QIODevice::WriteOnly));
    masterFile.write(RoutineExportFiles::pdfBytes(u"First Term_Master"_s, master.headers, master.rows));
    masterFile.close();
    // The list is searched for whole lines, so two parts of a cell running together on one line
    // would fail here.
    const QStringList lines = PdfText::fileText(pdf, 0, false).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : {u"English"_s, u"01:00 PM"_s, u"(100/35)"_s, u"Maths"_s})
        QVERIFY2(lines.contains(line), qPrintable(lines.join(u" | "_s)));
}

void ExamsRoutineTest::admitCardSizes_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSizeF>("size");
    // Widths are in points. The full width is 50 less than an A4 page, and two halves come to 12
    // less than one full width.
    const qreal half = 266.6377952755905, full = 545.275590551181;
    QTest::newRow("2x2, none") << u"2x2"_s << 0 << QSizeF(half, 160);
    // Height follows the number of papers but not by a fixed step: the first three add 80 to the
    // bare 160, the next five add 36.
    QTest::newRow("2x2, 3") << u"2x2"_s << 3 << QSizeF(half, 240);
    QTest::newRow("2x2, 8") << u"2x2"_s << 8 << QSizeF(half, 276);
    QTest::newRow("1x1, none") << u"1x1"_s << 0 << QSizeF(full, 170);
    QTest::newRow("1x1, 3") << u"1x1"_s << 3 << QSizeF(full, 231);
    QTest::newRow("3x1, 2") << u"3x1"_s << 2 << QSizeF(full, 180);
    // A layout name that is not known gets the size of the 2x2 card.
    QTest::newRow("unknown") << u"4x4"_s << 0 << QSizeF(half, 160);
}

void ExamsRoutineTest::admitCardSizes()
{
    QFETCH(QString, layout);
    QFETCH(int, rows);
    QFETCH(QSizeF, size);
    AdmitCardInput input;
    input.layout = layout;
    // Photos are off so that the heights depend on layout and papers alone.
    input.includePhoto = false;
    input.students = {student(u"Asha"_s, u"Rai"_s, u"7"_s, u"A"_s), student(u"Bibek"_s, u"KC"_s, u"8"_s, u"A"_s)};
    for (int i = 0; i < rows; ++i)
        input.schedule << scheduleRow(u"7"_s, kDay1, u"09:00 AM"_s, u"S%1"_s.arg(i));
    const AdmitCardDocument doc = AdmitCardHelper::prepare(input, [](const QString &) { return std::nullopt; });
    QCOMPARE(doc.cards.at(0).size, size);
    QCOMPARE(doc.cards.at(0).schedule.size(), rows);
    QCOMPARE(doc.cards.at(1).schedule.size(), 0); // class 8 has no papers
}

void ExamsRoutineTest::admitCardContent()
{
    QImage blue(20, 30, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    blue.save(&buffer, "PNG");
    // Stands in for the photo store with three outcomes: a picture, bytes that are no picture, and
    // nothing found. The test shows that the last two are treated differently.
    const AdmitCardHelper::ImageReader reader = [png](const QString &name) -> std::optional<QByteArray> {
        if (name == u"asha.dat"_s)
            return png;
        if (name == u"broken.dat"_s)
            return QByteArray("not a picture");
        return std::nullopt;
    };

    AdmitCardInput input;
    input.students = {student(u"Asha"_s, u"Rai"_s, u"7"_s, u"A"_s, u"1"_s, u"asha.dat"_s),
                      student(u"Bibek"_s, QVariant(), u"7"_s, QVariant(), QVariant(), u"gone.dat"_s)};
    input.schedule = {scheduleRow(u"7"_s, u"2024-05-02"_s, u"09:00 AM"_s, u"Maths"_s),
                      scheduleRow(u"7"_s, QVariant().toString(), u"09:00 AM"_s, u"Art"_s)};
    // scheduleRow() takes the day as a string, so a true null has to be put in afterwards.
    input.schedule[1][u"exam_date"_s] = QVariant();
    input.logoPath = u"logo.dat"_s; // not in the store: no logo, no watermark
    AdmitCardDocument doc = AdmitCardHelper::prepare(input, reader);
    QVERIFY(doc.logo.isNull());
    // With no exam dates given, the range comes from the papers. The undated one counts as the
    // earliest, which gives N/A at the start, and 2 May becomes 2081-01-20.
    QCOMPARE(doc.datesText, u"N/A to 2081-01-20"_s);
    QCOMPARE(doc.cards.at(0).classLabel, u"Grade 7 A"_s);
    // A null section or last name leaves the joining space behind, so these texts end in a blank.
    QCOMPARE(doc.cards.at(1).classLabel, u"Grade 7 "_s);
    QCOMPARE(doc.cards.at(1).name, u"Bibek "_s);
    QCOMPARE(doc.cards.at(1).roll, u"-"_s);
    QCOMPARE(doc.cards.at(0).photo->pixel(0, 0), QColor(Qt::blue).rgb());
    QVERIFY(doc.cards.at(1).photo && !doc.cards.at(1).photo->isNull()); // the default photo
    QCOMPARE(doc.cards.at(1).photo->size(), QSize(120, 150));
    QCOMPARE(doc.cards.at(0).schedule.at(1), (QStringList{u"Art"_s, u"N/A"_s, u"09:00 AM"_s}));

    input.classLabel = u"Class 7 All Sections"_s;
    // Exam dates, once given, take precedence over those of the papers: 1 and 5 May become 19 and
    // 23 of the first month.
    input.startDate = u"2024-05-01T00:00:00.000"_s;
    input.endDate = u"2024-05-05T00:00:00.000"_s;
    input.includePhoto = false;
    doc = AdmitCardHelper::prepare(input, reader);
    QCOMPARE(doc.datesText, u"2081-01-19 to 2081-01-23"_s);
    QCOMPARE(doc.cards.at(1).classLabel, u"Class 7 All Sections"_s);
    QVERIFY(!doc.cards.at(0).photo);

    input.schedule.clear();
    input.startDate.reset();
    // With no papers and no start date the whole range collapses to a single N/A, even though the
    // end date is still set.
    QCOMPARE(AdmitCardHelper::prepare(input, reader).datesText, u"N/A"_s);
    QCOMPARE(AdmitCardHelper::formatToNepali(u"not a date"_s), u"N/A"_s);

    input.includePhoto = true;
    // A photo that is missing gets the default picture, but one that is found and cannot be
    // decoded stops the whole document. The error names the student so the office knows which
    // photo to replace.
    input.students << student(u"Chandra"_s, u"Lama"_s, u"7"_s, u"B"_s, u"3"_s, u"broken.dat"_s);
    try {
        AdmitCardHelper::prepare(input, reader);
        QFAIL("a photo that does not decode must fail the document");
    } catch (const AppError &e) {
        QVERIFY(QString::fromUtf8(e.what()).contains(u"Chandra Lama"_s));
    }
}

void ExamsRoutineTest::accentColour_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<uint>("argb");
    QTest::newRow("school colour") << QVariant(u"#2D6A4F"_s) << 0xFF2D6A4Fu;
    QTest::newRow("null") << QVariant() << 0xFF4338CAu;
    // "red" and "#FFF" are colours QColor itself would accept. Here they fall back to the default,
    // as a null does, because just the six-digit form counts.
    QTest::newRow("a name") << QVariant(u"red"_s) << 0xFF4338CAu;
    QTest::newRow("short") << QVariant(u"#FFF"_s) << 0xFF4338CAu;
}

void ExamsRoutineTest::accentColour()
{
    QFETCH(QVariant, stored);
    QFETCH(uint, argb);
    QCOMPARE(AdmitCardHelper::accentColor(stored).rgba(), argb);
}

void ExamsRoutineTest::admitCardPdf()
{
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    AdmitCardInput input;
    input.examName = u"First Terminal"_s;
    input.schoolName = u"Shree Janata School"_s;
    input.sessionText = u"SESSION-2081"_s;
    // Five students with eight papers each give one card more than a page holds.
    for (int i = 0; i < 5; ++i)
        input.students << student(u"Student%1"_s.arg(i), u"Rai"_s, u"7"_s, u"A"_s, QString::number(i + 1));
    for (int i = 0; i < 8; ++i)
        input.schedule << scheduleRow(u"7"_s, u"2024-05-0%1"_s.arg(i + 1), u"09:00 AM"_s, u"Paper%1"_s.arg(i));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"cards.pdf"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AdmitCardHelper::buildAdmitCardPdf(input, [](const QString &) { return std::nullopt; }));
    file.close();
    // Four 276-high cards fill a page; the fifth starts the second.
    QCOMPARE(PdfText::filePages(path), 2);
    const QString text = PdfText::fileText(path, 1, false);
    // School, exam, student and class are printed in capitals, while subject names keep their own
    // case.
    for (const QString &expected : {u"SHREE JANATA SCHOOL"_s, u"FIRST TERMINAL"_s, u"SESSION-2081"_s, u"STUDENT0 RAI"_s, u"Paper7"_s,
                                    u"Class Teacher"_s, u"Principal"_s, u"GRADE 7 A"_s})
        QVERIFY2(text.contains(expected), qPrintable(text));
}

void ExamsRoutineTest::stripCardHoldsEveryPaperAndSignature()
{
    // A strip of a five-paper class, with the logo and photo making its
    // header and particulars their tallest: once cut at 180 pt, it lost the
    // schedule and both signature lines.
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    AdmitCardInput input;
    input.layout = u"3x1"_s;
    input.examName = u"First Terminal"_s;
    input.schoolName = u"Shree Janata School"_s;
    input.logoPath = u"logo.dat"_s;
    for (int i = 0; i < 4; ++i)
        input.students << student(u"Student%1"_s.arg(i), u"Rai"_s, u"7"_s, u"A"_s, QString::number(i + 1));
    for (int i = 0; i < 5; ++i)
        input.schedule << scheduleRow(u"7"_s, u"2024-05-0%1"_s.arg(i + 1), u"09:00 AM"_s, u"Paper%1"_s.arg(i));
    // Only the logo is found in the store. The students have no photo path, so their cards carry
    // the default picture.
    const AdmitCardHelper::ImageReader reader = [png](const QString &name) -> std::optional<QByteArray> {
        return name == u"logo.dat"_s ? std::optional(png) : std::nullopt;
    };
    const AdmitCardDocument doc = AdmitCardHelper::prepare(input, reader);
    // Checked before the skip below, so the height is tested even where pdftotext is not
    // installed.
    QVERIFY(doc.cards.first().size.height() > 180);
    if (!PdfText::available())
        QSKIP("pdftotext is not installed");
    const PdfText::Bytes pdf(AdmitCardHelper::buildAdmitCardPdf(input, reader));
    PdfText::keep(pdf.path(), u"strip-admit-cards.pdf"_s);
    // Taller strips, fewer to a page: three fit, the fourth goes over.
    QCOMPARE(pdf.pages(), 2);
    const QString text = pdf.text(0, false);
    // Each text stands once on a card, so four cards must give exactly four. A card that lost a
    // paper or a signature line would lower the count.
    for (const QString &expected : {u"Paper0"_s, u"Paper1"_s, u"Paper2"_s, u"Paper3"_s, u"Paper4"_s,
                                    u"Class Teacher"_s, u"Principal"_s})
        QVERIFY2(text.count(expected) == 4, qPrintable(expected + u" in "_s + text));
}

// The test class is declared in this .cpp, so the moc output for its Q_OBJECT has to be included
// here, after the class.
KOLVANE_TEST_MAIN(ExamsRoutineTest)
#include "tst_exams_routine.moc"

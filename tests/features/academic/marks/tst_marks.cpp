/*
 * Tests how marks are read, saved and guarded: the sheet in its open and locked forms, the bulk
 * save with its refusals, the snapshots, the subjects' limits, the lock check and the reading of a
 * single mark. The database tests each build a fresh MarksFixture, call the code through db.run
 * and compare the rows left behind, so no test depends on another. The last test goes further and
 * asks SQLite for the plan of the sheet's queries on a large school.
 */
#include <sqlite3.h>

#include <QRegularExpression>
#include <QTest>

#include "MarksFixture.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "features/academic/data/ExamLock.h"
#include "features/academic/data/MarksRepository.h"
#include "features/academic/utils/MarkValue.h"
#include "features/exams/data/ExamRepository.h"

using namespace Qt::StringLiterals;

namespace {

// Keeps the sheet's order, so comparing the list checks the sorting as well as who is on it.
QStringList ids(const MarksSheet &sheet)
{
    QStringList out;
    for (const MarksSheetRow &r : sheet)
        out << r.studentId;
    return out;
}

// Builds a save for exam "term", grade 5, section A and batch 2081. These match what
// MarksFixture::addMark is given or writes in these tests, so a record without a marks id can
// still meet a stored row by its key. An empty marks id stands for a cell not saved before.
MarksSaveRecord record(const QString &student, const QString &subject, const QVariant &value,
                       const QString &marksId = {})
{
    MarksSaveRecord r;
    r.marksId = marksId;
    r.studentId = student;
    r.subjectId = subject;
    r.examId = u"term"_s;
    r.gradeLevel = u"5"_s;
    r.section = u"A"_s;
    r.batch = u"2081"_s;
    r.marksObtained = value;
    return r;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data feeds its rows to the slot of
// the same name, which reads them with QFETCH.
class MarksTest : public QObject {
    Q_OBJECT
private slots:
    void sheetOpenAndLockedForms();
    void sheetFiltersBySectionAndSubject();
    void saveStoresNumbersAndTexts();
    void saveIsAllOrNothing();
    void saveRefusesWhatEveryDoorRefuses_data();
    void saveRefusesWhatEveryDoorRefuses();
    void saveReusesRowIds();
    void snapshotsAreStoredAndUnsynced();
    void subjectsTakeTheirGradesLimits();
    void lockCheck_data();
    void lockCheck();
    void markValues_data();
    void markValues();
    void sheetReadsKeepAClassSizedPlan_data();
    void sheetReadsKeepAClassSizedPlan();
};

// Grade 5: "st2" (roll 2) and "st10" (roll 10, moved to grade 6 after
// marking) have marks; "stNone" (no roll, no last name) and "st1a" (roll 1A)
// have none.
void MarksTest::sheetOpenAndLockedForms()
{
    MarksFixture f;
    f.addStudent(u"st2"_s, u"Bina"_s, u"Rai"_s, u"5"_s, u"2"_s);
    // The student row says grade 6, section B, while the mark added below says grade 5. The two
    // forms must therefore disagree about this student.
    f.addStudent(u"st10"_s, u"Asha"_s, u"Lama"_s, u"6"_s, u"10"_s, u"B"_s);
    f.addStudent(u"stNone"_s, u"Chandra"_s, QVariant(), u"5"_s, QVariant());
    f.addStudent(u"st1a"_s, u"Dev"_s, u"KC"_s, u"5"_s, u"1A"_s);
    f.addMark(u"m1"_s, u"st2"_s, u"eng"_s, u"term"_s, u"5"_s, 45.0);
    f.addMark(u"m2"_s, u"st2"_s, u"grd"_s, u"term"_s, u"5"_s, u"A+"_s);
    // The 1 is the absent flag, which the locked form has to carry through beside the mark.
    f.addMark(u"m3"_s, u"st10"_s, u"eng"_s, u"term"_s, u"5"_s, 70.0, 1);
    f.addMark(u"other"_s, u"st1a"_s, u"eng"_s, u"unit"_s, u"5"_s, 11.0); // another exam

    // The open form starts from the students now in grade 5, so "st10" drops out although a mark
    // exists, and students without marks come along.
    const MarksSheet open = f.db.run([](SqlConnection &c) {
        return MarksRepository(c).getMarksEntryData(u"term"_s, u"5"_s, std::nullopt, false);
    });
    // A student without a roll comes first, then 1A, then 2.
    QCOMPARE(ids(open), (QStringList{u"stNone"_s, u"st1a"_s, u"st2"_s}));
    // With no last name the full name is just "Chandra", without a trailing blank.
    QCOMPARE(open[0].studentName, std::optional<QString>(u"Chandra"_s));
    QVERIFY(!open[0].rollNo);
    QCOMPARE(open[0].isAbsent, 0);
    QVERIFY(open[0].marks.isEmpty());
    // This student's only mark belongs to exam "unit", so a query that forgot the exam would put a
    // cell here.
    QVERIFY(open[1].marks.isEmpty());
    QCOMPARE(open[2].studentName, std::optional<QString>(u"Bina Rai"_s));
    QCOMPARE(open[2].gradeLevel, std::optional<QString>(u"5"_s));
    // Two marks_entry rows fold into one sheet row, with the cells keyed by subject id.
    QCOMPARE(open[2].marks.size(), 2);
    QCOMPARE(open[2].marks[u"eng"_s].value, QVariant(45.0));
    // The cell carries the id of its stored row, the same kind of id a save takes as marksId.
    QCOMPARE(open[2].marks[u"eng"_s].entryId, u"m1"_s);
    QCOMPARE(open[2].marks[u"grd"_s].value, QVariant(u"A+"_s));

    // The locked form starts from the marks instead, so it shows the class as it was marked:
    // "st10" is back and those without marks are gone.
    const MarksSheet locked = f.db.run([](SqlConnection &c) {
        return MarksRepository(c).getMarksEntryData(u"term"_s, u"5"_s, std::nullopt, true);
    });
    // Rolls sort as numbers. Sorted as text, "10" would come before "2".
    QCOMPARE(ids(locked), (QStringList{u"st2"_s, u"st10"_s}));
    QCOMPARE(locked[1].gradeLevel, std::optional<QString>(u"5"_s)); // the marks' grade, not the student's 6
    QCOMPARE(locked[1].sectionName, std::optional<QString>(u"B"_s));
    QCOMPARE(locked[1].isAbsent, 1);
    QCOMPARE(locked[1].marks[u"eng"_s].entryId, u"m3"_s);
}

void MarksTest::sheetFiltersBySectionAndSubject()
{
    // "a1" has English and science, "b1" only science, so the English filter separates the two
    // forms.
    MarksFixture f;
    f.addStudent(u"a1"_s, u"Anil"_s, u"Rai"_s, u"5"_s, u"1"_s, u"A"_s);
    f.addStudent(u"b1"_s, u"Bimal"_s, u"Rai"_s, u"5"_s, u"2"_s, u"B"_s);
    f.addMark(u"m1"_s, u"a1"_s, u"eng"_s, u"term"_s, u"5"_s, 40.0);
    f.addMark(u"m2"_s, u"a1"_s, u"sci"_s, u"term"_s, u"5"_s, 50.0);
    f.addMark(u"m3"_s, u"b1"_s, u"sci"_s, u"term"_s, u"5"_s, 60.0);

    // No section and an empty subject both mean no filter.
    auto load = [&f](std::optional<QString> section, bool locked, QString subject) {
        return f.db.run([=](SqlConnection &c) {
            return MarksRepository(c).getMarksEntryData(u"term"_s, u"5"_s, section, locked, subject);
        });
    };
    for (const bool locked : {false, true}) {
        // "All" is the page's word for no filter; taken as a section name it would find nobody.
        QCOMPARE(ids(load(u"All"_s, locked, {})), ids(load(std::nullopt, locked, {})));
        // Pins the content too, as the comparison above would also hold between two empty sheets.
        QCOMPARE(ids(load(u"All"_s, locked, {})), (QStringList{u"a1"_s, u"b1"_s}));
        QCOMPARE(ids(load(u"B"_s, locked, {})), QStringList{u"b1"_s});
    }
    // Open: a student without the subject's mark still comes, with no cells.
    const MarksSheet english = load(std::nullopt, false, u"eng"_s);
    QCOMPARE(ids(english), (QStringList{u"a1"_s, u"b1"_s}));
    // The subject filter also drops the other cells: the science mark of "a1" must not appear.
    QCOMPARE(english[0].marks.keys(), QStringList{u"eng"_s});
    QVERIFY(english[1].marks.isEmpty());
    // Locked: only holders of that subject's mark.
    QCOMPARE(ids(load(std::nullopt, true, u"eng"_s)), QStringList{u"a1"_s});
}

void MarksTest::saveStoresNumbersAndTexts()
{
    MarksFixture f;
    f.addStudent(u"st"_s, u"Anil"_s, u"Rai"_s, u"5"_s, u"1"_s);
    // All three values arrive as text, the way they are typed: a figure, a grade letter and a
    // cleared cell.
    f.db.run([](SqlConnection &c) {
        MarksRepository(c).saveBulkMarks({record(u"st"_s, u"eng"_s, u"45"_s), record(u"st"_s, u"grd"_s, u"A+"_s),
                                          record(u"st"_s, u"sci"_s, u""_s)});
    });
    // typeof asks SQLite how the value is really stored. Sorting by subject gives eng, grd, sci,
    // the order the checks below count on.
    const QList<QVariantMap> rows = f.db.query(
        u"SELECT subject_id, marks_obtained, typeof(marks_obtained) AS t, is_absent, is_synced, school_id, updated_at "
        "FROM marks_entry ORDER BY subject_id"_s);
    QCOMPARE(rows.size(), 3);
    // The typed "45" must become a number in the store, not stay a text.
    QCOMPARE(rows[0].value(u"t"_s).toString(), u"real"_s);
    QCOMPARE(rows[0].value(u"marks_obtained"_s), QVariant(45.0));
    QCOMPARE(rows[1].value(u"marks_obtained"_s), QVariant(u"A+"_s));
    QCOMPARE(rows[2].value(u"t"_s).toString(), u"text"_s);
    // A cleared cell is kept as an empty text; it is neither NULL nor left out.
    QCOMPARE(rows[2].value(u"marks_obtained"_s), QVariant(u""_s));
    for (const QVariantMap &r : rows) {
        QCOMPARE(r.value(u"is_absent"_s).toInt(), 0);
        // Saved rows must count as unsynced, so that they are sent.
        QCOMPARE(r.value(u"is_synced"_s).toInt(), 0);
        QCOMPARE(r.value(u"school_id"_s).toString(), RecordConventions::kSchoolKey);
        QVERIFY(!r.value(u"updated_at"_s).toString().isEmpty());
    }
}

void MarksTest::saveIsAllOrNothing()
{
    // One bad record among a hundred must undo the whole save, both the new rows and the change to
    // an existing one.
    MarksFixture f;
    f.addMark(u"kept"_s, u"old"_s, u"eng"_s, u"term"_s, u"5"_s, 33.0);
    QList<MarksSaveRecord> records;
    for (int i = 0; i < 100; ++i)
        records << record(u"st%1"_s.arg(i), u"eng"_s, QString::number(i));
    // The bad record stands after 59 good ones, so a save that wrote row by row without undoing
    // would leave rows behind.
    records[59].studentId = QString();
    // Record 0 updates the stored row from 33 to 90, which also has to be taken back.
    records[0] = record(u"old"_s, u"eng"_s, u"90"_s, u"kept"_s);
    bool failed = false;
    try {
        f.db.run([records](SqlConnection &c) { MarksRepository(c).saveBulkMarks(records); });
    } catch (const AppError &) {
        // Only an AppError counts as the expected refusal; another kind of exception passes this
        // catch by.
        failed = true;
    }
    QVERIFY(failed);
    // The count shows that nothing was added, the value after it that nothing was changed.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM marks_entry"_s), 1);
    QCOMPARE(f.db.scalar(u"SELECT marks_obtained FROM marks_entry"_s), QVariant(33.0));
}

// The store holds a mark to the rule the pull and the cloud hold it to:
// a text is blank, a figure or a grade letter, a figure within its paper.
void MarksTest::saveRefusesWhatEveryDoorRefuses_data()
{
    // An empty problem means the mark must be accepted; otherwise it is the exact message
    // expected.
    QTest::addColumn<QVariant>("mark");
    QTest::addColumn<QString>("problem");
    QTest::newRow("an exponent") << QVariant(u"1e9"_s) << u"marks_obtained: \"1e9\" is not a mark"_s;
    QTest::newRow("grouping") << QVariant(u"1,000"_s) << u"marks_obtained: \"1,000\" is not a mark"_s;
    // The last character is the letter O, not a zero.
    QTest::newRow("a typo for 40") << QVariant(u"4O"_s) << u"marks_obtained: \"4O\" is not a mark"_s;
    QTest::newRow("below 0") << QVariant(u"-5"_s) << u"marks_obtained: -5 is below 0"_s;
    // The fixture has no routine row here, so 100 is the limit that holds when the exam sets none.
    QTest::newRow("above the paper") << QVariant(u"100.5"_s) << u"marks_obtained: 100.5 is more than the full marks 100"_s;
    // The message must write the figure out in full digits, not with an exponent.
    QTest::newRow("past a decimal's reach") << QVariant(1e21)
                                            << u"marks_obtained: 1000000000000000000000 is more than the full marks 100"_s;
    // The limit itself is allowed; only more than it is refused.
    QTest::newRow("the full marks") << QVariant(u"100"_s) << QString();
    QTest::newRow("a letter") << QVariant(u"B+"_s) << QString();
}

void MarksTest::saveRefusesWhatEveryDoorRefuses()
{
    QFETCH(QVariant, mark);
    QFETCH(QString, problem);
    MarksFixture f;
    QString refused;
    try {
        // A good English mark goes along with the one under test, so a refusal must also keep the
        // good one out.
        f.db.run([mark](SqlConnection &c) { MarksRepository(c).saveBulkMarks({record(u"st"_s, u"eng"_s, u"45"_s), record(u"st"_s, u"sci"_s, mark)}); });
    } catch (const AppError &e) {
        refused = e.message();
    }
    QCOMPARE(refused, problem);
    // Two rows when accepted, none when refused.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM marks_entry"_s), problem.isEmpty() ? 2 : 0);
}

void MarksTest::saveReusesRowIds()
{
    // Saves over one stored mark twice, first by its row id and then by its key alone, going from
    // 33 to 50 to 60 in the same row.
    MarksFixture f;
    f.addMark(u"m1"_s, u"st"_s, u"eng"_s, u"term"_s, u"5"_s, 33.0);
    // Put there by hand, so that the first save has a snapshot to clear.
    f.db.exec(u"UPDATE marks_entry SET snapshot_subject_name = 'English'"_s);
    // With its id: the same row, new value, the old mark's snapshot gone.
    f.db.run([](SqlConnection &c) { MarksRepository(c).saveBulkMarks({record(u"st"_s, u"eng"_s, u"50"_s, u"m1"_s)}); });
    // Comparing the whole result also proves that no second row appeared.
    QCOMPARE(f.db.query(u"SELECT id, marks_obtained, snapshot_subject_name FROM marks_entry"_s),
             (QList<QVariantMap>{{{u"id"_s, u"m1"_s}, {u"marks_obtained"_s, 50.0}, {u"snapshot_subject_name"_s, QVariant()}}}));
    // Without an id, the same key (batch set): the stored row, its id kept (a
    // replace under a new id would be a deletion the sync cannot carry).
    f.db.run([](SqlConnection &c) { MarksRepository(c).saveBulkMarks({record(u"st"_s, u"eng"_s, u"60"_s)}); });
    const QList<QVariantMap> rows = f.db.query(u"SELECT id, marks_obtained FROM marks_entry"_s);
    // record() sends batch 2081, the batch addMark stored, so the key matches and one row remains.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(u"id"_s).toString(), u"m1"_s);
    QCOMPARE(rows[0].value(u"marks_obtained"_s), QVariant(60.0));
}

void MarksTest::snapshotsAreStoredAndUnsynced()
{
    // Two marks are stored but only "m1" gets a snapshot, so a write that reaches too far would
    // show on "m2".
    MarksFixture f;
    f.addMark(u"m1"_s, u"st"_s, u"eng"_s, u"term"_s, u"5"_s, 72.0);
    f.addMark(u"m2"_s, u"st"_s, u"sci"_s, u"term"_s, u"5"_s, 30.0);
    MarksSnapshot s;
    s.id = u"m1"_s;
    s.subjectName = u"English"_s;
    s.subjectType = u"Main"_s;
    s.fullMarks = 100.0;
    s.passMarks = 35.0;
    s.gradePoint = 3.6;
    s.grade = u"A"_s; // no credit: stored as NULL
    // An id that has no row must pass without an error, or one vanished mark would stop the
    // snapshots of the rest.
    MarksSnapshot nobody;
    nobody.id = u"missing"_s;
    nobody.subjectName = u"X"_s;
    f.db.run([=](SqlConnection &c) { MarksRepository(c).updateMarksSnapshots({s, nobody}); });

    const QVariantMap m1 = f.db.query(u"SELECT * FROM marks_entry WHERE id = 'm1'"_s).value(0);
    QCOMPARE(m1.value(u"snapshot_subject_name"_s), QVariant(u"English"_s));
    QCOMPARE(m1.value(u"snapshot_fm"_s), QVariant(100.0));
    QCOMPARE(m1.value(u"snapshot_gp"_s), QVariant(3.6));
    QCOMPARE(m1.value(u"snapshot_grade"_s), QVariant(u"A"_s));
    // A field left unset in the snapshot becomes NULL, not 0.
    QVERIFY(m1.value(u"snapshot_credit"_s).isNull());
    // The mark itself stays as it was; only the snapshot columns are filled.
    QCOMPARE(m1.value(u"marks_obtained"_s), QVariant(72.0));
    // The fixture stored this row as synced under its fixed time, so both changes come from the
    // snapshot write.
    QCOMPARE(m1.value(u"is_synced"_s).toInt(), 0);
    QVERIFY(m1.value(u"updated_at"_s).toString() != MarksFixture::stamp());
    // The other row is untouched.
    QCOMPARE(f.count(u"SELECT COUNT(*) FROM marks_entry WHERE is_synced = 1 AND snapshot_subject_name IS NULL"_s), 1);
}

void MarksTest::subjectsTakeTheirGradesLimits()
{
    // A limit counts only when exam and grade both match. Science goes in before English and Art,
    // so the list can come out by name only if the query sorts it.
    MarksFixture f;
    f.addSubject(u"sci"_s, u"Science"_s, u"5"_s);
    f.addSubject(u"eng"_s, u"English"_s, u"5"_s);
    f.addSubject(u"art"_s, u"Art"_s, u"5"_s, u"Grade"_s, u"Extra"_s);
    f.addSubject(u"eng"_s, u"English"_s, u"6"_s);
    // Taught only in grade 6, so it must be missing from grade 5's list.
    f.addSubject(u"mus"_s, u"Music"_s, u"6"_s);
    f.addRoutine(u"term"_s, u"eng"_s, u"6"_s, 50, 20); // grade 6's limits only
    f.addRoutine(u"term"_s, u"sci"_s, u"5"_s, 75, 30);
    f.addRoutine(u"unit"_s, u"eng"_s, u"5"_s, 25, 10); // another exam
    const QList<SheetSubject> subjects = f.db.run(
        [](SqlConnection &c) { return MarksRepository(c).getSubjectsForMarksEntry(u"term"_s, u"5"_s); });
    QStringList names;
    for (const SheetSubject &s : subjects)
        names << s.name.value_or(QString());
    // "English" comes once although two grades have it.
    QCOMPARE(names, (QStringList{u"Art"_s, u"English"_s, u"Science"_s}));
    // The evaluation "Grade" marks a subject that takes letters rather than figures.
    QVERIFY(subjects[0].gradeEvaluated());
    QCOMPARE(subjects[0].subjectType, std::optional<QString>(u"Extra"_s));
    // English has limits in two near misses: 50 for this exam in grade 6 and 25 for this grade in
    // exam "unit". A join that forgot the grade or the exam would bring one of them in, so the
    // limits must be null.
    QVERIFY(subjects[1].fullMarks.isNull());
    QVERIFY(subjects[1].passMarks.isNull());
    QCOMPARE(subjects[2].fullMarks, QVariant(75.0));
    QCOMPARE(subjects[2].passMarks, QVariant(30.0));
}

void MarksTest::lockCheck_data()
{
    // The setup is a keyword that lockCheck turns into rows; the question asked is the same each
    // time, exam "term" for grade 5.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("locked");
    QTest::newRow("nothing") << u""_s << false;
    QTest::newRow("result row of the grade") << u"result5"_s << true;
    QTest::newRow("result row of another grade") << u"result6"_s << false;
    QTest::newRow("deleted result row still locks") << u"deleted"_s << true;
    QTest::newRow("exam locked through the sync") << u"exam"_s << true;
    QTest::newRow("another exam locked") << u"other"_s << false;
}

void MarksTest::lockCheck()
{
    // An exam counts as locked for a grade if it has a result row for that grade or if its own
    // is_locked flag is set. Each setup provides one of these, a near miss, or nothing.
    QFETCH(QString, setup);
    QFETCH(bool, locked);
    MarksFixture f;
    if (setup == u"result5"_s || setup == u"deleted"_s)
        f.addResult(u"term"_s, u"st"_s, u"5"_s);
    // Needs the result row added just above; the update then marks it as deleted.
    if (setup == u"deleted"_s)
        f.db.exec(u"UPDATE exam_results_final SET is_deleted = 1"_s);
    if (setup == u"result6"_s)
        f.addResult(u"term"_s, u"st"_s, u"6"_s);
    if (setup == u"exam"_s)
        f.db.exec(u"UPDATE exams SET is_locked = 1 WHERE id = 'term'"_s);
    if (setup == u"other"_s)
        f.db.exec(u"UPDATE exams SET is_locked = 1 WHERE id = 'unit'"_s);
    // Grade and exam are fixed here, so "result6" and "other" must answer false.
    QCOMPARE(f.db.run([](SqlConnection &c) { return ExamLock::isLocked(c, u"term"_s, u"5"_s); }), locked);
}

void MarksTest::markValues_data()
{
    // Text is what the cell shows, number what can be counted with; the two are read from the same
    // value separately.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("number"); // invalid: not a mark
    // A stored real keeps its decimal in the text: 45.0 shows as "45.0", not "45".
    QTest::newRow("stored real") << QVariant(45.0) << u"45.0"_s << QVariant(45.0);
    // The blanks stay in the text but do not hinder the number, 74.5.
    QTest::newRow("typed with blanks") << QVariant(u" 74.5 "_s) << u" 74.5 "_s << QVariant(74.5);
    QTest::newRow("blank") << QVariant(u""_s) << u""_s << QVariant();
    QTest::newRow("nothing") << QVariant() << u""_s << QVariant();
    QTest::newRow("letter") << QVariant(u"A+"_s) << u"A+"_s << QVariant();
    QTest::newRow("letter O for zero") << QVariant(u"4O"_s) << u"4O"_s << QVariant();
    // This and the next two are forms some number parsers accept, yet here they must give no
    // number.
    QTest::newRow("NaN") << QVariant(u"NaN"_s) << u"NaN"_s << QVariant();
    QTest::newRow("Infinity") << QVariant(u"Infinity"_s) << u"Infinity"_s << QVariant();
    QTest::newRow("hexadecimal") << QVariant(u"0x20"_s) << u"0x20"_s << QVariant();
    // A negative figure is shown as typed but has no number either.
    QTest::newRow("negative") << QVariant(u"-5"_s) << u"-5"_s << QVariant();
}

void MarksTest::markValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(QVariant, number);
    QCOMPARE(MarkValue::text(value), text);
    const std::optional<double> read = MarkValue::number(value);
    // An invalid QVariant in the data row stands for "no number", so both sides must agree on
    // whether there is one before the figures are compared.
    QCOMPARE(read.has_value(), number.isValid());
    if (read)
        QCOMPARE(*read, number.toDouble());
}

// The class with Q_OBJECT is declared in this .cpp, so its .moc has to be included here, after the
// declaration. The two functions below are members declared above and run like the others.
KOLVANE_TEST_MAIN(MarksTest)
#include "tst_marks.moc"

void MarksTest::sheetReadsKeepAClassSizedPlan_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("subject");
    // Two forms times four filters make eight rows. An empty section or subject means no filter.
    for (const bool locked : {false, true}) {
        const QString form = locked ? u"locked"_s : u"open"_s;
        QTest::addRow("%s, whole class", qPrintable(form)) << locked << QString() << QString();
        QTest::addRow("%s, one section", qPrintable(form)) << locked << u"B"_s << QString();
        QTest::addRow("%s, one subject", qPrintable(form)) << locked << QString() << u"sub3"_s;
        QTest::addRow("%s, section and subject", qPrintable(form)) << locked << u"B"_s << u"sub3"_s;
    }
}

// Every statement that loading the sheet runs (the lock check, the sheet, the
// routine, the subjects) is planned on a school of twelve classes, each with
// three sections, six subjects and two exams' marks. A table that grows with
// the school is never scanned; the loop that leads is narrowed to one class,
// and a table joined inside it is found by its row's key, never by the class
// again (which walks the class's rows once per student).
void MarksTest::sheetReadsKeepAClassSizedPlan()
{
    // Loads the sheet once while recording its SQL, then has SQLite explain each recorded
    // statement and checks how it reaches the tables that grow.
    QFETCH(bool, locked);
    QFETCH(QString, section);
    QFETCH(QString, subject);
    MarksFixture f;
    // Students 0 to 1439 are dealt out by number, 120 to a class and 40 to a section. Number 40
    // gets grade 1 + 40 % 12 = 5, section 65 + 40 / 12 % 3 = 65, which is A, and roll 1 + 40 / 36
    // = 2. The marks cross students, six subjects and the fixture's two exams, 17280 rows in all,
    // so another exam in the fixture would add to them. Only "unit" gets results, for grade 5.
    f.db.run([](SqlConnection &c) {
        c.execScript(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1439) "
            "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, batch, status) "
            "SELECT 'st' || i, 'Badr_qkldie_10', 'First' || i, 'Last', CAST(1 + i % 12 AS TEXT), "
            "char(65 + i / 12 % 3), CAST(1 + i / 36 AS TEXT), '2081', 'active' FROM n; "
            "WITH RECURSIVE j(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM j WHERE k < 5) "
            "INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, section, batch, "
            "marks_obtained) SELECT s.id || e.id || k, s.school_id, s.id, 'sub' || k, e.id, s.grade, s.section, "
            "s.batch, 40 + k FROM students s, exams e, j; "
            "INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, batch) "
            "SELECT 'r' || id, school_id, 'unit', id, grade, section, batch FROM students WHERE grade = '5'; "
            "WITH RECURSIVE j(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM j WHERE k < 5) "
            "INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level) "
            "SELECT 'sch' || k, 'Badr_qkldie_10', 'term', 'sub' || k, '5' FROM j"));
    });
    // The ids "sub0" to "sub5" match those in the script, so marks and schedules have their
    // subjects.
    for (int k = 0; k < 6; ++k)
        f.addSubject(u"sub%1"_s.arg(k), u"Subject %1"_s.arg(k), u"5"_s);

    // The result rows lock "unit" for grade 5, while "term" stays open. The form thus follows from
    // the data through the lock check.
    const QString exam = locked ? u"unit"_s : u"term"_s;
    const std::optional<QString> sectionChoice = section.isEmpty() ? std::nullopt : std::optional<QString>(section);
    const auto [statements, sheetSize] = f.db.run([&](SqlConnection &c) {
        QStringList seen;
        // It captures nothing, because SQLite takes a plain C function pointer; the list comes in
        // through the context pointer.
        const auto collect = [](unsigned, void *context, void *statement, void *) {
            auto *list = static_cast<QStringList *>(context);
            // This is the text with its question marks, not the bound values, so a query repeated
            // with other values is kept once and can be explained later.
            const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
            if (sql.startsWith(u"SELECT"_s) && !list->contains(sql))
                list->append(sql);
            return 0;
        };
        // Tracing starts just before the load, so the statements that filled the tables are not
        // recorded.
        sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, collect, &seen);
        // The answer is passed on to the sheet below, which chooses between its open and locked
        // form.
        const bool isLocked = ExamLock::isLocked(c, exam, u"5"_s);
        const qsizetype size =
            MarksRepository(c).getMarksEntryData(exam, u"5"_s, sectionChoice, isLocked, subject).size();
        ExamRepository(c, RecordConventions::kSchoolKey).getRoutineSlots(exam, u"5"_s);
        MarksRepository(c).getSubjectsForMarksEntry(exam, u"5"_s);
        // The callback holds a pointer to the local list, so tracing must stop before the list
        // goes away.
        sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
        return std::pair{seen, size};
    });
    // 1440 students over 12 classes make 120, and a third of that is 40. The subject changes
    // neither: the open form keeps students without the mark, and in the locked form everyone has
    // it. A wrong size would mean the plans were taken from a load that found other rows.
    QCOMPARE(sheetSize, qsizetype(section.isEmpty() ? 120 : 40));

    // The names a statement gives the tables that grow with the school.
    static const QRegularExpression growing(
        u"\\b(?:FROM|JOIN)\\s+(students|marks_entry|exam_results_final)\\b(?:\\s+(?!WHERE\\b|JOIN\\b|LEFT\\b|ON\\b|ORDER\\b|GROUP\\b)(\\w+))?"_s);
    // A plan names the columns an index lookup uses, as in "(grade=?)"; that is the text looked
    // for.
    static const QRegularExpression byClass(u"\\b(grade|grade_level)=\\?"_s);
    // The word boundary matters: "school_id=?" or "exam_id=?" does not pass, since an underscore
    // counts as part of the word.
    static const QRegularExpression byKey(u"\\b(id|student_id)=\\?"_s);
    // Counts the plan steps judged, so that patterns matching nothing cannot let the test pass
    // unnoticed.
    int checked = 0;
    for (const QString &sql : statements) {
        QStringList names;
        for (auto it = growing.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The plan calls a table by its alias when it has one: "FROM students s" gives "s",
            // "FROM students WHERE" gives "students".
            names << (m.captured(2).isEmpty() ? m.captured(1) : m.captured(2));
        }
        // Statements that read none of the growing tables are not judged.
        if (names.isEmpty())
            continue;
        // The parameters stay unbound, as the plan is only described and the query itself is not
        // run.
        const QStringList plan = f.db.run([sql](SqlConnection &c) {
            QStringList steps;
            for (const QVariantMap &row : c.query(u"EXPLAIN QUERY PLAN "_s + sql))
                steps << row.value(u"detail"_s).toString();
            return steps;
        });
        // Starts anew for each statement: the first growing table in its plan is the outer loop,
        // those after it are joined inside.
        bool leading = true;
        for (const QString &step : plan) {
            // The second word is the table: "SEARCH s USING INDEX" gives "s". A step such as "USE
            // TEMP B-TREE" gives "TEMP", which is no table name and is skipped.
            const QString table = step.section(u' ', 1, 1);
            if (!names.contains(table))
                continue;
            // On failure the message shows the statement with its whole plan, as the step alone
            // would not tell which query went wrong.
            const QString context = sql + u"\n  "_s + plan.join(u"\n  "_s);
            // A step that reads a whole table or index begins with "SCAN" and fails here.
            QVERIFY2(step.startsWith(u"SEARCH"_s), qPrintable(context));
            QVERIFY2(leading ? byClass.match(step).hasMatch() : byKey.match(step).hasMatch(), qPrintable(context));
            leading = false;
            ++checked;
        }
    }
    // The lock check and the sheet each read at least one such table.
    QVERIFY(checked >= 2);
}

/*
 * Checks marking and listing of attendance for students and staff, first through the controllers,
 * then through the screens and the router. Tests seed the tables, load a controller, wait for the
 * load to end and compare what it shows with what is stored. Loading and saving run on a database
 * worker: submit() tells just whether a save was started, and the submitted or saveFailed signal
 * tells how it ended. A signal spy is therefore set up before the call that leads to the signal.
 */
#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

#include "common/TestMain.h"
#include "component/MessageBar.h"
#include "component/RowWindowModel.h"
#include "features/attendance/AttendanceFixture.h"
#include "features/attendance/controllers/AttendanceListController.h"
#include "features/attendance/controllers/AttendanceMarkController.h"
#include "features/attendance/data/AttendanceRepository.h"
#include "features/attendance/data/StaffAttendanceRepository.h"
#include "features/attendance/screens/AttendanceWidgets.h"
#include "features/attendance/screens/AttendanceListScreen.h"
#include "features/attendance/screens/AttendanceMarkScreen.h"
#include "features/attendance/utils/AttendanceRules.h"
#include "features/dashboard/screens/PageRouter.h"

using Statuses = QMap<QString, QString>;
using namespace Qt::StringLiterals;

namespace {

// A fixed day keeps record ids and stored dates the same on every run.
const NepaliDateTime kDay(2081, 1, 15);
const QString kRecordDate = AttendanceRules::recordDate(kDay);
// Staff rows seeded by hand carry the day in this form, 2081-01-15, and have to be found under it.
const QString kStaffDay = kDay.format(u"yyyy-MM-dd"_s);

// The id follows from day, class and section alone, so a test can seed a record, or look up one
// the controller saved, without asking for its id.
QString recordId(const QString &grade, const QString &section)
{
    return StudentAttendanceModel::generateId(kRecordDate, grade, section);
}

// Reads the JSON back through the model, so tests compare maps and not the text, whose key order
// does not matter.
Statuses storedStatuses(AttendanceDb &db, const QString &id)
{
    const QVariant json = db.scalar(u"SELECT attendance_data FROM student_attendance WHERE id = ?"_s, {id});
    return StudentAttendanceModel::fromMap({{u"attendance_data"_s, json}}).attendanceData;
}

// Seeds one student record. The JSON goes in unchecked, so that broken maps can be stored as well.
// The time ends up in updated_at, which decides between records that disagree and gives the list
// its label: 09:07:00.000 shows as 09:07.
void addRecord(AttendanceDb &db, const QString &grade, const QString &section, const QString &json,
               const QString &time = u"08:00:00.000"_s)
{
    db.exec(u"INSERT OR REPLACE INTO student_attendance (id, school_id, grade, section, date, attendance_data, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
            {recordId(grade, section), RecordConventions::kSchoolKey, grade, section, kRecordDate, json,
             kRecordDate + u'T' + time});
}

// Keeps the order of the people, so comparing the result checks sorting as well as membership.
QStringList ids(const QList<AttendancePerson> &people)
{
    QStringList out;
    for (const AttendancePerson &s : people)
        out << s.id;
    return out;
}

// The main window as the router sees it: one state, a principal signed in.
class FakeHost : public PageHost {
public:
    FakeHost() { m_session.user = QVariantMap{{u"role"_s, u"principal"_s}}; }
    const ShellState &state() const override { return m_state; }
    const ShellSession &session() const override { return m_session; }
    // Applies the change at once, so host.state() is up to date as soon as a click returns.
    void changeState(const std::function<void(ShellState &)> &change) override { change(m_state); }

private:
    ShellState m_state;
    ShellSession m_session;
};

// Holds the database worker until released, so that loads queue up behind it.
class WorkerGate {
public:
    // The job blocks on a semaphore that starts empty, and loads started later wait behind it.
    // Release the gate before waiting for a load, or that wait can only time out.
    explicit WorkerGate(AttendanceDb &db)
    {
        db.helper().run([this](SqlConnection &) { m_open.acquire(); });
    }
    ~WorkerGate() { release(); }
    void release()
    {
        // One job takes one permit, so the flag keeps the destructor from giving a second after an
        // explicit release.
        if (!m_released) {
            m_open.release();
            m_released = true;
        }
    }

private:
    QSemaphore m_open;
    bool m_released = false;
};

// The macro keeps the event loop running while it waits; a plain blocking wait would keep the
// worker's result from being delivered to this thread.
template<class C>
void waitLoaded(C &controller)
{
    QTRY_VERIFY_WITH_TIMEOUT(!controller.isLoading(), 10000);
}

} // namespace

// The class holds no fields, so each test builds what it needs. Qt Test runs a _data slot before
// the slot of the same name and then calls that slot once per row.
class AttendancePagesTest : public QObject {
    Q_OBJECT

private slots:
    void bothKindsMarkSaveAndList_data();
    void bothKindsMarkSaveAndList();
    void newSelectionOpensPresentAndSaves();
    void sectionAllWritesOneRecordPerSection();
    void classAllWritesEveryPair();
    void submitTwiceWritesOnce();
    void staleLoadIsDropped();
    void failedSaveKeepsMarks();
    void failedLoadBlocksSubmit();
    void staffMarkKeepsIdRemarksAndUnlisted();
    void staffMarkFailedLoadBlocksSubmit();

    void listStatuses_data();
    void listStatuses();
    void listFailedLoadClearsTheDay_data();
    void listFailedLoadClearsTheDay();
    void staffListShowsOneRecord();
    void chipsAndSearch_data();
    void chipsAndSearch();
    void classOrder();
    void paging_data();
    void paging();

    void routerHandsTheChoiceToTheMarkPage();
    void markPageClicksAndReturnsAfterSuccess();
    void listPagesFilterTheirRows();
    void listAllShowsThePagesRows_data();
    void listAllShowsThePagesRows();
    void shortListFoldsItsFiltersAndCountsThem();
};

void AttendancePagesTest::bothKindsMarkSaveAndList_data()
{
    // first and second are the two choices of a page: class and section for students, staff type
    // and shift for staff.
    QTest::addColumn<bool>("staff");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("table");
    QTest::newRow("students") << false << u"10"_s << u"A"_s << u"student_attendance"_s;
    QTest::newRow("staff") << true << u"Teaching"_s << u"Morning"_s << u"staff_attendance"_s;
}

// The one path of both kinds: a day opened unmarked, marked a holiday with one
// absence, saved, listed, then opened again and re-marked into the same record.
void AttendancePagesTest::bothKindsMarkSaveAndList()
{
    QFETCH(bool, staff);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, table);
    const AttendanceKind &kind = staff ? AttendanceKind::staff() : AttendanceKind::students();
    // The values come from the kind because the spelling differs: students store "Present", staff
    // "present". The positions are fixed: 0 present, 1 absent, 3 holiday.
    const QString present = kind.statuses.at(0).value;
    const QString absent = kind.statuses.at(1).value;
    const QString holiday = kind.statuses.at(3).value;
    AttendanceDb db;
    for (const QString &id : {u"p1"_s, u"p2"_s}) {
        if (staff)
            db.addStaff(id, first, second);
        else
            db.addStudent(id, first, second);
    }
    // Someone of another selection, who must stay out of this record.
    if (staff)
        db.addStaff(u"other"_s, u"Non-Teaching"_s, u"Day"_s);
    else
        db.addStudent(u"other"_s, u"9"_s, u"B"_s);

    // One whole visit to the mark page. Each call builds a new controller, so a second visit knows
    // just what the first one stored. The marks are made after the load has ended, since the load
    // sets the statuses.
    const auto markAndSave = [&](const std::function<void(AttendanceMarkController &)> &marks) {
        AttendanceMarkController mark(db.helper(), kind, first, second, kDay);
        mark.load();
        waitLoaded(mark);
        marks(mark);
        QSignalSpy done(&mark, &AttendanceMarkController::submitted);
        QVERIFY(mark.submit());
        QTRY_COMPARE(done.size(), 1);
    };
    // Both tables have these two columns, so one query serves either kind.
    const auto stored = [&] { return db.query(u"SELECT id, attendance_data FROM "_s + table); };

    markAndSave([&](AttendanceMarkController &mark) {
        QCOMPARE(ids(mark.people()), (QStringList{u"p1"_s, u"p2"_s}));
        QCOMPARE(mark.statuses(), (Statuses{{u"p1"_s, present}, {u"p2"_s, present}}));
        // No record exists for the day yet, though every person already shows as present.
        QVERIFY(!mark.recordId());
        // The order matters: the bulk mark sets both people, then p2 is changed alone, which
        // leaves one holiday and one absence. The other way round both would be on holiday.
        mark.bulkMark(holiday);
        mark.setStatus(u"p2"_s, absent);
        QCOMPARE(mark.count(holiday), 1);
        QCOMPARE(mark.count(absent), 1);
    });
    QList<QVariantMap> rows = stored();
    QCOMPARE(rows.size(), 1);
    const QString id = rows[0].value(u"id"_s).toString();
    // The student model serves for staff rows here too, as just the attendance_data map is read.
    QCOMPARE(StudentAttendanceModel::fromMap(rows[0]).attendanceData,
             (Statuses{{u"p1"_s, holiday}, {u"p2"_s, absent}}));

    AttendanceListController list(db.helper(), kind, kDay);
    list.start();
    // start() fetches the filter choices as well as the rows, so both flags have to drop before a
    // choice is made.
    QTRY_VERIFY(!list.isFilterLoading() && !list.isLoading());
    list.setFirst(first);
    list.setSecond(second);
    waitLoaded(list);
    QCOMPARE(ids(list.people()), (QStringList{u"p1"_s, u"p2"_s}));
    QCOMPARE(list.statuses(), (Statuses{{u"p1"_s, holiday}, {u"p2"_s, absent}}));
    // The save time comes from the clock, so the test checks just that a time has replaced the
    // unmarked text.
    QVERIFY(list.updatedLabel() != u"Not Marked"_s);
    // A chip narrows visibleRows() and is named in lower case for both kinds, while the student
    // status is spelled "Holiday".
    list.toggleChip(u"holiday"_s);
    QCOMPARE(ids(list.visibleRows()), QStringList{u"p1"_s});

    // The saved day opens as saved, under its record, and a re-mark replaces it.
    markAndSave([&](AttendanceMarkController &mark) {
        QCOMPARE(mark.statuses(), (Statuses{{u"p1"_s, holiday}, {u"p2"_s, absent}}));
        // The stored id has to come back with the load; the checks below rely on the re-mark being
        // saved under it.
        QCOMPARE(mark.recordId(), std::optional<QString>(id));
        mark.setStatus(u"p1"_s, present);
    });
    rows = stored();
    // Still one row with the same id: the second save replaced the first and added nothing.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(u"id"_s).toString(), id);
    QCOMPARE(StudentAttendanceModel::fromMap(rows[0]).attendanceData,
             (Statuses{{u"p1"_s, present}, {u"p2"_s, absent}}));
}

void AttendancePagesTest::newSelectionOpensPresentAndSaves()
{
    AttendanceDb db;
    db.addStudent(u"s1"_s, u"10"_s, u"A"_s);
    db.addStudent(u"s2"_s, u"10"_s, u"A"_s);
    AttendanceMarkController mark(db.helper(), AttendanceKind::students(), u"10"_s, u"A"_s, kDay);
    mark.load();
    waitLoaded(mark);
    // With no record for the selection, everyone starts as present before a single tap.
    QCOMPARE(mark.statuses(), (Statuses{{u"s1"_s, u"Present"_s}, {u"s2"_s, u"Present"_s}}));
    QCOMPARE(mark.count(u"Present"_s), 2);
    QCOMPARE(mark.total(), 2);
    mark.setStatus(u"s2"_s, u"Absent"_s);
    QSignalSpy done(&mark, &AttendanceMarkController::submitted);
    QVERIFY(mark.submit());
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(storedStatuses(db, recordId(u"10"_s, u"A"_s)),
             (Statuses{{u"s1"_s, u"Present"_s}, {u"s2"_s, u"Absent"_s}}));

    // A later visit shows the day as saved; a newcomer has no status.
    db.addStudent(u"s3"_s, u"10"_s, u"A"_s);
    AttendanceMarkController again(db.helper(), AttendanceKind::students(), u"10"_s, u"A"_s, kDay);
    again.load();
    waitLoaded(again);
    // The record now exists, so s3 gets no default: three people are listed, but two have a
    // status.
    QCOMPARE(again.statuses(), (Statuses{{u"s1"_s, u"Present"_s}, {u"s2"_s, u"Absent"_s}}));
    QCOMPARE(again.total(), 3);
}

void AttendancePagesTest::sectionAllWritesOneRecordPerSection()
{
    AttendanceDb db;
    db.addStudent(u"a1"_s, u"10"_s, u"A"_s);
    db.addStudent(u"a2"_s, u"10"_s, u"A"_s);
    db.addStudent(u"b1"_s, u"10"_s, u"B"_s);
    // In another class, so neither listed nor saved below, although the section is also A.
    db.addStudent(u"x1"_s, u"9"_s, u"A"_s);
    // "gone" has no student row; the entry stands for someone marked earlier who is no longer in
    // the class.
    addRecord(db, u"10"_s, u"A"_s, u"{\"a1\":\"Absent\",\"gone\":\"Late\"}"_s);

    AttendanceMarkController mark(db.helper(), AttendanceKind::students(), u"10"_s, u"All"_s, kDay);
    mark.load();
    waitLoaded(mark);
    QCOMPARE(ids(mark.people()), (QStringList{u"a1"_s, u"a2"_s, u"b1"_s}));
    // One section already has a record, so the default of present is not given to anyone: a2 and
    // b1 open without a status. The statuses come from the stored maps, so "gone" is among them
    // although it is not among the people.
    QCOMPARE(mark.statuses(), (Statuses{{u"a1"_s, u"Absent"_s}, {u"gone"_s, u"Late"_s}}));
    mark.setStatus(u"b1"_s, u"Late"_s);
    QSignalSpy done(&mark, &AttendanceMarkController::submitted);
    // The save splits the one page by section: a1, a2 and "gone" go to 10/A, b1 to a new 10/B.
    QVERIFY(mark.submit());
    QTRY_COMPARE(done.size(), 1);

    // a2 was never marked: "Absent"; the entry of a student who left stays.
    QCOMPARE(storedStatuses(db, recordId(u"10"_s, u"A"_s)),
             (Statuses{{u"a1"_s, u"Absent"_s}, {u"a2"_s, u"Absent"_s}, {u"gone"_s, u"Late"_s}}));
    QCOMPARE(storedStatuses(db, recordId(u"10"_s, u"B"_s)), (Statuses{{u"b1"_s, u"Late"_s}}));
    // Two records in all, so class 9 was left alone.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM student_attendance"_s).toInt(), 2);
}

void AttendancePagesTest::classAllWritesEveryPair()
{
    AttendanceDb db;
    db.addStudent(u"one"_s, u"1"_s, u"A"_s);
    db.addStudent(u"ten"_s, u"10"_s, u"A"_s);
    db.addStudent(u"tenB"_s, u"10"_s, u"B"_s);
    // One student has a null section and the next a blank one; both have to end up in the same
    // record.
    db.addStudent(u"loose"_s, u"10"_s, QVariant());
    db.addStudent(u"blank"_s, u"10"_s, QString());

    // The first save covers section A of every class. Nothing is stored yet, so "one" and "ten"
    // open as present, and the two classes give two records.
    AttendanceMarkController onlyA(db.helper(), AttendanceKind::students(), u"All"_s, u"A"_s, kDay);
    onlyA.load();
    waitLoaded(onlyA);
    QSignalSpy doneA(&onlyA, &AttendanceMarkController::submitted);
    QVERIFY(onlyA.submit());
    QTRY_COMPARE(doneA.size(), 1);
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM student_attendance"_s).toInt(), 2);

    // The second visit spans the school, with 1/A and 10/A already stored. That makes the day
    // partly marked, so tenB, loose and blank open without a status.
    AttendanceMarkController mark(db.helper(), AttendanceKind::students(), u"All"_s, u"All"_s, kDay);
    mark.load();
    waitLoaded(mark);
    mark.setStatus(u"loose"_s, u"Holiday"_s);
    QSignalSpy done(&mark, &AttendanceMarkController::submitted);
    QVERIFY(mark.submit());
    QTRY_COMPARE(done.size(), 1);
    QCOMPARE(storedStatuses(db, recordId(u"1"_s, u"A"_s)), (Statuses{{u"one"_s, u"Present"_s}}));
    QCOMPARE(storedStatuses(db, recordId(u"10"_s, u"A"_s)), (Statuses{{u"ten"_s, u"Present"_s}}));
    // The day was partly saved, so the unmarked students are written "Absent".
    QCOMPARE(storedStatuses(db, recordId(u"10"_s, u"B"_s)), (Statuses{{u"tenB"_s, u"Absent"_s}}));
    // Students without a section share the record whose section is empty.
    QCOMPARE(storedStatuses(db, recordId(u"10"_s, QString())),
             (Statuses{{u"blank"_s, u"Absent"_s}, {u"loose"_s, u"Holiday"_s}}));
    // Four pairs: 1/A, 10/A, 10/B and class 10 with no section.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM student_attendance"_s).toInt(), 4);
    // In SQL a null section would not match = '', so this also proves that the record holds an
    // empty string.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM student_attendance WHERE section = ''"_s).toInt(), 1);
}

void AttendancePagesTest::submitTwiceWritesOnce()
{
    AttendanceDb db;
    db.addStudent(u"s1"_s, u"10"_s, u"A"_s);
    // The trigger goes in before the controller exists, so no insert it makes can be missed.
    db.countWrites(u"student_attendance"_s);
    AttendanceMarkController mark(db.helper(), AttendanceKind::students(), u"10"_s, u"A"_s, kDay);
    mark.load();
    waitLoaded(mark);
    QSignalSpy done(&mark, &AttendanceMarkController::submitted);
    QVERIFY(mark.submit());
    // Refused because the first save is still on its way.
    QVERIFY(!mark.submit());
    QTRY_COMPARE(done.size(), 1);
    QVERIFY(!mark.submit()); // and not after success either
    // Gives a second write, had one been queued, time to land before the count is read.
    QTest::qWait(50);
    QCOMPARE(db.writes(), 1);
}

void AttendancePagesTest::staleLoadIsDropped()
{
    AttendanceDb db;
    db.addStudent(u"nine"_s, u"9"_s, u"A"_s);
    db.addStudent(u"ten"_s, u"10"_s, u"A"_s);
    // Class 9 has a different student and a stored absence, so a late answer for it could not be
    // mistaken for that of class 10.
    addRecord(db, u"9"_s, u"A"_s, u"{\"nine\":\"Absent\"}"_s);
    AttendanceMarkController mark(db.helper(), AttendanceKind::students(), u"10"_s, u"A"_s, kDay);
    mark.load();
    waitLoaded(mark);

    // Collects what the page would show each time it settles. It is connected after the first
    // load, so that load is not in the list.
    QList<QStringList> shown;
    connect(&mark, &AttendanceMarkController::changed, this, [&] {
        if (!mark.isLoading())
            shown << ids(mark.people());
    });
    {
        // The gate holds both loads back, so the answer for class 9 is already out of date when it
        // arrives. Leaving the block opens the gate; the wait after it depends on that.
        WorkerGate gate(db);
        mark.setFirst(u"9"_s);
        mark.setFirst(u"10"_s);
        // While a load is pending the choice and the marks may not belong together, so no save may
        // start.
        QVERIFY(!mark.canSubmit());
        QVERIFY(!mark.submit());
    }
    waitLoaded(mark);
    QTest::qWait(50);
    // Exactly one settled state, that of the last choice: the answer for class 9 was never shown,
    // not even for a moment.
    QCOMPARE(shown, QList<QStringList>{QStringList{u"ten"_s}});
    QCOMPARE(mark.statuses(), (Statuses{{u"ten"_s, u"Present"_s}}));
    QVERIFY(mark.canSubmit());
}

void AttendancePagesTest::failedSaveKeepsMarks()
{
    AttendanceDb db;
    db.addStudent(u"s1"_s, u"10"_s, u"A"_s);
    AttendanceMarkController mark(db.helper(), AttendanceKind::students(), u"10"_s, u"A"_s, kDay);
    mark.load();
    waitLoaded(mark);
    mark.setStatus(u"s1"_s, u"Late"_s);
    // Set up after the load, so it is the save that meets the failing trigger.
    db.failWrites(u"student_attendance"_s, u"disk is full"_s);
    QSignalSpy failed(&mark, &AttendanceMarkController::saveFailed);
    QVERIFY(mark.submit());
    QTRY_COMPARE(failed.size(), 1);
    // The message is a fixed prefix followed by the database's own text.
    QVERIFY(failed[0][0].toString().startsWith(u"Save Failed: "_s));
    QVERIFY(failed[0][0].toString().contains(u"disk is full"_s));
    // The mark is still there and submitting is allowed again, so the user can retry without
    // marking anew.
    QCOMPARE(mark.statuses().value(u"s1"_s), u"Late"_s);
    QVERIFY(mark.canSubmit());
}

void AttendancePagesTest::failedLoadBlocksSubmit()
{
    AttendanceDb db;
    db.addStudent(u"s1"_s, u"10"_s, u"A"_s);
    // Valid JSON, but an array where a map from student to status is expected.
    addRecord(db, u"10"_s, u"A"_s, u"[\"Present\"]"_s);
    AttendanceMarkController mark(db.helper(), AttendanceKind::students(), u"10"_s, u"A"_s, kDay);
    QSignalSpy failed(&mark, &AttendanceMarkController::loadFailed);
    mark.load();
    QTRY_COMPARE(failed.size(), 1);
    QVERIFY(failed[0][0].toString().startsWith(u"Initialization Error: "_s));
    // A failed load ends the loading state, yet submit() still refuses. A save from here would
    // write over a record whose marks could not be read.
    QVERIFY(!mark.isLoading());
    QVERIFY(!mark.submit());
}

void AttendancePagesTest::staffMarkKeepsIdRemarksAndUnlisted()
{
    AttendanceDb db;
    db.addStaff(u"t1"_s, u"Teaching"_s, u"Morning"_s);
    db.addStaff(u"t2"_s, u"Teaching"_s, u"Morning"_s);
    // Unlike a student id, "rec-1" cannot be worked out from the day and the choices, so the
    // controller has to take it from the row. The map holds a person not on the list and a
    // capitalised status, and there is a remark for t1.
    db.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, remarks, updated_at) "
            "VALUES ('rec-1', ?, 'Teaching', 'Morning', ?, ?, ?, 'x')"_s,
            {RecordConventions::kSchoolKey, kStaffDay, u"{\"t1\":\"absent\",\"gone\":\"leave\",\"t2\":\"Present\"}"_s,
             u"{\"t1\":\"sick\"}"_s});

    AttendanceMarkController mark(db.helper(), AttendanceKind::staff(), u"Teaching"_s, u"Morning"_s, kDay);
    mark.load();
    waitLoaded(mark);
    QCOMPARE(mark.recordId(), std::optional<QString>(u"rec-1"_s));
    // "Present" from elsewhere is not counted, nor replaced until tapped.
    QCOMPARE(mark.count(u"present"_s), 0);
    // Counts run over the whole map, not just the listed people: the one on leave is "gone".
    QCOMPARE(mark.count(u"absent"_s), 1);
    QCOMPARE(mark.count(u"leave"_s), 1);
    // Staff statuses are put into lower case on the way in: "Holiday" is stored as "holiday". The
    // bulk mark reaches t1 and t2 but not "gone", who stays on leave.
    mark.bulkMark(u"Holiday"_s);
    mark.setStatus(u"t2"_s, u"Absent"_s);
    QSignalSpy done(&mark, &AttendanceMarkController::submitted);
    QVERIFY(mark.submit());
    QTRY_COMPARE(done.size(), 1);
    const QList<QVariantMap> rows = db.query(u"SELECT * FROM staff_attendance"_s);
    QCOMPARE(rows.size(), 1);
    const StaffAttendanceModel saved = StaffAttendanceModel::fromMap(rows[0]);
    QCOMPARE(saved.id, u"rec-1"_s);
    QCOMPARE(saved.attendanceData,
             (Statuses{{u"t1"_s, u"holiday"_s}, {u"t2"_s, u"absent"_s}, {u"gone"_s, u"leave"_s}}));
    // Remarks are not edited on this path, yet the save rewrites the record, so they have to be
    // carried over from the load.
    QCOMPARE(saved.remarks, (Statuses{{u"t1"_s, u"sick"_s}}));

    // A new "All"/"All" record gets its own id, kept by the next save.
    QString firstId;
    // The first visit finds no record and creates one; the second finds it and has to save under
    // the same id.
    for (int visit = 0; visit < 2; ++visit) {
        AttendanceMarkController all(db.helper(), AttendanceKind::staff(), u"All"_s, u"All"_s, kDay);
        all.load();
        waitLoaded(all);
        QCOMPARE(all.recordId().has_value(), visit == 1);
        QSignalSpy saved(&all, &AttendanceMarkController::submitted);
        QVERIFY(all.submit());
        QTRY_COMPARE(saved.size(), 1);
        const QString id = db.scalar(u"SELECT id FROM staff_attendance WHERE staff_type = 'All'"_s).toString();
        if (visit == 0)
            firstId = id;
        QCOMPARE(id, firstId);
    }
    // One Teaching/Morning record and one All/All record: for staff, "All" is a record of its own,
    // not split into types and shifts as students are split into sections.
    QCOMPARE(db.scalar(u"SELECT COUNT(*) FROM staff_attendance"_s).toInt(), 2);
}

void AttendancePagesTest::staffMarkFailedLoadBlocksSubmit()
{
    AttendanceDb db;
    db.addStaff(u"t1"_s, u"Teaching"_s, u"Morning"_s);
    // The statuses are a valid empty map; the number in the remarks is what fails the load.
    db.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, remarks) "
            "VALUES ('r', ?, 'All', 'All', ?, '{}', '{\"t1\":5}')"_s,
            {RecordConventions::kSchoolKey, kStaffDay});
    AttendanceMarkController mark(db.helper(), AttendanceKind::staff(), u"All"_s, u"All"_s, kDay);
    QSignalSpy failed(&mark, &AttendanceMarkController::loadFailed);
    mark.load();
    QTRY_COMPARE(failed.size(), 1);
    // Staff use another prefix than students, whose load errors start with "Initialization Error:
    // ".
    QVERIFY(failed[0][0].toString().startsWith(u"Error: "_s));
    QVERIFY(!mark.submit());
}

void AttendancePagesTest::listStatuses_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("students");
    QTest::addColumn<Statuses>("statuses");
    QTest::addColumn<QString>("label");
    // The whole day in one map. a1 is in two records, absent at 08:00 and present at 08:30, and
    // the later one wins.
    const Statuses merged{{u"a1"_s, u"Present"_s}, {u"b1"_s, u"Late"_s}, {u"c1"_s, u"Absent"_s}};
    // The label is the time of the latest record that was merged: 09:07 for the school, 08:30 once
    // class 2 is left out.
    QTest::newRow("school") << u"All"_s << u"All"_s << QStringList{u"a1"_s, u"b1"_s, u"c1"_s} << merged << u"09:07"_s;
    // Section B narrows the people to b1, but with all classes chosen the statuses are still those
    // of the whole day.
    QTest::newRow("school, section B") << u"All"_s << u"B"_s << QStringList{u"b1"_s} << merged << u"09:07"_s;
    QTest::newRow("class 10, all sections")
        << u"10"_s << u"All"_s << QStringList{u"a1"_s, u"b1"_s}
        << Statuses{{u"a1"_s, u"Present"_s}, {u"b1"_s, u"Late"_s}} << u"08:30"_s;
    // One class and section reads one record without merging, so a1 shows the old "Absent" of 10/B
    // and the label is that record's 08:00.
    QTest::newRow("one record") << u"10"_s << u"B"_s << QStringList{u"b1"_s}
                                << Statuses{{u"a1"_s, u"Absent"_s}, {u"b1"_s, u"Late"_s}} << u"08:00"_s;
    QTest::newRow("not marked") << u"1"_s << u"A"_s << QStringList() << Statuses() << u"Not Marked"_s;
}

void AttendancePagesTest::listStatuses()
{
    QFETCH(QString, grade);
    QFETCH(QString, section);
    QFETCH(QStringList, students);
    QFETCH(Statuses, statuses);
    QFETCH(QString, label);
    AttendanceDb db;
    db.addStudent(u"a1"_s, u"10"_s, u"A"_s);
    db.addStudent(u"b1"_s, u"10"_s, u"B"_s);
    db.addStudent(u"c1"_s, u"2"_s, u"A"_s);
    // Written in this order; a1 moved from B to A, so the A record, written later, wins.
    addRecord(db, u"10"_s, u"B"_s, u"{\"a1\":\"Absent\",\"b1\":\"Late\"}"_s, u"08:00:00.000"_s);
    addRecord(db, u"10"_s, u"A"_s, u"{\"a1\":\"Present\"}"_s, u"08:30:00.000"_s);
    addRecord(db, u"2"_s, u"A"_s, u"{\"c1\":\"Absent\"}"_s, u"09:07:00.000"_s);

    AttendanceListController list(db.helper(), AttendanceKind::students(), kDay);
    list.start();
    // The first load of everything has to end before the choices are made, or the wait below could
    // end too early.
    QTRY_VERIFY(!list.isFilterLoading() && !list.isLoading());
    list.setFirst(grade);
    list.setSecond(section);
    waitLoaded(list);
    QCOMPARE(ids(list.people()), students);
    QCOMPARE(list.statuses(), statuses);
    QCOMPARE(list.updatedLabel(), label);
}

void AttendancePagesTest::listFailedLoadClearsTheDay_data()
{
    // Three ways for a stored map to be bad: text that does not parse, the wrong JSON type, and a
    // status that is not a string.
    QTest::addColumn<QString>("stored");
    QTest::newRow("not JSON") << u"oops"_s;
    QTest::newRow("array") << u"[\"Present\"]"_s;
    QTest::newRow("number status") << u"{\"a1\":1}"_s;
}

// The merged read of a whole day refuses a bad map as the one-record read does.
void AttendancePagesTest::listFailedLoadClearsTheDay()
{
    QFETCH(QString, stored);
    AttendanceDb db;
    db.addStudent(u"a1"_s, u"10"_s, u"A"_s);
    addRecord(db, u"10"_s, u"A"_s, u"{\"a1\":\"Present\"}"_s);
    AttendanceListController list(db.helper(), AttendanceKind::students(), kDay);
    list.start();
    QTRY_VERIFY(!list.isFilterLoading() && !list.isLoading());
    // A good load comes first, so that the failure has something to clear.
    QCOMPARE(list.statuses().size(), 1);
    db.exec(u"UPDATE student_attendance SET attendance_data = ?"_s, {stored});
    QSignalSpy failed(&list, &AttendanceListController::loadFailed);
    // Setting the same day again still reads it again, which is how the changed row is noticed.
    list.setDay(kDay);
    QTRY_COMPARE(failed.size(), 1);
    // Old rows must not stay on show under an error, so both people and statuses are emptied.
    QVERIFY(list.statuses().isEmpty());
    QVERIFY(list.people().isEmpty());
    QVERIFY(!list.isLoading());
}

void AttendancePagesTest::staffListShowsOneRecord()
{
    AttendanceDb db;
    db.addStaff(u"t1"_s, u"Teaching"_s, u"Morning"_s);
    db.addStaff(u"n1"_s, u"Non-Teaching"_s, u"Day"_s);
    db.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, updated_at) "
            "VALUES ('r', ?, 'Teaching', 'Morning', ?, '{\"t1\":\"absent\"}', '2081-01-15T14:05:00.000')"_s,
            {RecordConventions::kSchoolKey, kStaffDay});
    AttendanceListController list(db.helper(), AttendanceKind::staff(), kDay);
    // Loads the rows directly, without the filter choices that start() would fetch.
    list.load();
    waitLoaded(list);
    QCOMPARE(list.people().size(), 2);
    QVERIFY(list.statuses().isEmpty()); // the Teaching/Morning record is not merged into All/All
    // A record exists for the day, but not for All/All, so the day counts as unmarked here.
    QCOMPARE(list.updatedLabel(), u"Not Marked"_s);
    QVERIFY(list.showsGroupColumns());
    list.setFirst(u"Teaching"_s);
    list.setSecond(u"Morning"_s);
    waitLoaded(list);
    // With both type and shift chosen, the group columns would repeat the same values in each row.
    QVERIFY(!list.showsGroupColumns());
    QCOMPARE(list.statuses(), (Statuses{{u"t1"_s, u"absent"_s}}));
    QCOMPARE(list.updatedLabel(), u"14:05"_s);
}

void AttendancePagesTest::chipsAndSearch_data()
{
    QTest::addColumn<QString>("roll");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<bool>("shown");
    const QStringList absent{u"absent"_s};
    // Several chips widen the result: a row is shown if it fits any of them.
    const QStringList presentOrNone{u"present"_s, u"not marked"_s};
    // Short forms count as the full status, in any case: "a" is absent and "P" present.
    QTest::newRow("a is absent") << u"1"_s << u"a"_s << QString() << absent << true;
    QTest::newRow("Absent") << u"1"_s << u"Absent"_s << QString() << absent << true;
    QTest::newRow("Present is not absent") << u"1"_s << u"Present"_s << QString() << absent << false;
    QTest::newRow("Late chip") << u"1"_s << u"Late"_s << QString() << QStringList{u"late"_s} << true;
    // "Late" contains an "a", so the short form has to match the whole status and not a part of
    // it.
    QTest::newRow("Late is not absent") << u"1"_s << u"Late"_s << QString() << absent << false;
    QTest::newRow("half day") << u"1"_s << u"Half Day"_s << QString() << QStringList{u"half"_s} << true;
    // An empty status is what the "not marked" chip stands for.
    QTest::newRow("no status, not marked") << u"1"_s << QString() << QString() << presentOrNone << true;
    QTest::newRow("P, present") << u"1"_s << u"P"_s << QString() << presentOrNone << true;
    // With no chip chosen, nothing is filtered by status. The search finds its text anywhere in
    // the roll number: 12, 112 and 120 contain "12", 21 does not.
    QTest::newRow("roll 12") << u"12"_s << QString() << u"12"_s << QStringList() << true;
    QTest::newRow("roll 112") << u"112"_s << QString() << u"12"_s << QStringList() << true;
    QTest::newRow("roll 120") << u"120"_s << QString() << u"12"_s << QStringList() << true;
    QTest::newRow("roll 21") << u"21"_s << QString() << u"12"_s << QStringList() << false;
    QTest::newRow("name in any case, mid-word") << u"5"_s << QString() << u"IRST ZA"_s << QStringList() << true;
    // Search and chips narrow together: roll 12 is found, but an absence does not fit the present
    // chip.
    QTest::newRow("search and chip both") << u"12"_s << u"Absent"_s << u"12"_s << QStringList{u"present"_s} << false;
}

void AttendancePagesTest::chipsAndSearch()
{
    QFETCH(QString, roll);
    QFETCH(QString, status);
    QFETCH(QString, search);
    QFETCH(QStringList, chips);
    QFETCH(bool, shown);
    const AttendancePerson s{u"id"_s, u"First Zazu"_s, {roll}, {}, {}};
    const QSet<QString> chipSet(chips.cbegin(), chips.cend());
    // matches() needs no controller, so the rule is tested without a database.
    QCOMPARE(AttendanceListController::matches(s, status, search, chipSet), shown);
}

void AttendancePagesTest::classOrder()
{
    // Numbers sort by value, so 2 comes before 10, and names without a number come last.
    QCOMPARE(AttendanceRules::sortedClasses({u"10"_s, u"2"_s, u"LKG"_s, u"1"_s}),
             (QStringList{u"1"_s, u"2"_s, u"10"_s, u"LKG"_s}));
    // Ties in the number are settled by the text: "03" before "3", 11-Management before
    // 11-Science. Twenty nines do not fit into 64 bits, yet they still have to sort as a number,
    // after 11 and before the names.
    QCOMPARE(AttendanceRules::sortedClasses({u"UKG"_s, u"11-Science"_s, u"Nursery"_s, u"11-Management"_s, u"3"_s,
                                             u"99999999999999999999"_s, u"03"_s}),
             (QStringList{u"03"_s, u"3"_s, u"11-Management"_s, u"11-Science"_s, u"99999999999999999999"_s,
                          u"Nursery"_s, u"UKG"_s}));
    // A strict weak order: irreflexive and never both ways.
    const QStringList all{u"1"_s, u"01"_s, u"10"_s, u"LKG"_s, u"11-Science"_s, u"11-Management"_s, u"Class 2"_s, u""_s};
    // Sorting needs this property: an order that says both a < b and b < a gives unpredictable
    // results. The list includes "1" and "01", equal in value, and an empty name.
    for (const QString &a : all) {
        QVERIFY(!AttendanceRules::classLess(a, a));
        for (const QString &b : all)
            QVERIFY2(!(AttendanceRules::classLess(a, b) && AttendanceRules::classLess(b, a)), qPrintable(a + u'|' + b));
    }
}

void AttendancePagesTest::paging_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("page");
    QTest::addColumn<QList<int>>("expected"); // pages, first, last, slice start, slice count
    // Rows of -1 means no paging. An empty list still has one page, but its first and last row are
    // 0, not 1 and 0.
    QTest::newRow("all, none") << 0 << -1 << 0 << QList<int>{1, 0, 0, 0, 0};
    QTest::newRow("15, none") << 0 << 15 << 0 << QList<int>{1, 0, 0, 0, 0};
    // Pages count from 0, so page 2 skips 2 * 15 = 30 rows and starts at row 31. 45 is cut to the
    // total of 40, which leaves 10 rows, and 40 rows by 15 need 3 pages.
    QTest::newRow("third page") << 40 << 15 << 2 << QList<int>{3, 31, 40, 30, 10};
    QTest::newRow("all rows") << 40 << -1 << 0 << QList<int>{1, 1, 40, 0, 40};
    // A page beyond the data, such as after the list has shrunk: the first row is still reckoned
    // as 3 * 15 + 1 = 46, but the slice is empty, so nothing is read out of range.
    QTest::newRow("past the end") << 10 << 15 << 3 << QList<int>{1, 46, 10, 0, 0};
}

void AttendancePagesTest::paging()
{
    QFETCH(int, total);
    QFETCH(int, rows);
    QFETCH(int, page);
    QFETCH(QList<int>, expected);
    const AttendanceRules::Paging p{total, rows, page};
    const auto [start, count] = p.slice();
    QCOMPARE((QList<int>{p.pageCount(), p.firstShown(), p.lastShown(), start, count}), expected);
}

void AttendancePagesTest::routerHandsTheChoiceToTheMarkPage()
{
    FakeHost host;
    // Builds a page as the router would for the signed-in user. The widget has no parent, so the
    // returned pointer owns it; an id without a route gives null.
    const auto build = [&host](const QString &id) {
        const Route *route = PageRouter::resolve(id, host.session());
        return route ? std::unique_ptr<QWidget>(route->build(host)) : nullptr;
    };
    // Nothing stored yet: "All", "All" and today.
    auto fresh = build(u"mark_attendance"_s);
    auto *mark = dynamic_cast<AttendanceMarkScreen *>(fresh.get());
    QVERIFY(mark);
    QCOMPARE(mark->controller()->first(), u"All"_s);
    QCOMPARE(mark->controller()->second(), u"All"_s);
    QVERIFY(mark->controller()->day().isSameDay(NepaliDateTime::now()));

    auto list = build(u"staff_attendance"_s);
    auto *staffList = dynamic_cast<AttendanceListScreen *>(list.get());
    QVERIFY(staffList);
    // The choice is made on the list page and has to reach the mark page through the host's state,
    // the one thing both are built from.
    staffList->controller()->setFirst(u"Teaching"_s);
    staffList->controller()->setDay(kDay);
    QTest::mouseClick(staffList->findChild<QPushButton *>(u"markAttendanceButton"_s), Qt::LeftButton);
    QCOMPARE(host.state().currentPageId, u"mark_staff_attendance"_s);
    // FakeHost records the page change but builds nothing, so the test builds the next page
    // itself.
    auto staffMark = build(u"mark_staff_attendance"_s);
    auto *staffPage = dynamic_cast<AttendanceMarkScreen *>(staffMark.get());
    QVERIFY(staffPage);
    QCOMPARE(staffPage->controller()->first(), u"Teaching"_s);
    // The shift was not chosen on the list, so it arrives as "All".
    QCOMPARE(staffPage->controller()->second(), u"All"_s);
    QVERIFY(staffPage->controller()->day().isSameDay(kDay));
    // Lets the page's load run out before the widgets go out of scope.
    QTRY_VERIFY(!staffPage->controller()->isLoading());
}

void AttendancePagesTest::markPageClicksAndReturnsAfterSuccess()
{
    AttendanceDb db;
    db.addStudent(u"s1"_s, u"10"_s, u"A"_s, u"active"_s, {{u"roll_no"_s, u"7"_s}});
    int done = 0;
    AttendanceMarkScreen page(db.helper(), AttendanceKind::students(), u"10"_s, u"A"_s, kDay, [&done] { ++done; });
    page.resize(1100, 700);
    page.show();
    auto *submit = page.findChild<QPushButton *>(u"submitButton"_s);
    QVERIFY(submit);
    // The button stays disabled until the load has ended, so this also waits for the row to
    // appear.
    QTRY_VERIFY(submit->isEnabled());

    const auto countText = [&page](int i) { return page.findChild<QLabel *>(u"count_%1"_s.arg(i))->text(); };
    QTest::mouseClick(page.findChild<QPushButton *>(u"markHolidayButton"_s), Qt::LeftButton);
    QCOMPARE(countText(3), u"1"_s);
    // Tapping "Late" in the row marks the student late: Holiday drops, no count rises.
    auto *table = page.findChild<QTableView *>(u"markTable"_s);
    // The buttons in column 4 are painted by a delegate and are not widgets. The click therefore
    // goes to the table's viewport, at the place the delegate gives for button 2, "Late", in that
    // cell.
    auto *buttons = dynamic_cast<StatusButtonsDelegate *>(table->itemDelegateForColumn(4));
    QVERIFY(buttons);
    const QRect cell = table->visualRect(table->model()->index(0, 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, buttons->buttonRect(cell, 2).center());
    QCOMPARE(page.controller()->statuses().value(u"s1"_s), u"Late"_s);
    // The holiday label is back at 0 and "Late" raises none of the last three; count_0 stays at 1.
    QCOMPARE((QStringList{countText(0), countText(1), countText(2), countText(3)}),
             (QStringList{u"1"_s, u"0"_s, u"0"_s, u"0"_s}));

    QTest::mouseClick(submit, Qt::LeftButton);
    // The second click must not start another save or a second return.
    QTest::mouseClick(submit, Qt::LeftButton);
    auto *bar = page.findChild<MessageBar *>();
    QTRY_COMPARE(bar->text(), u"Attendance Submitted Successfully"_s);
    // The message is shown first and the callback comes later, so at this moment it has not run
    // yet.
    QCOMPARE(done, 0);
    QTRY_COMPARE(done, 1);
    QVERIFY(!submit->isEnabled());
    // Long enough for a second callback, had the double click caused one, to show up.
    QTest::qWait(500);
    QCOMPARE(done, 1);
    QCOMPARE(storedStatuses(db, recordId(u"10"_s, u"A"_s)), (Statuses{{u"s1"_s, u"Late"_s}}));
}

void AttendancePagesTest::listPagesFilterTheirRows()
{
    AttendanceDb db;
    // 20 students and 15 rows a page, so s16 to s20 are on the second page.
    for (int i = 1; i <= 20; ++i)
        db.addStudent(u"s%1"_s.arg(i), u"10"_s, u"A"_s, u"active"_s, {{u"roll_no"_s, QString::number(i)}});
    // "a" and "Absent" are both in use, and the chip has to catch both.
    addRecord(db, u"10"_s, u"A"_s, u"{\"s1\":\"a\",\"s2\":\"Absent\",\"s16\":\"Absent\"}"_s);
    int marked = 0;
    AttendanceListScreen page(db.helper(), AttendanceKind::students(), [&marked](const QString &, const QString &, const NepaliDateTime &) {
        ++marked;
    });
    page.resize(1200, 800);
    page.show();
    auto *c = page.controller();
    QTRY_VERIFY(!c->isFilterLoading() && !c->isLoading());
    // The record is on kDay, so the page has to be moved there before any status shows.
    c->setDay(kDay);
    QTRY_VERIFY(!c->isLoading());
    auto *table = page.findChild<QTableView *>(u"attendanceTable"_s);
    QCOMPARE(table->model()->rowCount(), 15);
    // The chip filters the rows of this page only; s16 is on the next one.
    QTest::mouseClick(page.findChild<QToolButton *>(u"chip_absent"_s), Qt::LeftButton);
    // s1 and s2 are the absent ones among the first 15.
    QCOMPARE(table->model()->rowCount(), 2);
    // The footer counts the rows of the page before the chip is applied, so it does not change to
    // 2.
    QCOMPARE(page.findChild<QLabel *>(u"pageFooter"_s)->text(), u"Showing 1 to 15 of 20 records"_s);
    QTest::mouseClick(page.findChild<QToolButton *>(u"nextPageButton"_s), Qt::LeftButton);
    // The chip stays on across pages: of s16 to s20 only s16 is absent.
    QCOMPARE(table->model()->rowCount(), 1);

    AttendanceListScreen staff(db.helper(), AttendanceKind::staff(), {});
    staff.show();
    QTRY_VERIFY(!staff.controller()->isLoading());
    auto *staffTable = staff.findChild<QTableView *>(u"attendanceTable"_s);
    // All types and shifts are listed together, so columns 2 and 3 are needed to tell them apart;
    // both go once one type and one shift are chosen.
    QVERIFY(!staffTable->isColumnHidden(2));
    staff.controller()->setFirst(u"Teaching"_s);
    staff.controller()->setSecond(u"Morning"_s);
    QTRY_VERIFY(!staff.controller()->isLoading());
    QVERIFY(staffTable->isColumnHidden(2));
    QVERIFY(staffTable->isColumnHidden(3));
}

void AttendancePagesTest::listAllShowsThePagesRows_data()
{
    QTest::addColumn<QString>("chip");
    QTest::newRow("every row") << QString();
    QTest::newRow("absent only") << u"chip_absent"_s;
}

void AttendancePagesTest::listAllShowsThePagesRows()
{
    // More people than a window of rows, in two classes, some of them absent.
    QFETCH(QString, chip);
    AttendanceDb db;
    QStringList absent;
    // Every third student is in class 9, the others in class 10. Every seventh is absent, which
    // makes 230 / 7 = 32 absences.
    for (int i = 1; i <= 230; ++i) {
        const QString grade = i % 3 ? u"10"_s : u"9"_s;
        const QString id = db.addStudent(u"s%1"_s.arg(i), grade, u"A"_s, u"active"_s, {{u"roll_no"_s, QString::number(i)}});
        if (i % 7 == 0)
            absent << u"\"%1\":\"Absent\""_s.arg(id);
    }
    // The same map goes into both records, so each absent student is found in the record of their
    // own class, whichever that is.
    addRecord(db, u"10"_s, u"A"_s, u"{"_s + absent.join(u',') + u"}"_s);
    addRecord(db, u"9"_s, u"A"_s, u"{"_s + absent.join(u',') + u"}"_s);
    AttendanceListScreen page(db.helper(), AttendanceKind::students(), {});
    page.resize(1200, 800);
    page.show();
    auto *c = page.controller();
    QTRY_VERIFY(!c->isFilterLoading() && !c->isLoading());
    c->setDay(kDay);
    waitLoaded(*c);
    // An empty chip name is the run without a filter.
    if (!chip.isEmpty())
        QTest::mouseClick(page.findChild<QToolButton *>(chip), Qt::LeftButton);
    auto *table = page.findChild<QTableView *>(u"attendanceTable"_s);
    // Puts a row into one string: the id, the text of each column and the raw status, which the
    // last column gives through a role of its own.
    const auto rowText = [table](int r) {
        QStringList cells{table->model()->index(r, 0).data(AttendanceTableModel::IdRole).toString()};
        for (int col = 0; col < table->model()->columnCount(); ++col)
            cells << table->model()->index(r, col).data().toString();
        cells << table->model()->index(r, table->model()->columnCount() - 1).data(AttendanceTableModel::StatusRole).toString();
        return cells.join(u'|');
    };

    auto *size = page.findChild<QComboBox *>(u"rowsPerPage"_s);
    size->setCurrentIndex(size->findText(u"50"_s));
    QStringList paged;
    // Walks the pages until the next button is disabled: 230 rows by 50 make five pages. A chip
    // leaves fewer rows on each page but does not change the pages.
    for (;;) {
        for (int r = 0; r < table->model()->rowCount(); ++r)
            paged << rowText(r);
        auto *next = page.findChild<QToolButton *>(u"nextPageButton"_s);
        if (!next->isEnabled())
            break;
        QTest::mouseClick(next, Qt::LeftButton);
    }
    QCOMPARE(paged.size(), chip.isEmpty() ? 230 : 32);
    // With the chip on, the first row has to be an absent one; without it there is nothing to
    // check here.
    QVERIFY(paged.first().contains(u"|Absent"_s) || chip.isEmpty());

    size->setCurrentIndex(size->findText(u"All"_s));
    // The model reports the full number of rows at once, even though it holds just windows of
    // them.
    QCOMPARE(table->model()->rowCount(), int(paged.size()));
    // Moves the held windows to the end of the list, so that the first rows may have to be read
    // again in the loop below.
    table->scrollToBottom();
    QStringList all;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
        // A row out of the held windows comes a moment later.
        QTRY_VERIFY(table->model()->index(r, 0).data(RowWindowModel::RowReadRole).toBool());
        all << rowText(r);
    }
    // Reading in windows has to give the same rows, in the same order, as the pages put one after
    // another.
    QCOMPARE(all, paged);
}

void AttendancePagesTest::shortListFoldsItsFiltersAndCountsThem()
{
    AttendanceDb db;
    db.addStudent(u"s1"_s, u"10"_s, u"A"_s, u"active"_s, {{u"roll_no"_s, u"1"_s}});
    AttendanceListScreen page(db.helper(), AttendanceKind::students(), {});
    // Too low for the filters to fit, so the page opens with them folded away.
    page.resize(1000, 540);
    page.show();
    QTRY_VERIFY(!page.controller()->isFilterLoading() && !page.controller()->isLoading());
    auto *fold = page.findChild<QToolButton *>(u"filtersToggle"_s);
    auto *chip = page.findChild<QToolButton *>(u"chip_absent"_s);
    auto *classBox = page.findChild<QComboBox *>(u"classFilter"_s);
    QVERIFY(fold && chip && classBox);
    QVERIFY(fold->isVisible());
    QVERIFY(!chip->isVisible() && !classBox->isVisible());
    // The date is not folded with the rest, so the day can be seen and changed at any height.
    QVERIFY(page.findChild<QPushButton *>(u"dateField"_s)->isVisible());
    QCOMPARE(fold->text(), u"Filters"_s);

    QTest::mouseClick(fold, Qt::LeftButton);
    QVERIFY(chip->isVisible() && classBox->isVisible());
    QTest::mouseClick(chip, Qt::LeftButton);
    // The number on the button counts active filters: the chip is one, and the class chosen next
    // makes two.
    QCOMPARE(fold->text(), u"Filters (1)"_s);
    // The class is set through the controller and not the box, so the button has to follow the
    // controller's state.
    page.controller()->setFirst(u"10"_s);
    QTRY_VERIFY(!page.controller()->isLoading());
    // Folded again, the button still tells that the rows are filtered.
    QTest::mouseClick(fold, Qt::LeftButton);
    QVERIFY(!chip->isVisible());
    QCOMPARE(fold->text(), u"Filters (2)"_s);

    // With room enough everything shows and the fold goes.
    page.resize(1000, 900);
    // The layout follows the resize a moment later, hence the wait.
    QTRY_VERIFY(!fold->isVisible());
    QVERIFY(chip->isVisible() && classBox->isVisible());
    // Made low again, the page folds its filters once more.
    page.resize(1000, 540);
    QTRY_VERIFY(fold->isVisible());
    QVERIFY(!chip->isVisible());
}

KOLVANE_TEST_MAIN(AttendancePagesTest)
#include "tst_attendance_pages.moc"

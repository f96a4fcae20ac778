#include <QTest>

#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/academic/controllers/TabulationController.h"
#include "features/academic/data/MarksRepository.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

// The class's English marks as the sheet saves them: the ids it holds, or new ones.
void saveMarks(SyncOffice &office, const QString &exam, const QList<double> &marks, const QStringList &ids = {})
{
    office.write([&](SqlConnection &c) {
        QList<MarksSaveRecord> records;
        for (qsizetype i = 0; i < marks.size(); ++i) {
            MarksSaveRecord r;
            // value() gives a null string past the end of the list, so a call without ids sends
            // each record with no id of its own.
            r.marksId = ids.value(i);
            r.studentId = u"st%1"_s.arg(i + 1);
            r.subjectId = u"eng"_s;
            r.examId = exam;
            r.gradeLevel = u"7"_s;
            r.section = u"A"_s;
            r.batch = u"2083"_s;
            r.marksObtained = QString::number(marks[i]);
            records << r;
        }
        MarksRepository(c).saveBulkMarks(records);
    });
}

// The inner query sorts by student so that position i belongs to student i + 1, which is how
// saveMarks pairs ids with marks. The sort is by text, which holds for st1 to st3, but st10 would
// come before st2.
QStringList markIds(SyncOffice &office, const QString &exam)
{
    return office.scalar(u"SELECT group_concat(id) FROM (SELECT id FROM marks_entry WHERE exam_id = ? ORDER BY student_id)"_s, {exam})
        .toString()
        .split(u',');
}

// What the marksheet reads of the first student: the mark, its frozen grade, and the stored result.
QString firstStudent(SyncOffice &office, const QString &exam)
{
    // The four values are joined by single spaces, and a null or an absent result row shows as
    // "-". An unlocked mark of 50 therefore reads "50.0 - - -". The left join keeps the mark
    // visible when no result has been stored.
    return office
        .scalar(u"SELECT m.marks_obtained || ' ' || ifnull(m.snapshot_grade, '-') || ' ' || ifnull(r.total_obtained, '-') "
                "|| ' ' || ifnull(r.percentage, '-') FROM marks_entry m LEFT JOIN exam_results_final r "
                "ON r.exam_id = m.exam_id AND r.student_id = m.student_id "
                "WHERE m.exam_id = ? AND m.student_id = 'st1' AND m.is_deleted = 0"_s,
                {exam})
        .toString();
}

// Generates the sheet first and locks it second, waiting each time for both the future and the
// controller's own busy flag. A failed check leaves only this helper, though the running test is
// still marked as failed.
void lock(SyncOffice &office, const QString &exam)
{
    TabulationController controller(*office.db);
    controller.setSelection(exam, u"7"_s, u"All"_s);
    QFuture<void> generated = controller.fetchTabulationData();
    QTRY_VERIFY(generated.isFinished() && !controller.isLoading());
    QFuture<void> locked = controller.lockExam();
    QTRY_VERIFY(locked.isFinished() && !controller.isLocking());
    QVERIFY(controller.isLocked());
}

} // namespace

// An exam of English for class 7 and three students, with their marks
// typed straight in when asked.
void makeClass(SqlConnection &c, const QString &exam, bool withMarks = true)
{
    // One timestamp serves all the rows. The exam type, subject, class link, grading bands and
    // students have fixed ids and use OR IGNORE, so a further exam can join a database that
    // already holds them. The exam and its schedule are plain inserts, keyed by the exam id.
    const QString now = RecordConventions::nowTimestamp();
    c.exec(u"INSERT OR IGNORE INTO exam_types (id, school_id, name, updated_at) VALUES ('t1', ?, 'Terminal', ?)"_s, {kSchoolKey, now});
    c.exec(u"INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) VALUES (?, ?, 't1', 'SESSION-2083', 'Final', ?)"_s,
           {exam, kSchoolKey, now});
    c.exec(u"INSERT OR IGNORE INTO subjects (id, school_id, name, updated_at) VALUES ('eng', ?, 'English', ?)"_s, {kSchoolKey, now});
    c.exec(u"INSERT OR IGNORE INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
           "evaluation_type, credit_hours, updated_at) VALUES ('l1', ?, '7', 'eng', 'Main', 'Marks', 4, ?)"_s,
           {kSchoolKey, now});
    c.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, full_marks, "
           "pass_marks, updated_at) VALUES (?, ?, ?, 'eng', '7', 100, 35, ?)"_s,
           {u"s-"_s + exam, kSchoolKey, exam, now});
    // Two bands cover class 7. With full marks of 100, a mark of 46 is 46 percent and falls in C,
    // while 30 falls in E.
    c.exec(u"INSERT OR IGNORE INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
           "max_percentage, gpa_point, updated_at) VALUES ('g1', ?, '7', 'C', 40, 100, 2.0, ?), "
           "('g2', ?, '7', 'E', 0, 39.99, 0.8, ?)"_s,
           {kSchoolKey, now, kSchoolKey, now});
    for (int i = 1; i <= 3; ++i) {
        const QString id = u"st%1"_s.arg(i);
        c.exec(u"INSERT OR IGNORE INTO students (id, school_id, first_name, last_name, grade, section, roll_no, batch, "
               "updated_at) VALUES (?, ?, 'Student', ?, '7', 'A', ?, '2083', ?)"_s,
               {id, kSchoolKey, QString::number(i), QString::number(i), now});
        // The typed marks are 10 + 20 * i, so the students get 30, 50 and 70. Against the pass
        // mark of 35 only the first one fails. The row ids are mst1 to mst3, which the lock test
        // looks up by name.
        if (withMarks)
            c.exec(u"INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, batch, "
                   "marks_obtained, updated_at) VALUES (?, ?, ?, 'eng', ?, '7', '2083', ?, ?)"_s,
                   {u"m"_s + id, kSchoolKey, id, exam, 10.0 + 20 * i, now});
    }
}

class TabulationSyncTest : public QObject {
    Q_OBJECT
private:
    // One cloud serves every case in the run, so cases must keep to their own exam ids.
    SignedInStandin m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // A class locked in one office is locked in the other after a sync: the
    // other office reads the stored sheet back, and its marks carry the
    // frozen subject facts the marksheet prints.
    void lockReachesTheOtherOffice()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        // Office A must sync before office B, or there would be no class in the cloud for B to
        // pull.
        a.write([](SqlConnection &c) { makeClass(c, u"e1"_s); });
        a.run();
        b.run();

        TabulationController atA(*a.db);
        atA.setSelection(u"e1"_s, u"7"_s, u"All"_s);
        QFuture<void> generated = atA.fetchTabulationData();
        QTRY_VERIFY(generated.isFinished() && !atA.isLoading());
        QCOMPARE(atA.sheet().rows.size(), 3);
        QFuture<void> locked = atA.lockExam();
        QTRY_VERIFY(locked.isFinished() && !atA.isLocking());
        QVERIFY(atA.isLocked());
        // The second round carries the lock: A pushes the frozen marks and results, then B pulls
        // them.
        a.run();
        b.run();

        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM exam_results_final WHERE exam_id = 'e1'"_s).toInt(), 3);
        // The first student's 30 percent lies in the 0 to 39.99 band, hence E.
        QCOMPARE(b.scalar(u"SELECT snapshot_grade FROM marks_entry WHERE id = 'mst1'"_s).toString(), u"E"_s);
        QCOMPARE(b.scalar(u"SELECT snapshot_subject_name FROM marks_entry WHERE id = 'mst1'"_s).toString(), u"English"_s);
        // The frozen full marks come from the exam's schedule, which makeClass sets to 100.
        QCOMPARE(b.scalar(u"SELECT snapshot_fm FROM marks_entry WHERE id = 'mst3'"_s).toDouble(), 100.0);
        TabulationController atB(*b.db);
        atB.setSelection(u"e1"_s, u"7"_s, u"All"_s);
        QFuture<void> read = atB.fetchTabulationData();
        QTRY_VERIFY(read.isFinished() && !atB.isLoading());
        QVERIFY(atB.isLocked());
        QVERIFY(atB.sheet().stored);
        QCOMPARE(atB.sheet().rows.size(), 3);
        // The rows are in student order, not rank order: the first has 30 against a pass mark of
        // 35, and the third has the top mark, 70.
        QCOMPARE(atB.sheet().rows.at(0).result, u"Fail"_s);
        QCOMPARE(atB.sheet().rows.at(2).rankText(), u"1"_s);
    }

    // Office 2 saves the class's marks offline (the first student's 50);
    // office 1 saves them too, edits that student's and, in some cases, locks
    // the class. Whatever order the offices then sync in, and however far
    // office 2's clock is off, both hold the same mark: the locked one when
    // there is a lock (even against an edit made after it), otherwise the
    // edit that reached the cloud last; and the locked results agree with it.
    void lockIsFinalWhateverTheOrder_data()
    {
        QTest::addColumn<bool>("sharedIds");    // office 2 had office 1's rows before it edited
        QTest::addColumn<bool>("locked");       // office 1 locks after its edit
        QTest::addColumn<bool>("office2Later"); // office 2 edits after office 1
        QTest::addColumn<QString>("order");     // the offices' syncs
        QTest::addColumn<int>("clock2");        // minutes office 2's clock reads off office 1's
        QTest::addColumn<QString>("expected");  // the first student's mark, frozen grade, total and percentage
        // A mark of 46 out of 100 in the only subject gives grade C, a total of 46 and 46 percent.
        const QString locked46 = u"46.0 C 46.0 46.0"_s;
        const int ahead12h = 12 * 60;
        // Each digit of the order is one sync by that office. In 1-2-1 the last run lets office 1
        // pull what office 2 pushed. With own ids, both offices have created separate rows for the
        // same student and exam.
        QTest::newRow("lock, own ids, 1-2-1") << false << true << false << u"121"_s << 0 << locked46;
        QTest::newRow("lock, own ids, 2-1-2") << false << true << false << u"212"_s << 0 << locked46;
        // Office 1 has finished syncing before office 2 starts, so it never sees office 2's rows.
        // Both can only agree if office 2 gives way to the lock.
        QTest::newRow("lock, own ids, 1-1-2-2") << false << true << false << u"1122"_s << 0 << locked46;
        QTest::newRow("lock, shared ids, 1-2-1") << true << true << false << u"121"_s << 0 << locked46;
        QTest::newRow("lock, office 2 edits after it, 1-2-1") << true << true << true << u"121"_s << 0 << locked46;
        QTest::newRow("lock, office 2 edits after it, 2-1-2") << false << true << true << u"212"_s << 0 << locked46;
        QTest::newRow("lock, office 2 12 h ahead edits before it, 2-1-2") << false << true << false << u"212"_s << ahead12h << locked46;
        QTest::newRow("lock, office 2 12 h ahead edits after it, 1-2-1") << true << true << true << u"121"_s << ahead12h << locked46;
        QTest::newRow("lock, office 2 12 h behind edits after it, 2-1-2") << true << true << true << u"212"_s << -ahead12h << locked46;
        QTest::newRow("lock, office 2 10 min behind edits after it, 1-2-1") << false << true << true << u"121"_s << -10 << locked46;
        // Without a lock the arrival order decides. Office 2 edited first but its 50 reaches the
        // cloud after office 1's 46, so 50 stands.
        QTest::newRow("no lock, later edit synced first") << false << false << false << u"121"_s << 0 << u"50.0 - - -"_s;
        QTest::newRow("no lock, earlier edit synced first") << true << false << true << u"121"_s << 0 << u"50.0 - - -"_s;
        // Here office 2's 50 is the later edit but is pushed first, so office 1's 46 arrives last
        // and wins.
        QTest::newRow("no lock, own ids, earlier edit synced last") << false << false << true << u"212"_s << 0 << u"46.0 - - -"_s;
        QTest::newRow("no lock, office 2 10 min behind edits later, synced last")
            << true << false << true << u"121"_s << -10 << u"50.0 - - -"_s;
        // Office 2's timestamps are 720 minutes ahead, yet its 50 still loses to the 46 that
        // arrives after it. The time an edit claims for itself must not decide.
        QTest::newRow("no lock, office 2 12 h ahead edits earlier, synced first")
            << false << false << false << u"212"_s << ahead12h << u"46.0 - - -"_s;
    }
    void lockIsFinalWhateverTheOrder()
    {
        QFETCH(bool, sharedIds);
        QFETCH(bool, locked);
        QFETCH(bool, office2Later);
        QFETCH(QString, order);
        QFETCH(int, clock2);
        QFETCH(QString, expected);
        // Hashing the row's tag gives each data row its own exam id in the shared cloud. Two rows
        // with the same tag would work on the same exam, so tags must stay distinct.
        const QString exam = u"e-"_s + QString::number(qHash(QString::fromLatin1(QTest::currentDataTag())), 16);
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        // The clock object lives only as long as the call, so office 2's offset does not leak into
        // office 1's work.
        const auto runB = [&] {
            OfficeClock clock(clock2);
            b.run();
        };
        // Both offices receive the class without marks first, so each can save marks for it while
        // offline.
        a.write([exam](SqlConnection &c) { makeClass(c, exam, false); });
        a.run();
        runB();
        // With shared ids, office 1's first marks travel to office 2 before the edits, so both
        // sides later change the same rows.
        if (sharedIds) {
            saveMarks(a, exam, {40, 60, 75});
            a.run();
            runB();
        }
        const auto office2 = [&] {
            OfficeClock clock(clock2);
            saveMarks(b, exam, {50, 60, 75}, sharedIds ? markIds(b, exam) : QStringList());
        };
        const auto office1 = [&] {
            if (!sharedIds)
                saveMarks(a, exam, {40, 60, 75});
            // The clock counts microseconds, so this is one second. It gives the edit to 46 a
            // later time than the first save of 40.
            g_syncNowUs += 1000000;
            // Passing the ids already held makes this an edit of the existing rows rather than a
            // second set.
            saveMarks(a, exam, {46, 60, 75}, markIds(a, exam));
            if (locked)
                lock(a, exam);
        };
        // One minute passes between the offices' edits. This is less than the ten-minute offset,
        // so a later edit from an office 10 minutes behind is stamped about 9 minutes earlier than
        // the one it follows.
        const auto later = [] { g_syncNowUs += 60 * 1000000; };
        if (office2Later) {
            office1();
            later();
            office2();
        } else {
            office2();
            later();
            office1();
        }
        for (const QChar office : order) {
            SyncOffice &o = office == u'1' ? a : b;
            // The offset is set again for each run, because a sync reads the clock as well as a
            // save does. Office 1 runs with an offset of 0.
            OfficeClock clock(office == u'2' ? clock2 : 0);
            o.run();
            QVERIFY2(!o.sync->errorMessage(), qPrintable(o.sync->errorMessage().value_or(QString())));
        }
        QCOMPARE(firstStudent(a, exam), expected);
        QCOMPARE(firstStudent(b, exam), expected);
        // The cloud must hold a single row for the student, even when both offices created one
        // under different ids.
        const auto cloud = m_cloud.client()->select(u"marks_entry"_s, CloudQuery().eq(u"exam_id"_s, exam).eq(u"student_id"_s, u"st1"_s));
        QVERIFY(waitFor(cloud));
        QCOMPARE(cloud.result().size(), 1);
        // The first field of the expected text is the mark, so "46.0 C 46.0 46.0" is compared as
        // 46.
        QCOMPARE(cloud.result().first().value(u"marks_obtained"_s).toDouble(), expected.section(u' ', 0, 0).toDouble());
        // Nothing may be left waiting to be pushed in either office, or a later sync could still
        // change the agreed mark.
        for (SyncOffice *o : {&a, &b})
            QCOMPARE(o->scalar(u"SELECT COUNT(*) FROM marks_entry WHERE is_synced = 0"_s).toInt(), 0);
    }
};

KOLVANE_TEST_MAIN(TabulationSyncTest)
#include "tst_tabulation_sync.moc"

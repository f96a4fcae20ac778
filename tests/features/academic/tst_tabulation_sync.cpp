#include <QTest>

#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/academic/controllers/TabulationController.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

class TabulationSyncTest : public QObject {
    Q_OBJECT
private:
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
        a.write([](SqlConnection &c) {
            const QString now = RecordConventions::nowTimestamp();
            c.exec(u"INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('t1', ?, 'Terminal', ?)"_s,
                   {kSchoolKey, now});
            c.exec(u"INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) "
                   "VALUES ('e1', ?, 't1', 'SESSION-2083', 'Final', ?)"_s,
                   {kSchoolKey, now});
            c.exec(u"INSERT INTO subjects (id, school_id, name, updated_at) VALUES ('eng', ?, 'English', ?)"_s,
                   {kSchoolKey, now});
            c.exec(u"INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
                   "evaluation_type, credit_hours, updated_at) VALUES ('l1', ?, '7', 'eng', 'Main', 'Marks', 4, ?)"_s,
                   {kSchoolKey, now});
            c.exec(u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, full_marks, "
                   "pass_marks, updated_at) VALUES ('s1', ?, 'e1', 'eng', '7', 100, 35, ?)"_s,
                   {kSchoolKey, now});
            c.exec(u"INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
                   "max_percentage, gpa_point, updated_at) VALUES ('g1', ?, '7', 'C', 40, 100, 2.0, ?), "
                   "('g2', ?, '7', 'E', 0, 39.99, 0.8, ?)"_s,
                   {kSchoolKey, now, kSchoolKey, now});
            for (int i = 1; i <= 3; ++i) {
                const QString id = u"st%1"_s.arg(i);
                c.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, batch, "
                       "updated_at) VALUES (?, ?, 'Student', ?, '7', 'A', ?, '2083', ?)"_s,
                       {id, kSchoolKey, QString::number(i), QString::number(i), now});
                c.exec(u"INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, batch, "
                       "marks_obtained, updated_at) VALUES (?, ?, ?, 'eng', 'e1', '7', '2083', ?, ?)"_s,
                       {u"m"_s + id, kSchoolKey, id, 10.0 + 20 * i, now});
            }
        });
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
        a.run();
        b.run();

        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM exam_results_final WHERE exam_id = 'e1'"_s).toInt(), 3);
        QCOMPARE(b.scalar(u"SELECT snapshot_grade FROM marks_entry WHERE id = 'mst1'"_s).toString(), u"E"_s);
        QCOMPARE(b.scalar(u"SELECT snapshot_subject_name FROM marks_entry WHERE id = 'mst1'"_s).toString(), u"English"_s);
        QCOMPARE(b.scalar(u"SELECT snapshot_fm FROM marks_entry WHERE id = 'mst3'"_s).toDouble(), 100.0);
        TabulationController atB(*b.db);
        atB.setSelection(u"e1"_s, u"7"_s, u"All"_s);
        QFuture<void> read = atB.fetchTabulationData();
        QTRY_VERIFY(read.isFinished() && !atB.isLoading());
        QVERIFY(atB.isLocked());
        QVERIFY(atB.sheet().stored);
        QCOMPARE(atB.sheet().rows.size(), 3);
        QCOMPARE(atB.sheet().rows.at(0).result, u"Fail"_s);
        QCOMPARE(atB.sheet().rows.at(2).rankText(), u"1"_s);
    }
};

KOLVANE_TEST_MAIN(TabulationSyncTest)
#include "tst_tabulation_sync.moc"

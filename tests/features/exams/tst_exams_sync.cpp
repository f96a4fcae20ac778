#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/exams/data/ExamRepository.h"
#include "features/exams/data/ExamScheduleRepository.h"
#include "features/exams/data/SubjectRepository.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {
// "id grade/subject full/pass" of every live schedule row, sorted.
QStringList schedule(SyncOffice &office)
{
    // One line per row, for example "<id> 4/sync-math 100/35", so a single string comparison
    // covers the id, the class and subject, and both marks.
    QStringList out;
    for (const QVariantMap &r : office.query(u"SELECT * FROM exam_schedules WHERE is_deleted = 0"_s))
        out << u"%1 %2/%3 %4/%5"_s.arg(r.value(u"id"_s).toString(), r.value(u"grade_level"_s).toString(),
                                       r.value(u"subject_id"_s).toString(), r.value(u"full_marks"_s).toString(),
                                       r.value(u"pass_marks"_s).toString());
    // The query has no ORDER BY, and two offices may store the same rows in a different order;
    // sorting makes the lists comparable.
    out.sort();
    return out;
}
} // namespace

class ExamsSyncTest : public QObject {
    Q_OBJECT
private:
    SignedInStandin m_cloud;

private slots:
    void initTestCase()
    {
        // If the cloud does not start, Qt Test skips the test functions and the cloud's own error
        // text is what gets printed.
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // An exam made on one machine, its marks changed on the other: both end
    // with the same rows under the same ids, the changed marks everywhere.
    void marksChangedElsewhereKeepTheirRows()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        // result() waits for the database work, so the exam is complete before the first run().
        // The subject is linked to class 4 before the exam is created, and that one link is why a
        // single schedule row is expected below.
        const bool created = a.db->run([](SqlConnection &c) {
                                     SubjectRepository subjects(c, kSchoolKey);
                                     subjects.insertSubject({{u"id"_s, u"sync-math"_s}, {u"name"_s, u"Mathematics"_s}});
                                     subjects.linkSubjectToClass({{u"id"_s, u"sync-l1"_s}, {u"grade_level"_s, u"4"_s},
                                                                  {u"subject_id"_s, u"sync-math"_s},
                                                                  {u"updated_at"_s, RecordConventions::nowTimestamp()}});
                                     ExamRepository exams(c, kSchoolKey);
                                     exams.createExamType(u"Terminal"_s, 25);
                                     return exams.createExamInstance({}, {}, u"2025-05-10T00:00:00.000"_s, u"Sync Terminal"_s,
                                                                     u"2025-05-01T00:00:00.000"_s, 100, 35,
                                                                     c.scalar(u"SELECT id FROM exam_types"_s).toString());
                                 }).result();
        QVERIFY(created);
        a.run();
        b.run();
        const QStringList first = schedule(a);
        QCOMPARE(first.size(), 1);
        QCOMPARE(schedule(b), first);

        // The exam is looked up by name in b's own database, where it exists only because b.run()
        // brought it. Only full_marks is altered, so pass_marks must come through the save as 35.
        b.write([](SqlConnection &c) {
            const QString examId = c.scalar(u"SELECT id FROM exams WHERE name = 'Sync Terminal'"_s).toString();
            ExamScheduleRepository rows(c, kSchoolKey);
            QList<QVariantMap> routine = rows.getActualRoutine(examId);
            for (QVariantMap &r : routine)
                r[u"full_marks"_s] = 75.0;
            rows.saveFullRoutine(examId, routine);
        });
        // The order is reversed from the first exchange: b is now the writer and has to run before
        // a.
        b.run();
        a.run();
        const QStringList changed = schedule(a);
        QCOMPARE(changed.size(), 1);
        // The text before the first space is the row id. Comparing it with the earlier one shows
        // that the row was updated in place, not replaced by a new one with the same marks.
        QCOMPARE(changed.first().section(u' ', 0, 0), first.first().section(u' ', 0, 0));
        QVERIFY2(changed.first().endsWith(u"75/35"_s), qPrintable(changed.first()));
        QCOMPARE(schedule(b), changed);
    }

    // A routine saved on one machine reaches the other on the same rows: the
    // marks row gains its day, a holiday arrives; taken off again, the paper
    // keeps its marks and loses its day, and the holiday is removed there too.
    void routineSavesReachTheOtherOffice()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString examId = a.db->run([](SqlConnection &c) {
                                      SubjectRepository subjects(c, kSchoolKey);
                                      subjects.insertSubject({{u"id"_s, u"r-sci"_s}, {u"name"_s, u"Science"_s}});
                                      subjects.linkSubjectToClass({{u"id"_s, u"r-l1"_s}, {u"grade_level"_s, u"6"_s},
                                                                   {u"subject_id"_s, u"r-sci"_s},
                                                                   {u"updated_at"_s, RecordConventions::nowTimestamp()}});
                                      ExamRepository exams(c, kSchoolKey);
                                      exams.createExamType(u"Unit"_s, 10);
                                      // Both maps are keyed by grade level, a hyphen and the
                                      // subject id, so 6-r-sci carries 50 full and 20 pass marks.
                                      exams.createExamInstance({{u"6-r-sci"_s, u"50"_s}}, {{u"6-r-sci"_s, u"20"_s}},
                                                               u"2025-06-03T00:00:00.000"_s, u"Routine Sync"_s,
                                                               u"2025-06-01T00:00:00.000"_s, 100, 35,
                                                               c.scalar(u"SELECT id FROM exam_types WHERE name = 'Unit'"_s).toString());
                                      return c.scalar(u"SELECT id FROM exams WHERE name = 'Routine Sync'"_s).toString();
                                  }).result();
        a.run();
        b.run();
        // Taken from b before any routine is saved, so the later check can tell whether the paper
        // stayed on this row.
        const QString rowId = b.scalar(u"SELECT id FROM exam_schedules WHERE subject_id = 'r-sci'"_s).toString();
        QVERIFY(!rowId.isEmpty());

        auto save = [&](const QList<QVariantMap> &rows) {
            a.write([examId, rows](SqlConnection &c) { ExamRepository(c, kSchoolKey).saveFullRoutine(examId, rows); });
            a.run();
            b.run();
        };
        // The paper comes with a fresh uuid, not the id of its marks row. The save has to find the
        // existing row itself, which the comparison with rowId confirms on b.
        save({{{u"id"_s, RecordConventions::newUuid()}, {u"subject_id"_s, u"r-sci"_s}, {u"grade_level"_s, u"6"_s},
               {u"exam_date"_s, u"2025-06-02"_s}, {u"start_time"_s, u"09:00 AM"_s}, {u"session_index"_s, 0},
               {u"full_marks"_s, 50.0}, {u"pass_marks"_s, 20.0}, {u"is_no_exam"_s, 0}},
              {{u"id"_s, u"r-holiday"_s}, {u"subject_id"_s, u"HOLIDAY_0a1b2c3d"_s}, {u"grade_level"_s, u"6"_s},
               {u"exam_date"_s, u"2025-06-03"_s}, {u"start_time"_s, u"09:00 AM"_s}, {u"session_index"_s, 0},
               {u"full_marks"_s, 0.0}, {u"pass_marks"_s, 0.0}, {u"is_no_exam"_s, 1}}});
        // Deleted rows are not filtered out, so the removed holiday can still be read. If nothing
        // matches, value(0) gives an empty map and the comparison fails without an out-of-range
        // access.
        auto row = [&](const QString &subject) {
            return b.query(u"SELECT * FROM exam_schedules WHERE subject_id = ?"_s, {subject}).value(0);
        };
        QCOMPARE(row(u"r-sci"_s).value(u"id"_s).toString(), rowId);
        QCOMPARE(row(u"r-sci"_s).value(u"exam_date"_s).toString(), u"2025-06-02"_s);
        QCOMPARE(row(u"HOLIDAY_0a1b2c3d"_s).value(u"is_deleted"_s).toInt(), 0);

        // An empty routine takes everything off: the paper's row stays with a null date, the
        // holiday's row stays but is flagged deleted.
        save({});
        QVERIFY(row(u"r-sci"_s).value(u"exam_date"_s).isNull());
        QCOMPARE(row(u"r-sci"_s).value(u"full_marks"_s).toDouble(), 50.0);
        QCOMPARE(row(u"HOLIDAY_0a1b2c3d"_s).value(u"is_deleted"_s).toInt(), 1);
        // Counts deleted rows too: the paper and the removed holiday make 2. A third row would
        // mean that one of the saves had added a duplicate.
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM exam_schedules WHERE exam_id = ?"_s, {examId}).toInt(), 2);
    }
};

KOLVANE_TEST_MAIN(ExamsSyncTest)
#include "tst_exams_sync.moc"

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
    QStringList out;
    for (const QVariantMap &r : office.query(u"SELECT * FROM exam_schedules WHERE is_deleted = 0"_s))
        out << u"%1 %2/%3 %4/%5"_s.arg(r.value(u"id"_s).toString(), r.value(u"grade_level"_s).toString(),
                                       r.value(u"subject_id"_s).toString(), r.value(u"full_marks"_s).toString(),
                                       r.value(u"pass_marks"_s).toString());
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

        b.write([](SqlConnection &c) {
            const QString examId = c.scalar(u"SELECT id FROM exams WHERE name = 'Sync Terminal'"_s).toString();
            ExamScheduleRepository rows(c, kSchoolKey);
            QList<QVariantMap> routine = rows.getActualRoutine(examId);
            for (QVariantMap &r : routine)
                r[u"full_marks"_s] = 75.0;
            rows.saveFullRoutine(examId, routine);
        });
        b.run();
        a.run();
        const QStringList changed = schedule(a);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().section(u' ', 0, 0), first.first().section(u' ', 0, 0));
        QVERIFY2(changed.first().endsWith(u"75/35"_s), qPrintable(changed.first()));
        QCOMPARE(schedule(b), changed);
    }
};

KOLVANE_TEST_MAIN(ExamsSyncTest)
#include "tst_exams_sync.moc"

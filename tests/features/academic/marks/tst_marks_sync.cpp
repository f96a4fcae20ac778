/*
 * Checks that marks typed in two offices end up identical in both after syncing. Each office holds
 * its own data and meets the other through the client of one shared cloud, which has to be started
 * before an office is built. The test first carries an exam from one office to the other, then
 * lets both save marks for it, and orders the sync runs so that each office receives what the
 * other typed.
 */
#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/academic/data/MarksRepository.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

MarksSaveRecord englishOf(const QString &student, const QString &value)
{
    MarksSaveRecord r;
    r.studentId = student;
    r.subjectId = u"eng"_s;
    r.examId = u"term"_s;
    r.gradeLevel = u"5"_s;
    r.batch = u"2081"_s;
    r.marksObtained = value;
    return r;
}

QList<QVariantMap> englishRows(SyncOffice &office)
{
    // The id is selected so that comparing the lists of two offices also compares row ids.
    // Ordering by student puts st1 at index 0 and st2 at index 1.
    return office.query(u"SELECT id, student_id, marks_obtained FROM marks_entry WHERE subject_id = 'eng' "
                        "AND is_deleted = 0 ORDER BY student_id"_s);
}

} // namespace

class MarksSyncTest : public QObject {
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

    // Two offices type the same student's English mark before either syncs:
    // after both have synced they hold one row, under one id, with the later
    // office's mark; a mark only one office typed reaches the other.
    void sameMarkFromTwoOfficesConverges()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        a.write([](SqlConnection &c) {
            c.exec(u"INSERT INTO exam_types (id, school_id, name, weightage, updated_at) VALUES ('cat', ?, 'Term', 10, ?)"_s,
                   {kSchoolKey, RecordConventions::nowTimestamp()});
            c.exec(u"INSERT INTO exams (id, school_id, exam_type_id, session_id, name, updated_at) "
                   "VALUES ('term', ?, 'cat', 'SESSION-2081', 'Terminal', ?)"_s,
                   {kSchoolKey, RecordConventions::nowTimestamp()});
        });
        // a goes first so that b's run finds the exam already sent.
        a.run();
        b.run();
        QCOMPARE(b.scalar(u"SELECT name FROM exams WHERE id = 'term'"_s).toString(), u"Terminal"_s);

        // The order decides the outcome: b saves 44 after a saved 40, so 44 is the later mark for
        // st1.
        a.write([](SqlConnection &c) { MarksRepository(c).saveBulkMarks({englishOf(u"st1"_s, u"40"_s), englishOf(u"st2"_s, u"51"_s)}); });
        b.write([](SqlConnection &c) { MarksRepository(c).saveBulkMarks({englishOf(u"st1"_s, u"44"_s)}); });
        a.run();
        b.run();
        // a's previous run came before b had sent its 44, so a needs another one to receive it.
        a.run();

        const QList<QVariantMap> inA = englishRows(a);
        QCOMPARE(inA, englishRows(b));
        QCOMPARE(inA.size(), 2);
        QCOMPARE(inA[0].value(u"marks_obtained"_s), QVariant(44.0));
        QCOMPARE(inA[1].value(u"marks_obtained"_s), QVariant(51.0));
        QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM marks_entry WHERE is_synced = 0"_s).toInt(), 0);
    }
};

KOLVANE_TEST_MAIN(MarksSyncTest)
#include "tst_marks_sync.moc"

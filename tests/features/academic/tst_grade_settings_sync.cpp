/*
 * Checks that grade settings written at one office arrive at another through a shared cloud. The
 * two machines meet only at the cloud, so the order matters: the office that wrote must run its
 * sync before the other one does. A scale, a link type and a pass rule go from a to b, then a
 * changed pass rule travels back.
 */
#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "features/academic/data/GradeSubjectRepository.h"
#include "features/academic/data/GradingSystemRepository.h"
#include "features/academic/data/PromotionSettingsRepository.h"

using RecordConventions::kSchoolKey;
using namespace Qt::StringLiterals;

namespace {

// One office machine of the school, synced through the stand-in by the seed's principal.
struct Machine : SyncOffice {
    using SyncOffice::SyncOffice;
    // Gives each range as its name and lower bound, such as "A 80", in the order the repository
    // returns them, so one comparison covers both content and order.
    QStringList liveRanges(const QString &grade)
    {
        QStringList out;
        for (const QVariantMap &r : db->run([grade](SqlConnection &c) { return GradingSystemRepository(c).fetchGradingScales(grade); }).result())
            out << r.value(u"grade_name"_s).toString() + u' ' + r.value(u"min_percentage"_s).toString();
        return out;
    }
    QList<QVariantMap> rules(const QString &grade)
    {
        // Filters on the class alone, so a second row left under another id would raise the count.
        return query(u"SELECT id, min_overall_percentage, max_main_fails_allowed FROM "
                     "result_promotion_settings WHERE target_grade = ?"_s, {grade});
    }
    QString linkType(const QString &id)
    {
        return scalar(u"SELECT subject_type FROM class_subjects WHERE id = ?"_s, {id}).toString();
    }
};

} // namespace

class GradeSettingsSyncTest : public QObject {
    Q_OBJECT
private:
    // Both machines take their client from this one cloud, so it has to be started before a
    // Machine is built.
    SignedInStandin m_cloud;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // A copied scale, a link's new type and a class's pass rule reach the other
    // office; the rule, saved again there under a new id, comes back as the
    // class's one rule (the sync meets rules by school and class, not by id).
    void settingsReachTheOtherOffice()
    {
        Machine a(m_cloud.client());
        Machine b(m_cloud.client());
        a.write([](SqlConnection &c) {
            c.exec(u"INSERT INTO subjects (id, school_id, name, updated_at) VALUES ('eng', ?, 'English', ?)"_s,
                   {kSchoolKey, RecordConventions::nowTimestamp()});
            for (const QString &g : {u"9"_s, u"10"_s})
                c.exec(u"INSERT INTO class_subjects (id, school_id, grade_level, subject_id, updated_at) "
                       "VALUES (?, ?, ?, 'eng', ?)"_s,
                       {u"link-"_s + g, kSchoolKey, g, RecordConventions::nowTimestamp()});
            GradingSystemRepository ranges(c);
            ranges.insertRange({u"A"_s, u"10"_s, 80, 100, 4});
            ranges.insertRange({u"B"_s, u"10"_s, 60, 80, 3});
            // Class 9 starts with its own range X, which the copy from class 10 must replace: b
            // later sees only A and B there.
            ranges.insertRange({u"X"_s, u"9"_s, 0, 100, 1});
            ranges.bulkCopy(u"10"_s, {u"9"_s});
            QList<QVariantMap> links = GradeSubjectRepository(c).fetchAssignedSubjects(u"All"_s);
            // Only the first link changes, and which one that is depends on the fetch order, so
            // its id is looked up afterwards.
            links[0].insert(u"subject_type"_s, u"Optional"_s);
            GradeSubjectRepository(c).saveConfiguration(links);
            PromotionSettingsRepository(c).save(PassRule{u"10"_s, 40, 1, 1, u"P"_s, u"F"_s, true, true});
        });
        const QString changedLink = a.scalar(u"SELECT id FROM class_subjects WHERE subject_type = 'Optional'"_s).toString();
        a.run();
        b.run();
        QCOMPARE(b.liveRanges(u"9"_s), (QStringList{u"A 80"_s, u"B 60"_s}));
        QCOMPARE(b.linkType(changedLink), u"Optional"_s);
        QCOMPARE(b.rules(u"10"_s).size(), 1);

        // b replaces the synced 40 percent and one main fail with 45 and two, then syncs first so
        // that a can fetch the change.
        b.write([](SqlConnection &c) { PromotionSettingsRepository(c).save(PassRule{u"10"_s, 45, 2, 1, u"P"_s, u"F"_s, true, true}); });
        b.run();
        a.run();
        const QList<QVariantMap> rules = a.rules(u"10"_s);
        QCOMPARE(rules.size(), 1);
        QCOMPARE(rules.constFirst().value(u"min_overall_percentage"_s).toDouble(), 45.0);
        QCOMPARE(rules.constFirst().value(u"max_main_fails_allowed"_s).toInt(), 2);
    }
};

KOLVANE_TEST_MAIN(GradeSettingsSyncTest)
#include "tst_grade_settings_sync.moc"

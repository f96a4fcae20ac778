// Offices of one school through the stand-in: a record made on two machines
// is one row however its key's empty parts read, and one sync takes up rows
// whose parents go up in the same run.
#include <QTest>

#include "common/SyncOffice.h"
#include "common/TestMain.h"
#include "core/sync/SyncTables.h"
#include "features/academic/data/MarksRepository.h"

using namespace Qt::StringLiterals;
using RecordConventions::kSchoolKey;

namespace {

// A mark as the sheet saves it: a student registered through the form has no batch.
void saveMark(SyncOffice &office, const QVariant &marks, const QString &id = {})
{
    // The job takes its values by copy and `waitForFinished` blocks until it is over, so a sync
    // started right after finds the mark stored. An empty `id` is passed on as it is; a filled one
    // makes the save an edit of that record.
    office.db->run([marks, id](SqlConnection &c) {
                  MarksSaveRecord r;
                  r.marksId = id;
                  r.studentId = u"ms1"_s;
                  r.subjectId = u"msub"_s;
                  r.examId = u"mex"_s;
                  r.gradeLevel = u"7"_s;
                  r.marksObtained = marks;
                  MarksRepository(c, kSchoolKey).saveBulkMarks({r});
              }).waitForFinished();
}

// The office's marks of that student: id, marks, frozen grade and deleted flag per row.
QString marks(SyncOffice &office)
{
    // In SQLite joining text with NULL gives NULL, and `group_concat` skips NULL, so without the
    // `ifnull` calls a row lacking marks or grade would vanish from the answer instead of showing
    // "-". Deleted rows are listed too. A mark of 52 with no grade yet reads "<id> 52.0 - 0"; no
    // rows at all give an empty string.
    return office.scalar(u"SELECT group_concat(id || ' ' || ifnull(marks_obtained, '-') || ' ' || ifnull(snapshot_grade, '-') "
                         "|| ' ' || is_deleted, '; ') FROM marks_entry WHERE student_id = 'ms1'"_s)
        .toString();
}

} // namespace

class SyncKeysOrderTest : public QObject {
    Q_OBJECT
private:
    // Shared by the first two tests, so rows of one are still there for the next; their ids are
    // kept apart ("ms1", "chain-..."). The key change cases start a cloud of their own instead.
    SignedInStandin m_cloud;

    // Counts without a filter on `is_deleted`, so a deleted mark still counts as one row. A query
    // that fails gives -1, which cannot be taken for an empty table.
    int cloudMarks()
    {
        const auto rows = m_cloud.client()->select(u"marks_entry"_s, CloudQuery().eq(u"student_id"_s, u"ms1"_s));
        return waitFor(rows) ? int(rows.result().size()) : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cloud.start(), qPrintable(m_cloud.errorString()));
        startSyncClock();
    }
    void cleanupTestCase() { Clock::setOverride({}); }

    // Both offices enter the same mark offline, then edit, lock and delete
    // it in turn: every sync goes through, and the school keeps one row.
    void marksWithoutBatchConverge()
    {
        SyncOffice a(m_cloud.client());
        SyncOffice b(m_cloud.client());
        const QString stamp = u"2024-07-01T10:00:00.000"_s;
        a.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, status, updated_at) "
               "VALUES ('ms1', ?, 'Sita', 'Rai', '7', 'A', 'active', ?)"_s,
               {kSchoolKey, stamp});
        a.exec(u"INSERT INTO subjects (id, school_id, name, updated_at) VALUES ('msub', ?, 'Science', ?)"_s, {kSchoolKey, stamp});
        a.exec(u"INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('met', ?, 'Terminal', ?)"_s, {kSchoolKey, stamp});
        a.exec(u"INSERT INTO exams (id, school_id, exam_type_id, session_id, updated_at) VALUES ('mex', ?, 'met', '2081', ?)"_s,
               {kSchoolKey, stamp});
        // The first run sends the student, subject and exam up and the second brings them down, so
        // both offices hold the parents before either enters a mark.
        a.run();
        b.run();
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM exams WHERE id = 'mex'"_s).toInt(), 1);

        // A failed QVERIFY2 returns from this lambda only: the test is marked failed, but the
        // statements after the call still run.
        const auto synced = [&](SyncOffice &office) {
            office.run();
            QVERIFY2(!office.sync->errorMessage(), qPrintable(office.sync->errorMessage().value_or(QString())));
        };
        // The same mark entered on both, each with its own id.
        saveMark(a, 45);
        // The two values differ on purpose: the offices can only agree later if one version has
        // replaced the other, and the test does not fix which.
        saveMark(b, 46);
        synced(a);
        synced(b);
        // Office A needs a second turn, because B's record reached the cloud after A's first sync.
        synced(a);
        // Deleted rows are counted as well, so a duplicate that was merely flagged as deleted
        // would fail here.
        QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM marks_entry WHERE student_id = 'ms1'"_s).toInt(), 1);
        QCOMPARE(marks(b), marks(a));
        QCOMPARE(cloudMarks(), 1);
        // Which of the two ids survives is not assumed; the one A holds is read and used for every
        // later step.
        const QString id = a.scalar(u"SELECT id FROM marks_entry WHERE student_id = 'ms1'"_s).toString();

        // Edited on one, locked on the other, then deleted.
        saveMark(a, 52, id);
        synced(a);
        synced(b);
        QCOMPARE(marks(b), id + u" 52.0 - 0"_s);
        // Of the frozen values only the grade shows in `marks()`. The check after the two syncs
        // expects "52.0 B+ 0", so B's lock must reach A without undoing the 52 that A entered.
        b.db->run([id](SqlConnection &c) {
             MarksRepository(c, kSchoolKey).updateMarksSnapshots({MarksSnapshot{id, u"Science"_s, u"Theory"_s, 100, 40, 3.2, u"B+"_s, 4}});
         }).waitForFinished();
        synced(b);
        synced(a);
        QCOMPARE(marks(a), id + u" 52.0 B+ 0"_s);
        // The row stays with its deleted flag set, so the deletion travels as a change to a row;
        // the last figure of `marks()` turns from 0 to 1 while marks and grade stay.
        a.db->run([id](SqlConnection &c) { RecordConventions::softDelete(c, u"marks_entry"_s, id); }).waitForFinished();
        synced(a);
        synced(b);
        QCOMPARE(marks(b), id + u" 52.0 B+ 1"_s);
        QCOMPARE(marks(a), marks(b));
        QCOMPARE(cloudMarks(), 1);
        QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM marks_entry WHERE is_synced = 0"_s).toInt(), 0);
    }

    // A new office makes one row of every table, each chained to the rows
    // made before it; the writes that make a parent also log to the audit
    // trail, as the forms do, so they go up at the last turn of the push.
    // One sync takes every row up.
    void chainedRowsGoUpInOneSync()
    {
        SyncOffice a(m_cloud.client());
        // Every table that a foreign key of a synced table points to. It has to be complete before
        // the first insert below, since it decides which new rows also get an audit entry.
        QSet<QString> parents;
        for (const QString &table : SyncTables::order()) {
            for (const QVariantMap &fk : a.query(u"SELECT \"table\" FROM pragma_foreign_key_list(?)"_s, {table}))
                parents << fk.value(u"table"_s).toString();
        }
        QHash<QString, QString> made; // table -> the id of its new row
        QStringList tables;
        for (const QString &table : SyncTables::order()) {
            // No school is made, as the rows use `kSchoolKey`, and audit entries are written
            // beside the parent rows further down.
            if (!SyncTables::isPushed(table) || table == u"schools"_s || table == u"audit_logs"_s)
                continue;
            tables << table;
            const QString id = u"chain-"_s + table;
            QVariantMap row;
            QHash<QString, QString> foreign;
            // Maps each foreign key column to the table it refers to. "table" and "from" are SQL
            // keywords, hence the quotes.
            for (const QVariantMap &fk : a.query(u"SELECT \"table\", \"from\" FROM pragma_foreign_key_list(?)"_s, {table}))
                foreign.insert(fk.value(u"from"_s).toString(), fk.value(u"table"_s).toString());
            for (const QVariantMap &column : a.query(u"SELECT * FROM pragma_table_info(?)"_s, {table})) {
                const QString name = column.value(u"name"_s).toString();
                const QString type = column.value(u"type"_s).toString().toUpper();
                // The order of the branches matters. `school_id` comes first because `made` has no
                // entry for schools, and a foreign key comes before the plain id so that it gets
                // its parent's id. That lookup relies on `order()` giving parents before children.
                // Last, a required column without a default gets 1 if numeric, else a text such as
                // "chain-students-name" for a column `name`; other columns are left out and fall
                // to their default or NULL.
                if (name == u"school_id"_s)
                    row[name] = kSchoolKey;
                else if (foreign.contains(name))
                    row[name] = made.value(foreign.value(name));
                else if (name == u"id"_s || column.value(u"pk"_s).toInt())
                    row[name] = id;
                else if (name == u"updated_at"_s)
                    row[name] = u"2024-07-01T10:00:00.000"_s;
                else if (name == u"is_synced"_s)
                    row[name] = 0;
                else if (name == u"role"_s)
                    row[name] = u"teacher"_s;
                else if (table == u"grading_systems"_s && name == u"max_percentage"_s)
                    row[name] = 100; // a band's maximum is above its minimum
                else if (column.value(u"notnull"_s).toInt() && column.value(u"dflt_value"_s).isNull())
                    row[name] = type == u"INTEGER"_s || type == u"REAL"_s ? QVariant(1) : QVariant(id + u"-"_s + name);
            }
            const bool logged = parents.contains(table);
            QVERIFY(done(a.db->run([table, row, logged, id](SqlConnection &c) {
                // `keys()` and `values()` of a QVariantMap follow the same key order, so each
                // placeholder meets its own column.
                c.exec(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, row.keys().join(u", "_s),
                                                                 QStringList(row.size(), u"?"_s).join(u", "_s)),
                       row.values());
                if (logged) {
                    c.exec(u"INSERT INTO audit_logs (id, school_id, table_name, record_id, action, timestamp) "
                           "VALUES (?, ?, ?, ?, 'CREATE', '2024-07-01T10:00:00.000')"_s,
                           {u"audit-"_s + id, kSchoolKey, table, id});
                }
            })));
            // Recorded once the row is stored, for the children made in later turns of the loop.
            made.insert(table, id);
        }

        // Run once only: a child left over for a second sync would still have `is_synced` 0 in the
        // checks below.
        a.run();
        QVERIFY2(!a.sync->errorMessage(), qPrintable(a.sync->errorMessage().value_or(QString())));
        // Created after the push, so whatever chained row it holds can only have come from the
        // cloud.
        SyncOffice b(m_cloud.client());
        b.run();
        for (const QString &table : std::as_const(tables)) {
            // The key column is asked for by table, as the insert loop also fills primary keys
            // that are not called `id`.
            const QString key = SyncTables::keyColumn(table);
            QCOMPARE(a.scalar(u"SELECT is_synced FROM %1 WHERE %2 = ?"_s.arg(table, key), {made.value(table)}).toInt(), 1);
            QVERIFY2(!b.scalar(u"SELECT 1 FROM %1 WHERE %2 = ?"_s.arg(table, key), {made.value(table)}).isNull(), qPrintable(table));
        }
        QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM audit_logs WHERE is_synced = 0"_s).toInt(), 0);
    }
    // The key changes by the tables they touch, so that no function comes
    // near the test runner's time limit; a table added later is in the last.
    void marksKeyColumnChangeSyncs_data() { keyColumnChangeSyncs_data(KeyGroup::Marks); }
    // Qt Test pairs a test slot with the `_data` slot of the same name, so each group needs its
    // own pair although the bodies are shared.
    void marksKeyColumnChangeSyncs() { keyColumnChangeSyncs(); }
    void examKeyColumnChangeSyncs_data() { keyColumnChangeSyncs_data(KeyGroup::Exams); }
    void examKeyColumnChangeSyncs() { keyColumnChangeSyncs(); }
    void otherKeyColumnChangeSyncs_data() { keyColumnChangeSyncs_data(KeyGroup::Others); }
    void otherKeyColumnChangeSyncs() { keyColumnChangeSyncs(); }

private:
    // Back under plain `private`: as private slots the helpers below would be taken for tests by
    // Qt Test.
    enum class KeyGroup { Marks, Exams, Others };
    static KeyGroup keyGroup(const QString &table)
    {
        if (table == u"marks_entry"_s)
            return KeyGroup::Marks;
        if (table == u"exam_results_final"_s || table == u"exam_schedules"_s)
            return KeyGroup::Exams;
        return KeyGroup::Others;
    }

    // A key column of a synced row changes on one office (a student's batch
    // corrected, a day re-dated, a grade renamed), as the forms store it:
    // every later sync goes through, and both offices hold the same rows.
    // "onto held" moves a mark onto the key of a record the other office made.
    void keyColumnChangeSyncs_data(KeyGroup group)
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("to");
        QTest::addColumn<bool>("ontoHeld");
        // Each new value must differ from what the starting row holds (grade 7 becomes 8, "A+"
        // becomes "A", `ks1` becomes `ks2`), or the case would change no key.
        const QVariantMap changes = {
            {u"staff_attendance"_s, QVariantMap{{u"staff_type"_s, u"Non-Teaching"_s}, {u"shift"_s, u"Day"_s},
                                                 {u"date"_s, u"2025-01-06T00:00:00.000"_s}}},
            {u"marks_entry"_s, QVariantMap{{u"student_id"_s, u"ks2"_s}, {u"subject_id"_s, u"sub2"_s}, {u"exam_id"_s, u"kex2"_s},
                                            {u"grade_level"_s, u"8"_s}, {u"batch"_s, u"2081"_s}}},
            {u"exam_results_final"_s, QVariantMap{{u"student_id"_s, u"ks2"_s}, {u"exam_id"_s, u"kex2"_s},
                                                   {u"grade_level"_s, u"8"_s}, {u"batch"_s, u"2081"_s}}},
            {u"exam_schedules"_s, QVariantMap{{u"exam_id"_s, u"kex2"_s}, {u"subject_id"_s, u"sub2"_s}, {u"grade_level"_s, u"8"_s}}},
            {u"result_promotion_settings"_s, QVariantMap{{u"target_grade"_s, u"8"_s}}},
            {u"student_credits"_s, QVariantMap{{u"student_id"_s, u"ks2"_s}}},
            {u"grading_systems"_s, QVariantMap{{u"target_grade"_s, u"8"_s}, {u"grade_name"_s, u"A"_s}}},
        };
        QStringList covered;
        // The cases are drawn from the natural keys themselves and only their values from
        // `changes`, so a key column added later without a value fails by name instead of going
        // untested.
        for (const QString &table : SyncTables::order()) {
            if (!SyncTables::isPushed(table) || keyGroup(table) != group)
                continue;
            for (const QString &column : SyncTables::naturalKey(table)) {
                if (column == u"school_id"_s)
                    continue; // one school: its key never changes
                QVERIFY2(changes.value(table).toMap().contains(column), qPrintable(table + u"."_s + column + u" has no case"_s));
                QTest::addRow("%s.%s", qPrintable(table), qPrintable(column))
                    << table << column << changes.value(table).toMap().value(column) << false;
            }
        }
        if (group == KeyGroup::Marks)
            QTest::newRow("marks_entry.batch onto held") << u"marks_entry"_s << u"batch"_s << QVariant(u"2081"_s) << true;
    }
    void keyColumnChangeSyncs()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QVariant, to);
        QFETCH(bool, ontoHeld);
        // Every case uses the id `k1`, so a cloud shared between cases would hand one case the
        // rows of another.
        SignedInStandin cloud;
        QVERIFY2(cloud.start(), qPrintable(cloud.errorString()));
        SyncOffice a(cloud.client());
        SyncOffice b(cloud.client());
        // Looks at the table's own failures besides the error of the whole run, and so names the
        // rows that did not go through.
        const auto synced = [&](SyncOffice &office) {
            office.run();
            QVERIFY2(!office.sync->errorMessage(), qPrintable(office.sync->errorMessage().value_or(QString())));
            const TableSyncResult result = office.sync->tableResults().value(table);
            QVERIFY2(result.failureCount == 0, qPrintable(result.errors.join(u"; "_s)));
        };
        const QString now = RecordConventions::nowTimestamp();
        a.write([now](SqlConnection &c) {
            c.exec(u"INSERT INTO exam_types (id, school_id, name, updated_at) VALUES ('ket', ?, 'Terminal', ?)"_s, {kSchoolKey, now});
            // Two exams, and two students below, so that a key moved to `kex2` or `ks2` points at
            // a stored record.
            for (const QString &exam : {u"kex1"_s, u"kex2"_s})
                c.exec(u"INSERT INTO exams (id, school_id, exam_type_id, session_id, updated_at) VALUES (?, ?, 'ket', '2081', ?)"_s,
                       {exam, kSchoolKey, now});
            for (const QString &student : {u"ks1"_s, u"ks2"_s})
                c.exec(u"INSERT INTO students (id, school_id, first_name, grade, status, updated_at) VALUES (?, ?, 'Sita', '7', 'active', ?)"_s,
                       {student, kSchoolKey, now});
        });
        // The row as its form stores it: optional fields empty.
        const QHash<QString, QString> rows = {
            {u"staff_attendance"_s, u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, updated_at) "
                                    "VALUES ('k1', ?, 'Teaching', 'Morning', '2025-01-05T00:00:00.000', '{\"st1\":\"P\"}', ?)"_s},
            {u"exam_results_final"_s, u"INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, batch, "
                                      "total_obtained, percentage, result_status, updated_at) "
                                      "VALUES ('k1', ?, 'kex1', 'ks1', '7', '-', '-', 45, 45, 'Pass', ?)"_s},
            {u"exam_schedules"_s, u"INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, updated_at) "
                                  "VALUES ('k1', ?, 'kex1', 'sub1', '7', ?)"_s},
            {u"result_promotion_settings"_s, u"INSERT INTO result_promotion_settings (id, school_id, target_grade, updated_at) "
                                             "VALUES ('k1', ?, '7', ?)"_s},
            {u"student_credits"_s, u"INSERT INTO student_credits (id, school_id, student_id, updated_at) VALUES ('k1', ?, 'ks1', ?)"_s},
            {u"grading_systems"_s, u"INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
                                   "max_percentage, gpa_point, updated_at) VALUES ('k1', ?, '7', 'A+', 90, 100, 4.0, ?)"_s},
        };
        // Saves a mark under the standard key, with `key` replacing just the columns it names.
        // Given only batch 2081, the record shares student, subject, exam and grade with `k1` and
        // differs in batch alone. Without a batch in `key` the field stays untouched, as for a
        // student who has none.
        const auto mark = [](SyncOffice &office, const QString &id, const QVariantMap &key, double value) {
            office.write([=](SqlConnection &c) {
                MarksSaveRecord r;
                r.marksId = id;
                r.studentId = key.value(u"student_id"_s, u"ks1"_s).toString();
                r.subjectId = key.value(u"subject_id"_s, u"sub1"_s).toString();
                r.examId = key.value(u"exam_id"_s, u"kex1"_s).toString();
                r.gradeLevel = key.value(u"grade_level"_s, u"7"_s).toString();
                if (key.contains(u"batch"_s))
                    r.batch = key.value(u"batch"_s).toString();
                r.marksObtained = QString::number(value);
                MarksRepository(c, kSchoolKey).saveBulkMarks({r});
            });
        };
        if (table == u"marks_entry"_s)
            mark(a, u"k1"_s, {}, 45);
        else
            a.write([sql = rows.value(table), now](SqlConnection &c) { c.exec(sql, {kSchoolKey, now}); });
        synced(a);
        synced(b);
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM %1 WHERE id = 'k1'"_s.arg(table)).toInt(), 1);
        if (ontoHeld) {
            // B's `k2` already sits on the key that `k1` is about to take. Both offices must hold
            // the two rows first, so that the change below meets a stored record on A.
            mark(b, u"k2"_s, {{column, to}}, 50);
            synced(b);
            synced(a);
            QCOMPARE(a.scalar(u"SELECT COUNT(*) FROM marks_entry"_s).toInt(), 2);
        }

        // Written as the program's writes meet a stored key: the row there goes.
        const QString marks = table == u"marks_entry"_s ? u"marks_obtained = 47, "_s : QString();
        // OR REPLACE makes SQLite delete a row that stands in the way of a unique key, here `k2`
        // in the "onto held" case. `is_synced` = 0 queues the row for the push. The marks text
        // carries no placeholder, so the two bound values remain the new key and the stamp.
        a.exec(u"UPDATE OR REPLACE %1 SET %2 = ?, %3is_synced = 0, updated_at = ? WHERE id = 'k1'"_s.arg(table, column, marks),
               {to, RecordConventions::nowTimestamp()});
        // The second round lets A take up what B's sync sent, and shows that syncing goes on
        // cleanly after the change.
        for (int round = 0; round < 2; ++round) {
            synced(a);
            synced(b);
        }
        const QString all = u"SELECT * FROM %1 ORDER BY id"_s.arg(table);
        // `is_synced` is each office's own push state and is dropped; all other columns must
        // match, row by row in id order.
        auto rowsOf = [&](SyncOffice &office) {
            QList<QVariantMap> out = office.query(all);
            for (QVariantMap &r : out)
                r.remove(u"is_synced"_s);
            return out;
        };
        QCOMPARE(rowsOf(b), rowsOf(a));
        // Exactly one live row may hold the new key, also when `k1` and `k2` both claimed it.
        QCOMPARE(b.scalar(u"SELECT COUNT(*) FROM %1 WHERE %2 = ? AND is_deleted = 0"_s.arg(table, column), {to}).toInt(), 1);
        // 47 is neither the first 45 nor the 50 of `k2`, so it proves that the edited version won.
        if (table == u"marks_entry"_s)
            QCOMPARE(b.scalar(u"SELECT marks_obtained FROM marks_entry WHERE %1 = ? AND is_deleted = 0"_s.arg(column), {to}).toDouble(), 47.0);
        // The cloud must hold as many live rows as B, otherwise a replaced row would still be
        // handed to the next new office.
        const auto inCloud = cloud.client()->select(table, CloudQuery().eq(u"is_deleted"_s, 0));
        QVERIFY(waitFor(inCloud));
        QCOMPARE(inCloud.result().size(), b.scalar(u"SELECT COUNT(*) FROM %1 WHERE is_deleted = 0"_s.arg(table)).toInt());
        for (SyncOffice *o : {&a, &b})
            QCOMPARE(o->scalar(u"SELECT COUNT(*) FROM %1 WHERE is_synced = 0"_s.arg(table)).toInt(), 0);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
KOLVANE_TEST_MAIN(SyncKeysOrderTest)
#include "tst_sync_keys_order.moc"

/*
 * Checks how families are stored, changed, deleted, imported and exported, each database test
 * working on its own TestDatabase. Rows go in through ParentRepository or, for imports, as CSV
 * text parsed into records and passed to ParentImportHelper, and the outcome is then read back
 * with plain SQL. The recurring concern is what a write must leave alone: student links, columns
 * that the file lacks, and the audit log.
 */
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "core/utils/CsvCodec.h"
#include "features/parents/data/ParentRepository.h"
#include "features/parents/utils/ParentImportHelper.h"

namespace {
ParentModel family(const QString &id, const QString &father, const QString &phone)
{
    ParentModel p;
    p.id = id;
    p.fatherName = father;
    p.phone = phone;
    p.email = QStringLiteral("%1@example.com").arg(id);
    p.address = QStringLiteral("Kathmandu");
    return p;
}

QList<CsvRecord> csv(const QString &text)
{
    return CsvCodec::parseRecords(text.toUtf8());
}
}

class ParentsTest : public QObject {
    Q_OBJECT

private slots:
    void registerKeepsLinkedStudentsAndAudits();
    void importMatchesExactPhoneOnly();
    void importKeepsColumnsTheFileLacks();
    void importTemplateAndExportRows();
    void updateOfMissingFamilyChangesNothing();
};

void ParentsTest::registerKeepsLinkedStudentsAndAudits()
{
    TestDatabase db;
    // This write has no batch id and accounts for the single audit row expected further down.
    db.run([](SqlConnection &c) { ParentRepository(c).registerParent(family(QStringLiteral("p1"), QStringLiteral("Ram"), QStringLiteral("9800000001"))); });
    db.exec(QStringLiteral("INSERT INTO students (id, school_id, first_name, parent_id) VALUES ('s1', ?, 'Sita', 'p1')"),
            {RecordConventions::kSchoolKey});

    // Re-storing the family (as an import does) must not cut the student's link.
    ParentModel again = family(QStringLiteral("p1"), QStringLiteral("Ram Bahadur"), QStringLiteral("9800000001"));
    // The batch id marks the second write as an import, which keeps it out of the audit log.
    again.importBatchId = QStringLiteral("IMP_PAR_1");
    const qint64 rowId = db.run([again](SqlConnection &c) { return ParentRepository(c).registerParent(again); });
    QVERIFY(rowId > 0);
    // The link survives while the father's name changes, so the existing row was updated. Deleting
    // and inserting it again could have cleared the student's parent_id.
    QCOMPARE(db.scalar(QStringLiteral("SELECT parent_id FROM students WHERE id = 's1'")).toString(), QStringLiteral("p1"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT father_name FROM parents WHERE id = 'p1'")).toString(), QStringLiteral("Ram Bahadur"));
    // Only the form's write is audited; the import's is not.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM audit_logs WHERE table_name = 'parents'")).toInt(), 1);

    // The delete reports one row and hides the family from getAllParents(), but the student's
    // parent_id keeps pointing at p1.
    QCOMPARE(db.run([](SqlConnection &c) { return ParentRepository(c).deleteParent(QStringLiteral("p1")); }), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT parent_id FROM students WHERE id = 's1'")).toString(), QStringLiteral("p1"));
    QCOMPARE(db.run([](SqlConnection &c) { return ParentRepository(c).getAllParents().size(); }), 0);
}

void ParentsTest::importMatchesExactPhoneOnly()
{
    TestDatabase db;
    db.run([](SqlConnection &c) { ParentRepository(c).registerParent(family(QStringLiteral("p1"), QStringLiteral("Ram"), QStringLiteral("9800000001"))); });

    // One line for each outcome. Hari's phone equals the stored one and updates p1; Shyam's is
    // only the first eight digits of it and must add a new family; the last line has no phone and
    // is skipped.
    const auto rows = csv(QStringLiteral("Father Name*,Parent Phone*\r\nHari,9800000001\r\nShyam,98000000\r\nNo phone,\r\n"));
    const ImportResult result = db.run([rows](SqlConnection &c) { return ParentImportHelper::processImport(c, rows); });
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.added, 1);
    QCOMPARE(result.skipped, 1);
    QCOMPARE(result.firstSkipped.first().line, 4);
    QCOMPARE(db.scalar(QStringLiteral("SELECT father_name FROM parents WHERE id = 'p1'")).toString(), QStringLiteral("Hari"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM parents WHERE phone = '98000000'")).toInt(), 1);
}

void ParentsTest::importKeepsColumnsTheFileLacks()
{
    TestDatabase db;
    // The phone starts with 0 so that a conversion to a number on the way in would show: the
    // stored value would no longer match and the row would be added instead of updated.
    db.run([](SqlConnection &c) { ParentRepository(c).registerParent(family(QStringLiteral("p1"), QStringLiteral("Ram"), QStringLiteral("0981000001"))); });

    // No Email or Address column: the stored values stay. A leading zero stays too.
    const auto rows = csv(QStringLiteral("Father Name*,Mother Name,Parent Phone*\nRam K,Gita,0981000001\nNew,,0981000002"));
    const ImportResult result = db.run([rows](SqlConnection &c) { return ParentImportHelper::processImport(c, rows); });
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.added, 1);
    const QVariantMap kept = db.query(QStringLiteral("SELECT * FROM parents WHERE id = 'p1'")).first();
    QCOMPARE(kept.value(QStringLiteral("email")).toString(), QStringLiteral("p1@example.com"));
    QCOMPARE(kept.value(QStringLiteral("address")).toString(), QStringLiteral("Kathmandu"));
    // The Mother Name column is in the file, so its value is written, unlike the two missing
    // columns checked above.
    QCOMPARE(kept.value(QStringLiteral("mother_name")).toString(), QStringLiteral("Gita"));
    const QVariantMap fresh = db.query(QStringLiteral("SELECT * FROM parents WHERE phone = '0981000002'")).first();
    // For a new family there is no stored value to keep, so a missing column ends up as NULL
    // rather than as an empty string.
    QVERIFY(fresh.value(QStringLiteral("email")).isNull());
    QCOMPARE(fresh.value(QStringLiteral("father_name")).toString(), QStringLiteral("New"));
    QVERIFY(fresh.value(QStringLiteral("import_batch_id")).toString().startsWith(QStringLiteral("IMP_PAR_")));
}

void ParentsTest::importTemplateAndExportRows()
{
    QCOMPARE(ParentImportHelper::generateTemplate(),
             QStringLiteral("Father Name*,Mother Name,Guardian Name,Parent Phone*,Email,Address"));
    // The father's name and the email are left empty to see the export's placeholder: positions 1
    // and 5 must hold a dash.
    ParentModel p = family(QStringLiteral("p1"), QString(), QStringLiteral("98"));
    p.email = QString();
    const QStringList row = ParentExportHelper::mapParentData({p}).first();
    // Values and headings are matched by position, so a field added to one list and not to the
    // other would shift the columns.
    QCOMPARE(row.size(), ParentExportHelper::fullHeaders().size());
    QCOMPARE(row.at(1), QStringLiteral("-"));
    QCOMPARE(row.at(5), QStringLiteral("-"));
}

void ParentsTest::updateOfMissingFamilyChangesNothing()
{
    TestDatabase db;
    const int changed = db.run([](SqlConnection &c) {
        // No family has this id, so the update touches zero rows, and the audit log must not
        // record a change that never happened.
        return ParentRepository(c).updateParent(family(QStringLiteral("gone"), QStringLiteral("X"), QStringLiteral("1")));
    });
    QCOMPARE(changed, 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM audit_logs")).toInt(), 0);
}

KOLVANE_TEST_MAIN(ParentsTest)
#include "tst_parents.moc"

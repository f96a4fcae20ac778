/*
 * Checks staff numbering, CSV import, status changes, row mapping and the paged staff list.
 * Database work goes through db.run, which passes a SqlConnection to a lambda that uses the
 * repository or the import helper; the outcome is then read back with plain SQL or through the
 * controller. Two cases are table-driven: a slot ending in _data supplies rows, and the slot of
 * the same name runs once for each of them.
 */
#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "core/utils/CsvCodec.h"
#include "features/staff/controllers/StaffListController.h"
#include "features/staff/data/StaffRepository.h"
#include "features/staff/utils/StaffImportHelper.h"

namespace {
// Sets just what the cases need to tell people apart; the remaining fields keep the defaults of
// StaffModel.
StaffModel person(const QString &id, const QString &number, const QString &phone = QString())
{
    StaffModel s;
    s.id = id;
    s.staffNo = number;
    s.firstName = QStringLiteral("Name %1").arg(id);
    s.phone = phone;
    return s;
}

// Registers one person for each number, with ids id0, id1 and so on in list order. Other cases
// rely on id0 being the first.
void addLive(TestDatabase &db, const QStringList &numbers)
{
    int i = 0;
    for (const QString &n : numbers) {
        const StaffModel s = person(QStringLiteral("id%1").arg(i++), n);
        db.run([s](SqlConnection &c) { StaffRepository(c).registerStaff(s); });
    }
}
}

class StaffTest : public QObject {
    Q_OBJECT

private slots:
    void nextStaffNo_data();
    void nextStaffNo();
    void deletedNumbersAreFree();
    void importFlags_data();
    void importFlags();
    void importSalaryAndMatching();
    void statusChangeKeepsOrClearsDate();
    void fromMapDefaults();
    void directoryPagingAndFilters();
};

// The next number is one above the largest usable number, or 2001 when there is none.
void StaffTest::nextStaffNo_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("next");
    QTest::newRow("empty") << QStringList() << QStringLiteral("2001");
    // T-01 does not begin with a digit and is passed over, so numbering starts as if the table
    // were empty.
    QTest::newRow("no digit first") << QStringList{QStringLiteral("T-01")} << QStringLiteral("2001");
    // The largest number counts, not the one added last: 0099 comes after 2002 here and the answer
    // is still 2003.
    QTest::newRow("numeric order") << QStringList{QStringLiteral("2001"), QStringLiteral("2002"), QStringLiteral("0099")}
                                   << QStringLiteral("2003");
    // 0099 counts as 99, so 100 is the largest and 101 follows, without padding. The result also
    // shows that 2001 is a starting value and not a lower limit.
    QTest::newRow("leading zero") << QStringList{QStringLiteral("0099"), QStringLiteral("100")} << QStringLiteral("101");
    // 12A begins with a digit but is not a number as a whole, so it gives 2001 and not 13.
    QTest::newRow("not parsable") << QStringList{QStringLiteral("12A")} << QStringLiteral("2001");
}

void StaffTest::nextStaffNo()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, next);
    TestDatabase db;
    addLive(db, numbers);
    QCOMPARE(db.run([](SqlConnection &c) { return StaffRepository(c).generateNextStaffNo(); }), next);
}

// Deleting a person releases the number, both for the duplicate check and for the choice of the
// next one.
void StaffTest::deletedNumbersAreFree()
{
    TestDatabase db;
    addLive(db, {QStringLiteral("2005")});
    QVERIFY(db.run([](SqlConnection &c) { return StaffRepository(c).staffNoExists(QStringLiteral("2005")); }));
    // The comparison is exact: a leading space makes it a different number, so callers have to
    // trim their input themselves.
    QVERIFY(!db.run([](SqlConnection &c) { return StaffRepository(c).staffNoExists(QStringLiteral(" 2005")); }));
    db.run([](SqlConnection &c) { StaffRepository(c).deleteStaff(QStringLiteral("id0")); });
    QVERIFY(!db.run([](SqlConnection &c) { return StaffRepository(c).staffNoExists(QStringLiteral("2005")); }));
    // With 2005 gone no live number is left, so the answer is the starting value again and not
    // 2006.
    QCOMPARE(db.run([](SqlConnection &c) { return StaffRepository(c).generateNextStaffNo(); }), QStringLiteral("2001"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT action FROM audit_logs WHERE record_id = 'id0' ORDER BY timestamp DESC")).toString(),
             QStringLiteral("DELETE"));
}

// Surrounding spaces are ignored, but the single letter Y is not accepted as a yes.
void StaffTest::importFlags_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("flag");
    QTest::newRow("Yes") << QStringLiteral("Yes") << true;
    QTest::newRow("TRUE spaced") << QStringLiteral(" TRUE ") << true;
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("Y") << QStringLiteral("Y") << false;
    QTest::newRow("No") << QStringLiteral("No") << false;
    QTest::newRow("empty") << QString() << false;
}

void StaffTest::importFlags()
{
    QFETCH(QString, cell);
    QFETCH(bool, flag);
    QCOMPARE(StaffImportHelper::parseFlag(cell), flag);

    TestDatabase db;
    // The cell is put in quotes so that the spaces around TRUE reach the import as part of the
    // value. This half checks the same flag through the whole import, down to the stored column.
    const auto rows = CsvCodec::parseRecords(QStringLiteral("First Name,Is Admin\nAsha,\"%1\"").arg(cell).toUtf8());
    db.run([rows](SqlConnection &c) { StaffImportHelper::processImport(c, rows); });
    QCOMPARE(db.scalar(QStringLiteral("SELECT is_admin FROM staff")).toInt(), flag ? 1 : 0);
}

void StaffTest::importSalaryAndMatching()
{
    TestDatabase db;
    // The first CSV row carries this phone number and no staff number, so the phone is what links
    // it to s1.
    StaffModel existing = person(QStringLiteral("s1"), QStringLiteral("2001"), QStringLiteral("9800000001"));
    existing.shift = QStringLiteral("Morning");
    existing.basicSalary = 30000;
    db.run([existing](SqlConnection &c) { StaffRepository(c).registerStaff(existing); });

    const auto rows = CsvCodec::parseRecords(QStringLiteral(
        "First Name,Phone,Designation,Basic Salary\r\n"
        "Asha,9800000001,Teacher,25000.50\r\n"
        "Bina,,Clerk,abc\r\n"
        ",9800000009,Nobody,1\r\n"
        "Chandra,,Driver,\r\n").toUtf8());
    const ImportResult result = db.run([rows](SqlConnection &c) { return StaffImportHelper::processImport(c, rows); });
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.added, 1);
    // A salary that is not a figure refuses its row, as the form would.
    QCOMPARE(result.skippedLines(),
             QStringLiteral("line 3: Basic Salary: \"abc\" is not a number; line 4: First Name empty"));

    // A family file is no staff file: refused before any row is touched.
    const auto families = CsvCodec::parseRecords("Father Name*,Parent Phone*\nHari,9800000001\n");
    // The refused file holds the phone number of s1, so the check for Asha below would also notice
    // if Hari had been written over her.
    QVERIFY_THROWS_EXCEPTION(AppError, db.run([families](SqlConnection &c) { StaffImportHelper::processImport(c, families); }));

    const QVariantMap matched = db.query(QStringLiteral("SELECT * FROM staff WHERE id = 's1'")).first();
    QCOMPARE(matched.value(QStringLiteral("first_name")).toString(), QStringLiteral("Asha"));
    QCOMPARE(matched.value(QStringLiteral("basic_salary")).toDouble(), 25000.5);
    // Columns the file does not carry keep their values.
    QCOMPARE(matched.value(QStringLiteral("shift")).toString(), QStringLiteral("Morning"));
    // The file has no staff number column, and the match must not hand out a new number.
    QCOMPARE(matched.value(QStringLiteral("staff_no")).toString(), QStringLiteral("2001"));

    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM staff WHERE first_name = 'Bina'")).toInt(), 0);
    const QVariantMap chandra = db.query(QStringLiteral("SELECT * FROM staff WHERE first_name = 'Chandra'")).first();
    // An empty salary cell is allowed and becomes 0, unlike the text abc, which rejects its row.
    QCOMPARE(chandra.value(QStringLiteral("basic_salary")).toDouble(), 0.0);
    QCOMPARE(chandra.value(QStringLiteral("staff_type")).toString(), QStringLiteral("Teaching"));
    QCOMPARE(chandra.value(QStringLiteral("status")).toString(), QStringLiteral("active"));
    // A person added by import gets no generated number; the column stays NULL.
    QVERIFY(chandra.value(QStringLiteral("staff_no")).isNull());
}

// Resigning stores the date, and returning to active with an empty date clears it to NULL, not to
// an empty string. Each change leaves its own STATUS_CHANGE entry, hence 2.
void StaffTest::statusChangeKeepsOrClearsDate()
{
    TestDatabase db;
    addLive(db, {QStringLiteral("2001")});
    db.run([](SqlConnection &c) {
        StaffRepository(c).updateStatusDetails(QStringLiteral("id0"), QStringLiteral("resigned"), QStringLiteral("Moved"),
                                               QStringLiteral("2024-05-01"));
    });
    QCOMPARE(db.scalar(QStringLiteral("SELECT resigned_at FROM staff")).toString(), QStringLiteral("2024-05-01"));
    db.run([](SqlConnection &c) {
        StaffRepository(c).updateStatusDetails(QStringLiteral("id0"), QStringLiteral("active"), QStringLiteral("Back"), QString());
    });
    QVERIFY(db.scalar(QStringLiteral("SELECT resigned_at FROM staff")).isNull());
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM audit_logs WHERE action = 'STATUS_CHANGE'")).toInt(), 2);
}

void StaffTest::fromMapDefaults()
{
    // Keys left out fall back to defaults, such as active for the status. A flag is true for 1;
    // the 2 given for is_hod counts as false.
    const StaffModel s = StaffModel::fromMap({{QStringLiteral("id"), QStringLiteral("x")},
                                              {QStringLiteral("basic_salary"), qint64(15000)},
                                              {QStringLiteral("is_admin"), qint64(1)},
                                              {QStringLiteral("is_hod"), qint64(2)}});
    QCOMPARE(s.status, QStringLiteral("active"));
    QCOMPARE(s.basicSalary, 15000.0);
    QVERIFY(s.isAdmin);
    QVERIFY(!s.isHod);
    QVERIFY_THROWS_EXCEPTION(AppError, StaffModel::fromMap({{QStringLiteral("basic_salary"), QStringLiteral("abc")}}));
    const QVariantMap map = s.toMap();
    // Pins the number of keys toMap writes, unset fields included, so adding or removing one means
    // changing this figure too.
    QCOMPARE(map.size(), 44);
    QCOMPARE(map.value(QStringLiteral("is_admin")).toInt(), 1);
}

// Uses 31 people because that leaves a single row on the third page: 15, 15 and 1.
void StaffTest::directoryPagingAndFilters()
{
    TestDatabase db;
    for (int i = 0; i < 31; ++i) {
        StaffModel s = person(QStringLiteral("s%1").arg(i), QString::number(2001 + i), QStringLiteral("98%1").arg(i));
        // Person 0 is Active with a capital, the 15 odd ones have resigned and the 15 other even
        // ones are active, so the status filter must find 16.
        s.status = i == 0 ? QStringLiteral("Active") : (i % 2 ? QStringLiteral("resigned") : QStringLiteral("active"));
        // Multiples of 3 from 0 to 30 make 11 people on the morning shift.
        s.shift = i % 3 == 0 ? QStringLiteral("Morning") : QStringLiteral("Day");
        s.designation = i == 5 ? QStringLiteral("Head Teacher") : QString();
        s.isManager = i == 7;
        db.run([s](SqlConnection &c) { StaffRepository(c).registerStaff(s); });
    }
    StaffListController list(db.helper());
    list.reload();
    // The wait allows for a reload that finishes after the call has returned.
    QTRY_COMPARE(list.allStaff().size(), 31);
    QCOMPARE(list.pageCount(), 3);
    list.nextPage();
    list.nextPage();
    list.nextPage(); // stays on the last page
    QCOMPARE(list.pageIndex(), 2);
    QCOMPARE(list.pageRows().size(), 1);
    QCOMPARE(list.firstRow(), 31);
    QCOMPARE(list.lastRow(), 31);

    StaffListController::Filters f;
    f.search = QStringLiteral("head t");
    list.setFilters(f);
    // Setting a filter goes back to the first page; the old index 2 would lie beyond a one-row
    // result.
    QCOMPARE(list.pageIndex(), 0);
    QCOMPARE(list.filtered().size(), 1);

    f = {};
    f.status = QStringLiteral("active"); // "Active" with a capital counts
    list.setFilters(f);
    QCOMPARE(list.filtered().size(), 16);
    f = {};
    f.shift = QStringLiteral("Morning");
    list.setFilters(f);
    QCOMPARE(list.filtered().size(), 11);
    f = {};
    f.role = QStringLiteral("Admin");
    list.setFilters(f);
    QCOMPARE(list.filtered().size(), 0); // the Manager flag is no role filter

    // A deletion that empties the last page brings the index back.
    list.clearFilters();
    // Two steps reach index 2, whose one row goes with the deletion. The 30 people left fill two
    // pages, so the index has to drop to 1.
    list.nextPage();
    list.nextPage();
    db.run([](SqlConnection &c) { StaffRepository(c).deleteStaff(QStringLiteral("s0")); });
    list.reload();
    QTRY_COMPARE(list.allStaff().size(), 30);
    QCOMPARE(list.pageIndex(), 1);
    QVERIFY(!list.pageRows().isEmpty());
}

KOLVANE_TEST_MAIN(StaffTest)
#include "tst_staff.moc"

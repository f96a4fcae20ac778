/*
 * Checks the student registry from its SQL queries up to the list and registration controllers.
 * Plain SQL sets up the rows and reads them back, so the code under test is not judged by its own
 * reads alone. CSV imports go through a real file that parse writes and reads again, then either
 * straight to the import helper or through the list controller. Controllers answer with futures,
 * so a test first runs the event loop with waitFor and then looks at their state. Faults inside
 * the database come from triggers that abort a chosen insert or update.
 */
#include <QFile>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>

#include "../StudentTestFixture.h"
#include "common/TestMain.h"
#include "core/database/SqlPageCache.h"
#include "core/utils/AppError.h"
#include "features/finance/data/FeeRepository.h"
#include "features/parents/data/ParentRepository.h"
#include "features/parents/utils/ParentImportHelper.h"
#include "features/students/controllers/StudentListController.h"
#include "features/students/controllers/StudentRegistrationController.h"
#include "features/staff/data/StaffRepository.h"
#include "features/students/data/StudentRepository.h"
#include "features/students/utils/StudentExportHelper.h"
#include "features/students/utils/StudentImportHelper.h"

using namespace Qt::StringLiterals;

class RegistryStudentsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt calls init before and cleanup after each test function, and for each data row of it, so
    // no row is carried from one to the next. Controllers are locals of the tests and are gone
    // before the database is.
    void init() { m_db = std::make_unique<StudentTestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void generateNextRegNo_data();
    void generateNextRegNo();
    void repositoryQueries();
    void saveWithoutFamilyIsRefusedBeforeAnyNumberCheck();
    void duplicateRegistrationNumberIsRefused();
    void registrationWritesStudentAndAdmissionBillTogether();
    void failedBillLeavesNoStudent();
    void editKeepsStoredPhotoWhenTheStoreFails();
    void crlfAndLfFilesImportTheSameRows();
    void cellsStayText();
    void oneNewPhoneMakesOneFamily();
    void partialPhoneDoesNotLink();
    void knownStudentIsUpdatedNotAdded();
    void fileWithoutLastNameOrRollColumnsFindsTheStudent();
    void importWritesBothSnapshotsFirst();
    void snapshotsFromTheTablesMatchTheirRecords();
    void failedImportKeepsTheLoadedRows();
    void importThatStoresNothingFails();
    void refusedStatusRemarkNamesTheField_data();
    void refusedStatusRemarkNamesTheField();
    void listReadsBackOnlyWhatTheImportStored();
    void fullReadGivesTheStoredValues();
    void listFiltersAndPages();
    void importReadsRowsByTheFileNotTheSchool();
    void typingAndErasingMatchesAFreshSearch();
    void aSearchFinishingLateNeverReplacesTheLatest();
    void loadShowsRowsOfTheFilterSetMeanwhileFilteredOffTheUiThread();
    void importKeepsStudentsWhoseBillFails();
    void aRowWhoseStudentFailsLeavesNoFamilyItMade();

private:
    QList<CsvRecord> parse(const QByteArray &bytes);
    StudentImportHelper::Result import(const QByteArray &csv);

    std::unique_ptr<StudentTestDatabase> m_db;
};

// The file is opened without the Text flag, so line endings reach the parser just as the test
// spelled them. Calls within a test reuse one path, and truncating keeps the tail of a longer
// earlier file out of a shorter one.
QList<CsvRecord> RegistryStudentsTest::parse(const QByteArray &bytes)
{
    const QString path = m_db->dir() + u"/import.csv"_s;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
    file.close();
    return StudentImportHelper::parseUnifiedCsv(path);
}

// Goes straight to the import helper, past the list controller and its snapshots. An error that
// ends the whole import is rethrown here by result().
StudentImportHelper::Result RegistryStudentsTest::import(const QByteArray &csv)
{
    return StudentImportHelper::processImport(m_db->db(), parse(csv)).result();
}

// The number after the highest live one is expected, by value: of 10001, 10050 and 9999 the
// highest is 10050, so 10051 follows. Text order would pick 9999 and arrive at 10000.
void RegistryStudentsTest::generateNextRegNo_data()
{
    QTest::addColumn<QStringList>("live");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("next");
    QTest::newRow("none") << QStringList() << QStringList() << u"10001"_s;
    QTest::newRow("numeric order, not text order") << QStringList{u"10001"_s, u"10050"_s, u"9999"_s} << QStringList()
                                                   << u"10051"_s;
    // A number with a letter in it is passed over whole. Reading just its leading digits would
    // give 124 instead of the starting number 10001.
    QTest::newRow("top is 123A") << QStringList{u"123A"_s} << QStringList() << u"10001"_s;
    // Leading zeros count for nothing, neither in the value read (123) nor in the number given
    // out.
    QTest::newRow("leading zeros") << QStringList{u"00123"_s} << QStringList() << u"124"_s;
    QTest::newRow("non-numeric ignored") << QStringList{u"ABC"_s, u"10007"_s} << QStringList() << u"10008"_s;
    // Counting the deleted student would lead to 20001.
    QTest::newRow("deleted never counted") << QStringList{u"10002"_s} << QStringList{u"20000"_s} << u"10003"_s;
}

void RegistryStudentsTest::generateNextRegNo()
{
    QFETCH(QStringList, live);
    QFETCH(QStringList, deleted);
    QFETCH(QString, next);
    for (const QString &n : live)
        m_db->addStudent({{u"reg_no"_s, n}});
    for (const QString &n : deleted)
        m_db->addStudent({{u"reg_no"_s, n}, {u"is_deleted"_s, 1}});
    const QString got = m_db->db()
                            .run([](SqlConnection &c) {
                                // The repository is built on the connection inside the job and
                                // does not outlive it.
                                return StudentRepository(c, RecordConventions::kSchoolKey).generateNextRegNo();
                            })
                            .result();
    QCOMPARE(got, next);
}

void RegistryStudentsTest::repositoryQueries()
{
    const QString family = m_db->addFamily(u"Hari"_s, u"9841000000"_s);
    // The five students cover the cases the lists must tell apart: a NULL section, an empty grade,
    // and a deleted student whose grade 5, section Z and batch 2099 may turn up in no result.
    m_db->addStudent({{u"grade"_s, u"1"_s}, {u"section"_s, u"B"_s}, {u"batch"_s, u"2080"_s}, {u"parent_id"_s, family}});
    m_db->addStudent({{u"grade"_s, u"10"_s}, {u"section"_s, u"A"_s}, {u"batch"_s, u"2081"_s}});
    m_db->addStudent({{u"grade"_s, u"2"_s}, {u"section"_s, QVariant()}});
    m_db->addStudent({{u"grade"_s, u""_s}, {u"section"_s, u"B"_s}});
    m_db->addStudent({{u"grade"_s, u"5"_s}, {u"section"_s, u"Z"_s}, {u"batch"_s, u"2099"_s}, {u"is_deleted"_s, 1}});
    m_db->exec(u"UPDATE parents SET is_deleted = 1"_s);
    // A comparison that fails in here returns from this lambda alone. The test is still recorded
    // as failed.
    m_db->db()
        .run([](SqlConnection &c) {
            StudentRepository repo(c, RecordConventions::kSchoolKey);
            // Grades are ordered as text, which puts 10 before 2. The student with an empty grade
            // adds nothing to this list, while getUniqueGrades below does report the empty text.
            QCOMPARE(repo.getDistinctClasses(), (QStringList{u"1"_s, u"10"_s, u"2"_s}));
            // The pickers' one read gives the same two lists.
            const auto lists = repo.getDistinctClassesAndSections();
            QCOMPARE(lists.grades, repo.getDistinctClasses());
            QCOMPARE(lists.sections, repo.getDistinctSections());
            QCOMPARE(lists.sections, (QStringList{u"A"_s, u"B"_s}));
            QCOMPARE(repo.getUniqueGrades(), (QStringList{u""_s, u"1"_s, u"10"_s, u"2"_s}));
            // Batch 2099 is higher but belongs to the deleted student.
            QCOMPARE(repo.getHighestBatchYear(), std::optional<QString>(u"2081"_s));
            const auto all = repo.getAllStudents();
            QCOMPARE(all.size(), 4);
            QCOMPARE(all.first().grade, std::optional<QString>(u"1"_s));
            // The family row is deleted: the student stays, without family fields.
            QCOMPARE(all.first().guardianPhone, QString());
            QCOMPARE(all.first().fatherName, std::nullopt);
            // The school's own list keeps the order it was stored in, 1, 2, 10, unlike the sorted
            // lists read from the students.
            QCOMPARE(repo.getSchoolSettings().value(u"grades"_s).toStringList(),
                     (QStringList{u"1"_s, u"2"_s, u"10"_s}));
            QCOMPARE(repo.deleteStudent(all.first().id), 1);
            // Deleting the same student again reports one row as well, so the result does not tell
            // whether the student was still live. The list shrinks by one, from four to three.
            QCOMPARE(repo.deleteStudent(all.first().id), 1);
            QCOMPARE(repo.getAllStudents().size(), 3);
        })
        .waitForFinished();
}

void RegistryStudentsTest::saveWithoutFamilyIsRefusedBeforeAnyNumberCheck()
{
    StudentRegistrationController controller(m_db->db());
    // A closed database makes any query fail with its own text.
    m_db->db().close().waitForFinished();
    controller.setText(u"first_name"_s, u"Sita"_s);
    QStringList errors;
    bool succeeded = false;
    // The errors are gathered in a list so that a second report would show as well. With the
    // database closed, a number check made before the family check would put a database error in
    // place of this message.
    auto f = controller.saveStudent([&](const QString &e) { errors << e; }, [&] { succeeded = true; }, std::nullopt);
    QVERIFY(waitFor(f));
    QCOMPARE(errors, QStringList{u"Please link a parent account"_s});
    QVERIFY(!succeeded);
    QVERIFY(!controller.isLoading());
}

void RegistryStudentsTest::duplicateRegistrationNumberIsRefused()
{
    m_db->addStudent({{u"reg_no"_s, u"10005"_s}});
    const QString family = m_db->addFamily(u"Ram"_s, u"9800000001"_s);
    StudentRegistrationController controller(m_db->db());
    ParentModel parent;
    parent.id = family;
    controller.setLinkedParent(parent);
    controller.setText(u"first_name"_s, u"Gita"_s);
    // The blanks around the number are part of the test: it has to be trimmed before the check, or
    // it would pass as different from the stored 10005.
    controller.setText(u"reg_no"_s, u" 10005 "_s);
    QString error;
    auto f = controller.saveStudent([&](const QString &e) { error = e; }, [] {}, std::nullopt);
    QVERIFY(waitFor(f));
    QCOMPARE(error, u"Registration Number already taken!"_s);
    QCOMPARE(m_db->count(u"students"_s), 1);
}

void RegistryStudentsTest::registrationWritesStudentAndAdmissionBillTogether()
{
    m_db->exec(u"INSERT INTO fee_categories (id, school_id, name, frequency, amount, is_deleted) "
               "VALUES ('cat-adm', ?, 'Admission Fee', 'One-Time', 5000, 0)"_s,
               {RecordConventions::kSchoolKey});
    const QString family = m_db->addFamily(u"Ram"_s, u"9800000001"_s);
    StudentRegistrationController controller(m_db->db());
    // No stored student is passed, which opens the form for a new admission.
    QVERIFY(waitFor(controller.init(std::nullopt)));
    // The number is waited for on its own, as it may arrive after the future of init. With no
    // student stored it is the starting number. Grade and section below are the first entries of
    // the school's lists.
    QTRY_COMPARE(controller.text(u"reg_no"_s), u"10001"_s);
    QCOMPARE(controller.text(u"grade"_s), u"1"_s);
    QCOMPARE(controller.selectedSection(), u"A"_s);
    ParentModel parent;
    parent.id = family;
    controller.setLinkedParent(parent);
    controller.setText(u"first_name"_s, u"  Gita "_s);
    // The date goes into dob_bs as the ISO text of the date given here, with no change of
    // calendar.
    controller.setSelectedDob(QDate(2015, 4, 14));
    bool ok = false;
    // QFAIL returns from the callback alone, so the success flag is checked separately afterwards.
    auto f = controller.saveStudent([](const QString &e) { QFAIL(qPrintable(e)); }, [&] { ok = true; }, std::nullopt);
    QVERIFY(waitFor(f));
    QVERIFY(ok);
    const auto students = m_db->query(u"SELECT * FROM students"_s);
    QCOMPARE(students.size(), 1);
    const QVariantMap s = students.first();
    QCOMPARE(s.value(u"first_name"_s).toString(), u"Gita"_s);
    QCOMPARE(s.value(u"dob_bs"_s).toString(), u"2015-04-14"_s);
    QCOMPARE(s.value(u"status"_s).toString(), u"active"_s);
    QVERIFY(!s.value(u"admission_date"_s).toString().isEmpty());
    const auto bills = m_db->query(u"SELECT * FROM fee_invoices"_s);
    QCOMPARE(bills.size(), 1);
    // The bill's id is put together from the student's id and the category's id. A repeated call
    // for the same pair therefore arrives at the same id, such as INV-x-cat-adm for student x
    // further down.
    QCOMPARE(bills.first().value(u"id"_s).toString(), u"INV-"_s + s.value(u"id"_s).toString() + u"-cat-adm"_s);
    QCOMPARE(bills.first().value(u"amount_due"_s).toDouble(), 5000.0);
    // The form is ready for the next admission: names and family cleared, next number shown.
    QVERIFY(!controller.linkedParent());
    QCOMPARE(controller.text(u"first_name"_s), QString());
    // The first student now holds 10001, so the cleared form offers 10002. The grade is kept for
    // the next admission.
    QTRY_COMPARE(controller.text(u"reg_no"_s), u"10002"_s);
    QCOMPARE(controller.text(u"grade"_s), u"1"_s);

    // A 20 % scholarship on a second call for a student: the bill is not duplicated.
    m_db->db()
        .run([](SqlConnection &c) {
            // The model carries just the id, and the student's row is inserted by hand, so the
            // bill is made apart from any registration.
            StudentModel st;
            st.id = u"x"_s;
            c.exec(u"INSERT INTO students (id, school_id, first_name) VALUES ('x', ?, 'X')"_s,
                   {RecordConventions::kSchoolKey});
            c.exec(u"INSERT INTO scholarships (id, school_id, student_id, name, discount_type, discount_value, "
                   "is_active) VALUES ('sch', ?, 'x', 'Admission Fee', 'Percentage', 20, 1)"_s,
                   {RecordConventions::kSchoolKey});
            FeeRepository fees(c, RecordConventions::kSchoolKey);
            fees.createInitialAdmissionInvoice(st);
            fees.createInitialAdmissionInvoice(st);
        })
        .waitForFinished();
    const auto discounted = m_db->query(u"SELECT * FROM fee_invoices WHERE student_id = 'x'"_s);
    // The second call leaves the first bill alone. 20 % of 5000 is 1000, which leaves 4000 due,
    // and both amounts are stored on the bill.
    QCOMPARE(discounted.size(), 1);
    QCOMPARE(discounted.first().value(u"amount_due"_s).toDouble(), 4000.0);
    QCOMPARE(discounted.first().value(u"scholarship_amount"_s).toDouble(), 1000.0);
}

void RegistryStudentsTest::failedBillLeavesNoStudent()
{
    m_db->exec(u"INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('cat-adm', ?, 'Admission', 100)"_s,
               {RecordConventions::kSchoolKey});
    // The abort comes when the bill is inserted, so the save fails through the database rather
    // than through a check of the form.
    m_db->exec(u"CREATE TRIGGER refuse_bills BEFORE INSERT ON fee_invoices "
               "BEGIN SELECT RAISE(ABORT, 'billing is closed'); END"_s);
    const QString family = m_db->addFamily(u"Ram"_s, u"9800000001"_s);
    StudentRegistrationController controller(m_db->db());
    ParentModel parent;
    parent.id = family;
    controller.setLinkedParent(parent);
    controller.setText(u"first_name"_s, u"Gita"_s);
    // The form was not initialised here, so the number is typed in rather than offered.
    controller.setText(u"reg_no"_s, u"10001"_s);
    QString error;
    auto f = controller.saveStudent([&](const QString &e) { error = e; }, [] {}, std::nullopt);
    QVERIFY(waitFor(f));
    QVERIFY2(error.contains(u"billing is closed"_s), qPrintable(error));
    // No student remains although just the bill was refused: the two inserts stand or fall
    // together.
    QCOMPARE(m_db->count(u"students"_s), 0);
    // The form keeps its values, so saving again after the fault is fixed works.
    QCOMPARE(controller.text(u"first_name"_s), u"Gita"_s);
    QVERIFY(controller.linkedParent().has_value());
}

void RegistryStudentsTest::editKeepsStoredPhotoWhenTheStoreFails()
{
    const QString family = m_db->addFamily(u"Ram"_s, u"9800000001"_s);
    const QString id = m_db->addStudent({{u"first_name"_s, u"Old"_s}, {u"photo_path"_s, u"old.enc"_s},
                                         {u"parent_id"_s, family}, {u"status"_s, u"left"_s},
                                         {u"exit_date"_s, u"2024-01-01T00:00:00.000"_s}});
    // The record as it stood before the edit. It is handed to init to fill the form and to
    // saveStudent to mark the save as an edit.
    const StudentModel stored = StudentModel::fromMap(m_db->query(u"SELECT * FROM students"_s).first());
    StudentRegistrationController controller(m_db->db());
    // Stands in for the media store and answers at once with no path, which is how a failed store
    // is reported to the controller.
    controller.setMediaSaver([](const QString &, const QString &, const QString &) {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    });
    QVERIFY(waitFor(controller.init(stored)));
    // The form holds the family's id at first and the family itself arrives later, so it is waited
    // for. Saving earlier could run into the check for a linked parent.
    QTRY_VERIFY(controller.linkedParent().has_value());
    QCOMPARE(controller.text(u"first_name"_s), u"Old"_s);
    controller.setText(u"first_name"_s, u"New"_s);
    const QString photo = m_db->dir() + u"/photo.png"_s;
    // A real image is written to disk, so that the pick is accepted and the save gets as far as
    // the store.
    QImage(8, 8, QImage::Format_RGB32).save(photo);
    QCOMPARE(controller.takePick(photo, false), std::nullopt);
    QString error;
    QVERIFY(waitFor(controller.saveStudent([&](const QString &e) { error = e; }, [] {}, stored)));
    QCOMPARE(error, u"The photo could not be stored. Nothing was saved."_s);
    // The first name is read back along with the photo: the failed store must stop the whole edit,
    // not just the photo column.
    QCOMPARE(m_db->scalar(u"SELECT photo_path FROM students WHERE id = ?"_s, {id}).toString(), u"old.enc"_s);
    QCOMPARE(m_db->scalar(u"SELECT first_name FROM students WHERE id = ?"_s, {id}).toString(), u"Old"_s);

    // Without a new photo the edit saves and keeps status, exit date and photo.
    controller.takePick(QString(), false);
    // A second controller starts from the stored record with nothing picked. It gets no media
    // saver, since this edit has no photo to store.
    StudentRegistrationController again(m_db->db());
    QVERIFY(waitFor(again.init(stored)));
    QTRY_VERIFY(again.linkedParent().has_value());
    again.setText(u"first_name"_s, u"New"_s);
    error.clear();
    QVERIFY(waitFor(again.saveStudent([&](const QString &e) { error = e; }, [] {}, stored)));
    QCOMPARE(error, QString());
    const QVariantMap row = m_db->query(u"SELECT * FROM students WHERE id = ?"_s, {id}).first();
    QCOMPARE(row.value(u"first_name"_s).toString(), u"New"_s);
    QCOMPARE(row.value(u"photo_path"_s).toString(), u"old.enc"_s);
    // Neither status nor exit date was touched in the form, and a student who has left must not
    // become active again through a change of name.
    QCOMPARE(row.value(u"status"_s).toString(), u"left"_s);
    QCOMPARE(row.value(u"exit_date"_s).toString(), u"2024-01-01T00:00:00.000"_s);
}

void RegistryStudentsTest::crlfAndLfFilesImportTheSameRows()
{
    const QByteArray crlf = "First Name*,Grade*,Parent Phone*,Section\r\nAsha,1,9841000001,A\r\n"
                            "\"Bikash, Jr\",2,9841000002,B\r\n";
    // The second file is derived from the first, so the two differ in their line endings and in
    // nothing else. A parser that kept the carriage return would show it in the last column, as
    // "A" followed by \r.
    QByteArray lf = crlf;
    lf.replace("\r\n", "\n");
    const auto a = parse(crlf);
    const auto b = parse(lf);
    QCOMPARE(a.size(), 2);
    QCOMPARE(a, b);
    // The comma within quotes belongs to the cell and does not start a new column.
    QCOMPARE(a.at(1).value(u"First Name*"_s), u"Bikash, Jr"_s);
    const auto result = import(lf);
    QCOMPARE(result.added, 2);
    QCOMPARE(m_db->count(u"students"_s), 2);
}

void RegistryStudentsTest::cellsStayText()
{
    // Phone, registration number and roll number all begin with a zero, which would be lost if a
    // cell were read as a number: 007 would become 7. The row ends in an empty cell for the
    // ethnicity.
    const auto result = import("First Name*,Grade*,Parent Phone*,Registration No,Roll No,Ethnicity\n"
                               "Asha,1,0981234567,0123,007,\n");
    QCOMPARE(result.added, 1);
    QCOMPARE(m_db->scalar(u"SELECT phone FROM parents"_s).toString(), u"0981234567"_s);
    const QVariantMap s = m_db->query(u"SELECT * FROM students"_s).first();
    QCOMPARE(s.value(u"reg_no"_s).toString(), u"0123"_s);
    QCOMPARE(s.value(u"roll_no"_s).toString(), u"007"_s);
    // An empty cell is stored as empty text, not NULL.
    QVERIFY(!s.value(u"ethnicity"_s).isNull());
    QCOMPARE(s.value(u"ethnicity"_s).toString(), QString());
    // Defaults apply only where the file has no such column.
    QCOMPARE(s.value(u"section"_s).toString(), u"A"_s);
    QCOMPARE(s.value(u"gender"_s).toString(), u"Male"_s);
    QCOMPARE(s.value(u"nationality"_s).toString(), u"Nepali"_s);
    // The batch id marks which students came in through an import.
    QVERIFY(s.value(u"import_batch_id"_s).toString().startsWith(u"IMP_"_s));
}

void RegistryStudentsTest::oneNewPhoneMakesOneFamily()
{
    // The second row has blanks around the same phone, which must be trimmed before the lookup.
    // The first row creates the family and the second has to find it within the same import.
    const auto result = import("First Name*,Grade*,Parent Phone*,Father Name*,Permanent Address\n"
                               "Asha,1,9841000001,Hari,Pokhara\nBina,3, 9841000001 ,Hari,Pokhara\n");
    QCOMPARE(result.added, 2);
    QCOMPARE(m_db->count(u"parents"_s), 1);
    // The family takes its address from the student's permanent address in the file.
    QCOMPARE(m_db->scalar(u"SELECT address FROM parents"_s).toString(), u"Pokhara"_s);
    QCOMPARE(m_db->scalar(u"SELECT COUNT(DISTINCT parent_id) FROM students"_s).toInt(), 1);
    // The import's larger page cache goes with it, or every page read after it holds that much.
    QCOMPARE(m_db->scalar(u"PRAGMA cache_size"_s).toInt(), -SqlPageCache::kKiB);
}

void RegistryStudentsTest::partialPhoneDoesNotLink()
{
    // The short phone 984123 is the beginning of the stored 9841234567, and the one family that
    // has it exactly is deleted. Asha can be linked to neither and needs a new family, while Bina
    // matches the long number in full.
    const QString existing = m_db->addFamily(u"Long Phone"_s, u"9841234567"_s);
    const QString exact = m_db->addFamily(u"Exact"_s, u"984123"_s);
    m_db->exec(u"UPDATE parents SET is_deleted = 1 WHERE id = ?"_s, {exact});
    QCOMPARE(import("First Name*,Grade*,Parent Phone*\nAsha,1,984123\nBina,1,9841234567\n").added, 2);
    // Sorting by name puts Asha in row 0 and Bina in row 1.
    const auto rows = m_db->query(u"SELECT s.first_name, s.parent_id FROM students s ORDER BY s.first_name"_s);
    QVERIFY(rows.at(0).value(u"parent_id"_s).toString() != existing);
    QVERIFY(rows.at(0).value(u"parent_id"_s).toString() != exact);
    QCOMPARE(rows.at(1).value(u"parent_id"_s).toString(), existing);
    // The long-phone family and Asha's new one are live; the deleted family was not brought back.
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM parents WHERE is_deleted = 0"_s).toInt(), 2);
}

void RegistryStudentsTest::knownStudentIsUpdatedNotAdded()
{
    const QString id = m_db->addStudent({{u"first_name"_s, u"Asha"_s}, {u"last_name"_s, u"Rai"_s},
                                         {u"grade"_s, u"1"_s}, {u"section"_s, u"A"_s}, {u"roll_no"_s, u"5"_s},
                                         {u"photo_path"_s, u"p.enc"_s}, {u"status"_s, u"hold"_s},
                                         {u"house"_s, u"Red"_s}});
    // The first row meets the stored student by name in any case, grade, section and roll number.
    // The second is new, and the third has no grade and is not stored, which makes one update and
    // one addition from three rows.
    const auto result = import("First Name*,Last Name,Grade*,Section,Roll No,Parent Phone*,Batch\n"
                               "ASHA,rai,1,A,5,9841000001,2081\nNew,One,1,A,6,9841000001,2081\n"
                               "NoGrade,,,A,7,9841000001,2081\n");
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.added, 1);
    const QVariantMap row = m_db->query(u"SELECT * FROM students WHERE id = ?"_s, {id}).first();
    QCOMPARE(row.value(u"batch"_s).toString(), u"2081"_s);
    // The file has no column for house, photo or status, so the update leaves those three as they
    // were. The batch does have a column and is filled in.
    QCOMPARE(row.value(u"house"_s).toString(), u"Red"_s);
    QCOMPARE(row.value(u"photo_path"_s).toString(), u"p.enc"_s);
    QCOMPARE(row.value(u"status"_s).toString(), u"hold"_s);
    QVERIFY(!row.value(u"parent_id"_s).toString().isEmpty());
    QCOMPARE(m_db->count(u"fee_invoices"_s), 0);
}

void RegistryStudentsTest::importWritesBothSnapshotsFirst()
{
    m_db->addStudent({{u"first_name"_s, u"Before"_s}});
    m_db->addFamily(u"Before"_s, u"9800000000"_s);
    StudentListController controller(m_db->db());
    // One call of the snapshot writer, with the table counts taken at that moment.
    struct Snapshot {
        QString module;
        QString text;
        int students;
        int families;
    };
    QList<Snapshot> snapshots;
    // The counts are read from the database while the writer runs. Counts of one student and one
    // family show that the import had stored nothing by then; after it there would be two of each.
    controller.setSnapshotWriter([&](const QString &module, const QByteArray &text) {
        snapshots.append({module, QString::fromUtf8(text), m_db->count(u"students"_s), m_db->count(u"parents"_s)});
    });
    QVERIFY(waitFor(controller.loadData()));
    auto f = controller.processBulkImport(parse("First Name*,Grade*,Parent Phone*\nAsha,1,9841000001\n"));
    QVERIFY(waitFor(f));
    QCOMPARE(f.result().added, 1);
    QCOMPARE(snapshots.size(), 2);
    // The order is fixed: students first, families second. Another test starts counting rows on
    // the second call and relies on it.
    QCOMPARE(snapshots.at(0).module, u"students"_s);
    QCOMPARE(snapshots.at(1).module, u"parents"_s);
    for (const Snapshot &s : snapshots) {
        QCOMPARE(s.students, 1);
        QCOMPARE(s.families, 1);
    }
    QVERIFY(snapshots.at(0).text.startsWith(u"ID,First Name,Last Name"_s));
    QVERIFY(snapshots.at(0).text.contains(u"Before"_s));
    QVERIFY(snapshots.at(1).text.contains(u"9800000000"_s));
    // The list holds the imported student without a further load by the test.
    QCOMPARE(controller.allStudents().size(), 2);
    QVERIFY(!controller.isLoading());
}

// The snapshots are written from the tables' cells, not from records: the
// same text as the records would give, over NULLs, empty texts, numbers kept
// in text columns, cells that need quotes, other scripts and stored bytes
// that are no UTF-8; deleted rows are left out.
void RegistryStudentsTest::snapshotsFromTheTablesMatchTheirRecords()
{
    const QString family = m_db->addFamily(u"राम बहादुर"_s, u"9841000000"_s);
    // This family covers quotes with a comma, a line break within a cell, an empty text and a
    // NULL, each of which a CSV writer may treat in its own way.
    m_db->exec(u"UPDATE parents SET mother_name = 'Sita, \"Devi\"', guardian_name = '', email = NULL, "
               "address = 'Ward 4' || char(13) || char(10) || 'Pokhara'"_s);
    m_db->addFamily(u"Hari"_s, u"9841000001"_s);
    m_db->exec(u"UPDATE parents SET phone = 9841000001, updated_at = NULL WHERE father_name = 'Hari'"_s);
    m_db->addFamily(u"Gone"_s, u"9841000002"_s);
    m_db->exec(u"UPDATE parents SET is_deleted = 1 WHERE father_name = 'Gone'"_s);
    m_db->db()
        .transaction([family](SqlConnection &c) {
            // The columns go by different divisors of the row number, so NULL, empty, numeric and
            // quoted cells meet in changing combinations. Row 39 alone is deleted, which leaves 39
            // of the 40.
            for (int i = 0; i < 40; ++i)
                c.exec(u"INSERT INTO students (id, parent_id, school_id, first_name, last_name, gender, grade, "
                       "section, roll_no, batch, height, permanent_address, status, is_deleted, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'active', ?, '2026-01-01T10:00:00.000')"_s,
                       {u"s%1"_s.arg(i), i % 3 ? QVariant(family) : QVariant(), RecordConventions::kSchoolKey,
                        i % 2 ? u"आयुष%1"_s.arg(i) : u"Asha%1"_s.arg(i), i % 5 ? QVariant(u"Rai"_s) : QVariant(),
                        i % 4 ? QVariant(u"Female"_s) : QVariant(), QString::number(1 + i % 10),
                        i % 4 ? QVariant(u"A"_s) : QVariant(u""_s), i % 6 ? QVariant(12.0) : QVariant(u"7"_s),
                        i % 2 ? QVariant(2081) : QVariant(), i % 3 ? QVariant(4.5) : QVariant(),
                        i % 7 ? QVariant(u"Lakeside, \"Baidam\"\nWard 6"_s) : QVariant(u"\r"_s), i == 39 ? 1 : 0});
        })
        .waitForFinished();
    // Replaces the last name in every fourth row. The cast takes the bytes as text without
    // checking them, which is how text that is no valid UTF-8 gets into the column.
    m_db->exec(u"UPDATE students SET last_name = CASE rowid % 3 WHEN 0 THEN CAST(X'EFBBBF526169' AS TEXT) "
               "WHEN 1 THEN CAST(X'52FF6169E0A4' AS TEXT) ELSE 'Rai 🙂' END WHERE rowid % 4 = 0"_s);

    // The two texts for students and the two for families, carried out of the database job
    // together.
    struct Texts {
        QByteArray students, studentsFromRecords, families, familiesFromRecords;
        qsizetype studentCount = 0;
    };
    // Tables and records are read in one job on the same connection, so the two forms describe the
    // same state of the database.
    const Texts t = m_db->db()
                        .run([](SqlConnection &c) {
                            Texts out;
                            const QList<StudentModel> students =
                                StudentRepository(c, RecordConventions::kSchoolKey).getAllStudents();
                            out.studentCount = students.size();
                            out.students = StudentExportHelper::snapshotCsv(c, RecordConventions::kSchoolKey);
                            out.studentsFromRecords = StudentExportHelper::snapshotText(students).toUtf8();
                            // The record form needs its header put in front, whereas snapshotCsv
                            // writes its own.
                            QList<QStringList> families{ParentExportHelper::fullHeaders()};
                            families += ParentExportHelper::mapParentData(ParentRepository(c).getAllParents());
                            out.families = ParentExportHelper::snapshotCsv(c);
                            out.familiesFromRecords = CsvCodec::registryText(families).toUtf8();
                            return out;
                        })
                        .result();
    QCOMPARE(t.studentCount, 39);
    // Where two texts part, to read in a failure.
    const auto parting = [](const QByteArray &a, const QByteArray &b) {
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
            ++i;
        // Starts 40 bytes before the difference but not before the text: at 100 it quotes from 60,
        // at 10 from 0.
        const qsizetype from = std::max<qsizetype>(0, i - 40);
        return QByteArray("at ") + QByteArray::number(i) + ": " + a.mid(from, 80).toPercentEncoding(" ,") + " | "
            + b.mid(from, 80).toPercentEncoding(" ,");
    };
    QVERIFY2(t.students == t.studentsFromRecords, parting(t.students, t.studentsFromRecords).constData());
    QVERIFY2(t.families == t.familiesFromRecords, parting(t.families, t.familiesFromRecords).constData());
    // Two texts that were both wrong in the same way would also be equal, so one live family must
    // be present and the deleted one absent.
    QVERIFY(t.families.contains("9841000001"));
    QVERIFY(!t.families.contains("Gone"));
}

// An import that stores nothing leaves the list as it was loaded.
void RegistryStudentsTest::failedImportKeepsTheLoadedRows()
{
    m_db->addStudent({{u"first_name"_s, u"Before"_s}});
    m_db->addStudent({{u"first_name"_s, u"Also"_s}});
    StudentListController controller(m_db->db());
    // The writer does nothing, so the import gets past the snapshots to the insert that is
    // refused.
    controller.setSnapshotWriter([](const QString &, const QByteArray &) {});
    QVERIFY(waitFor(controller.loadData()));
    // The trigger is made after the load, so the list already holds its two rows when the import
    // fails.
    m_db->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON students BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    auto f = controller.processBulkImport(parse("First Name*,Grade*,Parent Phone*\nAsha,1,9841000001\n"));
    QVERIFY(waitFor(f));
    QString error;
    // waitFor is satisfied by a failed future too. The error has to be fetched with
    // waitForFinished, which rethrows what the import threw.
    try {
        f.waitForFinished();
    } catch (const AppError &e) {
        error = e.message();
    }
    QVERIFY(!error.isEmpty());
    // The whole list, the filtered list and the shown page are separate results, and the failure
    // must disturb none of them.
    QCOMPARE(controller.allStudents().size(), 2);
    QCOMPARE(controller.filteredStudents().size(), 2);
    QCOMPARE(controller.pageStudents().size(), 2);
    QVERIFY(!controller.isLoading());
}

void RegistryStudentsTest::importThatStoresNothingFails()
{
    StudentListController controller(m_db->db());
    controller.setSnapshotWriter([](const QString &, const QByteArray &) {});
    QVERIFY(waitFor(controller.loadData()));
    // The only row lacks a first name, so nothing is stored.
    auto f = controller.processBulkImport(parse("First Name*,Grade*,Parent Phone*\n,1,9841000001\n"));
    QVERIFY(waitFor(f));
    QString error;
    try {
        f.waitForFinished();
    } catch (const AppError &e) {
        error = e.message();
    }
    // Just the beginning of the message is fixed by the test. The whole text is printed if it
    // differs.
    QVERIFY2(error.startsWith(u"No student was imported"_s), qPrintable(error));
    QVERIFY(!controller.isLoading());
}

void RegistryStudentsTest::refusedStatusRemarkNamesTheField_data()
{
    // An empty message means the remark is accepted. The limit itself passes: 2,000 characters are
    // stored and 2,001 are refused.
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("message");
    QTest::newRow("2,000 characters") << QString(2000, u'a') << QString();
    QTest::newRow("2,001 characters") << QString(2001, u'a') << u"Remarks: longer than 2000 characters"_s;
    QTest::newRow("10 MB") << QString(10 * 1024 * 1024, u'x') << u"Remarks: longer than 2000 characters"_s;
    // The literal keeps its full length, so the text goes on after the NUL instead of ending
    // there.
    QTest::newRow("a NUL") << u"Left\0for Pokhara"_s << u"Remarks: holds a control character"_s;
}

void RegistryStudentsTest::refusedStatusRemarkNamesTheField()
{
    // The dialog shows what the status change fails with: the store's reason,
    // worded as the staff status change words it.
    QFETCH(QString, remark);
    QFETCH(QString, message);
    const QString id = m_db->addStudent({{u"first_name"_s, u"Asha"_s}});
    StudentListController controller(m_db->db());
    // The status change is tried with a remark that may be refused. For an accepted one nothing is
    // thrown below and the error stays empty, just as the data row expects.
    auto f = controller.updateStatus(id, u"left"_s, remark, std::nullopt);
    QVERIFY(waitFor(f));
    QString error;
    try {
        f.waitForFinished();
    } catch (const AppError &e) {
        error = e.message();
    }
    QCOMPARE(error, message);
    // A refused remark must hold back the status as well: the student stays active, the default of
    // addStudent.
    QCOMPARE(m_db->scalar(u"SELECT status FROM students WHERE id = ?"_s, {id}).toString(),
             message.isEmpty() ? u"left"_s : u"active"_s);

    QString staffError;
    // The same remark goes through the staff store, and its message must be word for word the
    // same. This test adds no staff row, so the comparison is about the error and not about a
    // stored change. The exception is caught within the job to keep it from ending up in the
    // future.
    m_db->db()
        .run([&](SqlConnection &c) {
            try {
                StaffRepository(c).updateStatusDetails(u"sf1"_s, u"resigned"_s, remark, QString());
            } catch (const AppError &e) {
                staffError = e.message();
            }
        })
        .waitForFinished();
    QCOMPARE(staffError, message);
}

void RegistryStudentsTest::listReadsBackOnlyWhatTheImportStored()
{
    constexpr int kStored = 400;
    m_db->db()
        .transaction([](SqlConnection &c) {
            for (int i = 0; i < kStored; ++i)
                c.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status, "
                       "updated_at) VALUES (?, ?, ?, 'Rai', '1', 'A', ?, 'active', '2026-01-01T10:00:00.000')"_s,
                       {u"s%1"_s.arg(i), RecordConventions::kSchoolKey, u"Stored%1"_s.arg(i), QString::number(i)});
        })
        .waitForFinished();
    StudentListController controller(m_db->db());
    // The snapshots read the whole school by design; the rows are counted
    // from when they are written, before the import starts.
    controller.setSnapshotWriter([this](const QString &module, const QByteArray &) {
        if (module == u"parents"_s)
            m_db->db().run([](SqlConnection &c) { c.setRowCounting(true); }).waitForFinished();
    });
    QVERIFY(waitFor(controller.loadData()));
    // One stored student matched (updated in place), two new ones, one in a new class.
    auto f = controller.processBulkImport(parse("First Name*,Last Name,Grade*,Section,Roll No,Batch,Parent Phone*\n"
                                                "stored7,Rai,1,A,7,2080,9841000001\n"
                                                "Asha,Gurung,1,A,500,2081,9841000001\n"
                                                "Bina,Tamang,12,B,1,2081,9841000002\n"));
    QVERIFY(waitFor(f));
    // Reads the counter and switches it off again in one job, so the loads that follow are not
    // counted.
    const qint64 read = m_db->db()
                            .run([](SqlConnection &c) {
                                const qint64 n = c.rowsReturned();
                                c.setRowCounting(false);
                                return n;
                            })
                            .result();
    QCOMPARE(f.result().updated, 1);
    QCOMPARE(f.result().added, 2);
    // Reading the school again would return every stored student.
    QVERIFY2(read < kStored / 4, qPrintable(u"%1 rows read"_s.arg(read)));

    const QList<StudentModel> &all = controller.allStudents();
    QCOMPARE(all.size(), kStored + 2);
    // The updated student keeps position 7 and takes the spelling of the file. The new students
    // follow after the stored ones in file order, which makes 402.
    QCOMPARE(all.at(7).id, u"s7"_s);
    QCOMPARE(all.at(7).firstName, u"stored7"_s);
    QCOMPARE(orText(all.at(7).batch), u"2080"_s);
    QVERIFY(all.at(7).parentId.has_value());
    QCOMPARE(all.at(kStored).firstName, u"Asha"_s);
    QCOMPARE(all.at(kStored + 1).firstName, u"Bina"_s);
    // The family fields come joined in, as a full load gives them.
    QCOMPARE(orText(all.at(kStored + 1).guardianPhone), u"9841000002"_s);
    // The pickers gain the new grade and both batches from the merged rows.
    QCOMPARE(controller.availableGrades(), (QStringList{u"1"_s, u"12"_s}));
    QCOMPARE(controller.availableBatches(), (QStringList{u"2080"_s, u"2081"_s}));
    QVERIFY(!controller.isLoading());

    // A full load afterwards gives the same rows in the same order.
    const QList<StudentModel> merged = all;
    QVERIFY(waitFor(controller.loadData()));
    QCOMPARE(controller.allStudents().size(), merged.size());
    for (qsizetype i = 0; i < merged.size(); ++i) {
        QCOMPARE(controller.allStudents().at(i).toMap(), merged.at(i).toMap());
        // The father's name belongs to the family and not to the student's own columns, so it is
        // compared beside the map.
        QCOMPARE(orText(controller.allStudents().at(i).fatherName), orText(merged.at(i).fatherName));
    }
}

// Every value a read turns into a record, beside the same rows read as maps
// and filled field by field: texts in any script, '' apart from NULL, a
// family or none, the flags. Enough rows that repeated texts are shared and
// unique ones stop being looked up.
void RegistryStudentsTest::fullReadGivesTheStoredValues()
{
    const QString family = m_db->addFamily(u"राम बहादुर"_s, u"9841000000"_s);
    m_db->exec(u"UPDATE parents SET mother_name = 'Sita', guardian_name = '', email = NULL"_s);
    m_db->db()
        .transaction([family](SqlConnection &c) {
            // Row i gets rowid i + 1 in the fresh table, which the checks of single rows at the
            // end count on. The last digits of updated_at repeat i, so that text differs in each
            // row while grade and batch repeat.
            for (int i = 0; i < 300; ++i)
                c.exec(u"INSERT INTO students (id, parent_id, school_id, first_name, last_name, grade, section, "
                       "roll_no, batch, remarks, is_synced, status, updated_at) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {u"s%1"_s.arg(i, 3, 10, QChar(u'0')), i % 3 ? QVariant(family) : QVariant(),
                        RecordConventions::kSchoolKey, i % 2 ? u"आयुष%1"_s.arg(i) : u"Asha%1"_s.arg(i),
                        i % 5 ? u"Rai"_s : QString(), QString::number(1 + i % 10),
                        i % 4 ? QVariant(u"A"_s) : QVariant(), QString::number(i), u"2081"_s,
                        i % 3 ? u""_s : QString(), i % 2, u"active"_s,
                        u"2026-01-01T10:00:00.%1"_s.arg(i, 3, 10, QChar(u'0'))});
        })
        .waitForFinished();
    // Stored bytes that are no clean ASCII: a byte-order mark, a byte that is
    // no UTF-8 and a cut-off sequence, mixed scripts, an emoji.
    m_db->exec(u"UPDATE students SET last_name = CASE rowid % 4 WHEN 0 THEN CAST(X'EFBBBF526169' AS TEXT) "
               "WHEN 1 THEN CAST(X'52FF6169E0A4' AS TEXT) WHEN 2 THEN 'Rai राई' ELSE 'Rai Rai 🙂' END "
               "WHERE rowid % 7 = 0"_s);

    // The same rows read in three ways: the full list, by id, and as plain maps that serve as the
    // reference.
    struct Reads {
        QList<StudentModel> all, byIds, fromMaps;
    };
    const Reads reads = m_db->db()
                            .run([](SqlConnection &c) {
                                StudentRepository repo(c, RecordConventions::kSchoolKey);
                                Reads r;
                                r.all = repo.getAllStudents();
                                QStringList ids;
                                for (const StudentModel &s : r.all)
                                    ids << s.id;
                                r.byIds = repo.getStudentsByIds(ids);
                                // The left join keeps students without a family, and ordering by
                                // rowid puts the maps in the order of the full read, so rows can
                                // be compared by index.
                                for (const QVariantMap &row : c.query(
                                         u"SELECT s.*, p.father_name, p.mother_name, p.guardian_name, "
                                         "p.email AS parent_email, p.phone AS guardian_phone FROM students s "
                                         "LEFT JOIN parents p ON p.id = s.parent_id ORDER BY s.rowid"_s))
                                    r.fromMaps << StudentModel::fromMap(row);
                                return r;
                            })
                            .result();
    // Spreads a record into a map that can be compared, with the family fields added in one list.
    // An optional without a value becomes an invalid QVariant, which keeps NULL apart from an
    // empty text.
    const auto fields = [](const StudentModel &s) {
        const auto text = [](const StudentModel::Text &t) { return t ? QVariant(*t) : QVariant(); };
        QVariantMap m = s.toMap();
        m.insert(u"family"_s, QVariantList{text(s.fatherName), text(s.motherName), text(s.guardianName),
                                            text(s.parentEmail), s.guardianPhone});
        return m;
    };
    QCOMPARE(reads.all.size(), 300);
    QCOMPARE(reads.byIds.size(), 300);
    QCOMPARE(reads.fromMaps.size(), 300);
    // Both repository reads are held against the maps, so a mistake they had in common would show
    // as well.
    for (qsizetype i = 0; i < reads.all.size(); ++i) {
        QCOMPARE(fields(reads.all.at(i)), fields(reads.fromMaps.at(i)));
        QCOMPARE(fields(reads.byIds.at(i)), fields(reads.fromMaps.at(i)));
    }
    // What the comparisons rest on, spelled out for two rows.
    const StudentModel &first = reads.all.at(0);
    QCOMPARE(first.parentId, std::nullopt);
    QCOMPARE(first.fatherName, std::nullopt);
    QCOMPARE(first.remarks, std::nullopt);
    QCOMPARE(first.section, std::nullopt);
    QCOMPARE(first.lastName, QString());
    QCOMPARE(first.isSynced, 0);
    const StudentModel &second = reads.all.at(1);
    QCOMPARE(second.firstName, u"आयुष1"_s);
    QCOMPARE(second.batch, std::optional<QString>(u"2081"_s));
    // Row 1 was stored with an empty text here and row 0 with NULL. The optional has to keep the
    // two apart.
    QCOMPARE(second.remarks, std::optional<QString>(u""_s));
    QCOMPARE(second.section, std::optional<QString>(u"A"_s));
    QCOMPARE(second.updatedAt, u"2026-01-01T10:00:00.001"_s);
    QCOMPARE(second.isSynced, 1);
    QCOMPARE(second.fatherName, std::optional<QString>(u"राम बहादुर"_s));
    QCOMPARE(second.motherName, std::optional<QString>(u"Sita"_s));
    QCOMPARE(second.guardianName, std::optional<QString>(u""_s));
    QCOMPARE(second.parentEmail, std::nullopt);
    QCOMPARE(second.guardianPhone, u"9841000000"_s);
    // One row for each branch of the update: 28, 49, 14 and 7 can all be divided by 7 and leave 0,
    // 1, 2 and 3 when divided by 4. Bytes that are no UTF-8 must come out just as
    // QString::fromUtf8 gives them.
    QCOMPARE(reads.all.at(27).lastName, QString::fromUtf8("\xEF\xBB\xBFRai")); // rowid 28
    QCOMPARE(reads.all.at(48).lastName, QString::fromUtf8("R\xFF" "ai\xE0\xA4")); // rowid 49
    QCOMPARE(reads.all.at(13).lastName, u"Rai राई"_s); // rowid 14
    QCOMPARE(reads.all.at(6).lastName, u"Rai Rai 🙂"_s); // rowid 7, past the first eight bytes

    // A row's texts share memory: each stays whole when another of them
    // changes or the read is gone.
    QString id, name, lone;
    {
        const QList<StudentModel> again = m_db->db()
                                              .run([](SqlConnection &c) {
                                                  return StudentRepository(c, RecordConventions::kSchoolKey).getAllStudents();
                                              })
                                              .result();
        id = again.at(4).id;
        name = again.at(4).firstName;
        lone = again.at(8).updatedAt;
    }
    // Appending writes past the end of the text. If it reached memory shared with the row's other
    // texts, the id compared below would be damaged.
    name += u" Gurung"_s;
    lone += u" and a long tail past the end of its own text"_s;
    QCOMPARE(id, u"s004"_s);
    QCOMPARE(name, u"Asha4 Gurung"_s);
    QCOMPARE(lone, u"2026-01-01T10:00:00.008 and a long tail past the end of its own text"_s);
}

void RegistryStudentsTest::listFiltersAndPages()
{
    // 16 of the 31 children have an odd number and get grade 10; the other 15 get grade 2.
    for (int i = 1; i <= 31; ++i)
        m_db->addStudent({{u"first_name"_s, u"Kid%1"_s.arg(i)}, {u"grade"_s, i % 2 ? u"10"_s : u"2"_s},
                          {u"roll_no"_s, u"A%1"_s.arg(i)}});
    m_db->addStudent({{u"first_name"_s, u"Maya"_s}, {u"last_name"_s, u"Gurung"_s}, {u"status"_s, u"left"_s}});
    StudentListController c(m_db->db());
    QVERIFY(waitFor(c.loadData()));
    QCOMPARE(c.availableGrades(), (QStringList{u"10"_s, u"2"_s}));
    QVERIFY(waitFor(c.setStatusFilter(u"active"_s)));
    // Maya has left and drops out, which leaves the 31.
    QCOMPARE(c.filteredStudents().size(), 31);
    c.setCurrentPage(2);
    // Pages count from 0 and hold 15 rows here: pages 0 and 1 take 30, and page 2 shows the last
    // one. The row numbers shown count from 1, hence 31.
    QCOMPARE(c.pageStudents().size(), 1);
    QCOMPARE(c.pageFirstRow(), 31);
    QCOMPARE(c.pageLastRow(), 31);
    c.setCurrentPage(7); // clamped to the last page
    QCOMPARE(c.currentPage(), 2);
    QVERIFY(waitFor(c.setGradeFilter(u"2"_s)));
    // A new filter goes back to the first page, since the page shown before may no longer exist.
    QCOMPARE(c.currentPage(), 0);
    QCOMPARE(c.filteredStudents().size(), 15);
    QVERIFY(waitFor(c.resetFilters()));
    QVERIFY(waitFor(c.setSearchQuery(u"a1"_s))); // roll numbers are case-sensitive
    QCOMPARE(c.filteredStudents().size(), 0);
    QVERIFY(waitFor(c.setSearchQuery(u"A1"_s)));
    // A1 and A10 to A19 contain the text, which makes 11.
    QCOMPARE(c.filteredStudents().size(), 11);
    QVERIFY(waitFor(c.setSearchQuery(u"maya gurung"_s))); // names are tested apart
    QCOMPARE(c.filteredStudents().size(), 0);
    QVERIFY(waitFor(c.setSearchQuery(u"GUR"_s)));
    // Maya is found by a part of her last name in another case. Her status no longer hides her, as
    // the filters were reset.
    QCOMPARE(c.filteredStudents().size(), 1);
}

void RegistryStudentsTest::importReadsRowsByTheFileNotTheSchool()
{
    constexpr int kStored = 3000;
    m_db->db()
        .transaction([](SqlConnection &c) {
            for (int i = 0; i < kStored; ++i) {
                const QString family = u"f%1"_s.arg(i);
                // The phones are stored with blanks around them. For i = 42 the number is
                // 9710000042, which the file gives without blanks.
                c.exec(u"INSERT INTO parents (id, school_id, father_name, phone) VALUES (?, ?, ?, ?)"_s,
                       {family, RecordConventions::kSchoolKey, u"Father%1"_s.arg(i), u" 97%1 "_s.arg(10000000 + i)});
                c.exec(u"INSERT INTO students (id, parent_id, school_id, first_name, last_name, grade, section, roll_no) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {u"s%1"_s.arg(i), family, RecordConventions::kSchoolKey, u"Stored%1"_s.arg(i), u"Rai"_s,
                        QString::number(1 + i % 10), u"A"_s, QString::number(i)});
            }
            c.exec(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no) "
                   "VALUES ('accent', ?, 'Émile', 'Ñandú', '9', 'A', '9001')"_s,
                   {RecordConventions::kSchoolKey});
        })
        .waitForFinished();
    // Stored students in other case, beyond ASCII too (updated), a stored
    // family phone (linked), and one new row given twice (added twice, as a
    // repeated row always was).
    const QList<CsvRecord> rows = parse("First Name*,Last Name,Grade*,Section,Roll No,Parent Phone*\n"
                                        "STORED42,rai,3,A,42,9710000042\n"
                                        "ÉMILE,ñANDÚ,9,A,9001,9710000043\n"
                                        "Asha,Gurung,3,A,5000,9710000042\n"
                                        "Bina,Tamang,4,B,1,9841000001\n"
                                        "Bina,Tamang,4,B,1,9841000001\n");
    // Uses the form of the import that works on an open connection, so that the counter can be
    // switched on and off around it within one job.
    const auto [result, read] = m_db->db()
                                    .run([rows](SqlConnection &c) {
                                        c.setRowCounting(true);
                                        const auto r = StudentImportHelper::processImport(c, rows);
                                        const qint64 n = c.rowsReturned();
                                        c.setRowCounting(false);
                                        return std::pair{r, n};
                                    })
                                    .result();
    QCOMPARE(result.updated, 2);
    QCOMPARE(result.added, 3);
    // An update takes the spelling of the file, so the stored name is now in capitals.
    QCOMPARE(m_db->scalar(u"SELECT first_name FROM students WHERE id = 'accent'"_s).toString(), u"ÉMILE"_s);
    QCOMPARE(m_db->scalar(u"SELECT parent_id FROM students WHERE first_name = 'Asha'"_s).toString(), u"f42"_s);
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM students WHERE first_name = 'Bina'"_s).toInt(), 2);
    // Both new rows named Bina are stored, yet they share the one family that the first of them
    // made.
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM parents WHERE phone = '9841000001'"_s).toInt(), 1);
    // Lookups by index: a handful of rows per file row, however many students the school has.
    QVERIFY2(read <= 20 * rows.size(), qPrintable(QString::number(read)));
}

void RegistryStudentsTest::typingAndErasingMatchesAFreshSearch()
{
    for (int i = 1; i <= 25; ++i)
        m_db->addStudent({{u"first_name"_s, u"Kid%1"_s.arg(i)}, {u"last_name"_s, i % 3 ? u"Rai"_s : u"Karki"_s},
                          {u"grade"_s, i % 2 ? u"1"_s : u"2"_s}, {u"roll_no"_s, u"R%1"_s.arg(i)}});
    // This controller lives through the whole sequence, so each search starts from the outcome of
    // the one before. Reusing the earlier matches is right when the text grows but would lose rows
    // when it shrinks or is replaced.
    StudentListController typed(m_db->db());
    QVERIFY(waitFor(typed.loadData()));
    QVERIFY(waitFor(typed.setGradeFilter(u"1"_s)));
    const auto names = [](const StudentListController &c) {
        QStringList out;
        for (const StudentModel &s : c.filteredStudents())
            out << s.firstName;
        return out;
    };
    // Each text as typed after the one before it (growing, shrinking, replaced),
    // against a list that searched for it at once.
    for (const QString &text : {u"k"_s, u"ki"_s, u"kid1"_s, u"kid15"_s, u"kid1"_s, u"id2"_s, u"kid2"_s, u"r"_s,
                                u"ra"_s, u"rai"_s, u"R1"_s, u""_s}) {
        QVERIFY(waitFor(typed.setSearchQuery(text)));
        StudentListController fresh(m_db->db());
        QVERIFY(waitFor(fresh.loadData()));
        // This future is not waited for. The search set right after it filters by the grade too,
        // and that one is.
        fresh.setGradeFilter(u"1"_s);
        QVERIFY(waitFor(fresh.setSearchQuery(text)));
        // The names are compared in order, so a row that is found but out of place fails as well.
        QCOMPARE(names(typed), names(fresh));
    }
}

namespace {

QStringList shownNames(const StudentListController &c)
{
    QStringList out;
    for (const StudentModel &s : c.filteredStudents())
        out << s.firstName;
    return out;
}

} // namespace

void RegistryStudentsTest::aSearchFinishingLateNeverReplacesTheLatest()
{
    for (const char *name : {"Kid1", "Kid2", "Kid12", "Kid21"})
        m_db->addStudent({{u"first_name"_s, QString::fromLatin1(name)}});
    StudentListController c(m_db->db());
    QVERIFY(waitFor(c.loadData()));
    // The first search is held back on its thread until the second is shown.
    QSemaphore release;
    c.setFilterProbe([&release](const StudentListController::Filter &f) {
        if (f.search == u"kid1"_s)
            release.acquire();
    });
    const QFuture<void> first = c.setSearchQuery(u"kid1"_s);
    const QFuture<void> second = c.setSearchQuery(u"kid2"_s);
    QVERIFY(waitFor(second));
    // The later search is on show while the earlier one is still held.
    QCOMPARE(shownNames(c), (QStringList{u"Kid2"_s, u"Kid21"_s}));
    // Noted while the right rows are shown. If the number is unchanged at the end, the late result
    // was not applied, not even for a moment between the two comparisons.
    const quint64 generation = c.filterGeneration();
    release.release();
    QVERIFY(waitFor(first));
    QCOMPARE(shownNames(c), (QStringList{u"Kid2"_s, u"Kid21"_s}));
    QCOMPARE(c.filterGeneration(), generation);
}

void RegistryStudentsTest::loadShowsRowsOfTheFilterSetMeanwhileFilteredOffTheUiThread()
{
    for (int i = 1; i <= 12; ++i)
        m_db->addStudent({{u"first_name"_s, u"Kid%1"_s.arg(i)}, {u"grade"_s, i % 2 ? u"1"_s : u"2"_s}});
    StudentListController c(m_db->db());
    // The probe runs on worker threads and more than one filter pass may be under way, so the list
    // of threads is guarded.
    QMutex lock;
    QList<QThread *> threads;
    c.setFilterProbe([&](const StudentListController::Filter &) {
        const QMutexLocker locked(&lock);
        threads << QThread::currentThread();
    });
    // Chosen before the load starts (the worker filters with it), then typed
    // while it runs (the loaded rows are filtered again before the load ends).
    const QFuture<void> chosen = c.setGradeFilter(u"2"_s);
    const QFuture<void> load = c.loadData();
    const QFuture<void> typed = c.setSearchQuery(u"kid1"_s);
    QVERIFY(waitFor(load));
    QVERIFY(waitFor(chosen) && waitFor(typed));
    // Grade 2 holds the even numbers, and of Kid1, Kid10, Kid11 and Kid12 those are 10 and 12.
    // Losing either filter would show more names.
    QCOMPARE(shownNames(c), (QStringList{u"Kid10"_s, u"Kid12"_s}));
    QCOMPARE(c.allStudents().size(), 12);
    const QMutexLocker locked(&lock);
    QVERIFY(threads.size() >= 2);
    // Filtering took place at least twice, and no pass ran on the thread of this test, which is
    // the one that drives the controller.
    QVERIFY(!threads.contains(QThread::currentThread()));
}

void RegistryStudentsTest::importKeepsStudentsWhoseBillFails()
{
    m_db->exec(u"INSERT INTO fee_categories (id, school_id, name, amount) VALUES ('cat-adm', ?, 'Admission', 100)"_s,
               {RecordConventions::kSchoolKey});
    // The condition looks the student up in the table, so it takes effect because the student is
    // stored before the bill. Asha's bill passes.
    m_db->exec(u"CREATE TRIGGER refuse_bills BEFORE INSERT ON fee_invoices "
               "WHEN NEW.student_id IN (SELECT id FROM students WHERE first_name = 'Bina') "
               "BEGIN SELECT RAISE(ABORT, 'billing is closed'); END"_s);
    // A new family's first child, then its second: each bill is refused or not on its own.
    const auto result = import("First Name*,Grade*,Parent Phone*\nBina,1,9841000001\nAsha,1,9841000001\n");
    // Unlike a registration, where a refused bill also undoes the student, the import keeps the
    // student and goes on.
    QCOMPARE(result.added, 2);
    QCOMPARE(m_db->count(u"parents"_s), 1);
    QCOMPARE(m_db->scalar(u"SELECT COUNT(DISTINCT parent_id) FROM students"_s).toInt(), 1);
    // group_concat would join several names with commas, so the plain "Asha" proves that hers is
    // the one bill.
    QCOMPARE(m_db->scalar(u"SELECT group_concat(s.first_name) FROM fee_invoices f JOIN students s ON s.id = f.student_id"_s)
                 .toString(),
             u"Asha"_s);
}

void RegistryStudentsTest::fileWithoutLastNameOrRollColumnsFindsTheStudent()
{
    // No such column reads as an empty last name and roll, as a stored
    // student without them has: importing the file again adds no one.
    const QString id = m_db->addStudent({{u"first_name"_s, u"Kaji"_s}, {u"grade"_s, u"2"_s}, {u"section"_s, u"A"_s}});
    // The file has no section column either. The default A applies and agrees with the stored
    // section, without which the student would not be found.
    const auto result = import("First Name*,Grade*,Parent Phone*\nKAJI,2,9800000003\n");
    QCOMPARE(result.updated, 1);
    QCOMPARE(result.added, 0);
    QCOMPARE(m_db->count(u"students"_s), 1);
    // The match was made without a family; the update then links the one created from the phone in
    // the file.
    QVERIFY(!m_db->scalar(u"SELECT parent_id FROM students WHERE id = ?"_s, {id}).toString().isEmpty());
}

void RegistryStudentsTest::aRowWhoseStudentFailsLeavesNoFamilyItMade()
{
    const QString kaji = m_db->addStudent({{u"first_name"_s, u"Kaji"_s}, {u"grade"_s, u"2"_s}, {u"section"_s, u"A"_s}});
    m_db->exec(u"CREATE TRIGGER refuse_boom BEFORE INSERT ON students WHEN NEW.first_name = 'Boom' "
               "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    // The update of the stored student is refused by a trigger of its own, as the one above
    // watches inserts alone.
    m_db->exec(u"CREATE TRIGGER refuse_kaji BEFORE UPDATE ON students WHEN OLD.first_name = 'Kaji' "
               "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"_s);
    // A new family whose new student fails; one whose stored student's update
    // fails; a stored family whose new student fails; and a row that lands.
    const auto result = import("First Name*,Grade*,Parent Phone*\nBoom,1,9800000001\nKaji,2,9800000003\n"
                               "Asha,1,9800000002\nBoom,1,9800000002\n");
    // Three of the four rows fail and are counted as skipped, while Asha's lands. One bad row does
    // not stop the ones after it.
    QCOMPARE(result.added, 1);
    QCOMPARE(result.updated, 0);
    QCOMPARE(result.skipped, 3);
    // The families made for the first two rows are gone with them. The phone of the last two rows
    // stays, since Asha's row created that family and was stored before the second Boom failed.
    QCOMPARE(m_db->scalar(u"SELECT group_concat(phone) FROM parents"_s).toString(), u"9800000002"_s);
    // The refused update leaves the stored student without a link, so nothing points to the family
    // that was undone.
    QVERIFY(m_db->scalar(u"SELECT parent_id FROM students WHERE id = ?"_s, {kaji}).isNull());
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM students WHERE parent_id IS NOT NULL"_s).toInt(), 1);
}

KOLVANE_TEST_MAIN(RegistryStudentsTest)
#include "tst_registry_students.moc"

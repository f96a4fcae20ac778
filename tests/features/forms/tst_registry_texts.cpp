// The texts a registry form or an import hands to the student, family and
// staff repositories: short texts up to 200 characters, no control
// characters (line breaks only where the form has several lines), a birth
// date that is a day the calendar holds. A refused
// text names its field and nothing of the record is stored.
#include <QCoreApplication>
#include <QTest>

#include "common/TestDatabase.h"
#include "common/TestMain.h"
#include "core/utils/AppError.h"
#include "features/parents/data/ParentRepository.h"
#include "features/staff/data/StaffRepository.h"
#include "features/students/data/StudentRepository.h"

using namespace Qt::StringLiterals;

namespace {

struct Outcome {
    // Empty when the record was stored, otherwise the text of the AppError.
    QString message;
    int rows = 0;
};

// Builds a record that is plain apart from the one field under test, so a refusal can be traced to
// that field. A registry that is neither student nor family is taken as staff.
Outcome store(const QString &registry, const QString &field, const QString &value)
{
    TestDatabase db;
    QString message;
    try {
        if (registry == u"student") {
            StudentModel s;
            s.id = u"st1"_s;
            s.firstName = u"Sita"_s;
            // A field missing from this chain would be ignored and the plain record stored, so a
            // new student field in the data table needs a branch here too.
            if (field == u"first_name")
                s.firstName = value;
            else if (field == u"last_name")
                s.lastName = value;
            else if (field == u"remarks")
                s.remarks = value;
            else if (field == u"eca_fee")
                s.ecaFee = value;
            else if (field == u"dob_bs")
                s.dobBs = value;
            // A refusal leaves this line as an AppError and skips the return below, so the count
            // for a refused student is taken after the catch.
            db.run([s](SqlConnection &c) { StudentRepository(c, RecordConventions::kSchoolKey).registerStudent(s); });
            return {message, db.scalar(u"SELECT COUNT(*) FROM students"_s).toInt()};
        }
        if (registry == u"family") {
            ParentModel p;
            p.id = u"p1"_s;
            p.fatherName = field == u"father_name" ? value : u"Hari"_s;
            p.phone = field == u"phone" ? value : u"9800000000"_s;
            p.address = field == u"address" ? value : QString();
            db.run([p](SqlConnection &c) { ParentRepository(c).registerParent(p); });
            return {message, db.scalar(u"SELECT COUNT(*) FROM parents"_s).toInt()};
        }
        StaffModel s;
        s.id = u"sf1"_s;
        s.staffNo = u"2001"_s;
        s.firstName = field == u"first_name" ? value : u"Ram"_s;
        s.phone = field == u"phone" ? value : u"9800000000"_s;
        s.remarks = field == u"remarks" ? value : QString();
        db.run([s](SqlConnection &c) { StaffRepository(c).registerStaff(s); });
    } catch (const AppError &e) {
        message = e.message();
    }
    // Reached after a refusal in any registry and after a stored staff record. Counting even when
    // the write threw shows whether the record stayed behind.
    const QString table = registry == u"student" ? u"students"_s : registry == u"family" ? u"parents"_s : u"staff"_s;
    return {message, db.scalar(u"SELECT COUNT(*) FROM "_s + table).toInt()};
}

} // namespace

class RegistryTextsTest : public QObject {
    Q_OBJECT
private slots:
    void typedTextsAreCheckedWhereStored_data()
    {
        QTest::addColumn<QString>("registry");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        const QString tooLong = QString(201, u'a');
        const QString tenMegabytes = QString(10 * 1024 * 1024, u'x');
        // Each of these letters takes three bytes in UTF-8, so the name is 600 bytes long and
        // still accepted: the limit counts characters, not bytes.
        QTest::newRow("student: 200-character name") << u"student"_s << u"first_name"_s << QString(200, u'क') << QString();
        QTest::newRow("student: 201-character name")
            << u"student"_s << u"first_name"_s << tooLong << u"First Name: longer than 200 characters"_s;
        // The _s literal carries its length, so the NUL at the end is part of the value and does
        // not cut it short.
        QTest::newRow("student: NUL in last name")
            << u"student"_s << u"last_name"_s << u"Rai\0"_s << u"Last Name: holds a control character"_s;
        QTest::newRow("student: remarks over lines") << u"student"_s << u"remarks"_s << u"Left\r\nfor Pokhara"_s
                                                     << QString();
        QTest::newRow("student: ECA fee in letters")
            << u"student"_s << u"eca_fee"_s << u"abc"_s << u"ECA Fee: \"abc\" is not a number"_s;
        // The bound is 999,999,999.99 written with South Asian digit grouping; 1,000,000,000 is
        // the next whole number above it.
        QTest::newRow("student: ECA fee past the bound")
            << u"student"_s << u"eca_fee"_s << u"1000000000"_s
            << u"ECA Fee: 1000000000 is more than 99,99,99,999.99"_s;
        // The birth date is a day the calendar holds, as the pull and the cloud hold it.
        for (const QString &day : {u"2081-13-01"_s, u"2015-02-29"_s, u"2015-04-14 "_s, u"1900-01-01"_s})
            QTest::newRow(qPrintable(u"student: born "_s + day))
                << u"student"_s << u"dob_bs"_s << day << u"Date of Birth: \"%1\" is not a day the calendar holds"_s.arg(day);
        // 2016 has a 29 February and 2015 has not, so this date is stored while 2015-02-29 among
        // the rows above is refused.
        QTest::newRow("student: born on a leap day") << u"student"_s << u"dob_bs"_s << u"2016-02-29"_s << QString();
        QTest::newRow("family: NUL in phone")
            << u"family"_s << u"phone"_s << u"98\0"_s << u"Phone: holds a control character"_s;
        // A tab inside the name, not at its end, so trimming the value could not remove it.
        QTest::newRow("family: tab in a name")
            << u"family"_s << u"father_name"_s << u"Hari\tPrasad"_s << u"Father's Name: holds a control character"_s;
        QTest::newRow("family: address over lines") << u"family"_s << u"address"_s << u"Ward 4\nKathmandu"_s
                                                    << QString();
        // 10,485,760 characters get the same message as 201: it states the limit and does not
        // repeat the text.
        QTest::newRow("staff: 10 MB name")
            << u"staff"_s << u"first_name"_s << tenMegabytes << u"First Name: longer than 200 characters"_s;
        QTest::newRow("staff: escape in phone")
            << u"staff"_s << u"phone"_s << u"98\x1b"_s << u"Phone: holds a control character"_s;
        QTest::newRow("staff: remarks over lines") << u"staff"_s << u"remarks"_s << u"On leave\nuntil Magh"_s
                                                   << QString();
    }

    void typedTextsAreCheckedWhereStored()
    {
        QFETCH(QString, registry);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const Outcome out = store(registry, field, value);
        // The comparison is exact, so a refusal may carry no other words. The expected message
        // also decides the count: empty means 1 row, anything else 0.
        QCOMPARE(out.message, message);
        QCOMPARE(out.rows, message.isEmpty() ? 1 : 0);
    }
};

KOLVANE_TEST_MAIN(RegistryTextsTest)
#include "tst_registry_texts.moc"

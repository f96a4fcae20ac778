/*
 * Checks how student and staff attendance is stored, read back and counted, running the
 * repositories against a database that each storage test creates for itself. Small builders
 * produce models with fixed keys; a test then saves them through a repository, or inserts rows by
 * SQL where it needs exact timestamps or malformed JSON, and compares what the repository calls or
 * plain queries return. Data-driven cases come in pairs, a _data slot filling the table and the
 * slot of the same name running once per row. The tests share no mutable state, so they do not
 * depend on one another's order.
 */
#include "common/TestMain.h"
#include "features/attendance/AttendanceFixture.h"
#include "features/attendance/controllers/AttendanceKind.h"
#include "features/attendance/data/AttendanceRepository.h"
#include "features/attendance/data/StaffAttendanceRepository.h"
#include "features/attendance/models/StaffAttendanceModel.h"
#include "features/attendance/models/StudentAttendanceModel.h"

using Statuses = QMap<QString, QString>;
// QTest::addColumn and QFETCH carry values by metatype, so the map type must be known to Qt. The
// alias also keeps the comma of QMap<QString, QString> out of macro arguments, where the
// preprocessor would split it in two.
Q_DECLARE_METATYPE(Statuses)

namespace {

// Other literals depend on this day: the id spelled out in the first test, the updated_at values
// of 2024-05-01, and the 60-day loop from 2024-04-01, which reaches it at d = 30. Change them
// together.
const QString kDay = QStringLiteral("2024-05-01");

// The id is derived from day, grade and section, so two records built for the same class are the
// same row to the repository. The flags and updatedAt are left alone for the caller or the save to
// decide.
StudentAttendanceModel record(const QString &grade, const QString &section, const Statuses &statuses)
{
    StudentAttendanceModel m;
    m.id = StudentAttendanceModel::generateId(kDay, grade, section);
    m.schoolId = RecordConventions::kSchoolKey;
    m.grade = grade;
    m.section = section;
    m.date = kDay;
    m.attendanceData = statuses;
    return m;
}

// The default id is evaluated at each call, so records get separate ids unless the caller passes
// one. Pass one when the test has to find the row again or check which id survives a second save.
StaffAttendanceModel staffRecord(const QString &type, const QString &shift, const QString &date,
                                 const Statuses &statuses, const QString &id = RecordConventions::newUuid())
{
    StaffAttendanceModel m;
    m.id = id;
    m.schoolId = RecordConventions::kSchoolKey;
    m.staffType = type;
    m.shift = shift;
    m.date = date;
    m.attendanceData = statuses;
    m.updatedAt = RecordConventions::nowTimestamp();
    return m;
}

// Sorting makes the comparison independent of the order the query returns. It is a text sort, so
// expected lists must put "b10" before "b2".
QStringList ids(const QList<StudentModel> &students)
{
    QStringList out;
    for (const StudentModel &s : students)
        out << s.id;
    out.sort();
    return out;
}

} // namespace

class AttendanceRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void saveReplacesTheDayAndResetsFlags();
    void fromMap_data();
    void fromMap();
    void studentsByClass_data();
    void studentsByClass();
    void studentDayShowsEachStudentsCells();
    void classListsAndEmptyDays();
    void aDayAmongMonthsOfRecords_data();
    void aDayAmongMonthsOfRecords();
    void staffRecordsIgnoreCaseAndKeepOneRowPerKey();
    void staffByTypeAndShift_data();
    void staffByTypeAndShift();
    void presentCount_data();
    void presentCount();
    void presentCountRefusesUnreadableRecord();
};

// Saves the same class and day twice and expects one row that holds the second map, then reads it
// back by class and date.
void AttendanceRecordsTest::saveReplacesTheDayAndResetsFlags()
{
    // Pins the id as literal text. Other tests call generateId both to insert and to compare, so
    // they would still pass if its format changed; this comparison would not.
    QCOMPARE(StudentAttendanceModel::generateId(kDay, QStringLiteral("10"), QStringLiteral("A")),
             QStringLiteral("Badr_qkldie_10_10_A_2024-05-01"));
    AttendanceDb db;
    StudentAttendanceModel first = record(QStringLiteral("10"), QStringLiteral("A"), {{QStringLiteral("s1"), QStringLiteral("Present")}});
    // Both flags are set on purpose: the zeros expected below can then only come from the save
    // resetting them, not from the model's values being stored.
    first.isSynced = true;
    first.isDeleted = true;
    db.run([first](SqlConnection &c) { AttendanceRepository(c).saveAttendance(first); });
    // The copy keeps the id and the raised flags, so the second save meets the existing row and
    // has to clear the flags again.
    StudentAttendanceModel second = first;
    second.attendanceData = {{QStringLiteral("s1"), QStringLiteral("Absent")}, {QStringLiteral("s2"), QStringLiteral("Late")}};
    db.run([second](SqlConnection &c) { AttendanceRepository(c).saveAttendance(second); });

    const QList<QVariantMap> rows = db.query(QStringLiteral("SELECT * FROM student_attendance"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(QStringLiteral("id")).toString(), QStringLiteral("Badr_qkldie_10_10_A_2024-05-01"));
    QCOMPARE(rows[0].value(QStringLiteral("is_synced")).toInt(), 0);
    QCOMPARE(rows[0].value(QStringLiteral("is_deleted")).toInt(), 0);
    // record() fills in no updatedAt, so a non-empty value here is not one the test supplied.
    QVERIFY(!rows[0].value(QStringLiteral("updated_at")).toString().isEmpty());
    const auto read = db.run([](SqlConnection &c) {
        return AttendanceRepository(c).getAttendanceByClassAndDate(QStringLiteral("10"), QStringLiteral("A"), kDay);
    });
    QVERIFY(read.has_value());
    QCOMPARE(read->attendanceData, second.attendanceData);

    // An empty class and section look for the "All"/"All" record.
    db.run([](SqlConnection &c) {
        AttendanceRepository(c).saveAttendance(record(QStringLiteral("All"), QStringLiteral("All"), {}));
    });
    const auto all = db.run([](SqlConnection &c) {
        return AttendanceRepository(c).getAttendanceByClassAndDate(QString(), QString(), kDay);
    });
    QVERIFY(all.has_value());
    QCOMPARE(all->grade, QStringLiteral("All"));
}

// Covers the key spellings a row may use and the shapes of JSON that are accepted or refused. Rows
// that must fail still give a value for each column, because QTest requires it, but only the map
// and the fails flag matter for them.
void AttendanceRecordsTest::fromMap_data()
{
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<Statuses>("statuses");
    QTest::addColumn<QString>("school");
    QTest::addColumn<bool>("synced");
    const Statuses one{{QStringLiteral("s1"), QStringLiteral("Present")}};
    const QString json = QStringLiteral("{\"s1\":\"Present\"}");
    const QString school = RecordConventions::kSchoolKey;
    QTest::newRow("column keys") << QVariantMap{{QStringLiteral("attendance_data"), json}, {QStringLiteral("school_id"), school},
                                                {QStringLiteral("is_synced"), 1}}
                                 << false << one << school << true;
    // There is no sync key in this map, so the flag is expected to be false rather than an error.
    QTest::newRow("camel keys") << QVariantMap{{QStringLiteral("attendanceData"), json}, {QStringLiteral("schoolId"), school}}
                                << false << one << school << false;
    // The first spelling is present but null. The lookup must go on to the next spelling instead
    // of stopping at a key that merely exists; otherwise the statuses would come out empty.
    QTest::newRow("upper key after null") << QVariantMap{{QStringLiteral("attendance_data"), QVariant()},
                                                         {QStringLiteral("ATTENDANCE_DATA"), json},
                                                         {QStringLiteral("is_synced"), 0}}
                                          << false << one << QString() << false;
    // Null with no other spelling to fall back on means an empty map, not a failure. Compare the
    // three rows that follow, where text is present but is not an object of strings.
    QTest::newRow("null map") << QVariantMap{{QStringLiteral("attendance_data"), QVariant()}} << false << Statuses() << QString()
                              << false;
    QTest::newRow("array") << QVariantMap{{QStringLiteral("attendance_data"), QStringLiteral("[\"Present\"]")}} << true
                           << Statuses() << QString() << false;
    // This is valid JSON and an object, yet still refused: a status has to be a string, and the
    // number 1 is not converted to "1".
    QTest::newRow("number value") << QVariantMap{{QStringLiteral("attendance_data"), QStringLiteral("{\"s1\":1}")}} << true
                                  << Statuses() << QString() << false;
    QTest::newRow("broken json") << QVariantMap{{QStringLiteral("attendance_data"), QStringLiteral("{\"s1\":")}} << true
                                 << Statuses() << QString() << false;
}

void AttendanceRecordsTest::fromMap()
{
    QFETCH(QVariantMap, row);
    QFETCH(bool, fails);
    QFETCH(Statuses, statuses);
    QFETCH(QString, school);
    QFETCH(bool, synced);
    // Both models must refuse the same text. The staff map is built anew with only an id and the
    // bad attendance_data, so the student row's other keys play no part in the staff failure.
    if (fails) {
        QVERIFY_THROWS_EXCEPTION(AppError, StudentAttendanceModel::fromMap(row));
        QVERIFY_THROWS_EXCEPTION(AppError, StaffAttendanceModel::fromMap(
                                               {{QStringLiteral("id"), QStringLiteral("x")},
                                                {QStringLiteral("attendance_data"), row.value(QStringLiteral("attendance_data"))}}));
        return;
    }
    const StudentAttendanceModel m = StudentAttendanceModel::fromMap(row);
    QCOMPARE(m.attendanceData, statuses);
    QCOMPARE(m.schoolId, school);
    QCOMPARE(m.isSynced, synced);
    // No row in the table supplies an id or remarks, so a missing id reads as an empty string
    // while missing remarks stay unset.
    QCOMPARE(m.id, QString());
    QVERIFY(!m.remarks.has_value());
}

// The filter columns are QVariant so that a row can tell "no value" from an empty string. Both of
// these, and "All", must select every listed student. The expected ids are in the text order that
// ids() produces.
void AttendanceRecordsTest::studentsByClass_data()
{
    QTest::addColumn<QVariant>("grade");
    QTest::addColumn<QVariant>("section");
    QTest::addColumn<QStringList>("expected");
    const QStringList everyone{QStringLiteral("a10"), QStringLiteral("b10"), QStringLiteral("b2"), QStringLiteral("none")};
    QTest::newRow("All/All") << QVariant(QStringLiteral("All")) << QVariant(QStringLiteral("All")) << everyone;
    QTest::newRow("none/none") << QVariant() << QVariant() << everyone;
    QTest::newRow("empty/empty") << QVariant(QString()) << QVariant(QString()) << everyone;
    // Each filter works alone: with the grade open, section B picks b10 from grade 10 and b2 from
    // grade 2.
    QTest::newRow("All/B") << QVariant(QStringLiteral("All")) << QVariant(QStringLiteral("B"))
                           << QStringList{QStringLiteral("b10"), QStringLiteral("b2")};
    // The student called none has a null section. An open section filter must still include that
    // student, while 10/A below leaves them out.
    QTest::newRow("10/All") << QVariant(QStringLiteral("10")) << QVariant(QStringLiteral("All"))
                            << QStringList{QStringLiteral("a10"), QStringLiteral("b10"), QStringLiteral("none")};
    QTest::newRow("10/A") << QVariant(QStringLiteral("10")) << QVariant(QStringLiteral("A")) << QStringList{QStringLiteral("a10")};
}

// Seeds four students who may be listed and three who must not be, then runs one pair of filters
// from the table.
void AttendanceRecordsTest::studentsByClass()
{
    QFETCH(QVariant, grade);
    QFETCH(QVariant, section);
    QFETCH(QStringList, expected);
    AttendanceDb db;
    const QString live = db.addParent(QStringLiteral("9800000001"));
    const QString gone = db.addParent(QStringLiteral("9800000002"), true);
    db.addStudent(QStringLiteral("a10"), QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("active"),
                  {{QStringLiteral("parent_id"), live}});
    // This student does have a parent row, unlike b2 and none, but the phone is still expected to
    // be empty because that parent is not live.
    db.addStudent(QStringLiteral("b10"), QStringLiteral("10"), QStringLiteral("B"), QStringLiteral("active"),
                  {{QStringLiteral("parent_id"), gone}});
    db.addStudent(QStringLiteral("b2"), QStringLiteral("2"), QStringLiteral("B"));
    db.addStudent(QStringLiteral("none"), QStringLiteral("10"), QVariant());
    // This and the next two students sit in 10 A, so only their status or deleted flag can keep
    // them out. The status match is case-sensitive here: "Active" is not "active". Staff differ,
    // as staffByTypeAndShift expects "Active" to be listed.
    db.addStudent(QStringLiteral("capital"), QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("Active"));
    db.addStudent(QStringLiteral("left"), QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("left"));
    db.addStudent(QStringLiteral("deleted"), QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("active"),
                  {{QStringLiteral("is_deleted"), 1}});

    // An invalid QVariant becomes nullopt, whereas QVariant(QString()) is valid and becomes an
    // optional holding an empty string. Testing for emptiness instead would merge the none/none
    // and empty/empty rows into one case.
    const auto toOptional = [](const QVariant &v) { return v.isValid() ? std::optional(v.toString()) : std::nullopt; };
    const QList<StudentModel> students = db.run([g = toOptional(grade), s = toOptional(section)](SqlConnection &c) {
        return AttendanceRepository(c).getStudentsByClass(g, s);
    });
    QCOMPARE(ids(students), expected);
    for (const StudentModel &s : students) {
        // The phone of a live parent only.
        QCOMPARE(s.guardianPhone, s.id == QStringLiteral("a10") ? QStringLiteral("9800000001") : QString());
    }
}

// What both student pages show of each student, with the nulls and empty
// texts a school's rows hold, and the record a one-class day names.
void AttendanceRecordsTest::studentDayShowsEachStudentsCells()
{
    AttendanceDb db;
    const QString live = db.addParent(QStringLiteral("9800000001"));
    const QString gone = db.addParent(QStringLiteral("9800000002"), true);
    db.addStudent(QStringLiteral("a1"), QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("active"),
                  {{QStringLiteral("first_name"), QStringLiteral("सीता")}, {QStringLiteral("last_name"), QStringLiteral("राई")},
                   {QStringLiteral("roll_no"), QStringLiteral("7")}, {QStringLiteral("gender"), QStringLiteral("Female")},
                   {QStringLiteral("parent_id"), live}});
    // Belongs to 10 A but has left, so neither the whole-school list nor the 10 A list below may
    // contain this student.
    db.addStudent(QStringLiteral("left"), QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("left"));
    // An empty roll number shows as "-" in the cells but stays an empty search key, so the
    // placeholder itself cannot be searched for.
    db.addStudent(QStringLiteral("b1"), QStringLiteral("10"), QStringLiteral("B"), QStringLiteral("active"),
                  {{QStringLiteral("roll_no"), QStringLiteral("")}, {QStringLiteral("parent_id"), gone}});
    // Null grade and section turn into "-", an empty gender stays empty, and a null last name
    // leaves the trailing space in "First c1 ".
    db.addStudent(QStringLiteral("c1"), QVariant(), QVariant(), QStringLiteral("active"),
                  {{QStringLiteral("last_name"), QVariant()}, {QStringLiteral("gender"), QStringLiteral("")}});
    // Inserting by SQL fixes updated_at at a known value that can be compared exactly. The map
    // also names "gone", who is no student in the table; the status must survive the read even
    // though no person matches it.
    db.exec(QStringLiteral("INSERT INTO student_attendance (id, school_id, grade, section, date, attendance_data, updated_at) "
                           "VALUES (?, ?, '10', 'A', ?, '{\"a1\":\"Late\",\"gone\":\"Absent\"}', '2024-05-01T09:07:00.000')"),
            {StudentAttendanceModel::generateId(kDay, QStringLiteral("10"), QStringLiteral("A")),
             RecordConventions::kSchoolKey, kDay});

    const auto read = [&db](const QString &grade, const QString &section) {
        return db.run([grade, section](SqlConnection &c) {
            return AttendanceKind::students().readDay(c, grade, section, kDay);
        });
    };
    const AttendanceDay all = read(QStringLiteral("All"), QStringLiteral("All"));
    // Each inner list is laid out as id, name, search key, then six cells: roll number, name,
    // grade, section, gender, phone. mid(3, 4) takes the first four cells for marking and mid(3,
    // 6) takes all six for the list, so a new column means adjusting these offsets.
    const QList<QStringList> expected{
        {QStringLiteral("a1"), QStringLiteral("सीता राई"), QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("सीता राई"),
         QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("Female"), QStringLiteral("9800000001")},
        {QStringLiteral("b1"), QStringLiteral("First b1 Last"), QString(), QStringLiteral("-"), QStringLiteral("First b1 Last"),
         QStringLiteral("10"), QStringLiteral("B"), QStringLiteral("Other"), QString()},
        {QStringLiteral("c1"), QStringLiteral("First c1 "), QString(), QStringLiteral("-"), QStringLiteral("First c1 "),
         QStringLiteral("-"), QStringLiteral("-"), QString(), QString()}};
    QCOMPARE(all.people.size(), expected.size());
    // People are compared by position, so the order a1, b1, c1 is part of what is checked. The
    // size comparison above has to come first, or a short result would be indexed out of range.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const AttendancePerson &p = all.people[i];
        const QStringList &e = expected[i];
        QCOMPARE(p.id, e[0]);
        QCOMPARE(p.name, e[1]);
        // The expected value is a list with one entry even when that entry is empty, which is not
        // equal to an empty list.
        QCOMPARE(p.searchKeys, QStringList{e[2]});
        QCOMPARE(p.markCells, e.mid(3, 4));
        QCOMPARE(p.listCells, e.mid(3, 6));
    }
    QVERIFY(all.found);
    // A day read over all classes may merge several records, so no single id is given although a
    // record was found. Reading 10 A alone, below, does return that record's id.
    QVERIFY(!all.recordId.has_value());
    QCOMPARE(all.statuses, (Statuses{{QStringLiteral("a1"), QStringLiteral("Late")}, {QStringLiteral("gone"), QStringLiteral("Absent")}}));
    QCOMPARE(all.updatedAt, std::optional<QString>(QStringLiteral("2024-05-01T09:07:00.000")));

    const AttendanceDay one = read(QStringLiteral("10"), QStringLiteral("A"));
    QCOMPARE(one.people.size(), 1);
    QCOMPARE(one.people[0].listCells, expected[0].mid(3, 6));
    QCOMPARE(one.recordId, std::optional<QString>(StudentAttendanceModel::generateId(kDay, QStringLiteral("10"), QStringLiteral("A"))));
    QCOMPARE(one.statuses, all.statuses);
    // Section B has a student but no record for the day, so found reports on the record and not on
    // whether there are people to mark.
    QVERIFY(!read(QStringLiteral("10"), QStringLiteral("B")).found);
}

// Looks at the class lists before and after the first student exists, and at a day without
// records.
void AttendanceRecordsTest::classListsAndEmptyDays()
{
    AttendanceDb db;
    const auto lists = [&db] {
        return db.run([](SqlConnection &c) {
            AttendanceRepository repo(c);
            return std::pair{repo.getAvailableClasses(), repo.getAvailableSections()};
        });
    };
    // With no students at all the lists are not empty: they offer one grade, "1", and one section,
    // "A", so a caller has something to choose.
    QCOMPARE(lists().first, QStringList{QStringLiteral("1")});
    QCOMPARE(lists().second, QStringList{QStringLiteral("A")});

    // The only student has left, yet 7 C is still reported as a class. getAllClasses therefore
    // does not apply the status filter that getStudentsByClass does.
    db.addStudent(QStringLiteral("x"), QStringLiteral("7"), QStringLiteral("C"), QStringLiteral("left"));
    const QList<QVariantMap> pairs = db.run([](SqlConnection &c) { return AttendanceRepository(c).getAllClasses(); });
    QCOMPARE(pairs.size(), 1);
    QCOMPARE(pairs[0].value(QStringLiteral("grade")).toString(), QStringLiteral("7"));
    QCOMPARE(pairs[0].value(QStringLiteral("section")).toString(), QStringLiteral("C"));
    QVERIFY(db.run([](SqlConnection &c) { return AttendanceRepository(c).getAllAttendanceByDate(kDay); }).isEmpty());
}

// Two months of records, one day's saved again after the later days: each
// selection of that day shows that day's statuses only, merged in the order
// the records were last written, as before the date had an index.
void AttendanceRecordsTest::aDayAmongMonthsOfRecords_data()
{
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("section");
    QTest::addColumn<Statuses>("statuses");
    QTest::addColumn<QString>("updatedAt");
    // b1 appears in two records of the day, as Absent in 10 A and Holiday in 10 B. The record
    // written last wins, so Absent is expected, and updatedAt is that record's July time.
    QTest::newRow("every class") << QStringLiteral("All") << QStringLiteral("All")
                                 << Statuses{{QStringLiteral("a1"), QStringLiteral("Late")}, {QStringLiteral("b1"), QStringLiteral("Absent")},
                                             {QStringLiteral("c1"), QStringLiteral("Present")}}
                                 << QStringLiteral("2024-07-01T08:00:00.000");
    QTest::newRow("every section of 10") << QStringLiteral("10") << QStringLiteral("All")
                                         << Statuses{{QStringLiteral("a1"), QStringLiteral("Late")}, {QStringLiteral("b1"), QStringLiteral("Absent")}}
                                         << QStringLiteral("2024-07-01T08:00:00.000");
    QTest::newRow("10 A") << QStringLiteral("10") << QStringLiteral("A")
                          << Statuses{{QStringLiteral("a1"), QStringLiteral("Late")}, {QStringLiteral("b1"), QStringLiteral("Absent")}}
                          << QStringLiteral("2024-07-01T08:00:00.000");
    // This record was not saved again, so its time is still 09:00 on the day itself. The later
    // save of 10 A must not leak into it.
    QTest::newRow("9 A") << QStringLiteral("9") << QStringLiteral("A")
                         << Statuses{{QStringLiteral("c1"), QStringLiteral("Present")}} << QStringLiteral("2024-05-01T09:00:00.000");
}

void AttendanceRecordsTest::aDayAmongMonthsOfRecords()
{
    QFETCH(QString, grade);
    QFETCH(QString, section);
    QFETCH(Statuses, statuses);
    QFETCH(QString, updatedAt);
    AttendanceDb db;
    // The same day, grade and section give the same id, so saving again replaces the row. SQLite's
    // REPLACE deletes the old row and inserts a new one instead of updating in place, which is how
    // a second save moves a record to the end of the write order.
    const auto save = [&db](const QString &day, const QString &g, const QString &s, const QString &map, const QString &at) {
        db.exec(QStringLiteral("INSERT OR REPLACE INTO student_attendance (id, school_id, grade, section, date, attendance_data, "
                               "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {StudentAttendanceModel::generateId(day, g, s), RecordConventions::kSchoolKey, g, s, day, map, at});
    };
    // Three records a day for 60 days, 180 in all, running from 1 April to 30 May. The same
    // student ids recur each day with a1 Absent, so a status taken from a wrong day would show up
    // against the Late expected for kDay.
    for (int d = 0; d < 60; ++d) {
        const QString day = QDate(2024, 4, 1).addDays(d).toString(Qt::ISODate);
        const QString at = day + QStringLiteral("T09:00:00.000");
        save(day, QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("{\"a1\":\"Absent\",\"b1\":\"Absent\"}"), at);
        save(day, QStringLiteral("10"), QStringLiteral("B"), QStringLiteral("{\"b1\":\"Holiday\"}"), at);
        save(day, QStringLiteral("9"), QStringLiteral("A"), QStringLiteral("{\"c1\":\"Present\"}"), at);
    }
    // 10 A of the day saved again weeks later: it is now the day's last
    // written, so its b1 wins over 10 B's.
    save(kDay, QStringLiteral("10"), QStringLiteral("A"), QStringLiteral("{\"a1\":\"Late\",\"b1\":\"Absent\"}"),
         QStringLiteral("2024-07-01T08:00:00.000"));
    const AttendanceRepository::DayStatuses read = db.run([grade, section](SqlConnection &c) {
        return AttendanceRepository(c).statusesOf(grade, section, kDay);
    });
    QVERIFY(read.found);
    QCOMPARE(read.statuses, statuses);
    QCOMPARE(read.updatedAt, std::optional<QString>(updatedAt));
}

// Follows one staff key through save, lookup in other letter case, soft deletion and a second
// save.
void AttendanceRecordsTest::staffRecordsIgnoreCaseAndKeepOneRowPerKey()
{
    AttendanceDb db;
    const QString day = QStringLiteral("2081-02-03");
    db.run([day](SqlConnection &c) {
        StaffAttendanceRepository(c).saveAttendance(
            staffRecord(QStringLiteral("Teaching"), QStringLiteral("Morning"), day, {{QStringLiteral("t1"), QStringLiteral("present")}},
                        QStringLiteral("first-id")));
    });
    const auto found = db.run([day](SqlConnection &c) {
        return StaffAttendanceRepository(c).getAttendance(QStringLiteral("teaching"), QStringLiteral("MORNING"), day);
    });
    QVERIFY(found.has_value());
    QCOMPARE(found->id, QStringLiteral("first-id"));
    // Staff remarks are a map that is empty when nothing was stored, unlike the student model's
    // remarks, which are an optional.
    QCOMPARE(found->remarks, Statuses());

    // A soft-deleted record's key saved again under a new id: one live row remains, under the stored id.
    db.exec(QStringLiteral("UPDATE staff_attendance SET is_deleted = 1"));
    // While the row is flagged deleted the lookup must find nothing, even though the row still
    // exists. The save that follows has to match it all the same, or a second row would be added
    // for the key.
    QVERIFY(!db.run([day](SqlConnection &c) {
                   return StaffAttendanceRepository(c).getAttendance(QStringLiteral("Teaching"), QStringLiteral("Morning"), day);
               }).has_value());
    db.run([day](SqlConnection &c) {
        StaffAttendanceRepository(c).saveAttendance(
            staffRecord(QStringLiteral("Teaching"), QStringLiteral("Morning"), day, {{QStringLiteral("t1"), QStringLiteral("absent")}},
                        QStringLiteral("second-id")));
    });
    const QList<QVariantMap> rows = db.query(QStringLiteral("SELECT id, is_deleted, is_synced FROM staff_attendance"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(QStringLiteral("id")).toString(), QStringLiteral("first-id"));
    QCOMPARE(rows[0].value(QStringLiteral("is_deleted")).toInt(), 0);
    QCOMPARE(rows[0].value(QStringLiteral("is_synced")).toInt(), 0);
}

// The expected lists are not sorted, because the test compares them in the order the repository
// returns: t1, t2, then n1.
void AttendanceRecordsTest::staffByTypeAndShift_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("shift");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("All/All") << QStringLiteral("All") << QStringLiteral("All")
                             << QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("n1")};
    // Only the exact text "All" opens the filter. In lower case it is compared as an ordinary
    // type, which no staff member has, so the list is empty, although real types match in any
    // case.
    QTest::newRow("lower-case all is a type") << QStringLiteral("all") << QStringLiteral("All") << QStringList();
    QTest::newRow("type in any case") << QStringLiteral("teaching") << QStringLiteral("All")
                                      << QStringList{QStringLiteral("t1"), QStringLiteral("t2")};
    // The two filters combine: t2 also teaches but works the Day shift, so only t1 is left.
    QTest::newRow("type and shift") << QStringLiteral("Teaching") << QStringLiteral("Morning") << QStringList{QStringLiteral("t1")};
}

void AttendanceRecordsTest::staffByTypeAndShift()
{
    QFETCH(QString, type);
    QFETCH(QString, shift);
    QFETCH(QStringList, expected);
    AttendanceDb db;
    db.addStaff(QStringLiteral("t1"), QStringLiteral("Teaching"), QStringLiteral("Morning"));
    // The capital "Active" must count as active for staff; t2 is expected in each row that the
    // type and shift filters allow.
    db.addStaff(QStringLiteral("t2"), QStringLiteral("Teaching"), QStringLiteral("Day"), QStringLiteral("Active"));
    db.addStaff(QStringLiteral("n1"), QStringLiteral("Non-Teaching"), QStringLiteral("Day"));
    // Matches type Teaching and shift Morning just as t1 does, so only the resigned status keeps
    // this person out of the results.
    db.addStaff(QStringLiteral("r1"), QStringLiteral("Teaching"), QStringLiteral("Morning"), QStringLiteral("resigned"));
    const QList<StaffModel> staff = db.run([type, shift](SqlConnection &c) {
        return StaffAttendanceRepository(c).getStaffByTypeAndShift(type, shift);
    });
    QStringList got;
    for (const StaffModel &s : staff)
        got << s.id;
    QCOMPARE(got, expected);
}

// Leave and holiday count as present; only Absent does not. For the whole range that makes days
// 01, 02 and 03 plus day 05 once, giving 4. Stopping at day 04 gives 3.
void AttendanceRecordsTest::presentCount_data()
{
    QTest::addColumn<QString>("staffId");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<int>("count");
    // m: present, leave, holiday, Absent on days 01-04; present in two records of day 05.
    QTest::newRow("whole range") << QStringLiteral("m") << QStringLiteral("2081-01-01") << QStringLiteral("2081-01-31") << 4;
    QTest::newRow("first four days") << QStringLiteral("m") << QStringLiteral("2081-01-01") << QStringLiteral("2081-01-04") << 3;
    QTest::newRow("day in two records counts once") << QStringLiteral("m") << QStringLiteral("2081-01-05")
                                                    << QStringLiteral("2081-01-05") << 1;
    // Day 02 is leave and day 03 is holiday, so losing either end of the range would give 1
    // instead of 2.
    QTest::newRow("both ends included") << QStringLiteral("m") << QStringLiteral("2081-01-02") << QStringLiteral("2081-01-03") << 2;
    // A reversed range is not swapped or refused; it simply counts nothing, although day 05 itself
    // has a present record.
    QTest::newRow("first after last") << QStringLiteral("m") << QStringLiteral("2081-01-05") << QStringLiteral("2081-01-01") << 0;
    QTest::newRow("not in any map") << QStringLiteral("nobody") << QStringLiteral("2081-01-01") << QStringLiteral("2081-01-31") << 0;
    // The dates are passed as text, and 2081-02-30 is not a Gregorian date. The count must still
    // come back as 0 and not fail on it.
    QTest::newRow("no records in range") << QStringLiteral("m") << QStringLiteral("2081-02-01") << QStringLiteral("2081-02-30") << 0;
}

// Builds the same records for each row of the table and asks for one staff member's count in one
// range.
void AttendanceRecordsTest::presentCount()
{
    QFETCH(QString, staffId);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(int, count);
    AttendanceDb db;
    // A second person is present on all of the first four days, including day 04 when m is Absent.
    // Counting a record because "present" occurs somewhere in its map would give m one day too
    // many.
    const QString other = QStringLiteral("o");
    db.run([other](SqlConnection &c) {
        StaffAttendanceRepository repo(c);
        const QStringList statuses{QStringLiteral("present"), QStringLiteral("leave"), QStringLiteral("holiday"),
                                   QStringLiteral("Absent")};
        // The pattern adds a single digit after the 0, giving 2081-01-01 to 2081-01-04. It would
        // produce a wrong date from the tenth status on.
        for (int d = 0; d < statuses.size(); ++d)
            repo.saveAttendance(staffRecord(QStringLiteral("All"), QStringLiteral("All"),
                                            QStringLiteral("2081-01-0%1").arg(d + 1),
                                            {{QStringLiteral("m"), statuses[d]}, {other, QStringLiteral("present")}}));
        // The two records of day 05 have different type and shift, so the second save adds a row
        // instead of replacing the first. The count must therefore go by distinct dates and not by
        // rows.
        repo.saveAttendance(staffRecord(QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("2081-01-05"),
                                        {{QStringLiteral("m"), QStringLiteral("present")}}));
        repo.saveAttendance(staffRecord(QStringLiteral("Teaching"), QStringLiteral("Morning"), QStringLiteral("2081-01-05"),
                                        {{QStringLiteral("m"), QStringLiteral("PRESENT")}}));
        // A deleted record never counts.
        repo.saveAttendance(staffRecord(QStringLiteral("All"), QStringLiteral("All"), QStringLiteral("2081-01-06"),
                                        {{QStringLiteral("m"), QStringLiteral("present")}}, QStringLiteral("gone")));
        // The fixed id passed above lets this statement reach just that record. Were it still
        // live, the whole range would count 5 instead of 4.
        c.exec(QStringLiteral("UPDATE staff_attendance SET is_deleted = 1 WHERE id = 'gone'"));
    });
    QCOMPARE(db.run([=](SqlConnection &c) { return StaffAttendanceRepository(c).getPresentCountInRange(staffId, first, last); }),
             count);
}

// An unreadable record in the range must stop the count with an AppError. Skipping it would return
// a number that looks valid but may be too low.
void AttendanceRecordsTest::presentCountRefusesUnreadableRecord()
{
    AttendanceDb db;
    // The text is valid JSON but an array, so it names nobody. SQL puts it there directly, since a
    // model's map could not produce this shape.
    db.exec(QStringLiteral("INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data) "
                           "VALUES ('x', ?, 'All', 'All', '2081-01-01', '[\"present\"]')"),
            {RecordConventions::kSchoolKey});
    const auto count = [&db] {
        return db.run([](SqlConnection &c) {
            return StaffAttendanceRepository(c).getPresentCountInRange(QStringLiteral("m"), QStringLiteral("2081-01-01"),
                                                                      QStringLiteral("2081-01-31"));
        });
    };
    QVERIFY_THROWS_EXCEPTION(AppError, count());
    // The same row now holds JSON that is cut off, so the second call covers text that cannot be
    // parsed at all, as opposed to text of the wrong shape.
    db.exec(QStringLiteral("UPDATE staff_attendance SET attendance_data = '{\"m\":'"));
    QVERIFY_THROWS_EXCEPTION(AppError, count());
}

// The moc file included after this is needed because the Q_OBJECT class is defined in a .cpp;
// without it the class's meta-object code would be missing at link time.
KOLVANE_TEST_MAIN(AttendanceRecordsTest)
#include "tst_attendance_records.moc"

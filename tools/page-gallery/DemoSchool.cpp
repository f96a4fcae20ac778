/*
 * Fills a database with a made-up school through INSERT statements on one SqlConnection. seed()
 * calls one function per area in a fixed order, and rows refer to each other through ids that
 * id(kind, n) computes, so a student names its parent as id("parent", n / 2) without reading
 * anything back. Variety such as gender, section or status mostly comes from remainders of the
 * loop counter, so a row can be worked out from its number. Some formulas and number ranges are
 * repeated between functions and have to change together. The order matters where a function
 * refers to rows an earlier one inserted.
 */
#include "DemoSchool.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "core/database/RecordConventions.h"
#include "core/database/SqlConnection.h"
#include "core/utils/NepaliDateTime.h"

using namespace Qt::StringLiterals;

namespace DemoSchool {

namespace {

// Shared updated_at stamp for rows that have no date of their own. Attendance and expense rows use
// a stamp that follows their own day instead.
const QString kUpdated = QStringLiteral("2026-12-01T08:00:00.000");

// Keep ten names here and in girls(): seedStudents() and seedStaff() index both lists with a plain
// % 10, so a shorter list would be read past its end and extra names would stay unused there.
const QStringList &boys()
{
    // Built on the first call and kept until the program ends, so handing out a reference is fine
    // and the loops don't rebuild the list for each row.
    static const QStringList names = {u"आयुष"_s, u"बिशाल"_s, u"सुजन"_s,  u"प्रकाश"_s, u"रोशन"_s,
                                      u"अनिश"_s, u"सन्दीप"_s, u"कृष्ण"_s, u"दीपेश"_s, u"नबिन"_s};
    return names;
}

// Used for mothers, girl students and women on the staff. It is picked with the same kind of index
// as boys(), so the two lists need the same length.
const QStringList &girls()
{
    static const QStringList names = {u"सृष्टि"_s, u"अनुष्का"_s, u"प्रतिभा"_s, u"सरिता"_s, u"निशा"_s,
                                      u"पूजा"_s,  u"सम्झना"_s, u"आस्था"_s,  u"रिया"_s,  u"कल्पना"_s};
    return names;
}

// Indexed modulo its own size, so it may grow. Parents and children stay in step because both
// sides use the same expression.
const QStringList &surnames()
{
    static const QStringList names = {u"श्रेष्ठ"_s, u"अधिकारी"_s, u"गुरुङ"_s, u"तामाङ"_s, u"पौडेल"_s,
                                      u"कार्की"_s, u"थापा"_s,    u"महर्जन"_s, u"राई"_s,   u"भट्टराई"_s};
    return names;
}

// Families, students and staff cycle through these addresses, and the first one is also the
// address of the school itself.
const QStringList &places()
{
    static const QStringList names = {u"काठमाडौं-१०, बानेश्वर"_s, u"ललितपुर-५, पुल्चोक"_s, u"भक्तपुर-२, सूर्यविनायक"_s,
                                      u"कीर्तिपुर-३"_s, u"पोखरा-८, न्यूरोड"_s};
    return names;
}

// Builds the primary key and also each reference to it, so both sides must pass the same kind and
// number. The number is padded to three digits: id("parent", 7) gives "demo-parent-007". Other
// demo files write such ids out as text, so a change of format has to reach them too.
QString id(const char *kind, int n)
{
    return QStringLiteral("demo-%1-%2").arg(QString::fromLatin1(kind)).arg(n, 3, 10, QLatin1Char('0'));
}

// The step of 137 gives each n its own ten-digit number: phone(0) is 9841010000 and phone(100) is
// 9841023700. The last part stays at five digits up to n = 656.
QString phone(int n)
{
    return QStringLiteral("98410%1").arg(10000 + n * 137, 5, 10, QLatin1Char('0'));
}

// Comes first in seed(), because the rows of the other areas carry this row's id as their
// school_id.
void seedSchool(SqlConnection &c)
{
    // Values are matched to the placeholders by position, so a new column needs its value at the
    // same place in the list. Grades and sections are stored as JSON arrays in text, and they
    // cover the classes 1 to 10 and sections A and B that seedStudents() hands out.
    c.exec(QStringLiteral("INSERT INTO schools (id, name, phone, email, school_code, school_type, address, province, "
                          "available_grades, available_sections, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           {RecordConventions::kSchoolKey, u"श्री जनप्रिय माध्यमिक विद्यालय"_s, QStringLiteral("01-4478123"),
            QStringLiteral("office@janapriya.edu.np"), QStringLiteral("JPS-0427"), QStringLiteral("Community"),
            places().first(), QStringLiteral("Bagmati"), QStringLiteral(R"(["1","2","3","4","5","6","7","8","9","10"])"),
            QStringLiteral(R"(["A","B"])"), kUpdated});
}

// A further user added here needs an earlier last_login than the principal's, or that user becomes
// the one signed in.
void seedUsers(SqlConnection &c)
{
    // Signed in: the users row with the latest last_login is the current user.
    c.exec(QStringLiteral("INSERT INTO users (id, school_id, email, username, role, permissions, is_active, last_login, "
                          "updated_at) VALUES (?, ?, ?, ?, 'principal', '{}', 1, ?, ?)"),
           {QStringLiteral("demo-user-principal"), RecordConventions::kSchoolKey, QStringLiteral("principal@janapriya.edu.np"),
            u"हरि प्रसाद कोइराला"_s, QStringLiteral("2026-12-14T09:00:00.000"), kUpdated});
}

// One family per two students; the last few families have no child yet.
constexpr int kFamilies = 24;
// Forty students over ten classes make four per class. At two per family they use families 0 to
// 19, which leaves 20 to 23 without a child.
constexpr int kStudents = 40;
// Staff 0 to 9 teach and 10 to 13 do not. The number also becomes a day of the month in joined_at,
// so it can't go above 31.
constexpr int kStaff = 14;

// Has to run before seedStudents(), whose parent_id values are the ids made here.
void seedFamilies(SqlConnection &c)
{
    // Father and mother share the surname, and the offsets 3 and 5 pick their first names from
    // different places in the lists. Family 0 gets the fourth boy's name, the sixth girl's name
    // and the first surname; family 10 has the same first names but the second surname.
    for (int n = 0; n < kFamilies; ++n) {
        // Stepping the surname once per ten gives each family its own pair of names.
        const QString surname = surnames().at((n + n / 10) % surnames().size());
        c.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name, mother_name, phone, address, updated_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {id("parent", n), RecordConventions::kSchoolKey, boys().at((n + 3) % boys().size()) + u' ' + surname,
                girls().at((n + 5) % girls().size()) + u' ' + surname, phone(n), places().at(n % places().size()), kUpdated});
    }
}

// Derives the whole student from n. Student 13, for example, belongs to family 6, is a girl in
// class 4, section A, and has roll number 2.
void seedStudents(SqlConnection &c)
{
    for (int n = 0; n < kStudents; ++n) {
        // Integer division puts students 0 and 1 in family 0, 2 and 3 in family 1, and so on.
        const int family = n / 2;
        // One student in three is a girl: numbers 1, 4, 7 and so on.
        const bool girl = n % 3 == 1;
        // Consecutive students land in consecutive classes, so the four students of one class are
        // ten apart: class 1 has 0, 10, 20 and 30.
        const int grade = 1 + n % 10;
        // Class 10 is born in 2010 and class 1 in 2019. The day stops at 27, so the date is valid
        // in any month, February included.
        const QDate born(2010 + (10 - grade), 1 + n % 12, 1 + n % 27);
        // Surname and address repeat the expressions of seedFamilies() with the family number, so
        // a child matches its parents. Roll number 1 + n / 10 runs from 1 to 4 and is unique
        // within a class. Section B takes each n with n % 4 == 3: class 1 (0, 10, 20, 30) has none
        // and is wholly in A, while class 2 (1, 11, 21, 31) is split evenly. Student 7, a girl in
        // class 8, is the one who has left.
        c.exec(QStringLiteral("INSERT INTO students (id, parent_id, school_id, first_name, last_name, gender, grade, "
                              "section, roll_no, dob_bs, reg_no, permanent_address, nationality, status, admission_date, "
                              "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {id("student", n), id("parent", family), RecordConventions::kSchoolKey,
                (girl ? girls() : boys()).at(n % 10), surnames().at((family + family / 10) % surnames().size()),
                girl ? QStringLiteral("Female") : QStringLiteral("Male"), QString::number(grade),
                n % 4 == 3 ? QStringLiteral("B") : QStringLiteral("A"), QString::number(1 + n / 10),
                born.toString(Qt::ISODate), QStringLiteral("REG-2081-%1").arg(n + 1, 3, 10, QLatin1Char('0')),
                places().at(family % places().size()), QStringLiteral("Nepali"),
                n == 7 ? QStringLiteral("left") : QStringLiteral("active"), QStringLiteral("2024-04-14T10:00:00.000"),
                kUpdated});
    }
}

// Teaching and office staff share one table and one loop, and the columns that only suit teachers
// get an empty string or 0 for the others.
void seedStaff(SqlConnection &c)
{
    // The ten teachers go through the five subjects twice, so each subject has two teachers.
    static const QStringList subjects = {u"गणित"_s, u"नेपाली"_s, u"अंग्रेजी"_s, u"विज्ञान"_s, u"सामाजिक"_s};
    for (int n = 0; n < kStaff; ++n) {
        // The four staff from number 10 on are office assistants, with no major subject and no
        // class.
        const bool teaching = n < 10;
        // Selects both the name list and the gender column, so the two always agree.
        const bool woman = n % 2 == 0;
        // The first five teachers are class teachers of classes 6 to 10, section A: number 0 has
        // class 6 and number 4 has class 10. Phones start at phone(100), clear of the family
        // numbers, which end at phone(23). Salaries rise by 1500 from 25000 to 44500, and numbers
        // 4 and 9 work the morning shift.
        c.exec(QStringLiteral("INSERT INTO staff (id, school_id, staff_no, staff_type, first_name, last_name, phone, gender, "
                              "address, nationality, shift, joined_at, status, basic_salary, designation, major_subject, "
                              "is_class_teacher, assigned_grade, assigned_section, updated_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {id("staff", n), RecordConventions::kSchoolKey, QStringLiteral("STF-%1").arg(n + 1, 3, 10, QLatin1Char('0')),
                teaching ? QStringLiteral("Teaching") : QStringLiteral("Non-Teaching"),
                (woman ? girls() : boys()).at((n + 2) % 10), surnames().at((n + 4 + n / 10) % surnames().size()), phone(100 + n),
                woman ? QStringLiteral("Female") : QStringLiteral("Male"), places().at(n % places().size()),
                QStringLiteral("Nepali"), n % 5 == 4 ? QStringLiteral("Morning") : QStringLiteral("Day"),
                QStringLiteral("2019-05-%1T09:00:00.000").arg(1 + n, 2, 10, QLatin1Char('0')), QStringLiteral("active"),
                25000 + n * 1500, teaching ? QStringLiteral("Teacher") : QStringLiteral("Office Assistant"),
                teaching ? subjects.at(n % subjects.size()) : QString(), teaching && n < 5 ? 1 : 0,
                teaching && n < 5 ? QString::number(6 + n) : QString(), teaching && n < 5 ? QStringLiteral("A") : QString(),
                kUpdated});
    }
}

// A small subject library linked to classes 1 to 3, two exam categories and
// one exam with its marks rows.
void seedExams(SqlConnection &c)
{
    // The two lists are read with the same index, so a subject and its code must sit at the same
    // place. Later tests on s also go by position: 3 is Science, the practical one, and 4 is
    // Social Studies, the optional one with fewer credit hours.
    const QStringList names{u"Mathematics"_s, u"Nepali"_s, u"English"_s, u"Science"_s, u"Social Studies"_s};
    const QStringList codes{u"MATH-101"_s, u"NEP-101"_s, u"ENG-101"_s, u"SCI-101"_s, u"SOC-101"_s};
    // Links are numbered grade * 10 + s, so class 3 with subject 4 becomes "demo-link-034". That
    // stays unique only while there are at most ten subjects.
    for (int s = 0; s < names.size(); ++s) {
        c.exec(QStringLiteral("INSERT INTO subjects (id, school_id, name, code, category, credit_hours, updated_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {id("subject", s), RecordConventions::kSchoolKey, names.at(s), codes.at(s),
                s == 3 ? QStringLiteral("Practical") : QStringLiteral("Theory"), s == 4 ? 3.0 : 4.0, kUpdated});
        // Class 4 takes the subjects but has no scale: the tabulation's refusal.
        for (int grade = 1; grade <= 4; ++grade)
            c.exec(QStringLiteral("INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
                                  "credit_hours, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {id("link", grade * 10 + s), RecordConventions::kSchoolKey, QString::number(grade), id("subject", s),
                    s == 4 ? QStringLiteral("Optional") : QStringLiteral("Main"), s == 4 ? 3.0 : 4.0, kUpdated});
    }
    // The numbered placeholders let both rows share the school key (?3) and the stamp (?4), so
    // four values fill the two rows.
    c.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name, weightage, updated_at) VALUES "
                          "(?1, ?3, 'Terminal', 25, ?4), (?2, ?3, 'Unit Test', 10, ?4)"),
           {id("examtype", 1), id("examtype", 2), RecordConventions::kSchoolKey, kUpdated});
    // The exam belongs to the Terminal category, examtype 1. Its id is what the papers below refer
    // to, so it is inserted before them.
    c.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date, status, "
                          "updated_at) VALUES (?, ?, ?, 'SESSION-2083', 'First Terminal 2083', '2026-07-20T00:00:00.000', "
                          "'2026-07-28T00:00:00.000', 1, ?)"),
           {id("exam", 1), RecordConventions::kSchoolKey, id("examtype", 1), kUpdated});
    // Classes 1 to 3 get a paper for each subject; class 4 has the subject links but no paper in
    // this exam.
    for (int grade = 1; grade <= 3; ++grade) {
        // Social Studies is marked out of 50 with 20 to pass, the other papers out of 100 with 35.
        // Numbering follows the links: class 2, subject 4 is "demo-schedule-024".
        for (int s = 0; s < names.size(); ++s)
            c.exec(QStringLiteral("INSERT INTO exam_schedules (id, school_id, exam_id, subject_id, grade_level, full_marks, "
                                  "pass_marks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id("schedule", grade * 10 + s), RecordConventions::kSchoolKey, id("exam", 1), id("subject", s),
                    QString::number(grade), s == 4 ? 50.0 : 100.0, s == 4 ? 20.0 : 35.0, kUpdated});
    }
}

// A grading scale for two classes and one class's pass rule. When no other
// seed linked subjects to classes, a few links of its own, so the pages have
// classes to show.
void seedGradeSettings(SqlConnection &c)
{
    // In seed() this runs after seedExams(), which has already added links, so the block serves a
    // run where that function was left out. Its ids start with gsubject and glink and can't clash
    // with the ones made there.
    if (c.scalar(QStringLiteral("SELECT COUNT(*) FROM class_subjects WHERE is_deleted = 0")).toInt() == 0) {
        const QStringList names{u"English"_s, u"Nepali"_s, u"Mathematics"_s, u"Science"_s, u"Computer"_s};
        // Classes 1, 2 and 10 are linked, which includes the two classes that get a scale below.
        // Computer, at position 4, is practical and optional, and in class 1 it is evaluated by
        // grade instead of marks.
        for (int s = 0; s < names.size(); ++s) {
            c.exec(QStringLiteral("INSERT INTO subjects (id, school_id, name, category, updated_at) VALUES (?, ?, ?, ?, ?)"),
                   {id("gsubject", s), RecordConventions::kSchoolKey, names.at(s),
                    s == 4 ? QStringLiteral("Practical") : QStringLiteral("Theory"), kUpdated});
            for (const int grade : {1, 2, 10})
                c.exec(QStringLiteral("INSERT INTO class_subjects (id, school_id, grade_level, subject_id, subject_type, "
                                      "evaluation_type, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {id("glink", grade * 10 + s), RecordConventions::kSchoolKey, QString::number(grade),
                        id("gsubject", s), s == 4 ? QStringLiteral("Optional") : QStringLiteral("Main"),
                        s == 4 && grade == 1 ? QStringLiteral("Grade") : QStringLiteral("Marks"), kUpdated});
        }
    }
    // Symbols, floors and points are read by the same index and must have equal length. They run
    // from best to worst, because each range takes its upper end from the entry before it.
    const QStringList symbols{u"A+"_s, u"A"_s, u"B+"_s, u"B"_s, u"C+"_s, u"C"_s, u"D"_s, u"NG"_s};
    const QList<double> floors{90, 80, 70, 60, 50, 40, 35, 0};
    const QList<double> points{4.0, 3.6, 3.2, 2.8, 2.4, 2.0, 1.6, 0.0};
    // Both classes get the same eight ranges, numbered 0 to 7 for class 10 and 10 to 17 for class
    // 1. A range ends where the one above begins: B+ goes from 70 to 80 and NG from 0 to 35. A+
    // has nothing above it, so its upper end is set to 100.
    for (int g = 0; g < 2; ++g) {
        const QString grade = g == 0 ? QStringLiteral("10") : QStringLiteral("1");
        for (int r = 0; r < symbols.size(); ++r)
            c.exec(QStringLiteral("INSERT INTO grading_systems (id, school_id, target_grade, grade_name, min_percentage, "
                                  "max_percentage, gpa_point, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id("range", g * 10 + r), RecordConventions::kSchoolKey, grade, symbols.at(r), floors.at(r),
                    r == 0 ? 100.0 : floors.at(r - 1), points.at(r), kUpdated});
    }
    // Only class 10 gets a rule: at least 40 percent overall, no failed main subject and at most
    // one failed optional one. The words in square brackets are stored as they stand, as part of
    // the remark text.
    c.exec(QStringLiteral("INSERT INTO result_promotion_settings (id, school_id, target_grade, min_overall_percentage, "
                          "max_main_fails_allowed, max_optional_fails_allowed, pass_remark_default, fail_remark_default, "
                          "updated_at) VALUES ('1719800000000', ?, '10', 40, 0, 1, 'Passed! Grade: [SCORE_SYMBOL]', "
                          "'Failed in [MAIN_FAILED] subjects.', ?)"),
           {RecordConventions::kSchoolKey, kUpdated});
}

// Today's attendance of class 1 A and of all staff, so the attendance lists
// show marked rows.
void seedAttendance(SqlConnection &c)
{
    // Read once, so that the dates and stamps of both attendance rows agree even if midnight
    // passes while this runs.
    const NepaliDateTime today = NepaliDateTime::now();
    const QStringList studentStatuses{u"Present"_s, u"Absent"_s, u"Late"_s, u"Present"_s, u"Holiday"_s};
    QJsonObject students;
    // A class has a single row with a JSON object that maps student id to status. The condition
    // repeats the class and section formulas of seedStudents() and picks 0, 10, 20 and 30, which
    // become Present, Absent, Late and Present.
    for (int n = 0; n < kStudents; ++n) {
        if (1 + n % 10 == 1 && n % 4 != 3)
            students.insert(id("student", n), studentStatuses.at((n / 10) % studentStatuses.size()));
    }
    // The student row stores the Gregorian day, while the staff row below gets its date from
    // NepaliDateTime's own format().
    const QString recordDate = today.toGregorianDate().toString(u"yyyy-MM-dd"_s);
    // The id is put together from school, class, section and day, so it is tied to that one class
    // and day.
    c.exec(u"INSERT INTO student_attendance (id, school_id, grade, section, date, attendance_data, updated_at) "
           "VALUES (?, ?, '1', 'A', ?, ?, ?)"_s,
           {RecordConventions::kSchoolKey + u"_1_A_"_s + recordDate, RecordConventions::kSchoolKey, recordDate,
            QString::fromUtf8(QJsonDocument(students).toJson(QJsonDocument::Compact)),
            recordDate + u"T09:07:00.000"_s});
    // Staff statuses are in lower case, unlike the capitalised student ones above.
    const QStringList staffStatuses{u"present"_s, u"present"_s, u"absent"_s, u"leave"_s, u"present"_s, u"holiday"_s};
    QJsonObject staff;
    // Stops one short of kStaff, so the last person, "demo-staff-013", has no mark and the list
    // also shows an unmarked row.
    for (int n = 0; n < kStaff - 1; ++n)
        staff.insert(id("staff", n), staffStatuses.at(n % staffStatuses.size()));
    // One row covers the staff of both types and shifts, hence 'All' in both columns. Its id is a
    // new UUID, so unlike the other demo ids it can't be worked out from a number.
    c.exec(u"INSERT INTO staff_attendance (id, school_id, staff_type, shift, date, attendance_data, remarks, updated_at) "
           "VALUES (?, ?, 'All', 'All', ?, ?, '{}', ?)"_s,
           {RecordConventions::newUuid(), RecordConventions::kSchoolKey, today.format(u"yyyy-MM-dd"_s),
            QString::fromUtf8(QJsonDocument(staff).toJson(QJsonDocument::Compact)), recordDate + u"T10:15:00.000"_s});
}

// Three vehicles born from the asset registry, one in the workshop, and the
// stops they serve.
void seedTransport(SqlConnection &c)
{
    // Plain UTF-8 pointers, where driver and phone may be null for a vehicle without a driver.
    struct Vehicle {
        const char *name, *type, *plate, *driver, *phone, *status;
    };
    const Vehicle vehicles[] = {
        {"Bus 1 (Baneshwor)", "Bus", "BA 2 KHA 4521", "राम बहादुर थापा", "9841234567", "Active"},
        {"Bus 2 (Lalitpur)", "Bus", "BA 3 KHA 1180", "हरि श्रेष्ठ", "9851098765", "Maintenance"},
        {"School Van", "Van", "BA 1 JA 903", nullptr, nullptr, "Active"},
    };
    // The asset goes in before the vehicle, which refers to it by asset_id, and both take name and
    // plate from the same entry. Purchase prices are 2400000, 2750000 and 3100000.
    for (int n = 0; n < 3; ++n) {
        const Vehicle &v = vehicles[n];
        c.exec(u"INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, "
               "plate_number, condition, status, updated_at) VALUES (?, ?, ?, 'Vehicles', 1, ?, "
               "'2025-04-14T00:00:00.000', ?, 'Good', 'Active', ?)"_s,
               {id("asset", n), RecordConventions::kSchoolKey, QString::fromUtf8(v.name), 2400000.0 + n * 350000,
                QString::fromUtf8(v.plate), kUpdated});
        // For the van, a null driver or phone is passed as an invalid QVariant, which keeps "no
        // driver" apart from a driver with an empty name.
        c.exec(u"INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, plate_number, "
               "driver_name, driver_phone, status, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
               {id("vehicle", n), RecordConventions::kSchoolKey, id("asset", n), QString::fromUtf8(v.name),
                QString::fromUtf8(v.type), QString::fromUtf8(v.plate),
                v.driver ? QVariant(QString::fromUtf8(v.driver)) : QVariant(),
                v.phone ? QVariant(QString::fromUtf8(v.phone)) : QVariant(), QString::fromUtf8(v.status), kUpdated});
    }
    const QStringList stops{u"Baneshwor Chowk"_s, u"Tinkune"_s,   u"Koteshwor"_s, u"Pulchowk"_s,
                            u"Jawalakhel"_s,      u"Lagankhel"_s, u"Kalanki"_s};
    // Stops 0 to 2 belong to the first bus, 3 to 5 to the second and 6 to the van. Arrival goes
    // from 07:10 in steps of five minutes to 07:40; an eleventh stop would give minute 60. Fees go
    // from 1200 to 2100.
    for (int n = 0; n < stops.size(); ++n) {
        c.exec(u"INSERT INTO transport_stops (id, school_id, vehicle_id, stop_name, monthly_fee, arrival_time, "
               "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
               {id("stop", n), RecordConventions::kSchoolKey, id("vehicle", n < 3 ? 0 : n < 6 ? 1 : 2), stops.at(n),
                1200.0 + 150 * n, u"07:%1 AM"_s.arg(10 + 5 * n), kUpdated});
    }
}

// The six default expense categories with a month of spending, one of it a
// school bus registered as a fixed asset with its asset and fleet rows.
void seedExpenses(SqlConnection &c)
{
    // The position in this table is the number in the category id. payeeCategory below and the
    // payroll rows of seedStatement() refer to those positions, so add new categories at the end
    // and raise the loop count.
    static const char *categories[][2] = {{"Salaries", "Staff and Teacher monthly payments"},
                                          {"Staff Advance", "Pre-payments or loans given to employees"},
                                          {"Vehicles", "Fuel, maintenance, and registration for school vehicles"},
                                          {"Utilities", "Electricity, Water, Internet"},
                                          {"Stationery", "Chalk, Pens, Paper, Registers"},
                                          {"Maintenance", "Repairs, Cleaning, Painting"}};
    for (int n = 0; n < 6; ++n)
        c.exec(u"INSERT INTO expense_categories (id, school_id, name, description, updated_at) VALUES (?, ?, ?, ?, ?)"_s,
               {id("expcat", n), RecordConventions::kSchoolKey, QString::fromUtf8(categories[n][0]),
                QString::fromUtf8(categories[n][1]), kUpdated});
    static const char *payees[] = {"Nepal Electricity Authority", "Bhatbhateni Stationers", "Ram Hardware",
                                   "Everest Fuel Station", "Classic Tech Internet"};
    // Parallel to payees: the category position for each one. The fuel station, fourth in the
    // list, has 2 and so falls under Vehicles.
    static const int payeeCategory[] = {3, 4, 5, 2, 3};
    // Bills fall on 1 to 24 November, one a day, with hours cycling from 08 to 16. Amounts rise by
    // 1235.5 from 850, each third bill is paid by bank, and number 7 is void.
    for (int n = 0; n < 24; ++n) {
        const QString day = u"2026-11-%1T%2:15:00.000"_s.arg(1 + n, 2, 10, QLatin1Char('0')).arg(8 + n % 9, 2, 10, QLatin1Char('0'));
        c.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
               "reference_no, status, remarks, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
               {id("expense", n), id("expcat", payeeCategory[n % 5]), RecordConventions::kSchoolKey, 850.0 + n * 1235.5,
                n % 3 == 0 ? u"Bank"_s : u"Cash"_s, day, QString::fromUtf8(payees[n % 5]), u"BILL-%1"_s.arg(4100 + n),
                n == 7 ? u"Void"_s : u"Active"_s, u"Monthly bill"_s, day});
    }
    // The bus has number 99 in three tables, clear of the numbers the loops use. The rows go in as
    // expense, asset, vehicle, because each one refers to the row before it, and the price in the
    // asset equals the amount of the expense.
    const QString busDay = u"2026-11-28T11:30:00.000"_s;
    c.exec(u"INSERT INTO expenses (id, category_id, school_id, amount, payment_method, expense_date, paid_to, "
           "reference_no, remarks, updated_at) VALUES (?, ?, ?, 3250000, 'Bank', ?, 'Tata School Bus', 'INV-2211', "
           "'[FIXED_ASSET] 32-seat bus', ?)"_s,
           {id("expense", 99), id("expcat", 2), RecordConventions::kSchoolKey, busDay, busDay});
    c.exec(u"INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, location, "
           "condition, vendor, expense_id, status, updated_at) VALUES (?, ?, 'Tata School Bus', 'Vehicle', 1, 3250000, ?, "
           "'Unassigned', 'New', 'INV-2211', ?, 'Active', ?)"_s,
           {id("asset", 99), RecordConventions::kSchoolKey, busDay, id("expense", 99), busDay});
    c.exec(u"INSERT INTO transport_vehicles (id, school_id, asset_id, vehicle_name, vehicle_type, status, updated_at) "
           "VALUES (?, ?, ?, 'Tata School Bus', 'Bus', 'Active', ?)"_s,
           {id("vehicle", 99), RecordConventions::kSchoolKey, id("asset", 99), busDay});
}

// Furniture and electronics beside the vehicles, one of them damaged and
// one sold, so the registry has more rows than the smallest window shows.
void seedAssets(SqlConnection &c)
{
    struct Asset {
        const char *name, *category, *status;
        int quantity;
        double price;
    };
    const Asset assets[] = {
        {"Student Desk (double)", "Furniture", "Active", 120, 6500},   {"Teacher Chair", "Furniture", "Active", 30, 3200},
        {"Library Shelf", "Furniture", "Damaged", 6, 14000},           {"Whiteboard", "Furniture", "Active", 18, 8500},
        {"Desktop Computer", "Electronics", "Active", 24, 72000},      {"Projector", "Electronics", "Active", 4, 95000},
        {"Photocopier", "Electronics", "Sold", 1, 185000},             {"CCTV Camera Set", "Electronics", "Active", 2, 64000},
    };
    // Numbers start at 10, so these ids, 10 to 17, stay clear of the vehicle assets 0 to 2 and the
    // bus 99.
    for (int n = 0; n < 8; ++n) {
        const Asset &a = assets[n];
        // Only the sold photocopier carries a sale price; the other rows pass an invalid QVariant,
        // so that no sale is not mistaken for a sale at 0.
        const bool sold = QLatin1StringView(a.status) == u"Sold"_s;
        c.exec(u"INSERT INTO assets (id, school_id, name, category, quantity, purchase_price, purchase_date, location, "
               "condition, status, sale_price, updated_at) VALUES (?, ?, ?, ?, ?, ?, '2025-05-10T00:00:00.000', "
               "'Main Block', 'Good', ?, ?, ?)"_s,
               {id("asset", 10 + n), RecordConventions::kSchoolKey, QString::fromUtf8(a.name),
                QString::fromUtf8(a.category), a.quantity, a.price, QString::fromUtf8(a.status),
                sold ? QVariant(120000.0) : QVariant(), kUpdated});
    }
}

} // namespace

// Parents come before students, seedExams() before the link count in seedGradeSettings(), and
// seedExpenses() before seedStatement(), which books payroll under its categories. A new area
// belongs after those whose ids it uses.
void seed(SqlConnection &connection)
{
    seedSchool(connection);
    seedUsers(connection);
    seedFamilies(connection);
    seedStudents(connection);
    seedStaff(connection);
    seedExams(connection);
    seedMarks(connection);
    seedAttendance(connection);
    seedGradeSettings(connection);
    seedTransport(connection);
    seedExpenses(connection);
    seedAssets(connection);
    seedReceipts(connection);
    seedDues(connection);
    seedCollection(connection);
    seedDocuments(connection);
    seedOtherIncome(connection);
    seedStatement(connection);
    seedPayroll(connection);
    seedSetAside(connection);
    seedRealClass(connection);
}

} // namespace DemoSchool

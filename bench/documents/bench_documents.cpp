// A bulk export of 500 marksheets (10 subjects each, a school logo,
// Devanagari names): the total time, pages per second and peak memory; and
// the per-student reads (marks rows and the term's attendance) beside the
// same SQL prepared once on the SQLite C API over the same database in the
// same run, with the ratio.
#include <sqlite3.h>
#include <sys/resource.h>

#include <cstdio>
#include <functional>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "common/BenchDatabase.h"
#include "common/BenchMemory.h"
#include "common/BenchTable.h"
#include "common/BenchWait.h"
#include "common/PageStalls.h"
#include "common/RawDatabase.h"
#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"
#include "core/media/StudentMediaService.h"
#include "features/reports/controllers/DocumentController.h"
#include "features/reports/screens/CertificateGenerationScreen.h"
#include "features/reports/templates/TemplateManager.h"
#include "features/reports/utils/DocumentSources.h"

using namespace Qt::StringLiterals;

namespace {
// Spread over 10 classes this makes 50 students per class. With 10 subjects each, seed writes
// 5,000 marks rows.
constexpr int kStudents = 500;
constexpr int kSubjects = 10;
constexpr int kClasses = 10;
// One attendance record per class and day, so 1,000 records, each holding the 50 students of its
// class.
constexpr int kDays = 100;
constexpr int kRuns = 5;

// Six first names against five last names: the two lists run out of step, so 30 different full
// names appear before one repeats.
const QStringList kFirst{u"आयुष"_s, u"सृष्टि"_s, u"बिशाल"_s, u"अनुष्का"_s, u"सुजन"_s, u"प्रतिभा"_s};
const QStringList kLast{u"श्रेष्ठ"_s, u"अधिकारी"_s, u"गुरुङ"_s, u"तामाङ"_s, u"पौडेल"_s};

// Student 7 becomes "st-0007". The padding gives the ids one width, so none is a part of another;
// without it "st-1" would also be found inside "st-10" by the instr filter in compareReads.
QString studentId(int n) { return u"st-%1"_s.arg(n, 4, 10, QLatin1Char('0')); }

// Fills the database in one transaction, with statements prepared once and reused. The ids and
// dates written here are repeated as literals in compareReads and main, so they have to change
// together.
void seed(SqlConnection &c, const QString &logo)
{
    const QString school = RecordConventions::kSchoolKey;
    SqlTransaction tx(c);
    // An update without a WHERE clause: it relies on a schools row being there already and inserts
    // none.
    c.exec(u"UPDATE schools SET logo_path = ?, address = 'Kathmandu', phone = '01-4478123'"_s, {logo});
    c.exec(u"INSERT INTO exam_types (id, school_id, name) VALUES ('t', ?, 'Terminal')"_s, {school});
    c.exec(u"INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date) VALUES "
           "('exam', ?, 't', 's', 'Final', '2024-09-01T00:00:00.000', '2024-09-10T00:00:00.000')"_s,
           {school});
    SqlStatement student = c.prepare(u"INSERT INTO students (id, school_id, first_name, last_name, grade, section, "
                                     "roll_no) VALUES (?, ?, ?, ?, ?, 'A', ?)"_s);
    SqlStatement result = c.prepare(u"INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, "
                                    "section, batch, percentage, grade_symbol, result_status) VALUES (?, ?, 'exam', ?, "
                                    "?, 'A', '2081', 71.5, 'B+', 'Pass')"_s);
    SqlStatement mark = c.prepare(u"INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, "
                                  "batch, marks_obtained, snapshot_subject_name, snapshot_subject_type, snapshot_fm, "
                                  "snapshot_gp, snapshot_grade, snapshot_credit) VALUES (?, ?, ?, ?, 'exam', ?, '2081', "
                                  "?, ?, 'Main', 100, 3.2, 'B+', 4)"_s);
    for (int n = 0; n < kStudents; ++n) {
        // Students are dealt to the classes in turn. Student 23 gets grade 4 and roll number 3,
        // and no two share both grade and roll number.
        const QString grade = QString::number(1 + n % kClasses);
        student.bindAll({studentId(n), school, kFirst.at(n % kFirst.size()), kLast.at(n % kLast.size()), grade,
                         QString::number(1 + n / kClasses)});
        student.exec();
        // Needed before the next bindAll, since SQLite refuses new bindings on a statement that
        // has been stepped and not reset.
        student.reset();
        result.bindAll({u"exam_"_s + studentId(n), school, studentId(n), grade});
        result.exec();
        result.reset();
        for (int s = 0; s < kSubjects; ++s) {
            // Marks run from 60 to 99 and wrap: student 38 in subject 3 gets 60 + 41 % 40 = 61.
            // The subject's name is stored in the row as a snapshot, and seed adds no subjects
            // rows of its own.
            mark.bindAll({studentId(n) + u'-' + QString::number(s), school, studentId(n), u"sub%1"_s.arg(s), grade,
                          60.0 + (n + s) % 40, u"विषय %1"_s.arg(s + 1)});
            mark.exec();
            mark.reset();
        }
    }
    // A school term of attendance: one record per class and day.
    SqlStatement day = c.prepare(u"INSERT INTO student_attendance (id, school_id, grade, section, date, attendance_data) "
                                 "VALUES (?, ?, ?, 'A', ?, ?)"_s);
    for (int g = 0; g < kClasses; ++g) {
        for (int d = 0; d < kDays; ++d) {
            QStringList entries;
            // Starting at g and stepping by the number of classes picks the students given grade g
            // + 1 above. A student is absent when n + d divides by 9, so student 4 misses days 5,
            // 14, 23 and so on. The JSON is joined by hand, which works because the ids and
            // statuses need no escaping.
            for (int n = g; n < kStudents; n += kClasses)
                entries << u"\"%1\":\"%2\""_s.arg(studentId(n), (n + d) % 9 ? u"Present"_s : u"Absent"_s);
            // A plain date without a time, from 2024-04-20 to 2024-07-28. The attendance query
            // compares dates as text, so this form must match its bounds, and the 100 days all lie
            // between them.
            const QString date = QDate(2024, 4, 20).addDays(d).toString(Qt::ISODate);
            day.bindAll({date + u'-' + QString::number(g), school, QString::number(g + 1), date,
                         u'{' + entries.join(u',') + u'}'});
            day.exec();
            day.reset();
        }
    }
    // Until this commit the rows are not visible to the other connections that main opens later.
    tx.commit();
}

// The same reads on the C API: one marks query and one attendance query per
// student, each prepared once.
// The per-student reads in C, alternated with the program's reads.
SideBySide compareReads(sqlite3 *db, int &rows, const std::function<void()> &program)
{
    // The stored snapshot name wins over the one from subjects, and the LEFT JOIN keeps marks
    // whose subject has no row. Sorting by rowid gives the order in which they were inserted.
    const char *marksSql =
        "SELECT m.*, COALESCE(m.snapshot_subject_name, sub.name) AS snapshot_subject_name "
        "FROM marks_entry m LEFT JOIN subjects sub ON sub.id = m.subject_id "
        "WHERE m.exam_id = ? AND m.student_id = ? AND m.is_deleted = 0 ORDER BY m.rowid";
    // The first count is days present or late, the second is days that were not holidays; student
    // 4 gives 89 and 100. Malformed JSON is swapped for an empty object because json_each would
    // fail on it. The instr test drops records that cannot hold the student before the exact key
    // comparison.
    const char *daysSql =
        "SELECT COUNT(DISTINCT CASE WHEN lower(j.value) IN ('present', 'late') THEN a.date END), "
        "COUNT(DISTINCT CASE WHEN lower(j.value) != 'holiday' THEN a.date END) "
        "FROM student_attendance a, json_each(CASE WHEN json_valid(a.attendance_data) "
        "AND json_type(a.attendance_data) = 'object' THEN a.attendance_data ELSE '{}' END) j "
        "WHERE a.is_deleted = 0 AND a.date >= ?1 AND a.date <= ?2 AND instr(a.attendance_data, ?3) > 0 "
        "AND j.key = ?3 AND j.type = 'text'";
    sqlite3_stmt *marks = nullptr, *days = nullptr;
    sqlite3_prepare_v2(db, marksSql, -1, &marks, nullptr);
    sqlite3_prepare_v2(db, daysSql, -1, &days, nullptr);
    const SideBySide r = alternate(kRuns, program, [&] {
        // Starts over in each round, so the caller sees the count of the last round and not a sum.
        rows = 0;
        for (int n = 0; n < kStudents; ++n) {
            const QByteArray id = studentId(n).toUtf8();
            // The literals live as long as the program, so SQLite may point at them. The student's
            // id is a local and is copied instead.
            sqlite3_bind_text(marks, 1, "exam", -1, SQLITE_STATIC);
            sqlite3_bind_text(marks, 2, id.constData(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(marks) == SQLITE_ROW) {
                // The cells are fetched as text and dropped, so that the raw side also pays for
                // reading each value and not just for stepping.
                for (int col = 0; col < sqlite3_column_count(marks); ++col)
                    sqlite3_column_text(marks, col);
                ++rows;
            }
            sqlite3_reset(marks);
            sqlite3_bind_text(days, 1, "2024-04-13", -1, SQLITE_STATIC);
            sqlite3_bind_text(days, 2, "2024-09-10", -1, SQLITE_STATIC);
            sqlite3_bind_text(days, 3, id.constData(), -1, SQLITE_TRANSIENT);
            // Adds one for a student with at least one working day. With 10 marks that makes 11
            // per student, or 5,500 in a full round, the same sum that main forms for the
            // program's side.
            if (sqlite3_step(days) == SQLITE_ROW)
                rows += sqlite3_column_int(days, 1) > 0;
            sqlite3_reset(days);
        }
    });
    sqlite3_finalize(marks);
    sqlite3_finalize(days);
    return r;
}

// Draws a logo in memory, so the benchmark needs no image file beside it.
QByteArray logoPng()
{
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(QColor(0x1B, 0x43, 0x32));
    QPainter p(&image);
    p.setBrush(Qt::white);
    p.drawEllipse(80, 80, 240, 240);
    // Painting has to end before the image is saved below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// The transfer certificate list over 5,000 students who left (ten years of
// a school's leavers): rows per page "All" to its last row, with its memory.
int certificatePage(const QTemporaryDir &dir)
{
    // Also the row count that the stall measurement waits for, so the seeded rows and the expected
    // list length cannot drift apart.
    constexpr int kLeft = 5000;
    const QString path = freshBenchDatabase(dir, [](SqlConnection &c) {
        SqlTransaction tx(c);
        SqlStatement student = c.prepare(QStringLiteral(
            "INSERT INTO students (id, school_id, first_name, last_name, grade, section, roll_no, status) "
            "VALUES (?, ?, ?, 'Thapa', ?, 'A', ?, 'left')"));
        for (int s = 0; s < kLeft; ++s) {
            student.bindAll({QStringLiteral("l%1").arg(s), RecordConventions::kSchoolKey,
                             QStringLiteral("Student %1").arg(s), QString::number(1 + s % 10), QString::number(s % 40)});
            student.exec();
            student.reset();
        }
        tx.commit();
    });
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    // Waits until the database is open, so that the opening does not fall into the page's first
    // load.
    db.open().waitForFinished();
    CertificateGenerationScreen page(db, QStringLiteral("transfer_cert"));
    page.resize(1280, 800);
    page.show();
    // The first load must be over before measuring starts; otherwise its time and memory would
    // count towards showing the full list.
    blockUntilHolds([&page] { return page.listLoads() >= 1; });
    double stall = 0;
    // One pass gives both figures: the stall is stored through the reference while the memory peak
    // of the same work is taken.
    const double memory = peakAboveMiB([&] {
        stall = allRowsStall(page.findChild<QTableView *>(), page.findChild<QComboBox *>(QStringLiteral("rowsPerPage")),
                             [](int rows) { return rows == kLeft; }, 2);
    });
    printSolo(QStringLiteral("transfer certificates, \"All\" to the last row, longest stall"), kLeft, stall, "<= 100 ms");
    std::printf("%-58s %8d %11.1f  MiB peak above the page (goal <= 100)\n", "  its memory under \"All\"", kLeft, memory);
    return 0;
}

int main(int argc, char *argv[])
{
    // Must be set before QApplication is created, which picks the platform then. Without a value
    // it runs offscreen and needs no display; a value already set is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // "page": the certificate list alone.
    if (argc > 1 && qstrcmp(argv[1], "page") == 0)
        return certificatePage(dir);
    // Comes before the logo is processed, so that the media files land in the temporary folder and
    // vanish with it.
    StudentMediaService::setBaseFolder(dir.filePath(u"media"_s));
    const QString source = dir.filePath(u"logo.png"_s);
    {
        // The inner block closes the file, which writes out its buffered bytes before the image is
        // read back below.
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(logoPng());
    }
    // On failure the path is empty and the run goes on. The summary then says "missing", a sign
    // that the PDF time was measured without a logo.
    const QString logo = StudentMediaService::processAndSaveImageNow(source, u"school-logo"_s, u"school"_s).value_or(QString());
    const QString path = freshBenchDatabase(dir, [&logo](SqlConnection &c) { seed(c, logo); });

    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    DocumentController controller(db);
    // Blocks until the results are read. Both later reads use this one list, and their worker jobs
    // capture it by value.
    QList<QVariantMap> results = controller.fetchFinalResults(u"exam"_s, QString()).result();

    int programRows = 0;
    sqlite3 *raw = openRawDatabase(path);
    int rawRows = 0;
    const SideBySide reads = compareReads(raw, rawRows, [&] {
        const DocumentSources::Marksheets sheets =
            db.run([results](SqlConnection &c) {
                  return DocumentSources::readMarksheets(c, results, false, u"School info not found"_s);
              }).result();
        // Counts as compareReads does, marks rows plus one for a student with working days, so the
        // two totals printed below can be compared directly.
        programRows = 0;
        for (const auto &s : sheets.students)
            programRows += int(s.marks.size()) + (s.result.value(u"working_days"_s).toInt() > 0);
    });
    sqlite3_close(raw);

    // Times the whole export from reading to finished PDF bytes. The marksheets are read again
    // here because those of the comparison rounds were dropped.
    QElapsedTimer total;
    total.start();
    const DocumentSources::Marksheets sheets =
        db.run([results](SqlConnection &c) {
              return DocumentSources::readMarksheets(c, results, false, u"School info not found"_s);
          }).result();
    const QByteArray pdf = TemplateManager::getMarksheets(QColor(0xFF1B4332), u"both"_s,
                                                          DocumentSources::withLogo(sheets.school), sheets.students,
                                                          u"modern"_s);
    const double totalMs = total.nsecsElapsed() / 1e6;
    struct rusage usage {};
    // The peak is that of the whole process so far, including seeding and the comparison rounds,
    // not of the export alone. Linux reports it in KiB, hence the division by 1024 below.
    getrusage(RUSAGE_SELF, &usage);

    // Pages per second counts one page per marksheet: 500 in 2,000 ms would print 250.
    std::printf("bulk export of %d marksheets: %.0f ms, %.1f pages/s, %.1f MB PDF, peak memory %.0f MB, logo %s\n",
                kStudents, totalMs, kStudents * 1000.0 / totalMs, pdf.size() / 1048576.0, usage.ru_maxrss / 1024.0,
                logo.isEmpty() ? "missing" : "drawn");
    // The two numbers should be equal; if they differ, the sides did not read the same rows and
    // the ratio means little.
    std::printf("rows read: program %d, raw C %d\n", programRows, rawRows);
    printAbout("the marksheets' per-student reads through DocumentSources::readMarksheets, beside the same SQL "
               "prepared once in C");
    printRatio("per-student reads (marks + attendance), 500", reads);
    std::printf("goal: reads within 2x of raw C: %s\n", reads.ratio <= 2 ? "met" : "NOT met");

    // With a folder: the documents kept there to look at.
    if (argc > 1) {
        // The folder has to exist already. A file that cannot be opened there is skipped without a
        // message, and the measurements have been printed by then.
        const QDir keep(QString::fromLocal8Bit(argv[1]));
        const auto write = [&keep](const QString &name, const QByteArray &bytes) {
            QFile file(keep.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
        };
        write(u"marksheets.pdf"_s, pdf);
        QVariantMap student{{u"name"_s, u"आयुष श्रेष्ठ"_s}, {u"father_name"_s, u"Hari Bahadur Shrestha"_s},
                            {u"grade"_s, u"10"_s}, {u"roll_no"_s, u"7"_s}, {u"selected_conduct"_s, u"Very Good"_s},
                            {u"selected_reason"_s, u"Higher Studies"_s}, {u"exit_date"_s, u"2025-04-14T00:00:00.000"_s}};
        // Applied once before both certificates, which are then drawn from the same completed map.
        student = DocumentSources::withCertificateDates(student);
        const QVariantMap school = DocumentSources::withLogo(sheets.school);
        write(u"transfer.pdf"_s, TemplateManager::getCertificate(u"transfer_cert"_s, school, student, u"template_formal"_s));
        write(u"character.pdf"_s, TemplateManager::getCertificate(u"character_cert"_s, school, student, u"template_formal"_s));
    }
    return 0;
}

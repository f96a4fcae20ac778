/*
 * Seeds a database with rows in the shapes the report code reads, and measures rendered PDF pages
 * as pixels. Constructing the fixture inserts the exam type and the exam; tests then call the row
 * builders, which write through the shared db member under one school key. Rows meet only through
 * ids, so a test passes the same student id to student(), result() and mark(). The two free
 * functions need no database: one rasterises a page, the other counts pixels near a colour.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/PdfText.h"
#include "common/TestDatabase.h"
#include "core/database/RecordConventions.h"

// A school with one exam and the rows the lock and attendance would write;
// each test adds the students, results, marks and days it needs.
class DocumentsFixture {
public:
    static inline const QString kExam = QStringLiteral("exam-1");

    DocumentsFixture()
    {
        // Goes in before the exam, because exam() hard-codes 'type-1' as its type.
        db.exec(QStringLiteral("INSERT INTO exam_types (id, school_id, name) VALUES ('type-1', ?, 'Terminal')"), {key()});
        // 2081-01-01 is 2024-04-13; the exam runs in the middle of the BS year.
        exam(kExam, QStringLiteral("First Terminal"), QStringLiteral("2024-07-20T00:00:00.000"),
             QStringLiteral("2024-07-28T00:00:00.000"));
    }

    static QString key() { return RecordConventions::kSchoolKey; }

    void exam(const QString &id, const QString &name, const QString &start, const QString &end)
    {
        db.exec(QStringLiteral("INSERT INTO exams (id, school_id, exam_type_id, session_id, name, start_date, end_date) "
                               "VALUES (?, ?, 'type-1', 's', ?, ?, ?)"),
                {id, key(), name, start, end});
    }

    void parent(const QString &id, const QString &father)
    {
        db.exec(QStringLiteral("INSERT INTO parents (id, school_id, father_name) VALUES (?, ?, ?)"), {id, key(), father});
    }

    // Tests fill this by position, so reordering fields silently changes what they insert. The
    // QVariant fields can be null, which stands for a missing value in the row.
    struct Student {
        QString id;
        QString first;
        QVariant last{};
        QString grade = QStringLiteral("10");
        QString section = QStringLiteral("A");
        QVariant roll = QStringLiteral("1");
        QVariant status = QStringLiteral("active");
        QVariant parent{};
        QVariant batch = QStringLiteral("2081");
        QVariant exitDate{};
    };
    void student(const Student &s)
    {
        // The bind order differs from the struct: the parent id comes second, before the school
        // key.
        db.exec(QStringLiteral("INSERT INTO students (id, parent_id, school_id, first_name, last_name, grade, section, "
                               "roll_no, status, batch, exit_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {s.id, s.parent, key(), s.first, s.last, s.grade, s.section, s.roll, s.status, s.batch, s.exitDate});
    }

    void result(const QString &studentId, const QString &grade, const QVariant &status, const QVariant &percentage = {},
                const QString &exam = kExam)
    {
        // The id joins exam and student, so one student gets one result per exam. Section, batch
        // and grade symbol are fixed, whatever student() stored.
        db.exec(QStringLiteral("INSERT INTO exam_results_final (id, school_id, exam_id, student_id, grade_level, section, "
                               "batch, percentage, grade_symbol, result_status) VALUES (?, ?, ?, ?, ?, 'A', '2081', ?, "
                               "'A', ?)"),
                {exam + u'_' + studentId, key(), exam, studentId, grade, percentage, status});
    }

    // A marks row as the lock leaves it; null snapshot values stay null.
    void mark(const QString &studentId, const QString &subject, const QVariant &name, const QVariant &gp,
              const QVariant &credit, const QVariant &grade = QStringLiteral("A"), const QVariant &fm = 100.0,
              const QVariant &obtained = 80.0, const QVariant &type = QStringLiteral("Theory"))
    {
        // Grade level, batch and exam are fixed here. The binds follow the column list, not the
        // parameters: obtained comes first, then name, type, fm, gp, grade and credit.
        db.exec(QStringLiteral("INSERT INTO marks_entry (id, school_id, student_id, subject_id, exam_id, grade_level, batch, "
                               "marks_obtained, snapshot_subject_name, snapshot_subject_type, snapshot_fm, snapshot_gp, "
                               "snapshot_grade, snapshot_credit) VALUES (?, ?, ?, ?, ?, '10', '2081', ?, ?, ?, ?, ?, ?, ?)"),
                {studentId + u'-' + subject, key(), studentId, subject, kExam, obtained, name, type, fm, gp, grade,
                 credit});
    }

    void subject(const QString &id, const QString &name, double credit)
    {
        db.exec(QStringLiteral("INSERT INTO subjects (id, school_id, name, credit_hours) VALUES (?, ?, ?, ?)"),
                {id, key(), name, credit});
    }

    // One class's record of a Gregorian day.
    void day(const QString &date, const QString &json, const QString &grade = QStringLiteral("10"))
    {
        // The id is date plus grade, so a second record for the same day needs another grade.
        db.exec(QStringLiteral("INSERT INTO student_attendance (id, school_id, grade, section, date, attendance_data) "
                               "VALUES (?, ?, ?, 'A', ?, ?)"),
                {date + u'-' + grade, key(), grade, date, json});
    }

    TestDatabase db;
};

// The first page of a PDF as a picture, for colour checks.
inline QImage pdfPage(const QString &pdfPath, int page = 1)
{
    // Deleted on return; the QImage has read its pixels by then.
    QTemporaryDir dir;
    const QString stem = dir.filePath(QStringLiteral("page"));
    QProcess p;
    // -singlefile makes the output exactly stem.png, with no page number added, which is the name
    // loaded below.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), pdfPath, stem});
    p.waitForFinished(60000);
    // If no picture was written the load fails and a null image comes back, which callers can
    // detect with isNull().
    return QImage(stem + QStringLiteral(".png"));
}

// Pixels close to `colour` (anti-aliasing aside).
inline int pixelsOf(const QImage &image, QColor colour)
{
    // A null image has no rows, so it counts as 0.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Channels may differ by at most 5: a red of 45 accepts 40 to 50.
            if (qAbs(c.red() - colour.red()) < 6 && qAbs(c.green() - colour.green()) < 6
                && qAbs(c.blue() - colour.blue()) < 6)
                ++count;
        }
    return count;
}
